// The window side of the keyboard and mouse state: what the window procedure
// records as key, character, button and wheel messages arrive. The input
// update later copies it to the game side once per step.
#pragma once

#include <cstdint>

// The window-side record of device 0.
struct WindowInputState {
    uint8_t keyDown[256];
    int32_t lastKey;
    uint16_t lastChar;
    uint8_t buttonDown[3]; // buttons 1 (left), 2 (right), 3 (middle)
    uint8_t wheelUp, wheelDown;
    int32_t mouseX, mouseY; // client coordinates, written by the mouse-move message
};
extern WindowInputState g_windowInput;

void Input_WindowKeyDown(int32_t key, bool repeat);
void Input_WindowKeyUp(int32_t key);
void Input_WindowChar(uint16_t character);
void Input_WindowMouseDown(int32_t button, int32_t x, int32_t y);
void Input_WindowMouseUp(int32_t button, int32_t x, int32_t y);
void Input_WindowWheelUp();
void Input_WindowWheelDown();

// A mouse device's game-side window position; devices above 9 give (0, 0).
void Input_GetDeviceWindowMouse(int32_t device, int32_t* x, int32_t* y);
