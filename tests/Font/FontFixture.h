// Fonts read from a data file made with the data-file writer. The "boxes"
// font has glyphs that are solid rectangles of known sizes, so that layout
// and drawing can be checked to the pixel:
//   a to z, A, B   6 × 10, shift 8, offset 1
//   W              14 × 10, shift 16, offset 1
//   .              2 × 10, shift 3, offset 0
//   space          0 × 10, shift 4
//   U+25AF         4 × 10, shift 7 (what missing characters show)
// Drawing fixtures open the offscreen device and read the page into a texture.
#pragma once

#include "DataFile/DataFileWriter_Fonts.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Font/Font_Main.h"
#include "Font/Font_Text.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Runner/Runner_DataChunks.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace FontTest {

constexpr int32_t kPageWidth = 256, kPageHeight = 16, kGlyphHeight = 10;

struct Box {
    uint16_t character;
    int16_t width, shift, offset;
};

inline std::vector<Box> Boxes()
{
    std::vector<Box> boxes = {{' ', 0, 4, 0}, {'.', 2, 3, 0}, {'A', 6, 8, 1}, {'B', 6, 8, 1}, {'W', 14, 16, 1}};
    for (uint16_t c = 'a'; c <= 'z'; ++c) boxes.push_back({c, 6, 8, 1});
    boxes.push_back({0x25AF, 4, 7, 0});
    return boxes;
}

// The record and its page: glyphs side by side, 2 pixels apart.
inline DataFile::FontSpec BoxFont(const char* name, std::vector<uint32_t>& page)
{
    page.assign(size_t(kPageWidth) * kPageHeight, 0x00FFFFFF);
    DataFile::FontSpec font;
    font.name = name;
    font.displayName = "Boxes";
    font.size = 10;
    font.first = 32;
    font.last = 127;
    font.entry = 0;
    int16_t x = 0;
    for (const Box& b : Boxes()) {
        font.glyphs.push_back({b.character, x, 0, b.width, kGlyphHeight, b.shift, b.offset, {}});
        for (int yy = 0; yy < kGlyphHeight; ++yy)
            for (int xx = x; xx < x + b.width; ++xx) page[size_t(yy) * kPageWidth + xx] = 0xFFFFFFFF;
        x = int16_t(x + b.width + 2);
    }
    return font;
}

// A game file holding the boxes font as font 0 (and whatever `more` adds).
inline DataFile::Writer BoxGame(const std::vector<DataFile::FontSpec>& more = {})
{
    DataFile::Writer w;
    w.Gen8(DataFile::HeaderSpec{});
    std::vector<uint32_t> page;
    std::vector<DataFile::FontSpec> fonts = {BoxFont("fnt_boxes", page)};
    fonts.insert(fonts.end(), more.begin(), more.end());
    DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, kPageWidth, kPageHeight)});
    DataFile::Txtr(w, {DataFile::TexturePageSpec{0, DataFile::EncodePNG(page.data(), kPageWidth, kPageHeight)}});
    DataFile::Font(w, fonts);
    w.Strg();
    return w;
}

// A game file holding the game's two fonts as the asset build makes them:
// 0 "font_main" (24 points) and 1 "font_ingame" (12 points) rasterised from
// DejaVu Sans Bold; false with `error` set when the face cannot be read.
inline bool GameFontsGame(DataFile::Writer& w, std::string& error)
{
    std::vector<DataFile::TexturePageSpec> pages;
    std::vector<DataFile::TexturePageEntrySpec> entries;
    std::vector<DataFile::FontSpec> fonts(2);
    DataFile::TrueTypeFontRequest request;
    request.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    request.bold = true;
    request.name = "font_main";
    request.displayName = "DejaVu Sans Bold";
    request.size = 24;
    if (!DataFile::FontFromTrueType(request, pages, entries, &fonts[0], &error)) return false;
    request.name = "font_ingame";
    request.size = 12;
    if (!DataFile::FontFromTrueType(request, pages, entries, &fonts[1], &error)) return false;
    w.Gen8(DataFile::HeaderSpec{});
    DataFile::Tpag(w, entries);
    DataFile::Txtr(w, pages);
    DataFile::Font(w, fonts);
    w.Strg();
    return true;
}

// Builds the file into `block` and hands every chunk to its registered
// reader; false when the file was marked damaged.
inline bool LoadAllChunks(DataFile::Writer& w, std::vector<uint8_t>& block)
{
    block = w.Build();
    DataFile_SetBlock(block.data(), uint32_t(block.size()));
    DataFile_ForEachChunk(block.data(), uint32_t(block.size()), [](const DataChunk& c) {
        bool known = false;
        if (ChunkReaderRoutine read = DataFile_FindChunkReader(c.tag, known)) read(c.payload, c.length, g_DataFile.base);
        return true;
    });
    return !DataFile_IsDamaged();
}

// The font and text modules started over an empty table, with the chunk
// readers and the program's built-in images installed.
inline void StartFonts()
{
    Runner_ClearRegistries();
    DataFile_RegisterOwnReaders();
    Font_RegisterModule();
    DataFile_ClearDamage();
    SpriteNameMap::Init();
    BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize);
    Font_Reset();
    Text_ResetState();
}

// The batch drawn, then fonts, sprites, textures and the data file released.
inline void StopFonts()
{
    GraphicsFlush();
    Text_Shutdown();
    Font_Shutdown();
    Sprite_FreeAll();
    Texture_FreeAll();
    Runner_ClearRegistries();
    DataFile_SetBlock(nullptr, 0);
}

// Pixels of a 640-wide screen inside the rectangle whose green is above half.
inline int LitCount(const std::vector<uint32_t>& screen, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += ((screen[size_t(y) * 640 + x] >> 8) & 0xFF) > 0x80;
    return n;
}

// A 640 × 480 screen saved as a PNG in the build folder, for people to look at.
inline bool SavePicture(const std::string& name, const std::vector<uint32_t>& screen)
{
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    const std::string folder = dir != nullptr ? dir : ".";
    return DataFile::WriteBytes(folder + "/" + name, DataFile::EncodePNG(screen.data(), 640, 480));
}

} // namespace FontTest

// The font table over a data file, without a device.
class FontTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFile_ClearDamage();
        Font_Reset();
        Text_ResetState();
    }
    void TearDown() override
    {
        Text_Shutdown();
        Font_Shutdown();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
    }

    // Hands the FONT chunk to its reader; false when it refused.
    bool Load(DataFile::Writer& w)
    {
        m_block = w.Build();
        return LoadBlock();
    }

    bool LoadBlock()
    {
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        bool ok = true;
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [&ok](const DataChunk& c) {
            if (std::memcmp(c.tag, "FONT", 4) == 0) ok = Font_LoadChunk(c.payload, c.length, g_DataFile.base);
            return true;
        });
        return ok && !DataFile_IsDamaged();
    }

    // The file offset of a chunk's payload.
    uint32_t PayloadOffset(const char* tag) const
    {
        uint32_t at = 0;
        DataFile_ForEachChunk(const_cast<uint8_t*>(m_block.data()), uint32_t(m_block.size()), [&](const DataChunk& c) {
            if (std::memcmp(c.tag, tag, 4) == 0) at = uint32_t(c.payload - m_block.data());
            return at == 0;
        });
        return at;
    }

    std::vector<uint8_t> m_block;
};

// The offscreen device with the boxes font's page made into a texture and
// the program's built-in images installed; a frame is open, cleared black.
class FontDrawFixture : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        FontTest::StartFonts();
        DataFile::Writer w = FontTest::BoxGame();
        ASSERT_TRUE(LoadAll(w)) << DataFile_DamageReason();
        StartClearedFrame();
        Draw_SetColour(0xFFFFFF);
    }

    void TearDown() override
    {
        FontTest::StopFonts();
        GraphicsTest::TearDown();
    }

    // Every chunk of the file handed to its registered reader.
    bool LoadAll(DataFile::Writer& w) { return FontTest::LoadAllChunks(w, m_block); }

    // The back buffer after the batch is drawn.
    std::vector<uint32_t> Screen()
    {
        GraphicsFlush();
        return Read(0, 0, 640, 480);
    }

    static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return screen[size_t(y) * 640 + x]; }

    // The bounding box {left, top, right, bottom} (inclusive) of the pixels
    // brighter than the threshold in any channel; left > right when none.
    static std::vector<int> LitBox(const std::vector<uint32_t>& screen, uint32_t threshold = 0x40)
    {
        std::vector<int> box = {640, 480, -1, -1};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = At(screen, x, y);
                if (((p >> 16) & 0xFF) > threshold || ((p >> 8) & 0xFF) > threshold || (p & 0xFF) > threshold) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
            }
        return box;
    }

    std::vector<uint8_t> m_block;
};
