// The game side of the keyboard as the keyboard built-ins and built-in
// variables read and write it: the key tables, the key map, the current and
// last key, the last character and the keyboard string. Key codes outside 0
// to 255 read as 0 and are ignored by setters.
#pragma once

#include <cstdint>

// 1 while held / pressed this step / released this step, else 0.
int32_t Input_KeyDown(int32_t key);
int32_t Input_KeyPressed(int32_t key);
int32_t Input_KeyReleased(int32_t key);
// The key's down, pressed and released flags on both sides := 0.
void Input_ClearKey(int32_t key);

// Every key code of a key message is replaced by its map entry before it is
// recorded. Keys outside 0 to 255 map to themselves.
int32_t Input_GetKeyMap(int32_t key);
void Input_SetKeyMap(int32_t key, int32_t value);
// Every entry back to the key itself.
void Input_ResetKeyMap();

int32_t Input_GetCurrentKey();
void Input_SetCurrentKey(int32_t key);
int32_t Input_GetLastKey();
// Both sides' last key := key; the window side's current key := 0.
void Input_SetLastKey(int32_t key);
uint16_t Input_GetLastChar();
// Both sides' last character := the byte extended with its sign (a byte
// above 127 gives 0xFF80 to 0xFFFF).
void Input_SetLastChar(uint8_t byte);

// The keyboard string as UTF-8, in a buffer valid until the next call.
const char* Input_GetKeyboardString();
// Replaces the string on both sides with the text's first 1024 UTF-16 units
// (null: empty).
void Input_SetKeyboardString(const char* text);

// Empties the keyboard string and clears the key tables, current and last
// key and last character on both sides.
void Input_ClearKeyboard();
