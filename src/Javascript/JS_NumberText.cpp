/*
 * Turns doubles into text, in decimal or in another radix. For decimal text, JS_FormatDouble
 * settles NaN, the infinities and zero itself, has JS_DoubleToDigits split any other value into a
 * digit string and a decimal position, and passes both to JS_NumberToDigitsText for layout. The
 * radix routines take the integer part and the fraction separately and share the digit alphabet.
 * Results go into buffers the caller owns, and no state is kept between calls.
 */
#include "Javascript/JS_NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kRadixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Copies `text` to `out` when it fits in `size` bytes with its NUL.
char* Place(char* out, const std::string& text, size_t size)
{
    if (text.size() + 1 > size) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out + text.size();
}

} // namespace

int JS_DoubleToDigits(double value, int digitCount, char* digits, int* decimalPosition)
{
    char text[JS_DIGITS_CAPACITY + 16];
    const double magnitude = std::fabs(value);
    // The cap keeps the digits and their NUL inside the caller's buffer; the 16 spare bytes of the
    // local text hold the point and the exponent.
    const int wanted = std::min(digitCount, JS_DIGITS_CAPACITY - 1);
    const std::to_chars_result r =
        wanted > 0 ? std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, wanted - 1)
                   : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    *r.ptr = '\0';
    // d[.ddd]e±x
    int count = 0;
    const char* p = text;
    for (; *p != 'e' && *p != '\0'; ++p)
        if (*p != '.') digits[count++] = *p;
    // The position is one above the exponent because the point stands before the first digit: 1500
    // prints as 1.5e+03, which gives digits 15 and position 4, or 0.15 x 10^4.
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (count > 1 && digits[count - 1] == '0') --count;
    digits[count] = '\0';
    *decimalPosition = exponent + 1;
    return count;
}

char* JS_NumberToDigitsText(char* buffer, const char* digits, int count, int decimalPosition, bool negative,
                            size_t size)
{
    if (size < static_cast<size_t>(count) + 6) return nullptr;
    const int p = decimalPosition;
    std::string text = negative ? "-" : "";
    // Digit 1 at position -6 gives 1e-7 and at -5 gives 0.000001; digits 15 at position 1 give 1.5
    // and at 4 give 1500.
    if (p <= -6 || p > count + 20) {
        text += digits[0];
        if (count > 1) {
            text += '.';
            text.append(digits + 1, static_cast<size_t>(count - 1));
        }
        text += p - 1 < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(p - 1));
    } else if (p <= 0) {
        text += "0.";
        text.append(static_cast<size_t>(-p), '0');
        text.append(digits, static_cast<size_t>(count));
    } else {
        const int whole = std::min(p, count);
        text.append(digits, static_cast<size_t>(whole));
        if (whole < count) {
            text += '.';
            text.append(digits + whole, static_cast<size_t>(count - whole));
        }
        if (p > count) text.append(static_cast<size_t>(p - count), '0');
    }
    return Place(buffer, text, size);
}

char* JS_FormatDouble(char* buffer, double value, int digitCount, size_t size)
{
    if (digitCount < 0) digitCount = 0;
    if (size < static_cast<size_t>(digitCount) + 10) return nullptr;
    if (std::isnan(value)) return Place(buffer, "NaN", size);
    if (std::isinf(value)) return Place(buffer, value < 0 ? "-Infinity" : "Infinity", size);
    // Zero is settled here because JS_DoubleToDigits needs a non-zero value.
    if (value == 0) return Place(buffer, std::signbit(value) ? "-0" : "0", size);
    char digits[JS_DIGITS_CAPACITY];
    int position = 0;
    const int count = JS_DoubleToDigits(value, digitCount, digits, &position);
    return JS_NumberToDigitsText(buffer, digits, count, position, value < 0, size);
}

char* JS_IntegerDigitsInRadix(double value, int radix, char* out, size_t size)
{
    if (radix < 2 || radix > 36 || size == 0) return nullptr;
    // A finite double has at most 1,024 integer digits in radix 2.
    std::string reversed;
    // Digits come lowest first: 254 in radix 16 yields e, then f, and is reversed to fe. An
    // infinite value never shrinks, so the size bound ends the loop, and the range test keeps its
    // NaN remainder from indexing the alphabet.
    do {
        const double digit = std::fmod(value, radix);
        reversed += kRadixDigits[digit >= 0 && digit < radix ? static_cast<int>(digit) : 0];
        value = std::floor(value / radix);
    } while (value > 0 && reversed.size() < size);
    if (value > 0) return nullptr; // infinite, or more digits than fit
    return Place(out, std::string(reversed.rbegin(), reversed.rend()), size);
}

char* JS_FractionDigitsInRadix(double fraction, int radix, char* out, size_t size)
{
    if (size == 0) return nullptr;
    char* end = out;
    char* const last = out + size - 1; // room for the NUL
    if (radix >= 2 && radix <= 36) {
        // Each pass multiplies by the radix and takes off the whole part: 0.625 in radix 2 gives
        // 1, 0, 1 and ends at zero.
        while (fraction > 0 && fraction < 1 && end < last) {
            const double product = fraction * radix;
            const double digit = std::floor(product);
            *end++ = kRadixDigits[static_cast<int>(digit)];
            fraction = product - digit;
        }
    }
    *end = '\0';
    return end;
}
