// One step of game logic: the phases, in their fixed order, with the instance
// lists brought up to date after each. The event-pass counter and the queues
// applied after every phase live in Object/Object_StepQueues.h.
#pragma once

#include "Object/Object_StepQueues.h"

#include <cstdint>

class CInstance;

// One step (called by the frame).
void Run_DoStep();

// What the step asks of the platform services and the network; each may be null.
struct StepServiceHooks {
    void (*platformStep)();    // once a step, with the input update
    void (*networkPoll)();     // the sockets' poll, after the begin-step events
    void (*steamProcess)();    // the Steam callbacks, right after the network poll
    void (*iapEvents)();       // the store's events, first in the asynchronous phase
    void (*scriptCallbacks)(); // the queued script callbacks, in the asynchronous phase
    void (*extensionCallbacks)(); // work native libraries queued, before the asynchronous results
};
extern StepServiceHooks g_stepServiceHooks;

// Applies the three queues in order: object changes, depth re-sorting, then
// the room's activation changes; each queue ends empty.
void UpdateActiveLists();

// Phase handlers.
void HandleStep(int32_t sub);
void HandleAlarm();
void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
// True when the room's physics world stepped (collisions then come from it).
bool HandleInstanceMovement(bool pathsPresent);
void HandleOther();
void Timelines_Step();
void Async_Process();

// Dispatchers of one event.
void Keyboard_DispatchDown(int32_t key);
void Keyboard_DispatchPressed(int32_t key);
void Keyboard_DispatchReleased(int32_t key);
void Mouse_DispatchLocal(int32_t sub);
void Mouse_DispatchGlobal(int32_t sub);
void Mouse_DispatchEnterLeave();
void Joystick_DispatchGlobal(int32_t sub);
void Async_DispatchOther(int32_t number);

void Instance_AdvanceAnimation(CInstance* instance);

// Step values.
extern int64_t g_StepDelta;         // microseconds between the starts of the last two steps (delta_time)
extern int64_t g_StepPreviousStart; // microseconds
// The mouse position of this step and of the previous one, in room coordinates.
extern float g_MouseX, g_MouseY, g_MousePreviousX, g_MousePreviousY;
// Joystick presence: bit 0 joystick 1, bit 1 joystick 2, JOYSTICK_DETECT_AGAIN
// set by the window code when devices change.
constexpr uint32_t JOYSTICK_DETECT_AGAIN = 0x10000;
extern uint32_t g_JoystickFlags;
// Asks the next step to find the joysticks again (a device arrived or left).
void Joystick_DetectAgain();
// Forgets the per-game notes of the step (game start).
void Step_Reset();
