// Text-to-number rules shared by the value conversions, the argument getters
// and the object runtime. Parsing is decimal only (no hexadecimal, "inf" or
// "nan" forms), as the runner has always read numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// The decimal number at text: [sign] digits [. digits] [e [sign] digits].
// *end is where parsing stopped (text itself when nothing was read).
double Text_ParseDecimal(const char* text, const char** end);
// atof: leading spaces skipped, stops at the first character that cannot
// continue the number; 0 without digits or for null.
double Text_ToReal(const char* text);
// The script number conversion of a text: surrounding white space ignored,
// "0x" hexadecimal (32-bit, wrapping), "Infinity" with an optional sign,
// decimal text; anything else NaN; empty or blank text 0.
double Text_ToScriptNumber(const char* text);
// The text of a real as values print it: "NaN", a whole number in the
// 64-bit range as an integer, any other number with two decimals. Writes at
// most TEXT_REAL_MAX bytes with the terminating zero; returns the length.
constexpr size_t TEXT_REAL_MAX = 512;
size_t Text_FromReal(double d, char* out);
// White space of the script runtime (Unicode categories above U+00A0).
bool Text_IsScriptWhiteSpace(uint32_t codePoint);
