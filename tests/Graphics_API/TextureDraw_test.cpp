/*
 * Draws texture slots and page entries, whole, in part, scaled, turned and tiled, and compares the
 * result with a page whose texels spell out their own coordinates, so that a wrong source, offset
 * or scale shows as a wrong colour. An entry gives a source rectangle on the page, where that
 * rectangle sits inside a larger frame, the frame's size and the page's slot. Most tests compare
 * pixels of a 32 × 32 target. Where corner positions or colours matter, they read the vertices of
 * the open batch instead, which has to happen before GraphicsFlush ends it.
 */
#include "Graphics_API/TextureTestTarget.h"

#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_TexturePage.h"

#include <cmath>

namespace TextureDrawTests {

// An 8 × 8 page whose texel (x, y) is opaque with red x × 16 and green y × 16.
std::vector<uint32_t> Page()
{
    std::vector<uint32_t> p(64);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            p[y * 8 + x] = 0xFF000000u | (x * 16) << 16 | (y * 16) << 8;
    return p;
}

// Gives the colour that Page stores at (x, y), for x and y from 0 to 7. The two formulas must stay
// the same, as the expected pixels are built from this one.
uint32_t Texel(int x, int y)
{
    return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8;
}

constexpr uint32_t kBlack = 0xFF000000u;

// Gives a test an open 32 × 32 target and the coordinate page in slot m_page. Entries hold the
// slot as an int16_t, so the number is cast where an entry is built.
class TextureDrawTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(OpenTarget(32, 32));
        m_page = SlotOf(Page(), 8, 8);
    }
    int32_t m_page = -1;
};

// The higher slot b is freed before a, and a still comes back first, so the lowest free number
// wins and not the first or last one freed. With both filled again, the next slot lies past c.
// Freeing numbers that hold no texture does nothing here.
TEST_F(TextureDrawTest, SlotIdsAreReusedLowestFirst)
{
    const int32_t a = SlotOf(Page(), 8, 8), b = SlotOf(Page(), 8, 8), c = SlotOf(Page(), 8, 8);
    Texture_Free(b);
    Texture_Free(a);
    EXPECT_FALSE(Texture_Exists(a));
    EXPECT_EQ(Texture_Get(b), nullptr);
    EXPECT_EQ(SlotOf(Page(), 8, 8), a);
    EXPECT_EQ(SlotOf(Page(), 8, 8), b);
    EXPECT_EQ(SlotOf(Page(), 8, 8), c + 1);
    Texture_Free(-1);
    Texture_Free(10000);
    EXPECT_FALSE(Texture_DrawExt(10000, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
}

// A 6 × 3 image is stored in an 8 × 4 texture, so it covers 6/8 and 3/4 of it, both 0.75. Coverage
// turns into the alpha of a white texel: 64 becomes 0x40FFFFFF.
TEST_F(TextureDrawTest, ImageSizesAndFractionsOfRoundedTextures)
{
    const std::vector<uint32_t> pixels(6 * 3, 0xFFFFFFFFu);
    const int32_t id = SlotOf(pixels, 6, 3);
    EXPECT_FLOAT_EQ(Texture_GetWidthFraction(id), 0.75f);
    EXPECT_FLOAT_EQ(Texture_GetHeightFraction(id), 0.75f);
    EXPECT_FLOAT_EQ(Texture_GetWidthFraction(-4), 1.0f);
    const uint8_t coverage[4] = {0, 64, 128, 255};
    const int32_t covered = Texture_CreateFromCoverage(2, 2, coverage);
    ASSERT_TRUE(Texture_Exists(covered));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(Texture_Get(covered)->pixelCopy)[1], 0x40FFFFFFu);
    EXPECT_EQ(Texture_CreateFromCoverage(0, 2, coverage), -1);
    EXPECT_EQ(Texture_CreateFromCoverage(2, 2, nullptr), -1);
}

TEST_F(TextureDrawTest, TrimmedEntriesDrawTheirTexelsAtTheirTargetOffset)
{
    // A 4 × 3 image from page texel (2, 1), trimmed 3 pixels from the left and 2 from the top of a 10 × 8 frame.
    TexturePageEntry entry{2, 1, 4, 3, 3, 2, 4, 3, 10, 8, int16_t(m_page)};
    EXPECT_TRUE(TexturePageEntry_DrawExt(&entry, 0, 0, 5, 6, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    // Twice as large, origin at the frame's centre.
    EXPECT_TRUE(TexturePageEntry_DrawExt(&entry, 5, 4, 20, 20, 2, 2, 0.0f, 0xFFFFFF, 1.0f));
    const std::vector<uint32_t> pixels = TargetPixels();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint32_t expected = kBlack;
            if (x >= 8 && x < 12 && y >= 8 && y < 11)
                expected = Texel(2 + (x - 8), 1 + (y - 8));
            // The left edge is 20 + (3 - 5) × 2 = 16 and the top is 20 + (2 - 4) × 2 = 16. The 4 ×
            // 3 image covers 8 × 6 pixels from there, clear of the first copy, and halving sx and
            // sy leads back to the texel.
            const int sx = x - (20 + (3 - 5) * 2), sy = y - (20 + (2 - 4) * 2);
            if (sx >= 0 && sx < 8 && sy >= 0 && sy < 6)
                expected = Texel(2 + sx / 2, 1 + sy / 2);
            ASSERT_EQ(pixels[size_t(y) * 32 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(TextureDrawTest, ColourAndAlphaModulateTheTexels)
{
    TexturePageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
    // Blue only (a colour value has red in the low byte), fully transparent: nothing shows.
    TexturePageEntry_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0.0f, 0xFF0000, 0.0f);
    TexturePageEntry_DrawExt(&entry, 0, 0, 10, 0, 1, 1, 0.0f, 0x0000FF, 1.0f); // red only
    const std::vector<uint32_t> pixels = TargetPixels();
    // The first draw covers this pixel, and with alpha 0 it must leave the black as it was.
    EXPECT_EQ(pixels[size_t(3) * 32 + 3], kBlack);
    EXPECT_EQ(pixels[size_t(3) * 32 + 15], 0xFF500000u); // texel (5, 3): red 80, green 48 masked out
}

TEST_F(TextureDrawTest, PartsOfTrimmedEntriesAreClippedToTheStoredImage)
{
    TexturePageEntry entry{2, 1, 4, 3, 3, 2, 4, 3, 10, 8, int16_t(m_page)};
    // Wholly in the trimmed margin: nothing to draw, but not an error.
    EXPECT_TRUE(TexturePageEntry_DrawPart(&entry, 0, 0, 3, 8, 0, 0, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Batch_OpenVertexCount(), 0);
    // Frame rectangle (1, 1)-(6, 4): the stored image's (0, 0)-(3, 2), moved by the trim.
    EXPECT_TRUE(TexturePageEntry_DrawPart(&entry, 1, 1, 5, 3, 10, 10, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    // The stored image spans (3, 2) to (7, 5) in the frame, so the part meets it from (3, 2) to
    // (6, 4), which is 3 × 2 pixels. It lands at 10 + 3 - 1 = 12 and 10 + 2 - 1 = 11, keeping its
    // distance from the corner of the part.
    const std::vector<uint32_t> pixels = TargetPixels();
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 20; ++x) {
            const bool inside = x >= 12 && x < 15 && y >= 11 && y < 13;
            ASSERT_EQ(pixels[size_t(y) * 32 + x], inside ? Texel(2 + x - 12, 1 + y - 11) : kBlack) << x << "," << y;
        }
    EXPECT_FALSE(TexturePageEntry_DrawPart(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1));
}

// The part is given in target pixels and has to be halved to find the source: pixel 7 reads texel
// 4 + 7 / 2 = 7, the last column of the page.
TEST_F(TextureDrawTest, PartsOfAScaledPageSampleOnlyTheEntrysSource)
{
    // The page holds the image at half size: source 4 × 4 for a 8 × 8 target.
    TexturePageEntry entry{4, 4, 4, 4, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
    EXPECT_TRUE(TexturePageEntry_DrawPart(&entry, 0, 0, 8, 8, 0, 0, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    const std::vector<uint32_t> pixels = TargetPixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixels[size_t(y) * 32 + x], Texel(4 + x / 2, 4 + y / 2)) << x << "," << y;
}

// A draw writes the repaired size back, so the entry passed in is changed: target sizes of 0
// become 1. A slot with no size is treated as 8 wide from then on, with the inverse 1/8 kept
// beside it.
TEST_F(TextureDrawTest, ZeroSizesBecomeUsableSizesForGood)
{
    TexturePageEntry entry{0, 0, 1, 1, 0, 0, 0, 0, 1, 1, int16_t(m_page)};
    EXPECT_TRUE(TexturePageEntry_DrawExt(&entry, 0, 0, 4, 4, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    EXPECT_EQ(entry.targetWidth, 1);
    EXPECT_EQ(entry.targetHeight, 1);
    EXPECT_EQ(TargetPixels()[size_t(4) * 32 + 4], Texel(0, 0));
    const int32_t empty = Texture_CreateFromObject(nullptr, 0, 0);
    EXPECT_TRUE(Texture_DrawExt(empty, 0, 0, 0, 0, 1, 1, 0.0f, 0xFFFFFF, 1.0f));
    const TextureSlot* slot = Texture_GetSlot(empty);
    EXPECT_EQ(slot->width, 8);
    EXPECT_EQ(slot->inverseWidth, 0.125f);
}

TEST_F(TextureDrawTest, RotationBelowTheThresholdsStaysAxisAligned)
{
    TexturePageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
    Batch_SetMethod(VB_METHOD_MEMORY);
    // Collects x and y of the four corners, then flushes, so that the next draw starts a batch of
    // its own and its corners are again the first four vertices.
    auto corners = [] {
        const auto* v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
        std::vector<float> out;
        for (int i = 0; i < 4; ++i)
            out.insert(out.end(), {v[i].x, v[i].y});
        GraphicsFlush();
        return out;
    };
    TexturePageEntry_DrawExt(&entry, 0, 0, 4, 4, 1, 1, 0.0f, 0xFFFFFF, 1.0f);
    const std::vector<float> straight = corners();
    TexturePageEntry_DrawExt(&entry, 0, 0, 4, 4, 1, 1, 0.0005f, 0xFFFFFF, 1.0f);
    EXPECT_EQ(corners(), straight);
    // The threshold depends on the call: this form still draws 0.005 radians straight, while the
    // one above was tried with 0.0005. The part is the full 8 × 8 frame, so the corners can be
    // compared directly.
    TexturePageEntry_DrawGeneral(&entry, 0, 0, 8, 8, 4, 4, 1, 1, 0.005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(corners(), straight);
    TexturePageEntry_DrawExt(&entry, 0, 0, 4, 4, 1, 1, 0.5f, 0xFFFFFF, 1.0f);
    const std::vector<float> turned = corners();
    EXPECT_NE(turned, straight);
    // The top-right corner (8, 0) turns to (4 + 8 cos a, 4 - 8 sin a).
    EXPECT_NEAR(turned[2], 4 + 8 * std::cos(0.5f), 1e-4);
    EXPECT_NEAR(turned[3], 4 - 8 * std::sin(0.5f), 1e-4);
}

TEST_F(TextureDrawTest, CornerIdsNumberTheQuadsCorners)
{
    TexturePageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
    Batch_SetMethod(VB_METHOD_MEMORY);
    Texture_SetCornerIds(true);
    TexturePageEntry_DrawExt(&entry, 0, 0, 4, 4, 1, 1, 0.0f, 0xFFFFFF, 1.0f);
    const auto* v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
    // A corner's number is spread over two colour bits: bit 0 holds its low bit and bit 16 its
    // high bit, which the shift by 15 brings down to bit 1. Corner 3 thus has both bits set.
    auto id = [](uint32_t c) { return (c & 1) | ((c >> 15) & 2); };
    // Corners top-left, top-right, bottom-right, bottom-left.
    const uint32_t expected[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(id(v[i].colour), expected[i]) << i;
    GraphicsFlush();
    // The setting outlives the draw and would alter the colours of later vertices.
    Texture_SetCornerIds(false);
}

TEST_F(TextureDrawTest, TiledEntriesCoverTheViewAndSplitLargeTilings)
{
    TexturePageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 4, 4, int16_t(m_page)};
    // A scale close to zero is refused, as is a missing entry.
    EXPECT_FALSE(TexturePageEntry_DrawTiled(&entry, 0, 0, 0, 0, 0.00005f, 1, true, true, 0xFFFFFF, 1.0f));
    EXPECT_FALSE(TexturePageEntry_DrawTiled(nullptr, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1.0f));
    // Neither direction: one copy.
    EXPECT_TRUE(TexturePageEntry_DrawTiled(&entry, 0, 0, 1, 1, 1, 1, false, false, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Batch_OpenVertexCount(), 4);
    std::vector<uint32_t> pixels = TargetPixels();
    EXPECT_EQ(pixels[size_t(1) * 32 + 1], Texel(0, 0));
    EXPECT_EQ(pixels[size_t(1) * 32 + 5], kBlack);
    // Both directions: every 4 × 4 cell of the view starts with the 2 × 2 image.
    // The grid runs from -3 to 33 each way; the tiles at -3 and 33 lie outside
    // the 32 × 32 view and are left out: 8 × 8 tiles.
    Device_Clear(kBlack, 1.0f, 0, 1);
    EXPECT_TRUE(TexturePageEntry_DrawTiled(&entry, 0, 0, 1, 1, 1, 1, true, true, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Batch_OpenVertexCount(), 8 * 8 * 4);
    pixels = TargetPixels();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The tile that starts at pixel 1 gives (1 + 3) % 4 = 0, so cx and cy count from a
            // tile's own corner. The image fills 0 and 1, and the rest of the 4 × 4 frame is a
            // gap.
            const int cx = (x + 3) % 4, cy = (y + 3) % 4;
            ASSERT_EQ(pixels[size_t(y) * 32 + x], cx < 2 && cy < 2 ? Texel(cx, cy) : kBlack) << x << "," << y;
        }
    // 1-pixel steps over a view of 600 × 600 need 600 × 600 tiles, far more than one
    // reservation of 65,536 vertices holds: they are reserved in pieces of whole rows.
    Batch_TakeDrawCallCount();
    Graphics_SetViewArea(0.0f, 0.0f, 600.0f, 600.0f, 0.0f);
    TexturePageEntry tiny{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(m_page)};
    // One row takes 600 × 4 = 2,400 vertices, so 27 whole rows fit into 65,536, and 600 rows need
    // 23 pieces.
    EXPECT_TRUE(TexturePageEntry_DrawTiled(&tiny, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1.0f));
    // The last piece is still open after the draw and has to be flushed to be counted.
    GraphicsFlush();
    // 23 reservations of at most 27 rows; the last, small one may extend the one before.
    EXPECT_GE(Batch_TakeDrawCallCount(), 22);
}

// A handle is a number that is looked up, not an address, so made-up values can be turned down.
// Handles lie above 16384, and Texture_SlotOfValue takes either kind of number: a handle leads to
// the slot of its entry, and a slot number stands for itself.
TEST_F(TextureDrawTest, TexturePageHandlesAreValidatedNumbers)
{
    TexturePageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_page)};
    TexturePageEntry other = entry;
    const int32_t handle = TexturePageEntry_Handle(&entry);
    EXPECT_GE(handle, TEXTURE_PAGE_HANDLE_BASE);
    EXPECT_GT(handle, 16384);
    EXPECT_EQ(TexturePageEntry_Handle(&entry), handle);
    EXPECT_EQ(TexturePageEntry_FromHandle(handle), &entry);
    const int32_t second = TexturePageEntry_Handle(&other);
    EXPECT_NE(second, handle);
    EXPECT_EQ(Texture_SlotOfValue(handle), m_page);
    EXPECT_EQ(Texture_SlotOfValue(m_page), m_page);
    // Among these are the entry's real address, the number after the last handle given out, and
    // 5000, a slot number that holds no texture.
    const int64_t bogus[] = {-1, 0x7FFFFFFF, int64_t(reinterpret_cast<uintptr_t>(&entry)), second + 1, 5000};
    for (int64_t value : bogus) {
        EXPECT_EQ(TexturePageEntry_FromHandle(value), nullptr) << value;
        EXPECT_EQ(Texture_SlotOfValue(value), -1) << value;
    }
    // Releasing one handle leaves the other entry's handle valid.
    TexturePageEntry_ReleaseHandle(&entry);
    EXPECT_EQ(TexturePageEntry_FromHandle(handle), nullptr);
    EXPECT_EQ(TexturePageEntry_FromHandle(second), &other);
    EXPECT_NE(TexturePageEntry_Handle(&entry), handle); // a released handle is not handed out again
    EXPECT_EQ(TexturePageEntry_Handle(nullptr), -1);
    // An entry whose page slot was freed draws nothing.
    Texture_Free(m_page);
    EXPECT_FALSE(TexturePageEntry_DrawExt(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    // The handle of this entry was not released, but its page is gone, so there is no slot to
    // give.
    EXPECT_EQ(Texture_SlotOfValue(second), -1);
}

TEST_F(TextureDrawTest, SlotFormsDrawTheirRegions)
{
    // Part (2, 3)-(5, 5) of the page at (10, 10), doubled.
    EXPECT_TRUE(Texture_DrawPart(m_page, 2, 3, 3, 2, 10, 10, 2, 2, 0.0f, 0xFFFFFF, 1.0f));
    // Tiled over (0, 24)-(32, 32) horizontally only, at half size: 4 × 4 tiles.
    EXPECT_TRUE(Texture_DrawTiled(m_page, 0, 0, 1, 24, 0.5f, 0.5f, true, false, 0, 24, 32, 8, 0xFFFFFF, 1.0f));
    // This form already refuses a scale of 0.01 in one direction, even with the other at 1.
    EXPECT_FALSE(Texture_DrawTiled(m_page, 0, 0, 1, 24, 0.01f, 1, true, false, 0, 24, 32, 8, 0xFFFFFF, 1.0f));
    // The 3 × 2 part doubled covers pixels 10 to 15 across and 10 to 13 down, so column 16 is the
    // first one left black.
    const std::vector<uint32_t> pixels = TargetPixels();
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 16; ++x)
            ASSERT_EQ(pixels[size_t(y) * 32 + x], Texel(2 + (x - 10) / 2, 3 + (y - 10) / 2)) << x << "," << y;
    EXPECT_EQ(pixels[size_t(10) * 32 + 16], kBlack);
    for (int x = 0; x < 32; ++x) {
        // Half size: each pixel's centre samples the second of its two texels.
        ASSERT_EQ(pixels[size_t(24) * 32 + x], Texel(((x + 3) % 4) * 2 + 1, 1)) << x;
        // The tiles are 4 pixels high and start at 24. Without vertical tiling, row 28 stays black
        // although the area reaches down to 32.
        ASSERT_EQ(pixels[size_t(28) * 32 + x], kBlack) << x;
    }
}

TEST_F(TextureDrawTest, PlainFormsDrawWhiteWithTheDrawAlpha)
{
    TexturePageEntry entry{2, 1, 4, 3, 3, 2, 4, 3, 10, 8, int16_t(m_page)};
    Batch_SetMethod(VB_METHOD_MEMORY);
    // An alpha of 0.5 is 127.5 of 255 and is stored as 0x7F. Corner ids are switched on to show
    // that the plain forms apply them too.
    Draw_SetAlpha(0.5f);
    Texture_SetCornerIds(true);
    EXPECT_TRUE(TexturePageEntry_Draw(&entry, 10, 20));
    const auto* v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
    EXPECT_EQ(v[0].x, 13.0f); // the target offset applies
    EXPECT_EQ(v[0].y, 22.0f);
    EXPECT_EQ(v[2].x, 17.0f);
    // White with both id bits cleared gives FEFFFE. Corner 1 has bit 0 set again, and corner 2 has
    // bit 16 set again.
    EXPECT_EQ(v[0].colour, 0x7FFEFFFEu); // corner 0
    EXPECT_EQ(v[1].colour, 0x7FFEFFFFu); // corner 1
    GraphicsFlush();
    EXPECT_TRUE(Texture_Draw(m_page, 1, 2));
    // The batch read before was flushed, so the vertices have to be fetched anew. The slot form
    // takes the whole texture: 8 × 8 pixels from (1, 2) end at (9, 10), where u is 1.
    v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
    EXPECT_EQ(v[2].x, 9.0f);
    EXPECT_EQ(v[2].y, 10.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].colour, 0x7FFFFFFEu); // corner 2
    GraphicsFlush();
    Texture_SetCornerIds(false);
    Draw_SetAlpha(1.0f);
    EXPECT_FALSE(TexturePageEntry_Draw(nullptr, 0, 0));
    EXPECT_FALSE(Texture_Draw(-1, 0, 0));
}

} // namespace TextureDrawTests
