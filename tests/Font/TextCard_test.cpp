// A text test card for people to look at: the game's two kinds of font (a
// 24- and a 12-point face rasterised into the data file at build time), the
// built-in font and a TrueType font added at run time, in every alignment,
// wrapped, scaled, turned and in four colours. Saved as "text_card.png" in
// the build folder; the test checks that each part left pixels.
#include "Font/FontFixture.h"

#include "Option/Option_RunnerState.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace TextCardTests {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextCardTest : public FontDrawFixture {
protected:
    void TearDown() override
    {
        FontDrawFixture::TearDown();
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
        g_Runner.gameFolder.clear();
    }

    // Fonts 0 "font_main" (24 points) and 1 "font_ingame" (12 points), as the
    // game's asset build makes them; font 2 the regular face added at run time.
    void LoadGameFonts()
    {
        DataFile::Writer w;
        std::string error;
        ASSERT_TRUE(FontTest::GameFontsGame(w, error)) << error;
        ASSERT_TRUE(LoadAll(w)) << DataFile_DamageReason();

        m_folder = std::filesystem::temp_directory_path() / ("lw-card-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(kRegular, m_folder / "DejaVuSans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        g_Runner.gameFolder = m_folder.string() + "/";
        ASSERT_EQ(Font_AddTrueType("DejaVuSans.ttf", 14, false, false, 32, 255), 2);
    }

    static void Text(float x, float y, const std::string& text, int32_t separation = -1, int32_t limit = -1)
    {
        std::string copy = text;
        Text_Draw(x, y, copy.data(), separation, limit);
    }

    static void Mark(float x, float y)
    {
        Draw_SetColour(0x0000FF);
        Draw_Rectangle(x - 2, y - 2, x + 2, y + 2, false);
    }

    std::filesystem::path m_folder;
};

TEST_F(TextCardTest, DrawsTheCard)
{
    LoadGameFonts();
    Device_Clear(0xFF402818u, 1.0f, 0, 7);

    // Title in the 24-point font, centred.
    Text_SetFont(0);
    Text_SetHAlign(TEXT_ALIGN_CENTRE);
    Draw_SetColour(0x40E0FF);
    Text(320, 8, "DEEP DRILL SQUAD");

    // The nine alignments around their points (red squares).
    Text_SetFont(1);
    const char* const names[3][3] = {{"top left", "top centre", "top right"},
                                     {"middle left", "middle#centre", "middle right"},
                                     {"bottom left", "bottom centre", "bottom right"}};
    for (int32_t v = 0; v < 3; ++v) {
        for (int32_t h = 0; h < 3; ++h) {
            const float x = 110.0f + 210.0f * float(h), y = 70.0f + 45.0f * float(v);
            Mark(x, y);
            Text_SetHAlign(h);
            Text_SetVAlign(v);
            Draw_SetColour(0xFFFFFF);
            Text(x, y, names[v][h]);
        }
    }
    Text_SetHAlign(TEXT_ALIGN_LEFT);
    Text_SetVAlign(TEXT_ALIGN_TOP);

    // Draw colours and a wrapped paragraph.
    const uint32_t colours[] = {0x3030FF, 0x30FF30, 0x30FFFF, 0xFF9040, 0xFF60FF};
    for (int32_t i = 0; i < 5; ++i) {
        Draw_SetColour(colours[i]);
        Text(20 + 60 * float(i), 180, "Colour");
    }
    Draw_SetColour(0xE0E0E0);
    Text(20, 205, "Type the code at the bottom of the shaft and climb back before the countdown ends.", -1, 280);

    // Four corner colours, scaled and turned.
    std::string four = "FOUR COLOURS";
    Text_SetFont(0);
    Text_DrawColour(330, 180, four.data(), -1, -1, 0x0000FF, 0x00FFFF, 0xFF0000, 0xFF00FF, 1.0f);
    Draw_SetColour(0xFFFFFF);
    std::string turned = "TURNED 20";
    Text_DrawTransformed(340, 300, turned.data(), -1, -1, 1.0f, 1.0f, 20.0f);
    Text_SetFont(1);
    std::string scaled = "x2 scaled";
    Draw_SetColour(0x80FF80);
    Text_DrawTransformed(20, 270, scaled.data(), -1, -1, 2.0f, 2.0f, 0.0f);

    // The built-in font and the run-time TrueType font.
    Text_SetFont(-1);
    Draw_SetColour(0xFFFFFF);
    Text(20, 330, "Built-in font: 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#abcdefghijklmnopqrstuvwxyz !?()[]{}<>+-*/=");
    Text_SetFont(2);
    Draw_SetColour(0xA0FFFF);
    Text(20, 375, "TrueType at run time: caf\xC3\xA9 \xC3\xBC\xC3\xB1\xC3\xAF\xC3\xA7\xC3\xB8" "d\xC3\xA9 0123456789");
    std::string colourTurned = "four colours, turned";
    Text_DrawColourTransformed(400, 460, colourTurned.data(), -1, -1, 1.0f, 1.0f, 10.0f, 0xFFFFFF, 0x00FFFF, 0x0000FF,
                               0xFF0000, 1.0f);

    const std::vector<uint32_t> screen = Screen();
    // Every part left light pixels where it was drawn.
    auto lit = [&](int x0, int y0, int x1, int y1) { return FontTest::LitCount(screen, x0, y0, x1, y1); };
    EXPECT_GT(lit(150, 8, 490, 40), 200) << "title";
    EXPECT_GT(lit(20, 330, 600, 360), 200) << "built-in font";
    EXPECT_GT(lit(20, 375, 600, 395), 200) << "run-time TrueType font";
    EXPECT_GT(lit(20, 205, 300, 260), 200) << "wrapped paragraph";

    EXPECT_TRUE(FontTest::SavePicture("text_card.png", screen));
}

} // namespace TextCardTests
