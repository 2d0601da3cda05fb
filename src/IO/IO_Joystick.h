// The two system joysticks as the joystick events and built-ins read them
// (joystick 0 and 1; see host/Host_Joystick.h).
#pragma once

#include <cstdint>

// Axes in 0 to 65,535 and buttons 1 to 8 as bits 0 to 7.
struct JoystickPosition {
    uint32_t x, y;
    uint32_t buttons;
};
// False when the joystick does not answer.
bool Joystick_ReadPosition(int32_t systemJoystick, JoystickPosition* out);

// The numeric-keypad key code of the stick's direction: 97 down-left to 105
// up-right, 101 at the centre and when the joystick does not answer.
int32_t Joystick_Direction(int32_t systemJoystick);
