// Virtual-key codes as scripts see them, and the translation of SDL keys into
// them. Generic modifier keys (Shift, Control, Alt) come out as the generic
// code; the side is carried by the scan code and the extended-key flag, as the
// window procedure expects.
#pragma once

#include <SDL.h>

#include <cstdint>

enum : uint8_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
    VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2,
};

// One physical key as the window procedure sees it: the virtual key, the
// keyboard scan code (set 1) and whether it is an extended key.
struct HostKey {
    uint8_t vk;       // 0 when the key has no virtual-key code
    uint8_t scanCode;
    bool extended;
};

// The key for an SDL key event. Letters follow the keyboard layout (the key
// code), everything else the physical position (the scan code); the
// keypad gives the number keys while Num Lock is on, the cursor keys otherwise.
HostKey Host_KeyFromSDL(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock);

// The other way: a key that Host_KeyFromSDL turns into the virtual key (the
// generic code for a side-specific Shift, Control or Alt), with the key code
// set only for letters and whether the keypad needs Num Lock on for it. False
// for a code that no key of a PC keyboard gives.
bool Host_SDLFromKey(int vk, SDL_Scancode* scancode, SDL_Keycode* keycode, bool* numLock);
