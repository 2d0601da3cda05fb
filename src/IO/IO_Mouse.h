// The game side of the mouse devices 0 to 9 as the mouse built-ins and
// built-in variables read and write it. Devices outside 0 to 9 and buttons
// outside 1 (left), 2 (right), 3 (middle) read as 0 and are ignored by setters.
#pragma once

#include <cstdint>

// Button kinds of the device checks besides buttons 1 to 3.
constexpr int32_t MB_ANY = -1;
constexpr int32_t MB_NONE = 0;

int32_t Input_MouseButtonDown(int32_t button, int32_t device);
int32_t Input_MouseButtonPressed(int32_t button, int32_t device);
int32_t Input_MouseButtonReleased(int32_t button, int32_t device);
int32_t Input_MouseWheelUp(int32_t device);
int32_t Input_MouseWheelDown(int32_t device);
// The button's game-side flags := 0, and for device 0 its window-side flags.
void Input_ClearMouseButton(int32_t button, int32_t device);

int32_t Input_GetMouseButton(int32_t device);
int32_t Input_GetLastMouseButton(int32_t device);
void Input_SetMouseButton(int32_t button, int32_t device);
void Input_SetLastMouseButton(int32_t button, int32_t device);

// A device's game-side position in client coordinates; (0, 0) for devices
// outside 0 to 9.
void Input_GetDeviceWindowMouse(int32_t device, int32_t* x, int32_t* y);
int32_t Input_GetWindowMouseX();
int32_t Input_GetWindowMouseY();
// Whether the left button of device 0 was pressed this step, and then the
// window position of the pointer at the step's start (the debug overlay's
// taps).
bool Input_LeftPressAt(int32_t* windowX, int32_t* windowY);

// The down, pressed or released check of a device: MB_ANY when any of the
// three buttons has the flag, MB_NONE when none has it, 1 to 3 that button;
// any other kind 0.
int32_t Input_DeviceMouseCheck(int32_t kind, int32_t device);
int32_t Input_DeviceMousePressedCheck(int32_t kind, int32_t device);
int32_t Input_DeviceMouseReleasedCheck(int32_t kind, int32_t device);
