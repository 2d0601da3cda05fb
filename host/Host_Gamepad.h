// Game pads as the runner's game-pad layer reads them, over SDL's game
// controller and joystick interfaces.
//
// Controllers that SDL's mapping database knows (standard pads) sit in four
// controller slots, 0 to 3, and report the standard pad's state: sixteen
// button bits (d-pad up, down, left, right, start, back, left and right stick
// press, left and right shoulder, two unused, A, B, X, Y), two triggers from
// 0 to 255 and four stick axes from -32768 to 32767 with up positive.
//
// Every other attached joystick is a plain device named by an id that stays
// the same while it is attached: up to 32 axes from -1000 to 1000, four
// point-of-view hats in hundredths of a degree clockwise from up (0xFFFF
// when centred) and up to 128 buttons. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t HOST_CONTROLLER_SLOTS = 4;
constexpr int32_t HOST_JOYSTICK_AXES = 32, HOST_JOYSTICK_HATS = 4, HOST_JOYSTICK_BUTTONS = 128;
constexpr uint32_t HOST_HAT_CENTRED = 0xFFFF; // as JOY_POVCENTERED

// Starts SDL's game-controller support (with the joystick support under it);
// false when it is not available. Started once; later calls answer the same.
bool Host_GamepadsStart();
bool Host_GamepadsStarted();
// Closes every opened device and stops the support.
void Host_GamepadsStop();
// Brings the devices up to date for the message pump, which then delivers
// their arrivals and departures: every time while any device is attached,
// otherwise (only a new device could change anything, and looking for one
// asks the system's device monitor) at most every HOST_HOTPLUG_SCAN_MS.
constexpr uint64_t HOST_HOTPLUG_SCAN_MS = 250;
void Host_GamepadsPump();

// Kinds of controller, as SDL reports the device.
enum class HostControllerKind { Other, Gamepad, Wheel, ArcadeStick, FlightStick, DancePad, Guitar, DrumKit };

struct HostControllerState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// Opens the controllers that arrived into free slots (lowest first) and
// closes those that left.
void Host_ControllersRefresh();
// False when no controller sits in the slot.
bool Host_ControllerGetState(int32_t slot, HostControllerState* out);
bool Host_ControllerGetInfo(int32_t slot, std::string* name, HostControllerKind* kind);
// Motor speeds 0 to 65535; nothing for an empty slot.
void Host_ControllerSetRumble(int32_t slot, uint16_t left, uint16_t right);

struct HostJoystickInfo {
    int32_t id;
    std::string name;
};
struct HostJoystickState {
    int32_t axes[HOST_JOYSTICK_AXES];
    uint32_t hats[HOST_JOYSTICK_HATS];
    uint8_t buttons[HOST_JOYSTICK_BUTTONS];
    int32_t buttonCount;
};

// The attached joysticks that are not controllers, in SDL's device order.
std::vector<HostJoystickInfo> Host_JoysticksList();
// Opens the device for reading; false when it cannot be opened.
bool Host_JoystickOpen(int32_t id);
void Host_JoystickClose(int32_t id);
// False when the device is not attached any more (or was never opened).
bool Host_JoystickGetState(int32_t id, HostJoystickState* out);
