// What the buffer class's files share: one datum built from a script value.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

struct BufferDatum {
    uint8_t number[8];
    const uint8_t* bytes = number; // the number, or the text of types 11 and 13
    int32_t width = 0;
};

// The bytes that type `type` stores for the value (a string with its zero
// byte, a text without); false for type 7, unknown types and a missing text.
bool Buffer_MakeDatum(int32_t type, RValue* value, BufferDatum* datum);
