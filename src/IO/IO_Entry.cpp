/*
 * Answers each input query with a fixed neutral value: nothing held, pressed, released or
 * scrolled. The update, clearing, drawing and announcement calls change nothing.
 */
#include "IO/IO_Entry.h"

void Input_Update() {}

int32_t Input_KeyDown(int32_t)
{
    return 0;
}

int32_t Input_KeyPressed(int32_t)
{
    return 0;
}

int32_t Input_KeyReleased(int32_t)
{
    return 0;
}

int32_t Input_MouseButtonDown(int32_t, int32_t)
{
    return 0;
}

int32_t Input_MouseButtonPressed(int32_t, int32_t)
{
    return 0;
}

int32_t Input_MouseButtonReleased(int32_t, int32_t)
{
    return 0;
}

int32_t Input_MouseWheelUp(int32_t)
{
    return 0;
}

int32_t Input_MouseWheelDown(int32_t)
{
    return 0;
}

void Input_Clear() {}

void VirtualButtons_ClearAll() {}

void VirtualButtons_Draw() {}

void Gamepad_AnnounceConnected() {}

// The position is left unwritten, so callers must not read it after false.
bool Joystick_ReadPosition(int32_t, JoystickPosition*)
{
    return false;
}
