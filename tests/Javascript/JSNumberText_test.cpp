// Number text: the shortest and the fixed-digit decimal forms with the
// runtime's layout (its exponent thresholds), round trips over a random
// sample of doubles, the buffer limits, and digits in a radix.
#include "Javascript/JS_NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace JSNumberTextTests {

// Checks number text against literals and, for a random sample, against strtod. Format carries the
// layout, rounding and round-trip tests: a digit count of 0 asks for the shortest form, another
// count for that many significant digits, and a null result becomes a marker text that no number
// produces. The buffer and radix tests call the functions directly, because there the size passed
// in and the returned pointer matter.
std::string Format(double value, int digits = 0)
{
    char text[256];
    return JS_FormatDouble(text, value, digits, sizeof text) != nullptr ? text : "<null>";
}

TEST(JSNumberText, ShortestFormsAndTheirLayout)
{
    // By that rule 1e21, with one digit, may have 21 places before the point but needs 22, so it
    // takes an exponent; 1.5e21 has two digits, may have 22 and stays plain. On the small side
    // 1e-6 is still plain and 1e-7 is not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {1e21, "1e+21"},
        // The exponent form starts past count + 20, not at 10^21.
        {1.5e21, "1500000000000000000000"},
        {std::ldexp(1.0, 70), "1180591620717411300000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-6, "0.000001"},
        {1.5e-6, "0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e100, "1e+100"},
        {0.1, "0.1"},
        {100, "100"},
        {-2.5, "-2.5"},
        {-0.0, "-0"},
        {0.0, "0"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.value), c.text) << c.value;
}

TEST(JSNumberText, EveryShortestFormOfARandomSampleReadsBackEqual)
{
    std::mt19937_64 random(20261215);
    int checked = 0;
    while (checked < 20000) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // NaN and the infinities are skipped without being counted, so 20000 finite values are
        // compared.
        if (!std::isfinite(value)) continue;
        const std::string text = Format(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        ++checked;
    }
}

TEST(JSNumberText, SignificantDigitsAreRoundedAndLoseTrailingZeros)
{
    // Digits count from the first one that is not zero, so 0.000123456 at 2 gives 0.00012. -9.99
    // at 2 carries over into -10, and 0.1 at 20 shows the binary value behind it.
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {123.456, 4, "123.5"},
        {0.000123456, 2, "0.00012"},
        {1e21, 3, "1e+21"},
        {2.5, 5, "2.5"},
        {-9.99, 2, "-10"},
        {0.1, 20, "0.10000000000000000555"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.value, c.digits), c.text) << c.value;
}

TEST(JSNumberText, TooSmallABufferGivesNoText)
{
    char text[64];
    // The exponent form of one digit and a one-digit exponent fits in n + 6.
    EXPECT_NE(JS_NumberToDigitsText(text, "1", 1, -6, false, 7), nullptr);
    // The point stands six places before the digit: 0.1 times 10^-6 is 1e-7.
    EXPECT_STREQ(text, "1e-7");
    // The text with its NUL takes only 5 bytes, yet 6 are refused: the limit is the n + 6 bound,
    // not the length written.
    EXPECT_EQ(JS_NumberToDigitsText(text, "1", 1, -6, false, 6), nullptr);
    // A longer text than the buffer holds is refused, not cut.
    EXPECT_EQ(JS_NumberToDigitsText(text, "15", 2, 25, true, 8), nullptr);
    EXPECT_EQ(JS_FormatDouble(text, 1.5, 0, 9), nullptr);
    EXPECT_EQ(JS_FormatDouble(text, 1.5, 20, 29), nullptr);
}

TEST(JSNumberText, DigitsInARadix)
{
    char text[1280];
    // Only the whole part is written, so 0.5 gives "0"; 1296 is 36 squared, hence "100".
    const struct {
        double value;
        int radix;
        const char* text;
    } integers[] = {{5, 2, "101"}, {255, 16, "ff"}, {0, 10, "0"}, {0.5, 7, "0"}, {35, 36, "z"}, {1296, 36, "100"}};
    for (const auto& c : integers) {
        ASSERT_NE(JS_IntegerDigitsInRadix(c.value, c.radix, text, sizeof text), nullptr);
        EXPECT_STREQ(text, c.text) << c.value << " in radix " << c.radix;
    }
    EXPECT_EQ(JS_IntegerDigitsInRadix(INFINITY, 2, text, sizeof text), nullptr);
    EXPECT_EQ(JS_IntegerDigitsInRadix(255, 2, text, 8), nullptr); // eight digits and the NUL

    // The digits come without a leading zero or point: 0.75 is 1/2 + 1/4, so "11" in binary, and a
    // fraction of 0 gives an empty text.
    const struct {
        double fraction;
        int radix;
        const char* text;
    } fractions[] = {{0.5, 2, "1"}, {0.75, 2, "11"}, {0.0, 3, ""}, {0.5, 16, "8"}};
    for (const auto& c : fractions) {
        JS_FractionDigitsInRadix(c.fraction, c.radix, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.fraction << " in radix " << c.radix;
    }
}

TEST(JSNumberText, AFractionThatNeverEndsStopsAtTheEndOfItsSpace)
{
    char text[1280];
    // The filling makes a skipped position or a missing NUL visible.
    std::memset(text, 'x', sizeof text);
    char* end = JS_FractionDigitsInRadix(0.5, 3, text, sizeof text);
    // 0.5 times 3 is 1.5: digit 1 with 0.5 left over, again and again. The 1280 bytes therefore
    // hold 1279 ones, and the returned pointer is at the NUL in the last byte.
    ASSERT_EQ(end, text + sizeof text - 1);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(std::string(text), std::string(sizeof text - 1, '1'));
}

} // namespace JSNumberTextTests
