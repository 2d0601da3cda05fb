// Entry points of the game side of the input state that the step, the frame
// and the room changes call. The bodies are empty (nothing held, nothing
// pressed) until the input module fills them.
#pragma once

#include <cstdint>

// The per-step input update: this step's pressed and released keys and
// buttons, game pads, virtual buttons, recording or playback.
void Input_Update();
// Keys 0 to 255: 1 while held / pressed this step / released this step.
int32_t Input_KeyDown(int32_t key);
int32_t Input_KeyPressed(int32_t key);
int32_t Input_KeyReleased(int32_t key);
// Mouse buttons 1 (left), 2 (right), 3 (middle) of a device.
int32_t Input_MouseButtonDown(int32_t button, int32_t device);
int32_t Input_MouseButtonPressed(int32_t button, int32_t device);
int32_t Input_MouseButtonReleased(int32_t button, int32_t device);
int32_t Input_MouseWheelUp(int32_t device);
int32_t Input_MouseWheelDown(int32_t device);
// Clears the keyboard string, the key and mouse tables and the wheel flags.
void Input_Clear();
// Every virtual button's state cleared (whenever a room is left).
void VirtualButtons_ClearAll();
// Once per frame after the step.
void VirtualButtons_Draw();
// Posts "gamepad discovered" for every connected pad (game restart).
void Gamepad_AnnounceConnected();

// The system joystick query: axes in 0 to 65,535 and buttons 1 to 8 as bits
// 0 to 7. False when the joystick does not answer.
struct JoystickPosition {
    uint32_t x, y;
    uint32_t buttons;
};
bool Joystick_ReadPosition(int32_t systemJoystick, JoystickPosition* out);
