/*
 * Checks three ways of reading numbers from text. Text_ToScriptNumber judges the whole text and
 * gives NaN when anything but surrounding space is left over, while Text_ParseDecimal reads the
 * longest number at the start and reports where it ended. Text_ToReal skips leading space and
 * ignores what follows the number.
 */
#include "Code/Code_TextNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace TextNumberTests {

TEST(TextNumber, ScriptNumberConversion)
{
    const double nan = NAN, inf = INFINITY;
    struct Case {
        const char* text;
        double number;
    } cases[] = {
        {" 12 ", 12}, {"", 0}, {"   ", 0}, {nullptr, 0}, {"0x1A", 26}, {"0X1a", 26}, {"0x", nan},
        {"0xFFFFFFFF", -1}, {"0x123456789", 0x23456789}, {"1X", nan}, {"Infinity", inf}, {"+Infinity", inf},
        {"-Infinity", -inf}, {"Infinityx", nan}, {"12abc", nan}, {".5", 0.5}, {"-.5e1", -5}, {"1e", nan},
        {"inf", nan}, {"nan", nan}, {"-0x10", nan}, {"+", nan}, {"\xC2\xA0" "7\xE2\x80\xA8", 7},
        {"\xE3\x80\x80" "8", 8}, {"\xE2\x80\x8B" "9", 9}, {"\xC3\xA9", nan}, {"\xFF", nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const double got = Text_ToScriptNumber(c.text);
        // NaN compares unequal even to itself, so it needs its own check.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.number);
        }
    }
}

TEST(TextNumber, DecimalReadingStopsWhereTheNumberEnds)
{
    struct Case {
        const char* text;
        double number;
        int consumed;
    } cases[] = {
        {"12abc", 12, 2}, {"-7.5e1x", -75, 6}, {"1e+", 1, 1}, {"0x10", 0, 1}, {"inf", 0, 0}, {".", 0, 0},
        {"+.5", 0.5, 3}, {"1e400", INFINITY, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = nullptr;
        EXPECT_EQ(Text_ParseDecimal(c.text, &end), c.number);
        EXPECT_EQ(end - c.text, c.consumed);
    }
    EXPECT_EQ(Text_ToReal(" \t3.5kg"), 3.5);
    EXPECT_EQ(Text_ToReal(nullptr), 0);
}

// Short numbers are read without the C library; every form, short or
// not, reads to the same bits as strtod gives.
TEST(TextNumber, DecimalsReadExactlyAsTheCLibraryReadsThem)
{
    const char* const texts[] = {
        "0", "-0", "+0.0", "7", "-42", "0.1", "0.3", "-2.675", "3.14159", "1.", ".000000000000001",
        "123456789012345", "999999999999999", "1234567890123456", "9007199254740993", "0.123456789012345",
        "0.1234567890123456", "12345678.9012345", "00000000000000012", "1e5", "2.5E-3", "4503599627370497.5",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const char* end = nullptr;
        const double read = Text_ParseDecimal(text, &end);
        const double expected = std::strtod(text, nullptr);
        EXPECT_EQ(*end, '\0');
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << read << " against " << expected;
    }
}

} // namespace TextNumberTests
