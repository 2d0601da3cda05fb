/*
 * Reduces the host's joystick reading to a position with eight buttons, or to a keypad direction
 * code.
 */
#include "IO/IO_Joystick.h"

#include "Host_Joystick.h"

bool Joystick_ReadPosition(int32_t systemJoystick, JoystickPosition* out)
{
    HostJoyInfo info;
    if (!Host_JoyGetPosEx(systemJoystick, JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS, &info))
        return false;
    *out = JoystickPosition{info.x, info.y, info.buttons & 0xFF};
    return true;
}

int32_t Joystick_Direction(int32_t systemJoystick)
{
    HostJoyInfo info;
    if (!Host_JoyGetPos(systemJoystick, &info))
        return 101;
    // Up-right, x 50000 and y 10000, gives column 3 and row 6: 96 + 3 + 6 = 105. The centre gives
    // 96 + 2 + 3 = 101.
    const int32_t column = info.x < 20000 ? 1 : info.x > 44000 ? 3 : 2;
    const int32_t row = info.y < 20000 ? 6 : info.y > 44000 ? 0 : 3;
    return 96 + column + row;
}
