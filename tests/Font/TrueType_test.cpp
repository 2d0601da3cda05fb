// TrueType fonts added at run time from a Debian font file in the game's
// folder: metrics, the glyph cache and its reuse of cells, failures.
#include "Font/FontFixture.h"

#include "Graphics_API/ConsoleLog.h"
#include "Option/Option_RunnerState.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TrueTypeTest : public FontDrawFixture {
protected:
    void SetUp() override
    {
        FontDrawFixture::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("lw-fonts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(kFace, m_folder / "DejaVuSans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(m_folder / "broken.ttf") << "not a font";
        g_Runner.gameFolder = m_folder.string() + "/";
        g_Runner.savePrePend = "";
    }
    void TearDown() override
    {
        FontDrawFixture::TearDown();
        std::filesystem::remove_all(m_folder);
        g_Runner.gameFolder.clear();
    }

    // A font of the face, made current.
    CFontLW* Add(int32_t size)
    {
        const int32_t index = Font_AddTrueType("DejaVuSans.ttf", size, false, false, 32, 127);
        Text_SetFont(index);
        return Font_Get(index);
    }

    // The pixels of a rectangle of the screen.
    static std::vector<uint32_t> Cut(const std::vector<uint32_t>& screen, int x, int y, int w, int h)
    {
        std::vector<uint32_t> part;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column) part.push_back(At(screen, column, row));
        return part;
    }

    std::filesystem::path m_folder;
};

TEST_F(TrueTypeTest, AFaceGivesGlyphsOfItsSize)
{
    CFontLW* font = Add(12);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "DejaVuSans.ttf");
    EXPECT_EQ(font->GetSize(), 12);
    EXPECT_EQ(font->GlyphCount(), 95) << "space to tilde (the face has no DEL)";
    // 12 points asked as 768 in 26.6 units at the default 72 dots per inch:
    // 12 pixels to the em, a line of 14.
    EXPECT_EQ(font->GetLineHeight(), 14);
    const FontGlyph* a = font->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shift, 8);
    EXPECT_GE(a->x, 0) << "cached when found";
    const FontGlyph* space = font->FindGlyph(' ');
    EXPECT_EQ(space->shift, 4);
    EXPECT_EQ(space->width, 0);
    EXPECT_GT(font->GetGlyphCache()->CellCount(), 95);
    EXPECT_EQ(font->GetTextureSlot(), font->GetGlyphCache()->TextureSlot());
}

TEST_F(TrueTypeTest, TextDrawsThroughTheCache)
{
    CFontLW* font = Add(12);
    ASSERT_NE(font, nullptr);
    std::string text = "Hello";
    const int32_t width = Text_Width(text.data(), -1);
    text = "Hello";
    Text_Draw(100, 50, text.data(), -1, -1);
    const std::vector<uint32_t> screen = Screen();
    const std::vector<int> box = LitBox(screen);
    EXPECT_NEAR(box[0], 101, 1);
    EXPECT_LE(box[2], 100 + width);
    EXPECT_GE(box[2], 100 + width - 3);
    EXPECT_GE(box[1], 50);
    EXPECT_LE(box[3], 50 + 14);
    EXPECT_EQ(At(screen, box[0] + 1, box[1] + 5), 0xFFFFFFFFu) << "the stem of H";
}

TEST_F(TrueTypeTest, MoreGlyphsThanCellsReuseCellsAndRenderAgain)
{
    CFontLW* font = Add(60);
    ASSERT_NE(font, nullptr);
    const int32_t cells = font->GetGlyphCache()->CellCount();
    std::string distinct;
    for (char c = 'A'; c <= 'Z'; ++c) distinct += c;
    for (char c = 'a'; c <= 'z'; ++c) distinct += c;
    for (char c = '0'; c <= '9'; ++c) distinct += c;
    ASSERT_GT(int32_t(distinct.size()), cells) << "the text needs more glyphs than the cache holds";

    // "A" alone, for reference.
    std::string a = "A";
    Text_Draw(20, 100, a.data(), -1, -1);
    const std::vector<uint32_t> alone = Cut(Screen(), 20, 100, 42, 70);
    ASSERT_NE(std::count(alone.begin(), alone.end(), 0xFFFFFFFFu), 0);
    Device_Clear(0xFF000000u, 1.0f, 0, 7);

    // In one frame: "A" first, then every other glyph; its cell is taken
    // later in the same frame, so the batch must be drawn before.
    std::string text = distinct;
    Text_Draw(20, 100, text.data(), -1, -1);
    const std::vector<uint32_t> screen = Screen();
    EXPECT_EQ(Cut(screen, 20, 100, 42, 70), alone);

    // Drawn again after its cell was reused: rendered again, the same.
    End_Frame(true);
    Start_Frame();
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    text = distinct;
    Text_Draw(20, 100, text.data(), -1, -1);
    GraphicsFlush();
    a = "A";
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    Text_Draw(20, 100, a.data(), -1, -1);
    EXPECT_EQ(Cut(Screen(), 20, 100, 42, 70), alone);
}

TEST_F(TrueTypeTest, AFileFreeTypeCannotOpenGivesMinusOneAndAMessage)
{
    StartConsoleLog();
    EXPECT_EQ(Font_AddTrueType("broken.ttf", 12, false, false, 32, 127), -1);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog.rfind("FreeType :: error = ", 0), 0u) << g_consoleLog;
    EXPECT_NE(g_consoleLog.find(":: Unable to open font file broken.ttf\n"), std::string::npos);
    EXPECT_EQ(Font_Count(), 1);
    // Names that would leave the game's folders are not looked up.
    StartConsoleLog();
    EXPECT_EQ(Font_AddTrueType("../DejaVuSans.ttf", 12, false, false, 32, 127), -1);
    EXPECT_EQ(Font_AddTrueType(kFace, 12, false, false, 32, 127), -1);
    StopConsoleLog();
    EXPECT_NE(g_consoleLog.find("unable to find font file ../DejaVuSans.ttf"), std::string::npos);
}

TEST_F(TrueTypeTest, ReplacingAndFreeingTexturesKeepsTheTableSound)
{
    CFontLW* font = Add(12);
    ASSERT_NE(font, nullptr);
    const int32_t slot = font->GetTextureSlot();
    EXPECT_TRUE(Texture_Exists(slot));
    EXPECT_TRUE(Font_ReplaceTrueType(1, "DejaVuSans.ttf", 20, true, false, 32, 127));
    EXPECT_FALSE(Texture_Exists(slot)) << "the old font's cache texture is freed";
    EXPECT_TRUE(Font_Get(1)->GetBold());
    Font_FreeTextures();
    EXPECT_EQ(Font_Get(1)->GetTextureSlot(), -1);
    std::string text = "abc";
    Text_SetFont(1);
    Text_Draw(10, 10, text.data(), -1, -1); // draws nothing, without a cache
    const std::vector<int> box = LitBox(Screen());
    EXPECT_GT(box[0], box[2]);
}

} // namespace
