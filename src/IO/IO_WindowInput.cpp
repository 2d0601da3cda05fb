// Only what the window procedure itself needs so far: the keys, characters,
// buttons, wheel and pointer position as they arrive. Pressed and released
// flags, the key map, the typed text and the game side come with the input
// update.
#include "IO/IO_WindowInput.h"

WindowInputState g_windowInput;

void Input_WindowKeyDown(int32_t key, bool)
{
    if (key < 0 || key > 255)
        return;
    g_windowInput.keyDown[key] = 1;
    g_windowInput.lastKey = key;
}

void Input_WindowKeyUp(int32_t key)
{
    if (key >= 0 && key <= 255)
        g_windowInput.keyDown[key] = 0;
}

void Input_WindowChar(uint16_t character)
{
    g_windowInput.lastChar = character;
}

void Input_WindowMouseDown(int32_t button, int32_t, int32_t)
{
    if (button >= 1 && button <= 3)
        g_windowInput.buttonDown[button - 1] = 1;
}

void Input_WindowMouseUp(int32_t button, int32_t, int32_t)
{
    if (button >= 1 && button <= 3)
        g_windowInput.buttonDown[button - 1] = 0;
}

void Input_WindowWheelUp()
{
    g_windowInput.wheelUp = 1;
}

void Input_WindowWheelDown()
{
    g_windowInput.wheelDown = 1;
}

void Input_GetDeviceWindowMouse(int32_t device, int32_t* x, int32_t* y)
{
    *x = device == 0 ? g_windowInput.mouseX : 0;
    *y = device == 0 ? g_windowInput.mouseY : 0;
}
