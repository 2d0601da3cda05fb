/*
 * Converts between text and reals under two sets of rules. The lenient reading takes the longest
 * decimal prefix and ignores what follows, while the script reading demands that only white space
 * remain and otherwise gives NaN. Both go through Text_ParseDecimal, which first measures the
 * number's span, then computes short ones directly and leaves the rest to strtod. The end pointer
 * it reports is what lets the script reading detect leftovers. Printing goes the other way, with
 * whole numbers in the 64-bit range written digit by digit.
 */
#include "Code/Code_TextNumber.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <utf8proc.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at text (0 when there is none).
size_t DecimalSpan(const char* text)
{
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    size_t digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    // Digits on either side of the point suffice: "5." and ".5" are numbers, while "." and "+" are
    // not.
    if (digits == 0) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        // The exponent joins the span only if it has a digit: "2e5" spans 3 characters, "2e+" only
        // 1.
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    return static_cast<size_t>(p - text);
}

// A decimal span without exponent and of at most 15 digits, read without
// strtod: its digits make an integer below 2^53 and its power of ten is
// exact too, so the one division rounds as strtod does. False for others.
bool ParseShortDecimal(const char* text, size_t span, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    const char* const end = text + span;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        // Leading zeros count towards the 15 as well, which merely sends such a text to strtod.
        if (!IsDigit(*p) || ++count > 15) return false; // an exponent, or too many digits
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        decimals += point;
    }
    // For "-12.50" digits is 1250 and decimals 2, so 1250 / 100 gives 12.5. The sign is applied
    // afterwards, which keeps "-0" a negative zero.
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one UTF-8 code point; a malformed byte reads as itself (never white space).
uint32_t DecodeUtf8(const char* p, int* length)
{
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(p), -1, &cp);
    if (n <= 0) {
        *length = 1;
        // The top bit puts the result above 0x10FFFF, where the white space test rejects it.
        return static_cast<unsigned char>(*p) | 0x80000000u;
    }
    *length = static_cast<int>(n);
    return static_cast<uint32_t>(cp);
}

const char* SkipScriptWhiteSpace(const char* p)
{
    while (*p) {
        int length = 1;
        if (!Text_IsScriptWhiteSpace(DecodeUtf8(p, &length))) break;
        p += length;
    }
    return p;
}

} // namespace

double Text_ParseDecimal(const char* text, const char** end)
{
    const size_t span = DecimalSpan(text);
    *end = text + span;
    // With no number *end equals text, which is how a caller tells this 0 from one that was read.
    if (span == 0) return 0.0;
    double exact;
    if (ParseShortDecimal(text, span, exact)) return exact;
    // strtod on exactly the checked span, so it cannot take other forms.
    char small[128];
    std::string large;
    const char* copy = small;
    // A span of up to 127 characters fits with its terminator; longer ones use the heap string.
    if (span < sizeof small) {
        std::memcpy(small, text, span);
        small[span] = '\0';
    } else {
        large.assign(text, span);
        copy = large.c_str();
    }
    return std::strtod(copy, nullptr);
}

double Text_ToReal(const char* text)
{
    if (text == nullptr) return 0.0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    // The end is discarded, so "12abc" reads as 12.
    const char* end;
    return Text_ParseDecimal(text, &end);
}

bool Text_IsScriptWhiteSpace(uint32_t cp)
{
    switch (cp) {
    case 0x20: case 0x09: case 0x0A: case 0x0D: case 0x0B: case 0xA0: case 0x0C: case 0x2028:
        return true;
    default:
        break;
    }
    // Up to 0xA0 only the characters listed above count. The upper bound also turns away the
    // marker DecodeUtf8 returns for malformed bytes.
    if (cp <= 0xA0 || cp > 0x10FFFF) return false;
    const int category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    // The range relies on the order of utf8proc's enumeration, where the separators come directly
    // before the control, format, surrogate and private-use categories; U+FEFF, a format
    // character, therefore counts as white space.
    return category == UTF8PROC_CATEGORY_MC || (category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_CO);
}

double Text_ToScriptNumber(const char* text)
{
    if (text == nullptr || *text == '\0') return 0.0;
    const char* p = SkipScriptWhiteSpace(text);
    if (*p == '\0') return 0.0;
    double result = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // A bare "0x" is not a number, so at least one digit must follow.
        if (HexDigit(*p) < 0) return NAN;
        uint32_t value = 0;
        for (int digit; (digit = HexDigit(*p)) >= 0; ++p) value = value * 16 + static_cast<uint32_t>(digit);
        // Only the low 32 bits survive and are read as signed: "0xFFFFFFFF" gives -1.
        result = static_cast<int32_t>(value);
    } else if (*p == 'I' || *p == '-' || *p == '+') {
        const bool negative = *p == '-';
        const char* word = *p == 'I' ? p : p + 1;
        if (std::strncmp(word, "Infinity", 8) == 0) {
            result = negative ? -INFINITY : INFINITY;
            // When neither the word nor a number matches, p stays on the offending character and
            // the final test yields NaN.
            p = word + 8;
        } else if (*p != 'I') {
            result = Text_ParseDecimal(p, &p);
        }
    } else if (IsDigit(*p) || *p == '.') {
        result = Text_ParseDecimal(p, &p);
    }
    // Anything but white space after the number spoils it: "12 " gives 12, "12px" gives NaN.
    return *SkipScriptWhiteSpace(p) == '\0' ? result : NAN;
}

size_t Text_FromReal(double d, char* out)
{
    if (std::isnan(d)) {
        std::memcpy(out, "NaN", 4);
        return 3;
    }
    // The range is tested first because casting a real outside it to int64_t is undefined. The
    // upper bound is exclusive, as 2^63 itself does not fit. Infinities fail the range test and
    // are formatted by snprintf.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || static_cast<double>(static_cast<int64_t>(d)) != d) {
        // The largest finite double needs 309 digits plus sign, point and two decimals, so
        // TEXT_REAL_MAX is enough.
        const int length = std::snprintf(out, TEXT_REAL_MAX, "%.2f", d);
        return length > 0 ? static_cast<size_t>(length) : 0;
    }
    // A whole number: its digits two at a time from the last, written
    // without the C library's format parser.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    const auto whole = static_cast<int64_t>(d);
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude has no
    // signed form.
    uint64_t magnitude = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    char digits[20];
    char* const end = digits + sizeof digits;
    char* first = end;
    // 12345 writes "45", then "23", and leaves 1 for the step below, filling the buffer from its
    // end.
    for (; magnitude >= 100; magnitude /= 100) {
        first -= 2;
        std::memcpy(first, kPairs + 2 * (magnitude % 100), 2);
    }
    // One or two digits remain, split here so that no leading zero appears; zero itself prints as
    // "0", and so does negative zero.
    if (magnitude >= 10) {
        first -= 2;
        std::memcpy(first, kPairs + 2 * magnitude, 2);
    } else {
        *--first = static_cast<char>('0' + magnitude);
    }
    size_t length = 0;
    if (whole < 0) out[length++] = '-';
    const auto count = static_cast<size_t>(end - first);
    std::memcpy(out + length, first, count);
    length += count;
    out[length] = '\0';
    return length;
}
