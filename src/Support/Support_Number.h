// Decimal numbers at the start of a text, as the file and ini readers take
// them: an optional sign, digits with an optional point, an optional
// exponent; no hexadecimal, no infinities.
#pragma once

#include <cstddef>

// The number in the first `length` bytes (0 when none is there); `consumed`
// receives the bytes it took (0 when none).
double Number_ReadDecimal(const char* text, size_t length, size_t* consumed);
