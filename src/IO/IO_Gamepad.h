// Game pads: one uniform pad object per pad index, read from two kinds of
// device. Standard controllers (the host's controller slots) are pads 0 to 3
// with 16 buttons and 4 axes; every other joystick gets one of eight pad
// objects with 128 buttons and 40 axes, pads 4 to 11. Pads are polled once
// per step by the input update, found again whenever the window reports a
// device change, and every connection or loss is posted to the game as the
// asynchronous system event 75. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The script's pad codes (gp_face1 ...); codes below 32768 are raw indices.
enum : int32_t {
    GP_FIRST_CODE = 32768,
    GP_FACE1 = 32769, GP_FACE2, GP_FACE3, GP_FACE4,
    GP_SHOULDERL, GP_SHOULDERR, GP_SHOULDERLB, GP_SHOULDERRB,
    GP_SELECT, GP_START, GP_STICKL, GP_STICKR,
    GP_PADU, GP_PADD, GP_PADL, GP_PADR,
    GP_AXISLH, GP_AXISLV, GP_AXISRH, GP_AXISRV,
};

// Bits of internal button and axis codes: an axis read as a button (its
// negative direction with GP_CODE_NEGATIVE), a button read as an axis, an
// inverted axis.
enum : int32_t {
    GP_CODE_OTHER_KIND = 0x1000,
    GP_CODE_NEGATIVE = 0x2000,
    GP_CODE_IGNORED = 0x4000,
    GP_CODE_INVERTED = 0x8000,
};

constexpr int32_t GAMEPAD_CONTROLLER_SLOTS = 4;
constexpr int32_t GAMEPAD_JOYSTICK_PADS = 8;
// The event number of connections and losses.
constexpr int32_t GAMEPAD_SYSTEM_EVENT = 75;

struct Gamepad {
    Gamepad(int32_t buttonCount, int32_t axisCount);

    bool connected = false;
    int32_t buttonCount, axisCount;
    std::vector<float> previousButtons, buttons, axes, previousAxes;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f; // sent to controllers only
    std::string description;

    // Previous values := current values, current := the new ones.
    void Store(const float* newButtons, const float* newAxes);
    // The value of an internal button code (0 for a code out of range).
    float ButtonValue(int32_t code, bool previous) const;
    // The value of an internal axis code after the dead zone.
    float AxisValue(int32_t code) const;
};

// An attached joystick read as a pad.
struct JoystickDevice {
    int32_t id;
    std::string productName, instanceName;
    Gamepad* pad = nullptr;
};

struct GamepadState {
    bool controllersLoaded = false;  // the controller interface answered at registration
    bool missingLogged = false;      // the missing-support message was printed this run
    std::vector<std::unique_ptr<Gamepad>> controllerPads; // slots 0 to 3
    std::vector<std::unique_ptr<Gamepad>> joystickPads;   // in creation order
    std::vector<Gamepad*> slots;                          // the pad index table
    std::vector<Gamepad*> freePads;                       // a stack: the back is the top
    std::vector<JoystickDevice> devices;                  // newest first
};
extern GamepadState g_gamepads;

// End of the game-pad built-ins' registration: starts the controller interface.
void Gamepad_LoadXInput();
// The window exists: finds the attached devices and makes the pad slots.
void Gamepad_Init();
// Once per step, from the input update.
void Gamepad_Update();
// After a device change: controllers that came or went, then joysticks.
void Gamepad_CheckXInput();
void Gamepad_RescanDirectInput();
// Posts "gamepad discovered" for every connected pad (game restart).
void Gamepad_AnnounceConnected();
// Releases the pads and the devices (end of the input module).
void Gamepad_Shutdown();

// The pad at an index, or null outside the table.
Gamepad* Gamepad_Get(int32_t padIndex);
int32_t Gamepad_Count();
// Script codes to internal codes for the pad at that index.
int32_t Gamepad_MapButton(int32_t padIndex, int32_t code);
int32_t Gamepad_MapAxis(int32_t padIndex, int32_t code);
// Stores the flag; a change posts event 75, a loss clears the values.
void Gamepad_SetConnected(Gamepad* pad, bool connected);
// Prints, once a run, that the controller interface is missing (when it is).
void Gamepad_NoteMissingSupport();
