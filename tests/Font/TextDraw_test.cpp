// Text drawn on the offscreen device and checked by its pixels, with the
// boxes font (glyphs are solid rectangles: letters 6 × 10 drawn one pixel
// right of the pen and advancing 8) and with the built-in font.
#include "Font/FontFixture.h"

namespace TextDrawTests {

using Box = std::vector<int>; // left, top, right, bottom (inclusive)

class TextDrawTest : public FontDrawFixture {
protected:
    void SetUp() override
    {
        FontDrawFixture::SetUp();
        Text_SetFont(0);
    }

    // The lit box of a text drawn at (x, y).
    Box Drawn(float x, float y, const std::string& text, int32_t separation = -1, int32_t limit = -1)
    {
        std::string copy = text;
        Text_Draw(x, y, copy.data(), separation, limit);
        return LitBox(Screen());
    }

    void Clear() { Device_Clear(0xFF000000u, 1.0f, 0, 7); }
};

TEST_F(TextDrawTest, OneLinePlacesEachGlyphByItsOffsetAndShift)
{
    const std::vector<uint32_t> screen = (Drawn(100, 50, "ab"), Screen());
    EXPECT_EQ(LitBox(screen), (Box{101, 50, 114, 59}));
    EXPECT_EQ(At(screen, 103, 55), 0xFFFFFFFFu);
    EXPECT_EQ(At(screen, 107, 55), 0xFF000000u) << "the gap between a and b";
    EXPECT_EQ(At(screen, 109, 55), 0xFFFFFFFFu);
}

TEST_F(TextDrawTest, TheDrawColourAndAlphaColourTheGlyphs)
{
    Draw_SetColour(0x0000FF); // red
    Draw_SetAlpha(0.5f);
    const std::vector<uint32_t> screen = (Drawn(100, 50, "a"), Screen());
    const uint32_t p = At(screen, 103, 55);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 127, 2);
    EXPECT_EQ(p & 0xFFFF, 0u);
}

TEST_F(TextDrawTest, LinesBreakAtHashesAndLineBreaksButNotAtEscapedHashes)
{
    struct Case {
        const char* text;
        Box box;
    } cases[] = {
        {"a#b", {101, 50, 106, 69}},
        {"a\\#b", {101, 50, 121, 59}}, // "#" is missing from the font: the box of U+25AF
        {"a\r\nb", {101, 50, 106, 69}},
        {"a\r\rb", {101, 50, 106, 79}},
        {"#a", {101, 60, 106, 69}},
    };
    for (const Case& c : cases) {
        Clear();
        EXPECT_EQ(Drawn(100, 50, c.text), c.box) << testing::PrintToString(c.text);
    }
    Clear();
    EXPECT_EQ(Drawn(100, 50, "a#b", 25), (Box{101, 50, 106, 84})) << "a separation of 25";
}

TEST_F(TextDrawTest, WrappingAtAWidthLimit)
{
    struct Case {
        const char* text;
        int32_t limit;
        Box box;
    } cases[] = {
        {"hello world", 48, {101, 50, 138, 69}},   // two lines of five letters
        {"abcdefgh", 20, {101, 50, 114, 89}},      // the word is cut into four lines
        {"ab   cd", 16, {101, 50, 122, 69}},       // "  cd" starts two spaces in
    };
    for (const Case& c : cases) {
        Clear();
        EXPECT_EQ(Drawn(100, 50, c.text, -1, c.limit), c.box) << c.text;
    }
    Clear();
    const Box nothing = Drawn(100, 50, "abc", -1, 0);
    EXPECT_GT(nothing[0], nothing[2]) << "a limit of 0 draws nothing";
}

TEST_F(TextDrawTest, AlignmentsPlaceTheBlockAroundThePoint)
{
    // Lines of width 16 and 32; each is aligned on its own.
    for (int32_t h = 0; h < 3; ++h) {
        for (int32_t v = 0; v < 3; ++v) {
            SCOPED_TRACE(testing::Message() << "h " << h << " v " << v);
            Clear();
            Text_SetHAlign(h);
            Text_SetVAlign(v);
            const int offset = h == 0 ? 0 : h == 1 ? -16 : -32;
            const int top = 200 - v * 10;
            EXPECT_EQ(Drawn(300, 200, "ab#abcd"), (Box{300 + offset + 1, top, 300 + offset + 30, top + 19}));
        }
    }
}

TEST_F(TextDrawTest, CentredAndBottomAlignedEdgeCases)
{
    Text_SetHAlign(TEXT_ALIGN_CENTRE);
    EXPECT_EQ(Drawn(100, 50, "?")[0], 97) << "width 7 centred starts at x - 3";
    Clear();
    Text_SetHAlign(TEXT_ALIGN_LEFT);
    Text_SetVAlign(TEXT_ALIGN_BOTTOM);
    EXPECT_EQ(Drawn(100, 100, "a#a#a", 10)[1], 70) << "3 lines of separation 10 start at y - 30";
}

TEST_F(TextDrawTest, MeasuresAgreeWithWhatIsDrawn)
{
    for (const char* text : {"hello", "ab#W", "a\\#b"}) {
        Clear();
        std::string a = text, b = text;
        const int32_t width = Text_Width(a.data(), -1), height = Text_Height(b.data(), -1, -1);
        const Box box = Drawn(100, 50, text);
        EXPECT_LE(box[2], 100 + width - 1) << text;
        EXPECT_GE(box[2], 100 + width - 3) << text;
        EXPECT_EQ(box[3], 50 + height - 1) << text;
    }
}

TEST_F(TextDrawTest, TransformedTextIsScaledAndTurnedAsABlock)
{
    std::string text = "ab";
    Text_DrawTransformed(100, 50, text.data(), -1, -1, 2.0f, 2.0f, 0.0f);
    EXPECT_EQ(LitBox(Screen()), (Box{102, 50, 129, 69}));

    // Turned a quarter: the line runs upwards from the point.
    Clear();
    text = "ab";
    Text_DrawTransformed(100, 50, text.data(), -1, -1, 1.0f, 1.0f, 90.0f);
    const Box turned = LitBox(Screen());
    EXPECT_NEAR(turned[0], 100, 1);
    EXPECT_NEAR(turned[2], 109, 1);
    EXPECT_NEAR(turned[1], 35, 1);
    EXPECT_NEAR(turned[3], 48, 1);

    // Two lines turned a quarter: the second lies to the right of the first.
    Clear();
    text = "a#a";
    Text_DrawTransformed(100, 50, text.data(), -1, -1, 1.0f, 1.0f, 90.0f);
    EXPECT_NEAR(LitBox(Screen())[2], 119, 1);
}

TEST_F(TextDrawTest, FourColourTextBlendsAcrossTheWholeLine)
{
    // Red on the left, blue on the right, on top and bottom alike.
    std::string text = "WW";
    Text_DrawColour(100, 50, text.data(), -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    const std::vector<uint32_t> screen = Screen();
    const uint32_t left = At(screen, 102, 55), right = At(screen, 129, 55), middle = At(screen, 114, 55);
    EXPECT_GT((left >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(left & 0xFF, 0x40u);
    EXPECT_GT(right & 0xFF, 0xC0u);
    EXPECT_LT((right >> 16) & 0xFF, 0x40u);
    EXPECT_GT((middle >> 16) & 0xFF, 0x40u);
    EXPECT_GT(middle & 0xFF, 0x40u);

    // Turned, the block turns with its colours.
    Clear();
    text = "WW";
    Text_DrawColourTransformed(100, 100, text.data(), -1, -1, 1.0f, 1.0f, 90.0f, 0x0000FF, 0xFF0000, 0xFF0000,
                               0x0000FF, 1.0f);
    const std::vector<uint32_t> turned = Screen();
    const Box box = LitBox(turned);
    EXPECT_NEAR(box[1], 100 - 32, 2);
    EXPECT_GT((At(turned, 105, 97) >> 16) & 0xFF, 0xC0u) << "red at the start";
    EXPECT_GT(At(turned, 105, 70) & 0xFF, 0xC0u) << "blue at the end";
}

TEST_F(TextDrawTest, NothingIsDrawnForNullText)
{
    Text_Draw(100, 50, nullptr, -1, -1);
    const Box box = LitBox(Screen());
    EXPECT_GT(box[0], box[2]);
}

TEST_F(TextDrawTest, TheBuiltInFontDrawsWhenTheIndexNamesNoFont)
{
    Text_SetFont(42);
    EXPECT_EQ(Text_GetFont(), -1);
    CFontLW* builtIn = Font_CreateDefault();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_STREQ(builtIn->GetName(), "debug");
    EXPECT_EQ(builtIn->GetSize(), 10);
    EXPECT_EQ(builtIn->GlyphCount(), 105);
    EXPECT_EQ(builtIn->GetLineHeight(), 13);
    // The telling rows of its glyph table.
    struct Row {
        uint16_t character;
        int16_t x, y, width, height;
    } rows[] = {{' ', 255, 2, 7, 13}, {'0', 0, 17, 11, 13}, {'A', 14, 32, 11, 13}};
    for (const Row& r : rows) {
        const FontGlyph* g = builtIn->FindGlyph(r.character);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ((std::vector<int>{g->x, g->y, g->width, g->height, g->shift, g->offset}),
                  (std::vector<int>{r.x, r.y, r.width, r.height, r.width, 0}));
    }
    for (int16_t y : {2, 17, 32, 48, 65, 81, 104}) {
        bool used = false;
        for (uint16_t c = 32; c <= 136; ++c) used |= builtIn->FindGlyph(c)->y == y;
        EXPECT_TRUE(used || y == 104) << "row " << y;
    }

    // "0" lies within its 11 × 13 cell (and the half-pixel border).
    const Box box = Drawn(200, 200, "0");
    EXPECT_GE(box[0], 199);
    EXPECT_LE(box[2], 211);
    EXPECT_GE(box[1], 199);
    EXPECT_LE(box[3], 213);
    EXPECT_GT(box[2] - box[0], 4);
    // A space draws nothing, though its cell runs off the image's edge.
    Clear();
    const Box space = Drawn(200, 200, "  ");
    EXPECT_GT(space[0], space[2]);
}

} // namespace TextDrawTests
