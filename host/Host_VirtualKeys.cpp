/*
 * Translates between SDL keys and virtual-key codes by searching three constant tables; nothing
 * here changes between calls. Host_KeyFromSDL settles keypad digits first, then looks in the
 * general table, after which the F13 to F24 range and the layout's letters may replace the virtual
 * key. Host_SDLFromKey goes back the other way, and since several keys can share one code, the
 * order of its searches and of the table rows decides which key it names.
 */
#include "Host_VirtualKeys.h"

namespace {

// The extended flag separates keys that share a scan code: Enter and keypad Enter are both 0x1C
// with VK_RETURN, and only the keypad one is extended.
struct KeyRow {
    SDL_Scancode sdl;
    // Both sides of a modifier hold the generic code. The two Control keys then differ in the
    // extended flag, the two Shift keys in their scan codes, 0x2A and 0x36.
    uint8_t vk;
    uint8_t scanCode;
    bool extended;
};

// Physical keys of a PC keyboard: their virtual key and set-1 scan code.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_1, '1', 0x02, false}, {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false}, {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false}, {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false}, {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false}, {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false}, {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_E, 'E', 0x12, false}, {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_T, 'T', 0x14, false}, {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_U, 'U', 0x16, false}, {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_O, 'O', 0x18, false}, {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false}, {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_A, 'A', 0x1E, false}, {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_D, 'D', 0x20, false}, {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false}, {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_J, 'J', 0x24, false}, {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false}, {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false}, {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false}, {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_B, 'B', 0x30, false}, {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_M, 'M', 0x32, false}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false}, {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false}, {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1 + 0, 0x3B, false}, {SDL_SCANCODE_F2, VK_F1 + 1, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F1 + 2, 0x3D, false}, {SDL_SCANCODE_F4, VK_F1 + 3, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F1 + 4, 0x3F, false}, {SDL_SCANCODE_F6, VK_F1 + 5, 0x40, false},
    {SDL_SCANCODE_F7, VK_F1 + 6, 0x41, false}, {SDL_SCANCODE_F8, VK_F1 + 7, 0x42, false},
    {SDL_SCANCODE_F9, VK_F1 + 8, 0x43, false}, {SDL_SCANCODE_F10, VK_F1 + 9, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false}, {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false}, {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true}, {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true}, {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true}, {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true}, {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true}, {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true}, {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true}, {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true}, {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    // Keys that some keyboards report under another SDL name: the ISO key
    // beside Enter, and the menu key.
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false}, {SDL_SCANCODE_MENU, VK_APPS, 0x5D, true},
};

// The side-specific modifier codes and the key that gives each.
struct SidedRow {
    uint8_t vk;
    SDL_Scancode sdl;
};
// Read by Host_SDLFromKey alone; Host_KeyFromSDL never gives these codes.
constexpr SidedRow kSided[] = {
    {VK_LSHIFT, SDL_SCANCODE_LSHIFT}, {VK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {VK_LCONTROL, SDL_SCANCODE_LCTRL}, {VK_RCONTROL, SDL_SCANCODE_RCTRL},
    {VK_LMENU, SDL_SCANCODE_LALT}, {VK_RMENU, SDL_SCANCODE_RALT},
};

// The keypad with Num Lock on (number keys) and off (the cursor block keys);
// these are not extended keys.
struct KeypadRow {
    SDL_Scancode sdl;
    uint8_t numberVk;
    // Also the code of a cursor-block key in kKeys, except VK_CLEAR, which keypad 5 alone gives.
    uint8_t cursorVk;
    // The same number as the matching cursor-block key: keypad 7 and Home are both 0x47, and the
    // extended flag tells them apart.
    uint8_t scanCode;
};
constexpr KeypadRow kKeypad[] = {
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME, 0x47}, {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR, 0x49}, {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR, 0x4C}, {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END, 0x4F}, {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT, 0x51}, {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
};

} // namespace

HostKey Host_KeyFromSDL(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock)
{
    // These keys return at once because Num Lock, not the layout, picks their code. Keypad 7 gives
    // VK_NUMPAD0 + 7 = 0x67 with Num Lock on and VK_HOME = 0x24 with it off, with scan code 0x47
    // both times.
    for (const KeypadRow& row : kKeypad)
        if (row.sdl == scancode)
            return {numLock ? row.numberVk : row.cursorVk, row.scanCode, false};

    // A key that no table knows keeps these zeros, unless one of the two later steps gives it a
    // virtual key.
    HostKey key{0, 0, false};
    for (const KeyRow& row : kKeys) {
        if (row.sdl == scancode) {
            key = {row.vk, row.scanCode, row.extended};
            break;
        }
    }
    // These keys have no row in kKeys, so the scan code stays 0. F13 becomes 0x70 + 12 = 0x7C and
    // F24 becomes 0x87.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        key.vk = static_cast<uint8_t>(VK_F1 + 12 + (scancode - SDL_SCANCODE_F13));
    // Letters follow the layout, as the virtual key of a typed letter does.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        key.vk = static_cast<uint8_t>('A' + (keycode - SDLK_a));
    // A letter replaces the virtual key but not the scan code: on a French layout the key in the Q
    // position types a, so it gives 'A' with scan code 0x10. A key code outside a to z, such as a
    // Cyrillic letter, leaves the table's virtual key in place.
    return key;
}

// On false *scancode is not written, while *keycode and *numLock have already been reset; read the
// scan code only after true.
bool Host_SDLFromKey(int vk, SDL_Scancode* scancode, SDL_Keycode* keycode, bool* numLock)
{
    *keycode = SDLK_UNKNOWN;
    *numLock = false;
    // The key code matters here, since Host_KeyFromSDL lets it override the position. 'C' gives
    // SDL_SCANCODE_C, two past A, together with SDLK_c.
    if (vk >= 'A' && vk <= 'Z') {
        *scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
        *keycode = SDLK_a + (vk - 'A');
        return true;
    }
    // The codes 0x7C to 0x87, the reverse of the range step in Host_KeyFromSDL.
    if (vk >= VK_F1 + 12 && vk <= VK_F1 + 23) {
        *scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + (vk - VK_F1 - 12));
        return true;
    }
    // A side-specific code names its own key here; the generic VK_SHIFT, VK_CONTROL and VK_MENU
    // fall through to kKeys.
    for (const SidedRow& row : kSided) {
        if (row.vk == vk) {
            *scancode = row.sdl;
            return true;
        }
    }
    // Cursor codes other than VK_CLEAR are passed over, so that VK_HOME reaches kKeys and names
    // the Home key instead of keypad 7. Num Lock is asked for only when the number code matched:
    // on for VK_NUMPAD0 + 5, off for VK_CLEAR, both on the same key.
    for (const KeypadRow& row : kKeypad) {
        if (row.numberVk == vk || (row.cursorVk == VK_CLEAR && vk == VK_CLEAR)) {
            *scancode = row.sdl;
            *numLock = row.numberVk == vk;
            return true;
        }
    }
    // The first row wins, so moving rows changes the answer: VK_RETURN names the main Enter key,
    // VK_CONTROL the left Control key and VK_OEM_5 the backslash key.
    for (const KeyRow& row : kKeys) {
        if (row.vk == vk) {
            *scancode = row.sdl;
            return true;
        }
    }
    // Mouse-button codes such as VK_LBUTTON, and values outside the byte range, end here.
    return false;
}
