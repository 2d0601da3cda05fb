// Splitting text into lines, with and without a width limit, and measuring
// it, with the boxes font (letters advance 8, a space 4, "W" 16).
#include "Font/FontFixture.h"

#include "Code/Code_UTF8.h"

namespace TextLayoutTests {

class TextLayoutTest : public FontTableFixture {
protected:
    void SetUp() override
    {
        FontTableFixture::SetUp();
        DataFile::Writer w = FontTest::BoxGame();
        ASSERT_TRUE(Load(w));
        Text_SetFont(0);
        Text_PickFont();
    }

    // The lines of a text as UTF-8.
    static std::vector<std::string> Split(const std::string& text, int32_t limit)
    {
        std::string copy = text;
        TextLineList lines;
        Text_SplitLines(copy.data(), limit, lines);
        std::vector<std::string> out;
        for (int32_t i = 0; i < lines.Count(); ++i) {
            std::string line;
            for (const uint16_t* c = lines.Line(i); *c != 0; ++c) {
                char bytes[3];
                char* cursor = bytes;
                UTF8_EncodeChar(cursor, *c);
                line.append(bytes, size_t(cursor - bytes));
            }
            out.push_back(line);
        }
        return out;
    }

    static int32_t Width(const std::string& text, int32_t limit = -1)
    {
        std::string copy = text;
        return Text_Width(copy.data(), limit);
    }

    static int32_t Height(const std::string& text, int32_t separation = -1, int32_t limit = -1)
    {
        std::string copy = text;
        return Text_Height(copy.data(), separation, limit);
    }
};

using Lines = std::vector<std::string>;

TEST_F(TextLayoutTest, WithoutALimitLinesEndAtBreaks)
{
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"A#B", {"A", "B"}},
        {"A\\#B", {"A#B"}},
        {"abc\r\ndef", {"abc", "def"}},
        {"abc\n\rdef", {"abc", "def"}},
        {"abc\r\rdef", {"abc", "", "def"}},
        {"abc\n\ndef", {"abc", "", "def"}},
        {"\rabc", {"", "abc"}},
        {"abc\r", {"abc"}},
        {"abc\r\n\r\n", {"abc", ""}},
        {"", {}},
        {"a  b ", {"a  b "}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text, -1), c.lines) << testing::PrintToString(c.text);
}

TEST_F(TextLayoutTest, WithALimitLinesBreakBetweenWords)
{
    struct Case {
        const char* text;
        int32_t limit;
        Lines lines;
    } cases[] = {
        {"hello world", 48, {"hello", "world"}},     // each fits, not both
        {"hello world", 1000, {"hello world"}},
        {"abcdefgh", 20, {"ab", "cd", "ef", "gh"}},  // a word wider than the limit is cut
        {"ab", 16, {"ab"}},                          // a sum equal to the limit stays
        {"ab   cd", 16, {"ab", "  cd"}},             // spaces stay at the next line's start
        {"ab   ", 100, {"ab"}},                      // trailing spaces are cut
        {"ab cd  ", 16, {"ab", "cd"}},               // spaces alone give no line
        {"ab\rcd", 100, {"ab", "cd"}},
        {"ab\r\rcd", 100, {"ab", "", "cd"}},
        {"ab\ncd", 100, {"ab\ncd"}},                 // only CR breaks
        {"abc", 0, {}},                              // a limit of 0 gives no lines
        {"\rabc", 0, {""}},
        {"Wab", 10, {}},                             // the first character is too wide
        {"a Wb", 12, {"a"}},                         // and later: the rest gives no lines
        {"a#b c", 100, {"a", "b c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.limit), c.lines) << testing::PrintToString(c.text) << " limit " << c.limit;
}

TEST_F(TextLayoutTest, WidthIsTheWidestLineAndHeightCountsLines)
{
    EXPECT_EQ(Width("ab#W"), 16);
    EXPECT_EQ(Width("abc#W"), 24);
    EXPECT_EQ(Width("hello world", 48), 40);
    EXPECT_EQ(Width("a b"), 20);
    EXPECT_EQ(Width(""), 0);
    EXPECT_EQ(Text_Width(nullptr, -1), 0);

    EXPECT_EQ(Height("a"), 10);
    EXPECT_EQ(Height("a#b#c"), 30);
    EXPECT_EQ(Height("a#b#c", 15), 40);
    EXPECT_EQ(Height("hello world", 12, 48), 22);
    EXPECT_EQ(Height("abc", -1, 0), 0);
    EXPECT_EQ(Height(""), 0);
    EXPECT_EQ(Text_Height(nullptr, -1, -1), 0);
}

TEST_F(TextLayoutTest, AlignmentsOutsideTheRangeAreLeftAndTop)
{
    for (int32_t align : {0, 1, 2, 5, -1}) {
        Text_SetHAlign(align);
        Text_SetVAlign(align);
        const int32_t expected = align >= 0 && align <= 2 ? align : 0;
        EXPECT_EQ(Text_GetHAlign(), expected);
        EXPECT_EQ(Text_GetVAlign(), expected);
    }
    Text_ResetState();
    EXPECT_EQ(Text_GetFont(), -1);
    EXPECT_EQ(Text_GetHAlign(), 0);
    EXPECT_EQ(Draw_GetColour(), 0xFF000000u);
    EXPECT_EQ(Draw_GetAlpha(), 1.0f);
}

TEST_F(TextLayoutTest, WideStringLengthCountsUnits)
{
    const uint16_t text[] = {'a', 0x20AC, 'b', 0};
    EXPECT_EQ(WideString_Length(text), 3);
}

} // namespace TextLayoutTests
