// The font chunk and the font table: records read back as written, damaged
// chunks refused, the table's names and slots, and fonts made from sprites.
#include "Font/FontFixture.h"

#include "Graphics_API/ConsoleLog.h"

namespace FontTableTests {

using FontTest::BoxGame;

class FontTableTest : public FontTableFixture {};

// The font under test is the third record behind an absent one, so the checks also show that an
// empty record keeps its index and later fonts do not move down.
TEST_F(FontTableTest, RecordsReadBackAsWritten)
{
    // BoxFont paints this page, but BoxGame never stores it. Both fonts use page entry 0, which
    // suffices because only the records are compared.
    std::vector<uint32_t> page;
    DataFile::FontSpec italic = FontTest::BoxFont("fnt_italic", page);
    italic.italic = true;
    italic.bold = true;
    italic.size = 24;
    italic.charset = 2;
    italic.antialias = 1;
    italic.xScale = 2.0f;
    // The fields are character, x, y, width, height, shift and offset, then kerning pairs of other
    // character and amount. This single glyph replaces the box glyphs, and its height of 7 differs
    // from the 10 of font 0.
    italic.glyphs = {{'x', 3, 0, 5, 7, 6, 1, {{'a', -1}, {'b', 2}}}};
    DataFile::FontSpec absent;
    absent.present = false;
    DataFile::Writer w = BoxGame({absent, italic});
    ASSERT_TRUE(Load(w)) << DataFile_DamageReason();

    ASSERT_EQ(Font_Count(), 3);
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_italic"), 2);
    // Names are matched with regard to case.
    EXPECT_EQ(Font_Find("FNT_ITALIC"), -1);
    const CFontLW* boxes = Font_Get(0);
    // GetName gives the display name, while Font_GetName and Font_Find use the record's own name,
    // such as "fnt_italic".
    EXPECT_STREQ(boxes->GetName(), "Boxes");
    EXPECT_EQ(boxes->GetLineHeight(), FontTest::kGlyphHeight);
    EXPECT_EQ(boxes->GlyphCount(), int32_t(FontTest::Boxes().size()));
    EXPECT_EQ(boxes->GetFirst(), 32);
    EXPECT_EQ(boxes->GetLast(), 127);

    CFontLW* font = Font_Get(2);
    EXPECT_TRUE(font->GetBold());
    EXPECT_TRUE(font->GetItalic());
    EXPECT_EQ(font->GetSize(), 24);
    EXPECT_EQ(font->GetCharset(), 2);
    EXPECT_EQ(font->GetAntialias(), 1);
    // The line height follows the tallest glyph (7), not the font size of 24.
    EXPECT_EQ(font->GetLineHeight(), 7);
    const FontGlyph* x = font->FindGlyph('x');
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->x, 3);
    EXPECT_EQ(x->width, 5);
    EXPECT_EQ(x->shift, 6);
    EXPECT_EQ(x->kerningCount, 2);
    EXPECT_EQ(font->GetPageEntry()->sourceWidth, FontTest::kPageWidth);
    // The texture handle must lead back to the very same page entry, so pointers are compared
    // rather than contents.
    EXPECT_EQ(TexturePageEntry_FromHandle(font->GetTexture()), font->GetPageEntry());
}

TEST_F(FontTableTest, MissingCharactersFallBackToTheBox)
{
    DataFile::Writer w = BoxGame();
    ASSERT_TRUE(Load(w));
    CFontLW* font = Font_Get(0);
    // The boxes font has no '?', so both lookups must return the same glyph record.
    EXPECT_EQ(font->FindGlyph('?'), font->FindGlyph(FONT_FALLBACK_CHARACTER));
    EXPECT_EQ(font->GlyphShift(0x4E00), 7);
    const uint16_t text[] = {'a', 0x4E00, 'W', 0};
    // The unknown character counts with the box's shift: 8 for 'a', 7 for the box and 16 for 'W'
    // make 31.
    EXPECT_EQ(font->StringWidth(text), 8 + 7 + 16);
    EXPECT_EQ(font->StringWidth(nullptr), 0);

    // Without the box, a missing character has no glyph and no width.
    std::vector<uint32_t> page;
    DataFile::FontSpec plain = FontTest::BoxFont("fnt_plain", page);
    // Boxes() adds U+25AF last, so dropping the last glyph removes exactly the fallback.
    plain.glyphs.pop_back();
    DataFile::Writer w2 = BoxGame({plain});
    ASSERT_TRUE(Load(w2));
    EXPECT_EQ(Font_Get(1)->FindGlyph('?'), nullptr);
    EXPECT_EQ(Font_Get(1)->GlyphShift('?'), 0);
}

TEST_F(FontTableTest, DamagedChunksAreRefused)
{
    // Each case damages one count or offset of the written chunk.
    struct Case {
        const char* what;
        uint32_t at; // offset from the first font record
        uint32_t value;
    } cases[] = {
        {"glyph count past the chunk", 40, 0x10000000},
        {"glyph offset past the chunk", 44, 0x7FFFFFF0},
        {"page entry outside the file", 28, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage mark outlasts a load. Without clearing it, a later case would pass on the
        // mark left by the one before.
        DataFile_ClearDamage();
        DataFile::Writer w = BoxGame();
        // Building straight into m_block, instead of calling Load, leaves room to patch the bytes
        // before LoadBlock reads them.
        m_block = w.Build();
        const uint32_t chunk = PayloadOffset("FONT");
        uint32_t record;
        // The payload starts with a 4-byte font count, so the first record's offset is at +4. That
        // offset counts from the start of the file, not of the chunk.
        std::memcpy(&record, m_block.data() + chunk + 4, 4);
        std::memcpy(m_block.data() + record + c.at, &c.value, 4);
        EXPECT_FALSE(LoadBlock());
        EXPECT_TRUE(DataFile_IsDamaged());
    }
}

TEST_F(FontTableTest, AGlyphsKerningAndRectangleMustFit)
{
    std::vector<uint32_t> page;
    DataFile::FontSpec outside = FontTest::BoxFont("fnt_outside", page);
    // Glyph 1 is '.', which would cover columns 255 and 256 of a page whose last column is 255.
    outside.glyphs[1].x = FontTest::kPageWidth - 1; // 2 wide: one column past the image
    DataFile::Writer w = BoxGame({outside});
    EXPECT_FALSE(Load(w));
    // The reason is checked too, so a refusal on other grounds does not pass for this one.
    EXPECT_NE(std::string(DataFile_DamageReason()).find("outside its font's image"), std::string::npos);

    // The last glyph's kerning count reaches past the records.
    DataFile_ClearDamage();
    DataFile::Writer w2 = BoxGame();
    m_block = w2.Build();
    const uint32_t chunk = PayloadOffset("FONT");
    uint32_t record, count, last;
    std::memcpy(&record, m_block.data() + chunk + 4, 4);
    std::memcpy(&count, m_block.data() + record + 40, 4);
    // The glyph offsets start at +44 of the record, 4 bytes each. With 32 glyphs the last one is
    // at 44 + 4 * 31 = 168.
    std::memcpy(&last, m_block.data() + record + 44 + 4 * (count - 1), 4);
    const int16_t pairs = 200;
    // The kerning count follows seven 16-bit fields, hence byte 14, and is itself 16 bits wide.
    // Writing more would overwrite what comes after it.
    std::memcpy(m_block.data() + last + 14, &pairs, 2);
    EXPECT_FALSE(LoadBlock());
    EXPECT_NE(std::string(DataFile_DamageReason()).find("kerning"), std::string::npos);
}

TEST_F(FontTableTest, AChunkWithoutItsCharacterTableIsRefused)
{
    DataFile::Writer w;
    w.Gen8(DataFile::HeaderSpec{});
    // The font count is zero, so no record is read, and the refusal must come from the three bytes
    // that follow the empty list.
    w.Raw("FONT", {0, 0, 0, 0, 1, 2, 3});
    EXPECT_FALSE(Load(w));
}

TEST_F(FontTableTest, AFontFileThatCannotBeOpenedAddsNothing)
{
    DataFile::Writer w = BoxGame();
    ASSERT_TRUE(Load(w));
    StartConsoleLog();
    EXPECT_EQ(Font_AddTrueType("no-such-font.ttf", 12, false, false, 32, 127), -1);
    // The log is compared before the replace calls below, which could add lines of their own.
    EXPECT_EQ(g_consoleLog, "FreeType :: unable to find font file no-such-font.ttf\n");
    EXPECT_FALSE(Font_ReplaceTrueType(0, "no-such-font.ttf", 12, false, false, 32, 127));
    // Only slot 0 exists, so index 7 fails whatever the file.
    EXPECT_FALSE(Font_ReplaceTrueType(7, "no-such-font.ttf", 12, false, false, 32, 127));
    StopConsoleLog();
    EXPECT_EQ(Font_Count(), 1);
    EXPECT_STREQ(Font_Get(0)->GetName(), "Boxes") << "the slot keeps its font";
}

// Sprites for the sprite fonts: "spr_letters" 16 × 20 with three frames
// whose trimmed rectangles start at x = 3, 0 and 5 and are 7, 16 and 2 wide.
class SpriteFontTest : public FontTableFixture {
protected:
    // The base fixture's Load hands over only the FONT chunk. The sprites are needed as well, so
    // this walks the file itself.
    void SetUp() override
    {
        FontTableFixture::SetUp();
        SpriteNameMap::Init();
        DataFile::Writer w;
        w.Gen8(DataFile::HeaderSpec{});
        // No texture page is written, since these tests look at glyph measures and never draw.
        DataFile::Tpag(w, {Trimmed(3, 7), Trimmed(0, 16), Trimmed(5, 2)});
        DataFile::SpriteSpec letters;
        letters.name = "spr_letters";
        letters.width = 16;
        letters.height = 20;
        letters.frames = {0, 1, 2};
        DataFile::Sprt(w, {letters});
        // The font list is empty, so added fonts start at index 0, but the chunk still brings the
        // character table that Font_AddSprite uses.
        DataFile::Font(w, {});
        w.Strg();
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [](const DataChunk& c) {
            if (std::memcmp(c.tag, "SPRT", 4) == 0) Sprite_LoadChunk(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "FONT", 4) == 0) Font_LoadChunk(c.payload, c.length, g_DataFile.base);
            return true;
        });
        ASSERT_FALSE(DataFile_IsDamaged()) << DataFile_DamageReason();
    }
    void TearDown() override
    {
        // Sprites are freed first, while the data block is still set; the base then frees the
        // fonts and drops the block.
        Sprite_FreeAll();
        FontTableFixture::TearDown();
    }

    // Describes a frame of a 16 × 20 sprite trimmed at the sides only: Trimmed(3, 7) keeps 7
    // columns starting at column 3, at full height.
    static DataFile::TexturePageEntrySpec Trimmed(int16_t left, int16_t width)
    {
        return DataFile::TexturePageEntrySpec{0, 0, width, 20, left, 0, width, 20, 16, 20, 0};
    }
};

TEST_F(SpriteFontTest, AddedFontsAreNamedByIndexAndSlotsCanBeReplacedAndDeleted)
{
    EXPECT_EQ(Font_Count(), 0);
    EXPECT_EQ(Font_AddSpriteExt(0, "ABC", true, 2), 0);
    EXPECT_EQ(Font_AddSpriteExt(0, "DEF", true, 2), 1);
    EXPECT_STREQ(Font_GetName(1), "__newfont1");
    EXPECT_EQ(Font_Find("__newfont1"), 1);
    EXPECT_TRUE(Font_ReplaceSpriteExt(0, 0, "XYZ", false, 0));
    EXPECT_STREQ(Font_GetName(0), "__newfont0") << "the name stays";
    EXPECT_NE(Font_Get(0)->FindGlyph('X'), nullptr);
    // Replacing works on existing slots only; index 2 is one past the end and does not append.
    EXPECT_FALSE(Font_ReplaceSpriteExt(2, 0, "XYZ", false, 0));
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_STREQ(Font_GetName(0), "<undefined>");
    // Deleting empties the slot without shrinking the table, so font 1 keeps its index and the
    // next font added gets index 2, not the freed 0.
    EXPECT_EQ(Font_Count(), 2);
    EXPECT_EQ(Font_AddSpriteExt(0, "GHI", true, 2), 2);
}

TEST_F(SpriteFontTest, ProportionalGlyphsTakeTheTrimmedRectangles)
{
    const int32_t index = Font_AddSpriteExt(0, "ABC", true, 2);
    CFontLW* font = Font_Get(index);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetSprite(), 0);
    EXPECT_EQ(font->GlyphCount(), 4) << "a space is added";
    const FontGlyph* a = font->FindGlyph('A');
    // The offset cancels the 3 empty columns left of the trimmed rectangle, so the visible part
    // starts at the pen position.
    EXPECT_EQ(a->offset, -3);
    EXPECT_EQ(a->shift, 2 + 7);
    // Sprite fonts keep the frame number in the width field, so a glyph's extent cannot be read
    // from it. 'C' below has 2 for the same reason, being the third frame.
    EXPECT_EQ(a->width, 0) << "the frame index";
    EXPECT_EQ(a->height, 20);
    EXPECT_EQ(font->FindGlyph('B')->shift, 2 + 16);
    EXPECT_EQ(font->FindGlyph('C')->width, 2);
    EXPECT_EQ(font->FindGlyph(' ')->shift, 2 + 16) << "the widest of A, B and C";
    EXPECT_EQ(font->GetFirst(), ' ');
    // The last code is the first plus the glyph count, 32 + 4 = 36, although 'C' is 67. It is
    // therefore no upper bound for the characters present.
    EXPECT_EQ(font->GetLast(), ' ' + 4);
    EXPECT_EQ(font->GetLineHeight(), 20);
}

TEST_F(SpriteFontTest, FixedWidthGlyphsAndCharactersFromTheTable)
{
    // Characters beyond the frames are dropped; "a" has no frame of its own.
    const int32_t fixed = Font_AddSpriteExt(0, "xyza", false, 1);
    CFontLW* font = Font_Get(fixed);
    // Three frames serve x, y and z, and the added space makes four.
    EXPECT_EQ(font->GlyphCount(), 4);
    // Without proportional spacing the advance is the separation of 1 plus the full sprite width
    // of 16.
    EXPECT_EQ(font->FindGlyph('y')->shift, 1 + 16);
    EXPECT_EQ(font->FindGlyph('y')->offset, 0);
    EXPECT_EQ(font->FindGlyph('a'), nullptr);

    // The character table maps codes 128 and up to "?".
    const int32_t fromTable = Font_AddSprite(0, 126, false, 0);
    const CFontLW* table = Font_Get(fromTable);
    EXPECT_NE(Font_Get(fromTable)->FindGlyph('~'), nullptr);
    // The three frames take codes 126, 127 and 128. The last goes through the table and becomes
    // '?'.
    EXPECT_NE(Font_Get(fromTable)->FindGlyph('?'), nullptr);
    EXPECT_EQ(table->GlyphCount(), 4);

    // Replacing takes the codes themselves.
    ASSERT_TRUE(Font_ReplaceSprite(fromTable, 0, 128, false, 0));
    EXPECT_NE(Font_Get(fromTable)->FindGlyph(128), nullptr);
    // Three frames from 128 on give 128, 129 and 130, with none turned into '?'.
    EXPECT_NE(Font_Get(fromTable)->FindGlyph(130), nullptr);

    // A sprite that does not exist gives a font without glyphs.
    EXPECT_EQ(Font_Get(Font_AddSpriteExt(9, "abc", true, 0))->GlyphCount(), 0);
}

} // namespace FontTableTests
