/*
 * Draws known colours into the 640 by 480 target, or fills textures whose texels hold their own
 * coordinates, then reads pixels back and compares exact values. Target reads, single pixels and
 * screen grabs are checked first, then texture reads, writes and copies. Much of it is about
 * edges: which reads shrink, which keep their size, and which give null.
 */
#include "Graphics_API/DrawingTestWindow.h"

#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Platform/MemoryManager.h"

#include <memory>

namespace ReadbackTests {

using Readback = DrawingTest;

// The buffers are released through MemoryManager::Free, so a unique_ptr with its default delete
// would not match them.
struct PixelsFree {
    void operator()(uint32_t* pixels) const { MemoryManager::Free(pixels); }
};
using Pixels = std::unique_ptr<uint32_t, PixelsFree>;

// A texture whose texel (x, y) is 0xFF00yyxx.
TextureObject* CoordinateTexture(int32_t width, int32_t height)
{
    std::vector<uint32_t> texels(size_t(width) * size_t(height));
    // Texel (7, 2) becomes 0xFF000207, so a wrong offset shows in the value itself. Both sides
    // must stay within 256, or x would run into the byte that holds y.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            texels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    ImageInfo info;
    return TextureObject_CreateFromPixels(texels.data(), width, height, &info);
}

TEST_F(Readback, TargetReadsAreClippedToTheTarget)
{
    Draw_Clear(0xFF204080u);
    int32_t width = 20, height = 20;
    // Width and height go in as the wanted size and come back as the size read: 640 - 630 and 480
    // - 470 leave 10 by 10.
    Pixels pixels(Graphics_ReadTargetPixels(640, 480, 630, 470, &width, &height));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    // The rows are packed at the clipped width, so 10 * 10 values fill the buffer. Draw colours
    // keep red in the lowest byte and these pixels keep blue there, which turns 0x204080 into
    // 0x804020.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(pixels.get()[i], 0xFF804020u) << i;

    // Negative corners start at 0; nothing left to read gives null.
    width = height = 4;
    // The start moves to 0 but the size is not cut by the part outside, so 4 stays 4.
    Pixels corner(Graphics_ReadTargetPixels(640, 480, -5, -5, &width, &height));
    EXPECT_TRUE(corner);
    EXPECT_EQ(width, 4);
    width = height = 4;
    // Column 640 is one past the last. The raw pointer needs no owner here because null is
    // expected.
    EXPECT_FALSE(Graphics_ReadTargetPixels(640, 480, 640, 0, &width, &height));
    width = 0;
    EXPECT_FALSE(Graphics_ReadTargetPixels(640, 480, 0, 0, &width, &height));
}

TEST_F(Readback, TargetReadsSeeTheBatchAndKeepRowsTopFirst)
{
    Draw_SetColour(0x0000FFu);
    Draw_Rectangle(0, 0, 9, 4, false); // rows 0..4 red, below black
    int32_t width = 1, height = 10;
    // The rectangle may still be waiting in the batch, since nothing here flushes it before the
    // read. With a width of 1 the index is the row number, so entries 4 and 5 lie on either side
    // of the rectangle's inclusive lower edge.
    Pixels column(Graphics_ReadTargetPixels(640, 480, 3, 0, &width, &height));
    ASSERT_TRUE(column);
    EXPECT_EQ(column.get()[4], 0xFFFF0000u);
    EXPECT_EQ(column.get()[5], 0xFF000000u);
}

TEST_F(Readback, GetPixelGivesAColourValueWithItsAlpha)
{
    Draw_ClearAlpha(0x336699u, 0.5f);
    // Unlike the buffer reads, this keeps the draw colour's byte order. Alpha 0.5 * 255 is 127.5,
    // cut down to 0x7F.
    EXPECT_EQ(Graphics_GetPixel(10, 10), 0x7F336699u);
    EXPECT_EQ(Graphics_GetPixel(-1, 10), 0u);
    EXPECT_EQ(Graphics_GetPixel(640, 10), 0u);
}

TEST_F(Readback, ScreenGrabMakesABitmapWithinTheViewBounds)
{
    Draw_Clear(0xFF0000FFu);
    Draw_SetColour(0x00FF00u);
    Draw_Point(100, 100);
    // From column 100 only 640 - 100 = 540 columns remain, while the two rows fit.
    std::unique_ptr<TBitmap> grab(Graphics_ScreenGrab(100, 100, 1000, 2));
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->GetWidth(), 540);
    EXPECT_EQ(grab->GetHeight(), 2);
    EXPECT_EQ(grab->GetFormat(), BITMAP_32BIT);
    const uint32_t* row0 = reinterpret_cast<const uint32_t*>(grab->GetPixels());
    EXPECT_EQ(row0[0], 0xFF00FF00u);
    EXPECT_EQ(row0[1], 0xFFFF0000u);
    EXPECT_FALSE(Graphics_ScreenGrab(640, 0, 10, 10));
    EXPECT_FALSE(Graphics_ScreenGrab(0, 0, 0, 10));
}

TEST_F(Readback, TextureReadsKeepTheRequestedSizeWithTheTextureInTheCorner)
{
    TextureObject* texture = CoordinateTexture(16, 16);
    ASSERT_TRUE(texture);
    // Texels 10 to 15 exist, so they fill a 6 by 6 corner and the rest of the 20 by 20 buffer is
    // zero. The row stride stays 20, which puts texel (15, 15) at 5 * 20 + 5.
    Pixels pixels(TextureObject_ReadPixels(texture, 10, 10, 20, 20));
    ASSERT_TRUE(pixels);
    const uint32_t* p = pixels.get();
    EXPECT_EQ(p[0], 0xFF000A0Au);
    EXPECT_EQ(p[5 * 20 + 5], 0xFF000F0Fu);
    EXPECT_EQ(p[5], 0xFF000A0Fu);
    EXPECT_EQ(p[6], 0u);
    EXPECT_EQ(p[6 * 20], 0u);
    EXPECT_EQ(p[19 * 20 + 19], 0u);

    EXPECT_FALSE(TextureObject_ReadPixels(texture, 16, 0, 4, 4));
    EXPECT_FALSE(TextureObject_ReadPixels(texture, 0, 0, 0, 4));
    Pixels negative(TextureObject_GetPixels(texture, -3, -3, 2, 2));
    ASSERT_TRUE(negative);
    // Entry 3 of a 2 by 2 read is its second row and column. It holds texel (1, 1), so the
    // negative start was taken as 0.
    EXPECT_EQ(negative.get()[3], 0xFF000101u);
    TextureObject_Free(texture);
}

TEST_F(Readback, WrittenPixelsReadBackClipped)
{
    TextureObject* texture = CoordinateTexture(8, 8);
    ASSERT_TRUE(texture);
    const uint32_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Starting one texel outside on the left and the top: only 5, 6, 8, 9 land.
    EXPECT_TRUE(TextureObject_WritePixels(block, texture, -1, -1, 3, 3));
    Pixels pixels(TextureObject_ReadPixels(texture, 0, 0, 3, 3));
    ASSERT_TRUE(pixels);
    // Texel (0, 0) takes block[1 * 3 + 1], which is 5. The third column and third row lie beyond
    // the block and keep their coordinate values.
    const uint32_t expected[9] = {5, 6, 0xFF000002u, 8, 9, 0xFF000102u, 0xFF000200u, 0xFF000201u, 0xFF000202u};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixels.get()[i], expected[i]) << i;
    // Past the far corner only the overlap lands.
    EXPECT_TRUE(TextureObject_WritePixels(block, texture, 7, 7, 3, 3));
    Pixels corner(TextureObject_ReadPixels(texture, 7, 7, 1, 1));
    EXPECT_EQ(corner.get()[0], 1u);
    EXPECT_FALSE(TextureObject_WritePixels(nullptr, texture, 0, 0, 1, 1));
    TextureObject_Free(texture);
}

TEST_F(Readback, CopyRectClipsToBothTextures)
{
    TextureObject* source = CoordinateTexture(8, 8);
    int32_t slot = Texture_CreateEmpty(4, 4, true, false, 0);
    ASSERT_TRUE(source);
    ASSERT_GE(slot, 0);
    TextureObject* destination = Texture_Get(slot);
    // A negative destination moves the source start on as well.
    EXPECT_TRUE(TextureObject_CopyRect(destination, -1, 2, source, 3, 3, 100, 100));
    Pixels pixels(TextureObject_ReadPixels(destination, 0, 0, 4, 4));
    ASSERT_TRUE(pixels);
    // Column -1 is dropped, so source column 4 lands in column 0, and rows 3 and 4 land in rows 2
    // and 3. Texel (0, 2) is therefore source (4, 3), and (3, 3) is source (7, 4).
    EXPECT_EQ(pixels.get()[2 * 4 + 0], 0xFF000304u);
    EXPECT_EQ(pixels.get()[3 * 4 + 3], 0xFF000407u);
    // An empty overlap counts as success here, whereas an empty read gives null.
    EXPECT_TRUE(TextureObject_CopyRect(destination, 0, 0, source, 8, 0, 4, 4)); // nothing to copy
    TextureObject_Free(source);
    Texture_Free(slot);
}

} // namespace ReadbackTests
