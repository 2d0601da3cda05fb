// The game side of the keyboard and mouse state: the copy that every script
// and event reads for the whole step, rebuilt from the window side once per
// step by the input update (or replayed from a record file). Main thread only.
#pragma once

#include "IO/IO_WindowInput.h"

#include <cstdint>

constexpr int32_t MOUSE_DEVICES = 10;

struct KeyboardState {
    uint8_t down[KEYBOARD_KEYS], pressed[KEYBOARD_KEYS], released[KEYBOARD_KEYS];
    int32_t currentKey; // keyboard_key
    int32_t lastKey;    // keyboard_lastkey
    uint16_t lastChar;  // keyboard_lastchar
    uint16_t string[KEYBOARD_STRING_UNITS];
};

// One mouse device; buttons 1 (left), 2 (right), 3 (middle) at 0, 1, 2. Only
// device 0 is fed on this platform.
struct MouseState {
    int32_t windowX, windowY; // client coordinates
    int32_t currentButton;    // mouse_button
    int32_t lastButton;       // mouse_lastbutton
    uint8_t down[3], pressed[3], released[3];
    uint8_t wheelUp, wheelDown;
};

struct PointerSlot {
    uint32_t flags; // bit 31 down
    int32_t x, y;
    uint32_t extra[2];
};
static_assert(sizeof(PointerSlot) == POINTER_SLOT_WORDS * sizeof(uint32_t));

struct GameInputState {
    KeyboardState keyboard;
    MouseState mouse[MOUSE_DEVICES];
    int32_t windowXCopy, windowYCopy; // a second copy of device 0's position
    int32_t cursorX, cursorY;         // the system cursor in screen coordinates
    PointerSlot pointers[POINTER_SLOTS];
};
extern GameInputState g_gameInput;
