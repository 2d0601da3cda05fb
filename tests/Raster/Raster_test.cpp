// The build-time rasteriser: TrueType faces into glyph pages, and the font
// records the data-file writer makes from them.
#include "DataFile/DataFileWriter_Fonts.h"
#include "Raster/Raster_TrueType.h"

#include <gtest/gtest.h>

#include <string>

namespace RasterTests {

// Rasterises this face and checks the sheet that comes back: glyphs in ascending character order,
// their rectangles inside one page, and their coverage in the alpha of its pixels. The last test
// goes a step further and has the result appended to a data file's page and entry lists, with a
// font record pointing at them. Failure is reported by a false result and a text in error, so the
// tests that need the face stop with that text if it is not installed at this path.
const std::string kBoldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The highest alpha inside a glyph's rectangle.
uint32_t MaxAlpha(const Raster::Page& page, const Raster::PlacedGlyph& g)
{
    // Alpha is the top byte of a pixel, so the shift by 24 leaves 0 to 255; an empty rectangle
    // gives 0.
    uint32_t best = 0;
    for (int32_t y = g.y; y < g.y + g.height; ++y)
        for (int32_t x = g.x; x < g.x + g.width; ++x) best = std::max(best, page.argb[size_t(y) * page.width + x] >> 24);
    return best;
}

TEST(RasterTest, AFaceBecomesOneGlyphPerCharacterOnAPage)
{
    Raster::GlyphSheet sheet;
    std::string error;
    ASSERT_TRUE(Raster::RasteriseFace(kBoldFace, 24, 96, 32, 127, 256, 1, false, &sheet, &error)) << error;
    ASSERT_EQ(sheet.glyphs.size(), 96u);
    EXPECT_EQ(sheet.glyphs.front().character, 32);
    EXPECT_EQ(sheet.glyphs.back().character, 127);
    EXPECT_EQ(sheet.page.width, 256);
    // A power of two shares no bit with the number below it: 128 & 127 is 0, but 96 & 95 is 64.
    EXPECT_EQ(sheet.page.height & (sheet.page.height - 1), 0) << "a power of two";
    // 24 points at 96 dots per inch: 32 pixels to the em, a line of about 37.
    EXPECT_GE(sheet.lineHeight, 36);
    EXPECT_LE(sheet.lineHeight, 39);
    for (size_t i = 0; i < sheet.glyphs.size(); ++i) {
        const Raster::PlacedGlyph& g = sheet.glyphs[i];
        SCOPED_TRACE(g.character);
        EXPECT_EQ(g.height, sheet.lineHeight);
        EXPECT_LE(g.x + g.width, sheet.page.width);
        EXPECT_LE(g.y + g.height, sheet.page.height);
        if (i > 0) {
            EXPECT_LT(sheet.glyphs[i - 1].character, g.character);
        }
        if (g.character == ' ') {
            EXPECT_EQ(MaxAlpha(sheet.page, g), 0u);
        } else if (g.character < 127) {
            // Solid strokes must reach full coverage somewhere; character 127 is left out of both
            // checks.
            EXPECT_EQ(MaxAlpha(sheet.page, g), 255u);
        }
        EXPECT_GT(g.shift, 0);
    }
    // The glyphs run from 32 without gaps, so a character's index is its code less 32.
    const Raster::PlacedGlyph& w = sheet.glyphs['W' - 32];
    const Raster::PlacedGlyph& i = sheet.glyphs['i' - 32];
    EXPECT_GT(w.shift, 2 * i.shift) << "proportional advances";
    EXPECT_EQ(sheet.page.argb[0], 0x00FFFFFFu) << "white, transparent where nothing is drawn";
}

TEST(RasterTest, ARangeWithoutTheSpaceStillGetsOne)
{
    Raster::GlyphSheet sheet;
    std::string error;
    ASSERT_TRUE(Raster::RasteriseFace(kBoldFace, 12, 72, 'A', 'C', 64, 1, false, &sheet, &error)) << error;
    // Three letters from A to C, plus the space added in front.
    ASSERT_EQ(sheet.glyphs.size(), 4u);
    EXPECT_EQ(sheet.glyphs[0].character, ' ');
    EXPECT_EQ(sheet.glyphs[1].character, 'A');
}

TEST(RasterTest, AnUnreadableFileIsAnError)
{
    Raster::GlyphSheet sheet;
    std::string error;
    EXPECT_FALSE(Raster::RasteriseFace("/nonexistent/face.ttf", 12, 72, 32, 127, 256, 1, false, &sheet, &error));
    EXPECT_NE(error.find("/nonexistent/face.ttf"), std::string::npos);
    // Without this the message of the first failure would satisfy the check on the second.
    error.clear();
    // A file that is not a font.
    EXPECT_FALSE(Raster::RasteriseFace("/etc/hostname", 12, 72, 32, 127, 256, 1, false, &sheet, &error));
    EXPECT_FALSE(error.empty());
}

TEST(RasterTest, AGameFontGetsAPageAnEntryAndARecord)
{
    // The lists start with different lengths so that a mixed-up index shows: the new entry must be
    // 2 and the page it names 1.
    std::vector<DataFile::TexturePageSpec> pages(1);
    std::vector<DataFile::TexturePageEntrySpec> entries(2);
    DataFile::TrueTypeFontRequest request;
    request.fontFile = kBoldFace;
    request.name = "font_main";
    request.displayName = "DejaVu Sans";
    request.size = 24;
    request.bold = true;
    DataFile::FontSpec font;
    std::string error;
    ASSERT_TRUE(DataFile::FontFromTrueType(request, pages, entries, &font, &error)) << error;
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(font.entry, 2);
    EXPECT_EQ(entries[2].page, 1);
    EXPECT_EQ(font.first, 32);
    EXPECT_EQ(font.last, 127);
    EXPECT_EQ(font.glyphs.size(), 96u);
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(font.size, 24);
    // A PNG file begins with the byte 0x89 and then the letters PNG, so the second byte is 'P'.
    EXPECT_EQ(pages[1].image[1], 'P');
}

} // namespace RasterTests
