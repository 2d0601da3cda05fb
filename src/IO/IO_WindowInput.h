// The window side of the keyboard and mouse state: what the window procedure
// records as key, character, button and wheel messages arrive, with this
// side's own pressed and released flags. Once per step the input update
// (IO_Main.h) copies it into the game side that scripts read. Main thread
// only: the window procedure runs inside the message pump.
#pragma once

#include <cstdint>

constexpr int32_t KEYBOARD_KEYS = 256;
// 1024 UTF-16 units and the terminating 0.
constexpr int32_t KEYBOARD_STRING_UNITS = 1025;
constexpr int32_t KEYBOARD_STRING_MAX = KEYBOARD_STRING_UNITS - 1;

// Device 0 as the window procedure sees it.
struct WindowInputState {
    uint8_t keyDown[KEYBOARD_KEYS];
    uint8_t keyPressed[KEYBOARD_KEYS];
    uint8_t keyReleased[KEYBOARD_KEYS];
    int32_t currentKey;  // held, 0 when none
    int32_t previousKey; // the current key before the latest key-down
    int32_t lastKey;
    uint16_t lastChar;
    uint16_t keyboardString[KEYBOARD_STRING_UNITS];
    int32_t currentButton, lastButton;
    // Buttons 1 (left), 2 (right), 3 (middle) at 0, 1, 2.
    uint8_t buttonDown[3], buttonPressed[3], buttonReleased[3];
    uint8_t wheelUp, wheelDown;
    int32_t mouseX, mouseY; // client coordinates, written by the mouse-move message
};
extern WindowInputState g_windowInput;
// The number of units of the keyboard string, shared by both sides (the
// window side's insertion point).
extern int32_t g_keyboardStringLength;

// Key codes go through the key map first; a mapped code above 255 is
// ignored. A repeated key-down does not press the key again.
void Input_WindowKeyDown(int32_t key, bool repeat);
void Input_WindowKeyUp(int32_t key);
// One UTF-16 unit: backspace (8) takes the last character back, other
// control characters add nothing. A full string (1024 units) drops its first
// character to make room, so the string keeps the last 1024 typed.
void Input_WindowChar(uint16_t character);
// Buttons 1 to 3; the left button also fills pointer slot 0. A release
// clears the button's pressed flag: a click inside one step reaches the game
// as a release only.
void Input_WindowMouseDown(int32_t button, int32_t x, int32_t y);
void Input_WindowMouseUp(int32_t button, int32_t x, int32_t y);
void Input_WindowWheelUp();
void Input_WindowWheelDown();

// The window-side pointer slots: the runner's 640-word input table read as
// 128 slots of five words {flags (bit 31 down), x, y, two further words}.
constexpr int32_t POINTER_SLOTS = 128;
constexpr int32_t POINTER_SLOT_WORDS = 5;
constexpr uint32_t POINTER_DOWN = 0x80000000u;
// Writes a slot's flags and position; its fifth word becomes 0.
void Input_SetWindowPointer(int32_t slot, uint32_t flags, int32_t x, int32_t y);
