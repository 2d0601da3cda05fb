// The background mask: which texels count as opaque, which pixels a marked
// image keeps from the backgrounds, and pictures that come out the same to
// the byte with the mask as without it, smoothing on, at fractional places,
// turned, scaled, mirrored and under a tilted view.
#include "Graphics_API/TextureTestTarget.h"

#include "Graphics_API/Graphics_BackgroundMask.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_TexturePage.h"

#include <cstring>

namespace BackgroundMaskTests {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kPageWidth = 64, kPageHeight = 32;

// A 64 × 32 page: a 16 × 16 background tile at (0, 0); at (20, 2) a 12 × 12
// opaque image; at (36, 2) the same image with texel (5, 5) at alpha 254;
// transparent texels between and around them, as on the game's pages.
std::vector<uint32_t> Page()
{
    std::vector<uint32_t> p(size_t(kPageWidth) * kPageHeight, 0);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) p[y * kPageWidth + x] = 0xFF000000u | (x * 15) << 8 | (40 + y * 12);
    for (uint32_t image : {20u, 36u})
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < 12; ++x)
                p[(y + 2) * kPageWidth + image + x] = 0xFF000000u | (200 + x * 4) << 16 | (y * 20) << 8 | 30;
    p[7 * kPageWidth + 41] = 0xFEC81E1Eu;
    return p;
}

const TexturePageEntry kTile{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
const TexturePageEntry kOpaque{20, 2, 12, 12, 0, 0, 12, 12, 12, 12, 0};
const TexturePageEntry kNearlyOpaque{36, 2, 12, 12, 0, 0, 12, 12, 12, 12, 0};

class BackgroundMaskTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(OpenTarget(64, 64));
        Graphics_SetTextureInterpolation(true);
        m_page = SlotOf(Page(), kPageWidth, kPageHeight);
        for (TexturePageEntry* e : {&m_tile, &m_opaque, &m_nearlyOpaque}) e->texture = int16_t(m_page);
    }
    void TearDown() override
    {
        BackgroundMask_Forget();
        TextureTest::TearDown();
    }

    // The "background": the tile stretched over the whole target, under the
    // mask when one was begun.
    void DrawBackground()
    {
        const bool masked = BackgroundMask_Begin();
        TexturePageEntry_DrawExt(&m_tile, 0, 0, 0, 0, 4, 4, 0.0f, 0xFFFFFF, 1.0f);
        if (masked) BackgroundMask_End();
    }

    void Clear()
    {
        GraphicsFlush();
        Device_Clear(kBlack, 1.0f, 0, 7);
    }

    int32_t m_page = -1;
    TexturePageEntry m_tile = kTile, m_opaque = kOpaque, m_nearlyOpaque = kNearlyOpaque;
};

TEST_F(BackgroundMaskTest, OnlyRectanglesOfTexelsAtAlpha255AreOpaque)
{
    const TextureObject* page = Texture_Get(m_page);
    ASSERT_NE(page, nullptr);
    struct Case {
        int32_t x, y, width, height;
        bool opaque;
    };
    const Case cases[] = {
        {20, 2, 12, 12, true},   // the opaque image
        {0, 0, 16, 16, true},    // the tile
        {0, 0, 64, 1, false},    // a row across the gaps
        {19, 2, 13, 12, false},  // a transparent column beside the image
        {20, 2, 12, 13, false},  // a transparent row below it
        {36, 2, 12, 12, false},  // one texel at 254
        {36, 2, 5, 12, true},    // the columns left of it
        {42, 8, 6, 6, true},     // the texels below and right of it
        {-1, 0, 4, 4, false},    // leaves the page
        {60, 0, 8, 4, false},    // leaves it on the right
        {0, 30, 4, 4, false},    // below it
        {20, 2, 0, 12, false},   // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureObject_IsOpaque(page, c.x, c.y, c.width, c.height), c.opaque)
            << c.x << "," << c.y << " " << c.width << "x" << c.height;
}

TEST_F(BackgroundMaskTest, RowsAcrossWordsAndWritesOtherThanAWholeUpload)
{
    // 100 texels across: rows take two 64-bit words.
    std::vector<uint32_t> pixels(100 * 4, 0xFF102030u);
    pixels[1 * 100 + 70] = 0x80102030u;
    const int32_t slot = SlotOf(pixels, 100, 4);
    TextureObject* object = Texture_Get(slot);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(TextureObject_IsOpaque(object, 0, 0, 100, 1));
    EXPECT_TRUE(TextureObject_IsOpaque(object, 60, 2, 40, 2));
    EXPECT_FALSE(TextureObject_IsOpaque(object, 60, 0, 20, 2));
    EXPECT_TRUE(TextureObject_IsOpaque(object, 71, 0, 29, 4));
    // The texture's width is rounded up to 128 with transparent texels.
    EXPECT_FALSE(TextureObject_IsOpaque(object, 90, 0, 20, 1));
    // Writing pixels in place forgets what was opaque.
    const uint32_t opaque = 0xFFFFFFFFu;
    EXPECT_TRUE(TextureObject_WritePixels(&opaque, object, 0, 0, 1, 1));
    EXPECT_FALSE(TextureObject_IsOpaque(object, 0, 0, 1, 1));
    // A whole upload decides again.
    EXPECT_TRUE(TextureObject_Upload(object, 0, 100, 4, pixels.data()));
    EXPECT_TRUE(TextureObject_IsOpaque(object, 0, 0, 1, 1));
    // Render targets are drawn into: never opaque.
    EXPECT_FALSE(TextureObject_IsOpaque(m_target, 0, 0, 1, 1));
}

TEST_F(BackgroundMaskTest, AMarkedImageKeepsTheBackgroundOffAllButItsBorder)
{
    // At twice its size from (20.3, 20.7): it covers x 20.3 to 44.3; the mark
    // leaves (0.5 + 1/16) texels, 1.125 pixels, on each side: 21.425 to
    // 43.175, pixel centres 21.5 to 42.5.
    ASSERT_TRUE(BackgroundMask_AddEntry(&m_opaque, 0, 0, 20.3f, 20.7f, 2, 2, 0.0f));
    EXPECT_EQ(BackgroundMask_Count(), 1);
    DrawBackground();
    EXPECT_EQ(BackgroundMask_Count(), 0);
    const std::vector<uint32_t> pixels = TargetPixels();
    const auto at = [&](int x, int y) { return pixels[size_t(y) * 64 + size_t(x)]; };
    for (int x : {21, 30, 42}) EXPECT_EQ(at(x, 32), kBlack) << x;
    for (int x : {19, 20, 43, 44}) EXPECT_NE(at(x, 32), kBlack) << x;
    // Down: 20.7 to 44.7, marked 21.825 to 43.575: rows 22 to 43.
    for (int y : {22, 43}) EXPECT_EQ(at(32, y), kBlack) << y;
    for (int y : {21, 44}) EXPECT_NE(at(32, y), kBlack) << y;
    EXPECT_NE(at(2, 2), kBlack);
}

TEST_F(BackgroundMaskTest, AnImageWithATexelBelow255IsNotMarked)
{
    EXPECT_FALSE(BackgroundMask_AddEntry(&m_nearlyOpaque, 6, 6, 32, 32, 2, 2, 0.0f));
    TexturePageEntry outside = m_opaque;
    outside.texture = 999; // no texture
    EXPECT_FALSE(BackgroundMask_AddEntry(&outside, 6, 6, 32, 32, 1, 1, 0.0f));
    EXPECT_FALSE(BackgroundMask_AddEntry(nullptr, 6, 6, 32, 32, 1, 1, 0.0f));
    EXPECT_EQ(BackgroundMask_Count(), 0);
    EXPECT_FALSE(BackgroundMask_Begin());
    DrawBackground();
    EXPECT_NE(TargetPixels()[32 * 64 + 32], kBlack);
}

TEST_F(BackgroundMaskTest, TheMaskLeavesTheRenderStatesAsItFoundThem)
{
    Graphics_SetColourWriteEnable(true, true, false, true);
    BackgroundMask_AddEntry(&m_opaque, 6, 6, 32, 32, 1, 1, 0.0f);
    ASSERT_TRUE(BackgroundMask_Begin());
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_STENCILENABLE), 1u);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_COLORWRITEENABLE), 11u);
    BackgroundMask_End();
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_STENCILENABLE), 0u);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_COLORWRITEENABLE), 11u);
    EXPECT_EQ(GPUState::StackCount(), 0);
}

// The image drawn over the background: the same pixels whether the
// background was masked under it or not.
TEST_F(BackgroundMaskTest, PicturesAreTheSameToTheByteWithTheMask)
{
    struct Case {
        float x, y, xScale, yScale, angle, viewAngle;
    };
    const Case cases[] = {
        {32.0f, 32.0f, 1, 1, 0.0f, 0.0f},     {31.37f, 32.81f, 2, 2, 0.0f, 0.0f},
        {32.5f, 31.5f, 2, 2, 0.3f, 0.0f},     {30.9f, 33.2f, 1.5f, 2.5f, 2.0f, 0.0f},
        {33.1f, 30.6f, -2, 2, 0.1f, 0.0f},    {32.2f, 32.7f, 2, 2, 0.0f, 1.5f},
        {31.8f, 32.4f, 3, 3, 0.05f, -0.75f},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pictures[2];
        for (int masked = 0; masked < 2; ++masked) {
            Graphics_SetViewArea(0.0f, 0.0f, 64.0f, 64.0f, c.viewAngle);
            Clear();
            if (masked) {
                ASSERT_TRUE(BackgroundMask_AddEntry(&m_opaque, 6, 6, c.x, c.y, c.xScale, c.yScale, c.angle));
            }
            DrawBackground();
            if (masked) {
                EXPECT_EQ(TargetPixels()[32 * 64 + 32], kBlack) << "the background under the image";
            }
            TexturePageEntry_DrawExt(&m_opaque, 6, 6, c.x, c.y, c.xScale, c.yScale, c.angle, 0xFFFFFF, 1.0f);
            pictures[masked] = TargetPixels();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.x << "," << c.y << " angle " << c.angle << " view "
                                                << c.viewAngle;
    }
}

} // namespace BackgroundMaskTests
