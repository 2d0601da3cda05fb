// Number text of the object runtime: the shortest decimal digits that read
// back to the same double (or a given count of correctly rounded significant
// digits) laid out in the runtime's own forms, and digits in a radix.
#pragma once

#include <cstddef>

// Writes the text of `value` into `buffer` (of `size` bytes): the shortest
// form for a digit count of 0 (or less), else that many significant digits.
// Returns the terminating NUL, or null when the text does not fit (a buffer
// smaller than the digit count + 10 is refused before anything is written).
char* JS_FormatDouble(char* buffer, double value, int digitCount, size_t size);

// Room for the digits JS_DoubleToDigits writes, the NUL included; larger
// digit counts are held at JS_DIGITS_CAPACITY - 1.
constexpr int JS_DIGITS_CAPACITY = 128;

// The decimal digits of a finite non-zero |value| (no sign, no trailing
// zeros) into `digits` (JS_DIGITS_CAPACITY bytes) and the decimal position p, so that
// |value| = 0.d1d2... x 10^p. A digit count of 0 asks for the shortest digits,
// a positive one for that many correctly rounded significant digits.
// Returns the number of digits.
int JS_DoubleToDigits(double value, int digitCount, char* digits, int* decimalPosition);

// Lays out `count` digits with decimal position p: the exponent form when
// p <= -6 or p > count + 20, else plain decimal text. Returns the NUL, or
// null when the text does not fit in `size` bytes.
char* JS_NumberToDigitsText(char* buffer, const char* digits, int count, int decimalPosition, bool negative,
                            size_t size);

// The digits of a non-negative integral value in a radix (2 to 36), most
// significant first; at least one digit. Returns the NUL, or null when the
// digits do not fit in `size` bytes (nothing is written then).
char* JS_IntegerDigitsInRadix(double value, int radix, char* out, size_t size);

// The digits after the point of a fraction in [0, 1) in a radix: a zero
// fraction gives no digits. An expansion that does not end (0.5 in radix 3)
// stops when `size` bytes are filled (the NUL included). Returns the NUL.
char* JS_FractionDigitsInRadix(double fraction, int radix, char* out, size_t size);
