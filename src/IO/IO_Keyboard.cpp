/*
 * Gives the keyboard built-ins access to the game side's key state and converts the keyboard
 * string between UTF-16 units and UTF-8. The state lives twice, in g_gameInput.keyboard and in
 * g_windowInput, and Input_Snapshot copies the window side over the game side. A setter that
 * should last therefore writes both sides, while a change to the game side alone holds only until
 * the next snapshot.
 */
#include "IO/IO_Keyboard.h"

#include "IO/IO_GameInput.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<int32_t, KEYBOARD_KEYS> IdentityKeyMap()
{
    std::array<int32_t, KEYBOARD_KEYS> map{};
    for (int32_t k = 0; k < KEYBOARD_KEYS; ++k)
        map[k] = k;
    return map;
}

// Identity from program start, so keys recorded before Input_Init keep their codes.
std::array<int32_t, KEYBOARD_KEYS> g_keyMap = IdentityKeyMap();

// 1024 units of at most 3 bytes each (a surrogate pair: 4 bytes for 2 units).
char g_keyboardStringText[KEYBOARD_STRING_MAX * 3 + 1];

bool ValidKey(int32_t key)
{
    return key >= 0 && key < KEYBOARD_KEYS;
}

// Writes no terminating 0; the caller does that after the last character. 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
char* EncodeUnit(char* out, uint32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// One character of UTF-8 text: the lead byte and the continuation bytes that
// follow it (never past the terminating 0).
uint32_t DecodeCharacter(const unsigned char*& p)
{
    uint32_t code;
    int extra;
    if (*p < 0x80) {
        code = *p;
        extra = 0;
    } else if (*p >= 0xF0) {
        code = *p & 0x07;
        // Three payload bits here and 18 in the continuation bytes can give codes up to 0x1FFFFF,
        // so the caller has to check the upper limit.
        extra = 3;
    } else if (*p & 0x20) {
        code = *p & 0x0F;
        extra = 2;
    } else {
        code = *p & 0x1F;
        extra = 1;
    }
    ++p;
    // Each continuation byte adds six bits: E2 82 AC grows from 2 to 0x82 to 0x20AC. A sequence
    // cut short ends at the first byte of another kind and keeps the bits gathered so far.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
        code = (code << 6) | (*p & 0x3F);
    return code;
}

} // namespace

int32_t Input_KeyDown(int32_t key)
{
    return ValidKey(key) ? g_gameInput.keyboard.down[key] : 0;
}

int32_t Input_KeyPressed(int32_t key)
{
    return ValidKey(key) ? g_gameInput.keyboard.pressed[key] : 0;
}

int32_t Input_KeyReleased(int32_t key)
{
    return ValidKey(key) ? g_gameInput.keyboard.released[key] : 0;
}

// The window side has to be cleared too: the next snapshot would otherwise copy the down flag back
// and add any waiting press or release again.
void Input_ClearKey(int32_t key)
{
    if (!ValidKey(key))
        return;
    KeyboardState& g = g_gameInput.keyboard;
    WindowInputState& w = g_windowInput;
    g.down[key] = g.pressed[key] = g.released[key] = 0;
    w.keyDown[key] = w.keyPressed[key] = w.keyReleased[key] = 0;
}

int32_t Input_GetKeyMap(int32_t key)
{
    return ValidKey(key) ? g_keyMap[key] : key;
}

void Input_SetKeyMap(int32_t key, int32_t value)
{
    if (ValidKey(key))
        g_keyMap[key] = value;
}

void Input_ResetKeyMap()
{
    g_keyMap = IdentityKeyMap();
}

int32_t Input_GetCurrentKey()
{
    return g_gameInput.keyboard.currentKey;
}

// Changes the game side only, so the next snapshot replaces it with the window side's current key.
void Input_SetCurrentKey(int32_t key)
{
    if (ValidKey(key))
        g_gameInput.keyboard.currentKey = key;
}

int32_t Input_GetLastKey()
{
    return g_gameInput.keyboard.lastKey;
}

void Input_SetLastKey(int32_t key)
{
    g_gameInput.keyboard.lastKey = key;
    g_windowInput.lastKey = key;
    g_windowInput.currentKey = 0;
}

uint16_t Input_GetLastChar()
{
    return g_gameInput.keyboard.lastChar;
}

void Input_SetLastChar(uint8_t byte)
{
    // The step through int8_t brings in the sign: byte 0xE9 is -23 and is stored as 0xFFE9.
    const uint16_t c = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(byte)));
    g_gameInput.keyboard.lastChar = c;
    g_windowInput.lastChar = c;
}

const char* Input_GetKeyboardString()
{
    const uint16_t* s = g_gameInput.keyboard.string;
    char* out = g_keyboardStringText;
    // A pair takes two units in one pass, the second through the ++i below: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is encoded alone, in
    // three bytes.
    for (int32_t i = 0; i < KEYBOARD_STRING_MAX && s[i] != 0; ++i) {
        uint32_t c = s[i];
        // A surrogate pair is one character of four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < KEYBOARD_STRING_MAX && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        out = EncodeUnit(out, c);
    }
    *out = 0;
    return g_keyboardStringText;
}

void Input_SetKeyboardString(const char* text)
{
    uint16_t* s = g_gameInput.keyboard.string;
    int32_t units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    while (*p != 0 && units < KEYBOARD_STRING_MAX) {
        uint32_t c = DecodeCharacter(p);
        // Codes above this limit do not fit a surrogate pair, so the replacement character takes
        // their place.
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x10000) {
            s[units++] = static_cast<uint16_t>(c);
        } else if (units + 2 <= KEYBOARD_STRING_MAX) {
            s[units++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
            s[units++] = static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // With one unit left a pair does not fit. It is dropped whole, so the string never
            // ends in half a pair made here.
            break;
        }
    }
    // Clears the whole rest, so no units of a longer earlier string remain behind the new text.
    std::memset(s + units, 0, sizeof(uint16_t) * size_t(KEYBOARD_STRING_UNITS - units));
    g_keyboardStringLength = units;
    std::memcpy(g_windowInput.keyboardString, s, sizeof g_windowInput.keyboardString);
}

void Input_ClearKeyboard()
{
    KeyboardState& g = g_gameInput.keyboard;
    WindowInputState& w = g_windowInput;
    std::memset(g.string, 0, sizeof g.string);
    std::memset(w.keyboardString, 0, sizeof w.keyboardString);
    g_keyboardStringLength = 0;
    // The loop variable is a pointer, so the size must be the table length; sizeof would give only
    // the pointer's size.
    for (uint8_t* table : {g.down, g.pressed, g.released, w.keyDown, w.keyPressed, w.keyReleased})
        std::memset(table, 0, KEYBOARD_KEYS);
    g.currentKey = g.lastKey = w.currentKey = w.lastKey = 0;
    g.lastChar = w.lastChar = 0;
}
