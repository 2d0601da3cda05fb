// Drawing sprite frames on the offscreen device: frame choice, the culling
// against the visible rectangle and the failures that are logged.
#include "Background/Background_Main.h"
#include "Platform/Console.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Runner/Runner_DataChunks.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstring>

namespace SpriteDrawTests {

// Opaque ARGB colours of the four frames of the test page, as they read back.
constexpr uint32_t kFrameColours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// A 64 × 16 page: four 16 × 16 squares in the frame colours.
DataFile::TexturePageSpec Page()
{
    std::vector<uint32_t> argb(64 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) argb[size_t(y * 64 + x)] = kFrameColours[x / 16];
    return DataFile::TexturePageSpec{0, DataFile::EncodePNG(argb.data(), 64, 16)};
}


class SpriteDrawTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // The drawing errors are read from the console's standard output,
        // which a headless run (left by an earlier test) keeps silent.
        g_headless = false;
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        Runner_ClearRegistries();
        DataFile_RegisterOwnReaders();
        SpriteNameMap::Init();

        DataFile::Writer w;
        w.Gen8(DataFile::HeaderSpec{});
        std::vector<DataFile::TexturePageEntrySpec> entries;
        for (int16_t i = 0; i < 4; ++i) entries.push_back(DataFile::UntrimmedEntry(0, int16_t(i * 16), 0, 16, 16));
        DataFile::Tpag(w, entries);
        DataFile::Txtr(w, {Page()});
        DataFile::SpriteSpec three;
        three.name = "spr_three";
        three.xorigin = three.yorigin = 8;
        three.frames = {0, 1, 2};
        DataFile::SpriteSpec holed = three;
        holed.name = "spr_holed";
        holed.frames = {3, -1};
        DataFile::Sprt(w, {three, holed});
        w.Strg();
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [](const DataChunk& c) {
            bool known = false;
            if (std::memcmp(c.tag, "SPRT", 4) == 0) Sprite_LoadChunk(c.payload, c.length, g_DataFile.base);
            else if (ChunkReaderRoutine read = DataFile_FindChunkReader(c.tag, known)) read(c.payload, c.length, g_DataFile.base);
            return true;
        });
        ASSERT_FALSE(DataFile_IsDamaged()) << DataFile_DamageReason();
        StartClearedFrame();
        m_sprite = Sprite_ByIndex(0);
    }

    void TearDown() override
    {
        GraphicsFlush();
        Sprite_FreeAll();
        Texture_FreeAll();
        Runner_ClearRegistries();
        DataFile_SetBlock(nullptr, 0);
        GraphicsTest::TearDown();
    }

    uint32_t At(int x, int y)
    {
        GraphicsFlush();
        return Pixel(x, y);
    }

    // Vertices a draw added to the open batch.
    template <class Draw>
    int32_t VerticesOf(Draw draw)
    {
        GraphicsFlush();
        draw();
        const int32_t n = Batch_OpenVertexCount();
        GraphicsFlush();
        return n;
    }

    std::vector<uint8_t> m_block;
    CSprite* m_sprite = nullptr;
};

TEST_F(SpriteDrawTest, FramesWrapAroundTheFrameCount)
{
    struct Case {
        int32_t frame;
        uint32_t colour;
    };
    float x = 20;
    for (Case c : {Case{0, kFrameColours[0]}, Case{7, kFrameColours[1]}, Case{-1, kFrameColours[2]},
                   Case{-3, kFrameColours[0]}}) {
        SpriteDraw(m_sprite, c.frame, x, 20, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(At(int(x), 20), c.colour) << "frame " << c.frame;
        SpriteDrawSimple(m_sprite, c.frame, x, 60);
        EXPECT_EQ(At(int(x), 60), c.colour) << "simple, frame " << c.frame;
        x += 40;
    }
    // The origin (8, 8) is placed at the position.
    SpriteDraw(m_sprite, 0, 300, 300, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(292, 292), kFrameColours[0]);
    EXPECT_EQ(At(291, 292), 0xFF000000u);
    EXPECT_EQ(At(307, 307), kFrameColours[0]);
    EXPECT_EQ(At(308, 300), 0xFF000000u);
}

TEST_F(SpriteDrawTest, TurnedAndScaledAboutTheOrigin)
{
    // Scale 2 by 1, turned 90 degrees counter-clockwise: 16 high, 32 wide before the turn.
    SpriteDraw(m_sprite, 1, 200, 200, 2, 1, 90, 0xFFFFFF, 1);
    EXPECT_EQ(At(200, 185), kFrameColours[1]);
    EXPECT_EQ(At(200, 214), kFrameColours[1]);
    EXPECT_EQ(At(185, 200), 0xFF000000u);
    EXPECT_EQ(At(207, 200), kFrameColours[1]);
    // The blend colour (red in the low byte) multiplies the frame: white × red gives red.
    SpriteDraw(Sprite_ByIndex(1), 0, 100, 100, 1, 1, 0, 0x0000FF, 1);
    EXPECT_EQ(At(100, 100), kFrameColours[0]);
}

// The radius of a 16 × 16 sprite with origin (8, 8) is 12: drawn 12 pixels
// left of the visible rectangle, skipped at 13.
TEST_F(SpriteDrawTest, CullingUsesTheRadiusAndTheLargerScale)
{
    ASSERT_EQ(m_sprite->m_radius, 12);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, -12, 100, 1, 1, 0, 0xFFFFFF, 1); }), 4);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, -13, 100, 1, 1, 0, 0xFFFFFF, 1); }), 0);
    EXPECT_EQ(VerticesOf([&] { SpriteDrawSimple(m_sprite, 0, -12, 100); }), 4);
    EXPECT_EQ(VerticesOf([&] { SpriteDrawSimple(m_sprite, 0, -13, 100); }), 0);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 100, 480 + 12, 1, 1, 0, 0xFFFFFF, 1); }), 4);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 100, 480 + 13, 1, 1, 0, 0xFFFFFF, 1); }), 0);
    // x scale 4, y scale 0.5: r = 48 on both axes.
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 100, -48, 4, 0.5f, 0, 0xFFFFFF, 1); }), 4);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 100, -49, 4, 0.5f, 0, 0xFFFFFF, 1); }), 0);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, -48, 100, 0.5f, -4, 0, 0xFFFFFF, 1); }), 4);
}

TEST_F(SpriteDrawTest, ThreeDModeDrawsOutsideTheRectangleOnlyInTheFullForm)
{
    Graphics_Set3DMode(true);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, -500, 100, 1, 1, 0, 0xFFFFFF, 1); }), 4);
    EXPECT_EQ(VerticesOf([&] { SpriteDrawSimple(m_sprite, 0, -500, 100); }), 0);
    Graphics_Set3DMode(false);
    // A script's orthographic projection switches the culling off in both.
    g_transformState.scriptCamera = true;
    EXPECT_EQ(VerticesOf([&] { SpriteDrawSimple(m_sprite, 0, -500, 100); }), 4);
    g_transformState.scriptCamera = false;
}

TEST_F(SpriteDrawTest, TheCullingRectangleFollowsTheWorldMatrix)
{
    Transform_SetTranslation(-1000, 0, 0);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 1100, 100, 1, 1, 0, 0xFFFFFF, 1); }), 4);
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }), 0);
    Transform_SetIdentity();
    EXPECT_EQ(VerticesOf([&] { SpriteDraw(m_sprite, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }), 4);
}

TEST_F(SpriteDrawTest, FrameWithoutAnEntryIsLoggedOncePerCall)
{
    CSprite* holed = Sprite_ByIndex(1);
    testing::internal::CaptureStdout();
    SpriteDraw(holed, 1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    SpriteDraw(holed, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    SpriteDrawSimple(holed, 3, 100, 100);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "Error attempting to draw sprite spr_holed\n";
    size_t count = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << out;
    EXPECT_EQ(At(100, 100), kFrameColours[3]);
}

TEST_F(SpriteDrawTest, OtherForms)
{
    EXPECT_EQ(VerticesOf([&] { m_sprite->DrawStretched(0, 10, 10, 32, 0, 0xFFFFFF, 1); }), 0);
    m_sprite->DrawStretched(2, 10, 10, 64, 32, 0xFFFFFF, 1);
    EXPECT_EQ(At(73, 41), kFrameColours[2]);
    EXPECT_EQ(At(74, 41), 0xFF000000u);
    m_sprite->DrawPart(1, 4, 4, 8, 8, 200, 10, 1, 1, 0xFFFFFF, 1);
    EXPECT_EQ(At(207, 17), kFrameColours[1]);
    EXPECT_EQ(At(208, 17), 0xFF000000u);
    m_sprite->DrawPos(0, 300, 10, 340, 10, 340, 30, 300, 30, 0xFFFFFF, 1);
    EXPECT_EQ(At(339, 29), kFrameColours[0]);
    m_sprite->DrawGeneral(2, 0, 0, 16, 16, 400, 10, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(At(415, 25), kFrameColours[2]);
}

// A duplicate of a data-file sprite reads its frames back from the page and
// draws through entries of its own.
TEST_F(SpriteDrawTest, DuplicateOwnsFramesReadBackFromThePage)
{
    const int32_t copy = Sprite_Duplicate(0);
    ASSERT_GE(copy, 0);
    CSprite* sprite = Sprite_ByIndex(copy);
    EXPECT_FALSE(sprite->UsesFileEntries());
    ASSERT_EQ(sprite->m_bitmaps.size(), 3u);
    EXPECT_EQ(sprite->m_bitmaps[2]->GetData()[0], kFrameColours[2]);
    EXPECT_FALSE(sprite->HasMasks());
    SpriteDraw(sprite, 1, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(50, 50), kFrameColours[1]);
    // An assignment shares the data file's entries.
    ASSERT_TRUE(Sprite_Assign(copy, 1));
    EXPECT_TRUE(sprite->UsesFileEntries());
    EXPECT_EQ(sprite->m_entries[0], Sprite_ByIndex(1)->m_entries[0]);
}

// A sprite drawing from textures of its own wraps a negative frame too.
TEST_F(SpriteDrawTest, OwnTexturesWrapNegativeFrames)
{
    const int32_t copy = Sprite_Duplicate(0);
    ASSERT_GE(copy, 0);
    CSprite* sprite = Sprite_ByIndex(copy);
    std::vector<TexturePageEntry*> entries;
    std::swap(entries, sprite->m_entries); // no entries: the own textures are drawn
    sprite->CreateTextures();
    sprite->DrawStretched(-1, 10, 10, 16, 16, 0xFFFFFF, 1);
    EXPECT_EQ(At(10, 10), kFrameColours[2]);
    sprite->DrawStretched(-3, 40, 10, 16, 16, 0xFFFFFF, 1);
    EXPECT_EQ(At(40, 10), kFrameColours[0]);
    std::swap(entries, sprite->m_entries);
}

} // namespace SpriteDrawTests
