// The UTF-8 helpers: decoding and encoding of 16-bit characters, lengths,
// comparisons, search, trimming and the "#" conversion of text drawing; and
// that malformed text decodes to U+FFFD without reading past its end.
#include "Code/Code_UTF8.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace UTF8Tests {

std::string Encode(uint32_t c)
{
    char bytes[4] = {};
    char* cursor = bytes;
    UTF8_EncodeChar(cursor, c);
    return std::string(bytes, size_t(cursor - bytes));
}

// The text in a buffer of exactly its bytes and the terminating zero, so
// that a read past the zero is caught by the address sanitizer build.
std::vector<char> Exact(const std::string& bytes)
{
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back(0);
    return text;
}

TEST(UTF8Test, DecodesOneToThreeByteCharacters)
{
    struct Case {
        const char* text;
        uint32_t character;
        int32_t bytes;
    } cases[] = {{"A", 'A', 1}, {"\xC3\xA9", 0xE9, 2}, {"\xE2\x82\xAC", 0x20AC, 3}, {"\xEF\xBF\xBF", 0xFFFF, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UTF8_PeekChar(c.text), c.character);
        const char* cursor = c.text;
        EXPECT_EQ(UTF8_DecodeChar(cursor), c.character);
        EXPECT_EQ(cursor - c.text, c.bytes);
    }
}

TEST(UTF8Test, EncodesCharactersModulo65536)
{
    EXPECT_EQ(Encode(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(Encode(0x7F).size(), 1u);
    EXPECT_EQ(Encode(0x80).size(), 2u);
    EXPECT_EQ(Encode(0x800).size(), 3u);
    EXPECT_EQ(Encode(0x1F600), Encode(0xF600));
    EXPECT_EQ(Encode(0), std::string(1, '\0'));
    EXPECT_EQ(UTF8_CharSize(0x10041), 1);
    EXPECT_EQ(UTF8_CharSize(0x7FF), 2);
    EXPECT_EQ(UTF8_CharSize(0xFFFF), 3);
}

TEST(UTF8Test, MalformedSequencesDecodeToTheReplacementWithinTheText)
{
    struct Case {
        std::string bytes;
        std::vector<uint32_t> characters;
    } cases[] = {
        {"\xE3", {UTF8_REPLACEMENT}},                    // cut short by the end
        {"\xE2\x82", {UTF8_REPLACEMENT}},                // cut short by the end
        {"\xC3" "a", {UTF8_REPLACEMENT, 'a'}},           // a continuation missing
        {"\x80" "b", {UTF8_REPLACEMENT, 'b'}},           // a stray continuation byte
        {"\xC0\xAF", {UTF8_REPLACEMENT}},                // overlong "/"
        {"\xE0\x80\xAF", {UTF8_REPLACEMENT}},            // overlong "/"
        {"\xED\xA0\x80", {UTF8_REPLACEMENT}},            // a surrogate
        {"\xF0\x9F\x98\x80" "c", {UTF8_REPLACEMENT, 'c'}}, // beyond 16 bits
        {"\xFF" "d", {UTF8_REPLACEMENT, 'd'}},
    };
    for (const Case& c : cases) {
        const std::vector<char> text = Exact(c.bytes);
        std::vector<uint32_t> decoded;
        for (const char* p = text.data(); *p != 0;) decoded.push_back(UTF8_DecodeChar(p));
        EXPECT_EQ(decoded, c.characters) << testing::PrintToString(c.bytes);
        EXPECT_EQ(UTF8_Length(text.data()), int32_t(c.characters.size()));
    }
    // At the zero the cursor stays.
    const char* end = "";
    EXPECT_EQ(UTF8_DecodeChar(end), 0u);
    EXPECT_EQ(*end, 0);
}

TEST(UTF8Test, LengthCountsCharacters)
{
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length("a\xC3\xA9\xE2\x82\xAC"), 3);
}

// Runs of ASCII longer than a word, before and after other characters,
// malformed ones among them: the length, the skips and the ASCII prefix
// agree with a character-by-character walk and stay within the text.
TEST(UTF8Test, LongAsciiRunsCountAndSkipLikeEveryOtherCharacter)
{
    const std::string run = "0123456789abcdefghij"; // 20 characters
    const std::string texts[] = {
        run, run + "\xC3\xA9" + run, "\xE2\x82\xAC" + run, run + "\xC2\x80\x80" + run, run + "\xE3",
        run.substr(0, 7) + "\xFF" + run, run.substr(0, 8), "",
    };
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::vector<char> text = Exact(bytes);
        std::vector<const char*> starts; // each character's start, then the end
        for (const char* p = text.data(); *p != 0; p += UTF8_SequenceLength(p)) starts.push_back(p);
        starts.push_back(text.data() + bytes.size());
        const int32_t count = int32_t(starts.size()) - 1;
        EXPECT_EQ(UTF8_Length(text.data()), count);
        for (int32_t n : {-1, 0, 1, 7, 8, 9, 20, 21, 22, count, count + 5}) {
            const char* expected = starts[size_t(std::clamp(n, 0, count))];
            EXPECT_EQ(UTF8_Skip(text.data(), n), expected) << n;
        }
        const size_t ascii = bytes.find_first_of(std::string("\x80\xC2\xC3\xE2\xE3\xFF", 6));
        EXPECT_EQ(UTF8_AsciiPrefix(text.data(), bytes.size()), ascii == std::string::npos ? bytes.size() : ascii);
    }
}

// The prefix is measured in blocks of many bytes: a non-ASCII byte at any
// place of a long text, and a count that ends anywhere, are found exactly.
TEST(UTF8Test, AsciiPrefixStopsAtTheFirstNonAsciiByteWherever)
{
    constexpr size_t kLength = 100;
    for (size_t high = 0; high < kLength; ++high) {
        std::string bytes(kLength, 'a');
        bytes[high] = '\xC3';
        for (size_t count = 0; count <= kLength; ++count)
            ASSERT_EQ(UTF8_AsciiPrefix(bytes.data(), count), std::min(high, count)) << high << " " << count;
    }
}

TEST(UTF8Test, CompareNoCaseMapsOnlyAsciiLetters)
{
    struct Case {
        const char *a, *b;
        int32_t result;
    } cases[] = {{"HeLLo", "hello", 0},     {"abc", "ab", 99},          {"ab", "abc", -99}, {"", "", 0},
                 {"\xC3\xA9", "\xC3\x89", 32}, {"a", "B", 'a' - 'B'}};
    for (const Case& c : cases) EXPECT_EQ(UTF8_CompareNoCase(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(UTF8Test, CompareNComparesTheFirstCharacters)
{
    struct Case {
        const char *a, *b;
        int32_t n, result;
    } cases[] = {{"abcd", "abxy", 2, 0}, {"abcd", "abxy", 3, 'c' - 'x'}, {"ab", "abc", 3, -99},
                 {"ab", "ab", 5, 0},     {"xyz", "abc", 0, 0},            {"b", "a", -1, 1}, {"a", "a", -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(UTF8_CompareN(c.a, c.b, c.n), c.result) << c.a << " / " << c.b << " " << c.n;
}

TEST(UTF8Test, FindGivesThePositionOfTheFirstOccurrence)
{
    const char* banana = "banana";
    EXPECT_EQ(UTF8_Find(banana, "ana"), banana + 1);
    const char* abc = "abc";
    EXPECT_EQ(UTF8_Find(abc, ""), abc);
    EXPECT_EQ(UTF8_Find("", ""), nullptr);
    EXPECT_EQ(UTF8_Find(abc, "abcd"), nullptr);
    const char* mixed = "a\xC3\xA9\xE2\x82\xAC" "b";
    EXPECT_EQ(UTF8_Find(mixed, "\xE2\x82\xAC" "b"), mixed + 3);
}

TEST(UTF8Test, StringAssignTrimmedKeepsATrimmedCopy)
{
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {{"  max hp\t\n", "max hp"}, {"\xC3\xA9" "a\xE2\x82\xAC", "a"}, {"a\xC3\xA9" "b", "a\xC3\xA9" "b"},
                 {"\x7F" "x\x7F", "\x7F" "x\x7F"}, {"", ""}, {"    ", ""}};
    char* slot = nullptr;
    for (const Case& c : cases) {
        StringAssignTrimmed(slot, c.text);
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot, c.stored);
    }
    StringAssignTrimmed(slot, nullptr);
    EXPECT_EQ(slot, nullptr);
}

TEST(UTF8Test, HashesBecomeLineBreaksUnlessEscaped)
{
    struct Case {
        const char* text;
        const char* converted;
        int32_t characters;
    } cases[] = {{"A#B", "A\rB", 3}, {"A\\#B", "A#B", 3}, {"\\##", "#\r", 2}, {"#", "\r", 1}, {"", "", 0}};
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(Text_HashToNewline(text.data()), c.characters);
        EXPECT_STREQ(text.c_str(), c.converted);
    }
}

} // namespace UTF8Tests
