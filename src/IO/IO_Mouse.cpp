/*
 * Answers the mouse built-ins from the game-side table g_gameInput.mouse, with range tests in
 * front of the indexed reads and writes. The button queries share two helpers: Flag reads one
 * button, and Check also understands the any and none kinds. Both take a pointer to a MouseState
 * member, so one body serves the down, pressed and released tables. The setters change the stored
 * button numbers, while clearing a button also reaches g_windowInput for device 0.
 */
#include "IO/IO_Mouse.h"

#include "IO/IO_GameInput.h"

namespace {

bool ValidDevice(int32_t device)
{
    return device >= 0 && device < MOUSE_DEVICES;
}

bool ValidButton(int32_t button)
{
    return button >= 1 && button <= 3;
}

// The flag of one button in a three-button table of the device, 0 when out of range.
int32_t Flag(uint8_t (MouseState::*table)[3], int32_t button, int32_t device)
{
    // Buttons count from 1 and the tables from 0, so button 3 reads element 2.
    return ValidDevice(device) && ValidButton(button) ? (g_gameInput.mouse[device].*table)[button - 1] : 0;
}

int32_t Check(uint8_t (MouseState::*table)[3], int32_t kind, int32_t device)
{
    // Tested before the kind is looked at, so MB_NONE on device 12 gives 0 and not 1.
    if (!ValidDevice(device))
        return 0;
    const uint8_t* flags = g_gameInput.mouse[device].*table;
    const bool any = flags[0] || flags[1] || flags[2];
    switch (kind) {
    case MB_ANY: return any ? 1 : 0;
    case MB_NONE: return any ? 0 : 1;
    default: return ValidButton(kind) && flags[kind - 1] ? 1 : 0;
    }
}

} // namespace

int32_t Input_MouseButtonDown(int32_t button, int32_t device)
{
    return Flag(&MouseState::down, button, device);
}

int32_t Input_MouseButtonPressed(int32_t button, int32_t device)
{
    return Flag(&MouseState::pressed, button, device);
}

int32_t Input_MouseButtonReleased(int32_t button, int32_t device)
{
    return Flag(&MouseState::released, button, device);
}

int32_t Input_MouseWheelUp(int32_t device)
{
    return ValidDevice(device) ? g_gameInput.mouse[device].wheelUp : 0;
}

int32_t Input_MouseWheelDown(int32_t device)
{
    return ValidDevice(device) ? g_gameInput.mouse[device].wheelDown : 0;
}

void Input_ClearMouseButton(int32_t button, int32_t device)
{
    if (!ValidDevice(device) || !ValidButton(button))
        return;
    MouseState& m = g_gameInput.mouse[device];
    m.down[button - 1] = m.pressed[button - 1] = m.released[button - 1] = 0;
    // The window side holds one set of buttons, device 0's; left set, these flags could come back
    // with the next snapshot.
    if (device == 0) {
        WindowInputState& w = g_windowInput;
        w.buttonDown[button - 1] = w.buttonPressed[button - 1] = w.buttonReleased[button - 1] = 0;
    }
}

int32_t Input_GetMouseButton(int32_t device)
{
    return ValidDevice(device) ? g_gameInput.mouse[device].currentButton : 0;
}

int32_t Input_GetLastMouseButton(int32_t device)
{
    return ValidDevice(device) ? g_gameInput.mouse[device].lastButton : 0;
}

void Input_SetMouseButton(int32_t button, int32_t device)
{
    // Button 0 fails this test, so a script cannot reset the current button to "none" through
    // here.
    if (ValidDevice(device) && ValidButton(button))
        g_gameInput.mouse[device].currentButton = button;
}

void Input_SetLastMouseButton(int32_t button, int32_t device)
{
    if (ValidDevice(device) && ValidButton(button))
        g_gameInput.mouse[device].lastButton = button;
}

void Input_GetDeviceWindowMouse(int32_t device, int32_t* x, int32_t* y)
{
    *x = ValidDevice(device) ? g_gameInput.mouse[device].windowX : 0;
    *y = ValidDevice(device) ? g_gameInput.mouse[device].windowY : 0;
}

int32_t Input_GetWindowMouseX()
{
    return g_gameInput.mouse[0].windowX;
}

int32_t Input_GetWindowMouseY()
{
    return g_gameInput.mouse[0].windowY;
}

bool Input_LeftPressAt(int32_t* windowX, int32_t* windowY)
{
    // On false the outputs keep the caller's values, so they may be read only after true.
    if (!g_gameInput.mouse[0].pressed[0]) return false;
    *windowX = g_gameInput.windowXCopy;
    *windowY = g_gameInput.windowYCopy;
    return true;
}

int32_t Input_DeviceMouseCheck(int32_t kind, int32_t device)
{
    return Check(&MouseState::down, kind, device);
}

int32_t Input_DeviceMousePressedCheck(int32_t kind, int32_t device)
{
    return Check(&MouseState::pressed, kind, device);
}

int32_t Input_DeviceMouseReleasedCheck(int32_t kind, int32_t device)
{
    return Check(&MouseState::released, kind, device);
}
