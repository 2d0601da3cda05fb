/*
 * Checks the translation between SDL keys and Windows virtual key codes in both directions. The
 * first test sends a whole PC keyboard through Host_KeyFromSDL and looks for keys that cannot be
 * told apart. The second goes through the codes, asks Host_SDLFromKey for a key, and sends that
 * key back through Host_KeyFromSDL. Num Lock is part of both directions, since it decides what the
 * keypad's keys mean.
 */
#include "Host_VirtualKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace VirtualKeysTests {

// Every key of a 105-key PC keyboard with its keypad.
const SDL_Scancode kStandardKeyboard[] = {
    SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5,
    SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11,
    SDL_SCANCODE_F12, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PAUSE,
    SDL_SCANCODE_GRAVE, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
    SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS,
    SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_Q, SDL_SCANCODE_W,
    SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I,
    SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_BACKSLASH,
    SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
    SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON,
    SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_NONUSHASH, SDL_SCANCODE_RETURN, SDL_SCANCODE_LSHIFT,
    SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
    SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH,
    SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LGUI, SDL_SCANCODE_LALT, SDL_SCANCODE_SPACE,
    SDL_SCANCODE_RALT, SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION, SDL_SCANCODE_RCTRL, SDL_SCANCODE_INSERT,
    SDL_SCANCODE_HOME, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_DELETE, SDL_SCANCODE_END, SDL_SCANCODE_PAGEDOWN,
    SDL_SCANCODE_UP, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_NUMLOCKCLEAR,
    SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_PLUS,
    SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
    SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD,
};

TEST(VirtualKeys, EveryStandardKeyHasItsOwnCode)
{
    // Keys that share a code are told apart by the extended flag (the two
    // Enter, Control and Alt keys); the ISO keys beside Enter share the
    // backslash's code as they do on a PC.
    std::map<std::pair<int, bool>, SDL_Scancode> seen;
    for (bool numLock : {true, false}) {
        // Each Num Lock state is judged by itself, as most keys give the same code in both.
        seen.clear();
        for (SDL_Scancode scancode : kStandardKeyboard) {
            const HostKey key = Host_KeyFromSDL(scancode, SDLK_UNKNOWN, numLock);
            EXPECT_NE(key.vk, 0) << SDL_GetScancodeName(scancode);
            EXPECT_NE(key.scanCode, 0) << SDL_GetScancodeName(scancode);
            // Both Shift keys give VK_SHIFT, so they are left out of the uniqueness check, though
            // the two checks above still cover them.
            if (scancode == SDL_SCANCODE_NONUSHASH || scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT)
                continue;
            // The range works because SDL numbers KP_1 to KP_9, KP_0 and KP_PERIOD in one run.
            // Keypad Enter comes just before it and is still checked.
            if (!numLock && scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD)
                continue; // the keypad's cursor keys repeat the cursor block's codes
            // When the pair is already there, emplace changes nothing and returns the earlier
            // entry, so the message can name both keys.
            const auto [it, fresh] = seen.emplace(std::make_pair(key.vk, key.extended), scancode);
            EXPECT_TRUE(fresh) << SDL_GetScancodeName(scancode) << " repeats " << SDL_GetScancodeName(it->second);
        }
    }
    EXPECT_EQ(Host_KeyFromSDL(SDL_SCANCODE_KP_7, SDLK_UNKNOWN, true).vk, VK_NUMPAD0 + 7);
    EXPECT_EQ(Host_KeyFromSDL(SDL_SCANCODE_KP_7, SDLK_UNKNOWN, false).vk, VK_HOME);
    EXPECT_EQ(Host_KeyFromSDL(SDL_SCANCODE_KP_5, SDLK_UNKNOWN, false).vk, VK_CLEAR);
    // Letters follow the layout.
    EXPECT_EQ(Host_KeyFromSDL(SDL_SCANCODE_Q, SDLK_a, true).vk, 'A');
}

TEST(VirtualKeys, EveryCodeAKeyGivesFindsThatKeyBack)
{
    int found = 0;
    for (int vk = 0; vk < 256; ++vk) {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool numLock;
        // A code without a key is passed over quietly here, so a lost code shows up just in the
        // count after the loop.
        if (!Host_SDLFromKey(vk, &scancode, &keycode, &numLock))
            continue;
        ++found;
        // The Num Lock state has to go back in too: VK_NUMPAD0 + 7 found as keypad 7 with Num Lock
        // off would come back as VK_HOME.
        const int back = Host_KeyFromSDL(scancode, keycode, numLock).vk;
        // A sided code such as VK_LSHIFT leads to the left key, but that key reports the generic
        // VK_SHIFT, so the generic code is what must come back.
        const int generic = vk == VK_LSHIFT || vk == VK_RSHIFT       ? VK_SHIFT
                            : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                            : vk == VK_LMENU || vk == VK_RMENU       ? VK_MENU
                                                                     : vk;
        EXPECT_EQ(back, generic) << vk;
    }
    // 26 letters, 10 digits, 24 function keys, 42 other keys, the 6 sided
    // modifiers and the 12 keypad codes.
    EXPECT_EQ(found, 120);
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    bool numLock;
    // A code with no key and a number past the 256 codes are both refused.
    EXPECT_FALSE(Host_SDLFromKey(0x07, &scancode, &keycode, &numLock));
    EXPECT_FALSE(Host_SDLFromKey(300, &scancode, &keycode, &numLock));
}

} // namespace VirtualKeysTests
