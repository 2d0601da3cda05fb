// The game's two fonts as its data file carries them: names, sizes, bold,
// the character range, and sizes that fit the title menu's longest item in
// the 640-pixel view.
#include "Font/FontFixture.h"
#include "Game_Data.h"

namespace GameFontsTests {

// Loads the game's embedded data into the font table before each test, then checks the two fonts'
// properties and the widths of text measured with them.
class GameFonts : public FontTableFixture {
protected:
    void SetUp() override
    {
        FontTableFixture::SetUp();
        const Game::EmbeddedData data = Game::EmbeddedGameData();
        // The bytes must be in m_block before LoadBlock, which is passed nothing.
        m_block.assign(data.bytes, data.bytes + data.length);
        ASSERT_TRUE(LoadBlock()) << DataFile_DamageReason();
    }

    // Selects the font on every call and leaves it selected, so measurements don't depend on their
    // order.
    static int32_t Width(int32_t font, std::string text)
    {
        Text_SetFont(font);
        return Text_Width(text.data(), -1);
    }
};

TEST_F(GameFonts, BothFontsBoldWithCharacters32To127)
{
    struct Expected {
        const char* name;
        int32_t size, minLineHeight, maxLineHeight;
    };
    // Row order matters: a row's position is also the index Font_Find must return.
    const Expected fonts[] = {{"font_main", 24, 30, 44}, {"font_ingame", 12, 15, 23}};
    ASSERT_EQ(Font_Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Font_Find(fonts[i].name), i);
        const CFontLW* font = Font_Get(i);
        // Stops the test here, since the lines below dereference the pointer.
        ASSERT_NE(font, nullptr) << fonts[i].name;
        EXPECT_EQ(font->GetSize(), fonts[i].size) << fonts[i].name;
        EXPECT_TRUE(font->GetBold()) << fonts[i].name;
        EXPECT_FALSE(font->GetItalic()) << fonts[i].name;
        EXPECT_EQ(font->GetFirst(), 32) << fonts[i].name;
        EXPECT_EQ(font->GetLast(), 127) << fonts[i].name;
        // Both ends count: 127 - 32 + 1 = 96.
        EXPECT_EQ(font->GlyphCount(), 96) << fonts[i].name;
        EXPECT_GE(font->GetLineHeight(), fonts[i].minLineHeight) << fonts[i].name;
        EXPECT_LE(font->GetLineHeight(), fonts[i].maxLineHeight) << fonts[i].name;
    }
}

TEST_F(GameFonts, TheMenuFitsTheView)
{
    const int32_t longest = Width(0, "VOTE FOR THIS GAME");
    EXPECT_GT(longest, 300);
    // A width below 560 leaves over 80 of the view's 640 pixels.
    EXPECT_LT(longest, 560) << "the menu's longest item with room for its dashes";
    EXPECT_LT(Width(1, "0123456789"), Width(0, "0123456789"));
}

} // namespace GameFontsTests
