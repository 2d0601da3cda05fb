/*
 * Calls the string built-ins by name and compares their results with tables, one for texts and one
 * for numbers. Each row holds its arguments as Arg values, which Values turns into the RValues
 * that the fixture's CallText and CallReal pass on. The tests after the tables cover refusals,
 * limits on widths and repeats, arguments that must stay unchanged and text that ends inside a
 * character. Errors are caught by the fixture, so a test reads them back after the call.
 */
#include "Function/ScriptLibraryFixture.h"

#include "Code/Code_UTF8.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace StringTests {

using StringBuiltins = ScriptLibraryFixture;

// An argument: a text, or a number when `text` is null.
struct Arg {
    // Null marks a number, so Values looks at this field first and reads `number` only when it is
    // null.
    const char* text;
    double number;
    // Both constructors are implicit so that a row can mix texts and numbers. Numbers in rows are
    // written as doubles: a plain 0 would fit the pointer as well as the double and be ambiguous.
    Arg(const char* t) : text(t), number(0) {}
    Arg(double n) : text(nullptr), number(n) {}
};

struct TextCase {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
};

struct NumberCase {
    const char* name;
    std::vector<Arg> args;
    double expected;
};

std::vector<RValue> Values(const std::vector<Arg>& args)
{
    std::vector<RValue> values;
    for (const Arg& a : args) {
        RValue v;
        if (a.text != nullptr)
            ValueMakeString(v, a.text);
        else
            ValueMakeReal(v, a.number);
        values.push_back(v);
    }
    return values;
}

// 'aé€': 1 + 2 + 3 bytes.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC";

TEST_F(StringBuiltins, TextRoutinesGiveTheirTableValues)
{
    // Whole numbers print without decimals as long as they fit 64 signed bits; 2 to the power 63
    // does not, so it gets two. In string_format the field is width plus decimals: 5 and 2 give
    // seven characters, and -8 and 2 give six, aligned left. chr keeps 16 bits, so 128512
    // (0x1F600) becomes 0xF600, while ansi_char keeps eight, so 321 becomes 65. A start of 0
    // counts as 1 for string_copy but makes string_delete do nothing.
    const TextCase cases[] = {
        {"string", {3.0}, "3"}, {"string", {2.5}, "2.50"}, {"string", {-0.126}, "-0.13"}, {"string", {"x"}, "x"},
        {"string", {-42.0}, "-42"}, {"string", {-0.0}, "0"}, {"string", {1e15}, "1000000000000000"},
        {"string", {-9223372036854775808.0}, "-9223372036854775808"},
        {"string", {9223372036854775808.0}, "9223372036854775808.00"}, {"string", {HUGE_VAL}, "inf"},
        {"string_format", {3.14159, 3.0, 2.0}, " 3.14"}, {"string_format", {12345.678, 2.0, 1.0}, "12345.7"},
        {"string_format", {1.5, 5.0, 2.0}, "   1.50"}, {"string_format", {"kept", 9.0, 9.0}, "kept"},
        {"string_format", {2.0, -8.0, 2.0}, "2.00  "},
        {"chr", {8364.0}, "\xE2\x82\xAC"}, {"chr", {-1.0}, "\x7F"}, {"chr", {0.0}, ""}, {"chr", {65.0}, "A"},
        {"chr", {233.0}, "\xC3\xA9"}, {"chr", {128512.0}, "\xEF\x98\x80"},
        {"ansi_char", {321.0}, "A"}, {"ansi_char", {0.0}, ""},
        {"string_copy", {"hello", 0.0, 2.0}, "he"}, {"string_copy", {"hello", 4.0, 10.0}, "lo"},
        {"string_copy", {"hello", 9.0, 2.0}, ""}, {"string_copy", {"hello", 2.0, -1.0}, ""},
        {"string_copy", {kMixed, 2.0, 2.0}, "\xC3\xA9\xE2\x82\xAC"},
        {"string_copy", {"abcdefghij\xC3\xA9klm", 10.0, 3.0}, "j\xC3\xA9k"},
        {"string_char_at", {"abc", 0.0}, "a"}, {"string_char_at", {"abc", 4.0}, ""},
        {"string_char_at", {kMixed, 3.0}, "\xE2\x82\xAC"},
        {"string_delete", {"hello", 2.0, 3.0}, "ho"}, {"string_delete", {"hello", 4.0, 100.0}, "hel"},
        {"string_delete", {"hello", 3.0, 0.0}, "hello"}, {"string_delete", {"hello", 3.0, -2.0}, "hello"},
        {"string_delete", {"hello", 6.0, 1.0}, "hello"}, {"string_delete", {"hello", 0.0, 1.0}, "hello"},
        {"string_delete", {kMixed, 2.0, 1.0}, "a\xE2\x82\xAC"},
        {"string_insert", {"XY", "abc", 2.0}, "aXYbc"}, {"string_insert", {"XY", "abc", 0.0}, "XYabc"},
        {"string_insert", {"XY", "abc", 9.0}, "abcXY"}, {"string_insert", {"-", kMixed, 3.0}, "a\xC3\xA9-\xE2\x82\xAC"},
        {"string_replace_all", {"aaa", "aa", "b"}, "ba"}, {"string_replace", {"abab", "b", ""}, "aab"},
        {"string_replace", {"abc", "", "X"}, "abc"}, {"string_replace_all", {"a.b.c", ".", "::"}, "a::b::c"},
        {"string_replace_all", {"", "a", "b"}, ""}, {"string_replace_all", {kMixed, "\xC3\xA9", "e"}, "ae\xE2\x82\xAC"},
        {"string_repeat", {"ab", 3.0}, "ababab"}, {"string_repeat", {"ab", 0.0}, ""}, {"string_repeat", {"ab", -4.0}, ""},
        {"string_letters", {"a-1 B\xC3\xA9"}, "aB"}, {"string_digits", {"a-1 2\xC3\xA9"}, "12"},
        {"string_lettersdigits", {"a-1 \xC3\xA9"}, "a1"},
        {"string_lower", {"HeLLo 1"}, "hello 1"}, {"string_upper", {"HeLLo 1"}, "HELLO 1"},
        {"string_set_byte_at", {"abc", 2.0, 321.0}, "aAc"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(CallText(c.name, Values(c.args)), c.expected) << c.name;
}

TEST_F(StringBuiltins, NumberRoutinesGiveTheirTableValues)
{
    // Positions count characters from 1, while string_byte_at counts bytes and returns them
    // signed: 0xC3 is 195, read as -61. Its index is held to the text, so 5 in a two-byte text
    // gives the last byte, 0xA9 or -87. string_count counts overlapping matches, hence three times
    // "aa" in "aaaa". An empty search text gives position 0 but a count of 3 in "abc".
    const NumberCase cases[] = {
        {"string_length", {kMixed}, 3}, {"string_length", {""}, 0}, {"string_byte_length", {kMixed}, 6},
        {"ord", {"\xE2\x82\xAC"}, 8364}, {"ord", {""}, 0}, {"ord", {"A"}, 65},
        {"string_pos", {"an", "banana"}, 2}, {"string_pos", {"", "banana"}, 0}, {"string_pos", {"x", ""}, 0},
        {"string_pos", {"nx", "banana"}, 0}, {"string_pos", {"\xE2\x82\xAC", kMixed}, 3},
        // A byte match inside a character is no match; ASCII runs longer than a word.
        {"string_pos", {"\xA9", "abcdefghij\xC3\xA9\xA9"}, 12}, {"string_pos", {"ij", "abcdefghijk\xC3\xA9"}, 9},
        {"string_pos", {"\xC3\xA9k", "abcdefghij\xC3\xA9k"}, 11}, {"string_pos", {"jk", "abcdefghij\xC3\xA9jk"}, 12},
        {"string_length", {"abcdefghij\xC3\xA9klmnopqrstu"}, 22},
        {"string_ord_at", {"abc", 4.0}, -1}, {"string_ord_at", {"abc", -3.0}, 97}, {"string_ord_at", {kMixed, 2.0}, 0xE9},
        {"string_byte_at", {"\xC3\xA9", 1.0}, -61}, {"string_byte_at", {"\xC3\xA9", 5.0}, -87},
        {"string_byte_at", {"\xC3\xA9", 0.0}, -61}, {"string_byte_at", {"", 1.0}, 0},
        {"string_byte_at", {"abcdefghij", 10.0}, 'j'}, {"string_byte_at", {"abcdefghij", 40.0}, 'j'},
        {"string_count", {"aa", "aaaa"}, 3}, {"string_count", {"\xC3\xA9", "\xC3\xA9\xC3\xA9"}, 2},
        {"string_count", {"", "abc"}, 3}, {"string_count", {"x", "abc"}, 0},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(CallReal(c.name, Values(c.args)), c.expected) << c.name;
}

TEST_F(StringBuiltins, SetByteOutsideTheTextReportsAndReturnsTheCopy)
{
    // Position 4 is one past the last byte of "abc"; the write is dropped and the text comes back
    // whole.
    EXPECT_EQ(CallText("string_set_byte_at", Values({"abc", 4.0, 65.0})), "abc");
    EXPECT_NE(LastError().find("string_set_byte_at : index beyond end of string"), std::string::npos);
    EXPECT_FALSE(g_error.fatalOccurred);
}

TEST_F(StringBuiltins, WrongKindOfTextIsReportedAndReadAsEmpty)
{
    EXPECT_EQ(CallReal("string_length", {Num(12345)}), 0);
    // This error is raised and caught, so it waits in g_error.pendingText, where TakeRaised finds
    // it and clears it for the next call.
    EXPECT_NE(TakeRaised().find("(KWGS)"), std::string::npos);
}

TEST_F(StringBuiltins, HugeRepeatIsRefusedWithoutAllocating)
{
    // Sixteen bytes times 2147483647 is 34359738352 bytes, a size that does not fit 32 bits.
    EXPECT_EQ(CallText("string_repeat", Values({"0123456789abcdef", 2147483647.0})), "");
    EXPECT_NE(LastError().find("string_repeat"), std::string::npos);
}

TEST_F(StringBuiltins, FormatWidthsBeyondAnyTextAreHeldToTheirBounds)
{
    const std::string wide = CallText("string_format", Values({1.0, 2147483647.0, 1.0}));
    // The width is held to 1024 and the number stays at its right end, after the padding.
    EXPECT_EQ(wide.size(), 1024u);
    EXPECT_EQ(wide.substr(wide.size() - 3), "1.0");
    const std::string precise = CallText("string_format", Values({1e300, -2000.0, 2000.0}));
    // Counts the characters after the point. Width -2000 plus 2000 decimals is a field of 0, so no
    // padding is counted with them, and the decimals stop at 340.
    EXPECT_EQ(precise.size() - precise.find('.') - 1, 340u);
    // A negative width aligns left; negative decimals print none.
    EXPECT_EQ(CallText("string_format", Values({2.0, 0.0, -3.0})), "2  ");
}

TEST_F(StringBuiltins, ArgumentsAreNeverChanged)
{
    RValue text = Str("hello");
    RValue copy;
    // The call gets the copy, and the original is read afterwards: had the built-in written into a
    // text that both share, "hello" would have changed too.
    ValueCopy(copy, text);
    RValue r = Call("string_set_byte_at", {copy, Num(1), Num(72)});
    EXPECT_STREQ(ValueStringText(r), "Hello");
    EXPECT_STREQ(ValueStringText(text), "hello");
    ValueFree(r);
    ValueFree(text);
}

TEST_F(StringBuiltins, TruncatedSequencesEndAtTheTerminatingZero)
{
    // A lone lead byte of a three-byte character before the zero: one
    // character, copied as it stands, read as the replacement character.
    EXPECT_EQ(CallReal("string_length", Values({"ab\xE3"})), 3);
    // The byte 0xE3 announces two more bytes, but the zero comes next. Stepping on by the
    // announced length would pass the end of the text, so the walk has to stop at the zero.
    EXPECT_EQ(CallText("string_copy", Values({"ab\xE3", 3.0, 5.0})), "\xE3");
    EXPECT_EQ(CallReal("string_ord_at", Values({"ab\xE3", 3.0})), UTF8_REPLACEMENT);
    EXPECT_EQ(CallReal("ord", Values({"\xE3"})), UTF8_REPLACEMENT);
}

TEST_F(StringBuiltins, MathValueToNewTextMatchesString)
{
    RValue v = Num(2.5);
    char* text = Math_ValueToNewText(v);
    EXPECT_STREQ(text, "2.50");
    // The text is newly allocated and belongs to the caller, who gives it back through
    // MemoryManager.
    MemoryManager::Free(text);
}

} // namespace StringTests
