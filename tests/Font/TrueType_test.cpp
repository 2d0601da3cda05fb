// TrueType fonts added at run time from a Debian font file in the game's
// folder: metrics, the glyph cache and its reuse of cells, failures.
#include "Font/FontFixture.h"

#include "Graphics_API/ConsoleLog.h"
#include "Option/Option_RunnerState.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace TrueTypeTests {

const char* const kFaces = "/usr/share/fonts/truetype/dejavu/";
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What FreeType itself says of the face at a size: whether it maps the
// character, and its advance in whole pixels (rounded up).
struct FaceTruth {
    explicit FaceTruth(int32_t size, const std::string& path = kFace)
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
        FT_Set_Char_Size(face, 0, size * 64, 0, 0);
    }
    ~FaceTruth()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool Has(uint32_t c) const { return FT_Get_Char_Index(face, c) != 0; }
    int32_t Advance(uint32_t c) const
    {
        FT_Load_Char(face, c, FT_LOAD_DEFAULT);
        return int32_t((face->glyph->advance.x + 63) >> 6);
    }
    // The characters of the map up to U+FFFF.
    int32_t CountUpTo16Bits() const
    {
        int32_t count = 0;
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
            count += c <= 0xFFFF;
        return count;
    }
    // Every kerning pair {earlier character, amount} of each character, asked
    // of every two characters of the map up to U+FFFF (the space first).
    std::map<uint32_t, std::vector<std::pair<int32_t, int32_t>>> KerningPairs() const
    {
        std::vector<std::pair<uint32_t, FT_UInt>> characters = {{' ', FT_Get_Char_Index(face, ' ')}};
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
            if (c != ' ' && c <= 0xFFFF) characters.push_back({uint32_t(c), index});
        std::map<uint32_t, std::vector<std::pair<int32_t, int32_t>>> pairs;
        for (size_t i = 0; i < characters.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                FT_Vector amount{};
                FT_Get_Kerning(face, characters[j].second, characters[i].second, FT_KERNING_DEFAULT, &amount);
                if (amount.x != 0) pairs[characters[i].first].push_back({int32_t(characters[j].first), int32_t((amount.x + 63) >> 6)});
            }
        return pairs;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// A character as UTF-8.
std::string Utf8(uint32_t c)
{
    if (c < 0x80) return std::string(1, char(c));
    if (c < 0x800) return {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    if (c < 0x10000) return {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    return {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
}

constexpr uint32_t kFallback = 0x25AF;

class TrueTypeTest : public FontDrawFixture {
protected:
    void SetUp() override
    {
        FontDrawFixture::SetUp();
        m_folder = std::filesystem::temp_directory_path() / ("lw-fonts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        for (const char* face : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono-Bold.ttf"})
            std::filesystem::copy_file(std::string(kFaces) + face, m_folder / face,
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
    CFontLW* Add(int32_t size, int32_t first = 32, int32_t last = 127, const char* face = "DejaVuSans.ttf")
    {
        const int32_t index = Font_AddTrueType(face, size, false, false, first, last);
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
    EXPECT_EQ(font->GlyphCount(), FaceTruth(12).CountUpTo16Bits()) << "every character of the map, not first..last";
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 127);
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

TEST_F(TrueTypeTest, EveryCharacterOfTheFaceMeasuresWhateverTheRangeAndMissingOnesAsTheFallback)
{
    // Latin-1, Latin Extended-A, and characters the faces lack (CJK, Hangul, kana).
    const uint32_t mapped[] = {'A', 'g', 0xE9, 0xFF, 0xC6, 0x100, 0x141, 0x151, 0x17E, 0x17F};
    const uint32_t missing[] = {0x4E00, 0xAC00, 0x3042};
    const std::pair<int32_t, int32_t> ranges[] = {{32, 127}, {0, 255}, {65, 90}, {300, 200}};
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono-Bold.ttf"}) {
        SCOPED_TRACE(face);
        const FaceTruth truth(15, std::string(kFaces) + face);
        ASSERT_TRUE(truth.Has(kFallback));
        for (const auto& [first, last] : ranges) {
            SCOPED_TRACE(first);
            ASSERT_NE(Add(15, first, last, face), nullptr);
            for (uint32_t c : mapped) {
                ASSERT_TRUE(truth.Has(c)) << std::hex << c;
                std::string text = Utf8(c);
                EXPECT_EQ(Text_Width(text.data(), -1), truth.Advance(c)) << std::hex << c;
            }
            for (uint32_t c : missing) {
                ASSERT_FALSE(truth.Has(c)) << std::hex << c;
                std::string text = Utf8(c);
                EXPECT_EQ(Text_Width(text.data(), -1), truth.Advance(kFallback)) << std::hex << c;
            }
        }
    }
}

TEST_F(TrueTypeTest, KerningPairsAreTheFacesOwn)
{
    const auto pairs = FaceTruth(12).KerningPairs();
    ASSERT_FALSE(pairs.empty());
    CFontLW* font = Add(12);
    ASSERT_NE(font, nullptr);
    for (const auto& [character, expected] : pairs) {
        const FontGlyph* glyph = font->FindGlyph(character);
        ASSERT_EQ(glyph->character, character);
        const auto* kerning = reinterpret_cast<const int16_t*>(glyph + 1);
        std::vector<std::pair<int32_t, int32_t>> kept;
        for (int32_t k = 0; k < glyph->kerningCount; ++k) kept.push_back({uint16_t(kerning[2 * k]), kerning[2 * k + 1]});
        EXPECT_EQ(kept, expected) << std::hex << character;
    }
}

TEST_F(TrueTypeTest, AccentedAndMissingCharactersDraw)
{
    const FaceTruth truth(24);
    ASSERT_NE(Add(24), nullptr);
    // One character at a time: a missing one draws exactly as U+25AF.
    auto drawn = [this](uint32_t c) {
        Device_Clear(0xFF000000u, 1.0f, 0, 7);
        std::string text = Utf8(c);
        Text_Draw(100, 100, text.data(), -1, -1);
        return Cut(Screen(), 100, 100, 30, 30);
    };
    const std::vector<uint32_t> fallback = drawn(kFallback);
    EXPECT_GT(std::count(fallback.begin(), fallback.end(), 0xFFFFFFFFu), 10);
    EXPECT_EQ(drawn(0x4E00), fallback);
    EXPECT_NE(drawn(0x10C), fallback);
    // The accent stands above the letter: Č is lit higher up than C.
    auto top = [&](uint32_t c) {
        Device_Clear(0xFF000000u, 1.0f, 0, 7);
        std::string text = Utf8(c);
        Text_Draw(100, 100, text.data(), -1, -1);
        return LitBox(Screen())[1];
    };
    EXPECT_LT(top(0x10C), top('C') - 3);

    // A line of Latin-1, Latin Extended-A and a missing character, for people to look at.
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    std::string line;
    for (uint32_t c : std::initializer_list<uint32_t>{'D', 0xE9, 'j', 0xE0, ' ', 0x10C, 0x165, 0x151, 0x17E, 0x141, ' ', 0xC6, 0xDF, ' ', 0x4E00, '!'})
        line += Utf8(c);
    Text_Draw(20, 200, line.data(), -1, -1);
    const std::vector<uint32_t> screen = Screen();
    EXPECT_TRUE(FontTest::SavePicture("truetype_latin.png", screen));
    // The ink ends within the last glyph's advance, which the measure counts.
    const int32_t width = Text_Width(line.data(), -1);
    const std::vector<int> box = LitBox(screen);
    EXPECT_LE(box[2], 20 + width);
    EXPECT_GE(box[2], 20 + width - truth.Advance('!'));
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

} // namespace TrueTypeTests
