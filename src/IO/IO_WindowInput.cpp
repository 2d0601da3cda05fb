/*
 * Turns single key, character, button and wheel events into state that can be read once per step.
 * Down flags follow what is held, while pressed and released flags mark changes and stay set after
 * the event that caused them. Typed characters collect in a zero-terminated UTF-16 string whose
 * length is a separate global, so the two must change together. The left button is also mirrored
 * into the first pointer slot.
 */
#include "IO/IO_WindowInput.h"

#include "IO/IO_Keyboard.h"
#include "Option/Option_RunnerState.h"

#include <cstring>

WindowInputState g_windowInput;
int32_t g_keyboardStringLength = 0;

namespace {

bool IsHighSurrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units of the character that starts (or ends) at the position: 2 for a
// surrogate pair, else 1.
int32_t FirstCharacterUnits(const uint16_t* text, int32_t length)
{
    return length >= 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]) ? 2 : 1;
}

int32_t LastCharacterUnits(const uint16_t* text, int32_t length)
{
    return length >= 2 && IsLowSurrogate(text[length - 1]) && IsHighSurrogate(text[length - 2]) ? 2 : 1;
}

} // namespace

void Input_WindowKeyDown(int32_t key, bool repeat)
{
    const int32_t k = Input_GetKeyMap(key);
    if (k < 0 || k >= KEYBOARD_KEYS)
        return;
    WindowInputState& w = g_windowInput;
    // Saved before currentKey is overwritten, because Input_WindowKeyUp falls back to it. With A
    // held and B then pressed once, releasing B makes A current again.
    if (w.currentKey != w.previousKey)
        w.previousKey = w.currentKey;
    w.lastKey = k;
    w.currentKey = k;
    // A repeat for a key not yet recorded as down marks it held but not pressed.
    if (!w.keyDown[k] && !repeat)
        w.keyPressed[k] = 1;
    w.keyDown[k] = 1;
}

void Input_WindowKeyUp(int32_t key)
{
    const int32_t k = Input_GetKeyMap(key);
    if (k < 0 || k >= KEYBOARD_KEYS)
        return;
    WindowInputState& w = g_windowInput;
    if (k == w.currentKey) {
        // Back to the key held before this one, unless that was this key.
        const bool previousHeld = w.previousKey >= 0 && w.previousKey < KEYBOARD_KEYS && w.keyDown[w.previousKey];
        w.currentKey = previousHeld && w.previousKey != k ? w.previousKey : 0;
    }
    w.keyDown[k] = 0;
    w.keyReleased[k] = 1;
}

void Input_WindowChar(uint16_t character)
{
    WindowInputState& w = g_windowInput;
    int32_t& length = g_keyboardStringLength;
    w.lastChar = character;
    if (character == 8 && length > 0) {
        // Removes a surrogate pair whole: a string of 5 units ending in one shrinks to 3.
        length -= LastCharacterUnits(w.keyboardString, length);
        w.keyboardString[length] = 0;
        return;
    }
    if (character < 32) {
        w.keyboardString[length] = 0;
        return;
    }
    if (length >= KEYBOARD_STRING_MAX) {
        // Dropping a pair from a full string leaves 1022 units, and 1023 after the append. The
        // terminator is not moved, as it is rewritten below.
        const int32_t drop = FirstCharacterUnits(w.keyboardString, length);
        std::memmove(w.keyboardString, w.keyboardString + drop, sizeof(uint16_t) * size_t(length - drop));
        length -= drop;
    }
    w.keyboardString[length++] = character;
    w.keyboardString[length] = 0;
}

void Input_SetWindowPointer(int32_t slot, uint32_t flags, int32_t x, int32_t y)
{
    // The slot is not checked and must be 0 to 127; slot 2 starts at word 10. The fourth word
    // keeps its value.
    uint32_t* words = g_RunnerInputTable + slot * POINTER_SLOT_WORDS;
    words[0] = flags;
    words[1] = static_cast<uint32_t>(x);
    words[2] = static_cast<uint32_t>(y);
    words[4] = 0;
}

void Input_WindowMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (button < 1 || button > 3)
        return;
    WindowInputState& w = g_windowInput;
    w.lastButton = button;
    w.currentButton = button;
    if (!w.buttonDown[button - 1])
        w.buttonPressed[button - 1] = 1;
    w.buttonDown[button - 1] = 1;
    if (button == 1)
        Input_SetWindowPointer(0, POINTER_DOWN | 3, x, y);
}

void Input_WindowMouseUp(int32_t button, int32_t x, int32_t y)
{
    if (button < 1 || button > 3)
        return;
    WindowInputState& w = g_windowInput;
    // Becomes 0 even while another button is held; buttonDown still shows that one.
    w.currentButton = 0;
    w.buttonDown[button - 1] = 0;
    w.buttonPressed[button - 1] = 0;
    w.buttonReleased[button - 1] = 1;
    if (button == 1)
        Input_SetWindowPointer(0, 0, x, y);
}

void Input_WindowWheelUp()
{
    g_windowInput.wheelUp = 1;
}

void Input_WindowWheelDown()
{
    g_windowInput.wheelDown = 1;
}
