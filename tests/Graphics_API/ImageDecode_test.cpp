/*
 * Checks the PNG, JPEG, GIF, BMP and DDS decoders against small images held in memory, which are
 * mainly built by the TestImages encoders. Good images must give ARGB words, top row first, with
 * the right size; damaged ones must give a null result and, where it is checked, a width of -1.
 * Many tests go through the fixture's Decode, which calls Image_Decode and hands the pixels to a
 * Pixels object to free. Others call one format's decoder directly. The PNG decoder holds its
 * image between calls, so Png_Release has to run before the next test.
 */
#include "Graphics_API/ImageEncoders.h"

#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ImageDecodeTests {


// Decoded pixels, freed with the memory manager.
struct Pixels {
    // Owns the decoded pixels. The destructor frees them, so a copy would free the same block
    // twice; the tests pass the object by pointer.
    uint32_t* data = nullptr;
    int32_t width = -1, height = -1;
    ~Pixels() { MemoryManager::Free(data); }
    // Rows are packed without padding, so pixel (x, y) is at y * width + x. There is no range
    // check.
    uint32_t At(int x, int y) const { return data[size_t(y) * width + x]; }
};

class ImageDecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartConsoleLog();
    }
    // An image still held by the PNG decoder would answer the next test's Png_Decode, so it is
    // released here.
    void TearDown() override
    {
        StopConsoleLog();
        Png_Release();
    }
    // Writes straight into the members of out, so a failed decode shows as null data and the size
    // that the decoder stored.
    static void Decode(const std::vector<uint8_t>& bytes, Pixels* out)
    {
        out->data = Image_Decode(bytes.data(), uint32_t(bytes.size()), &out->width, &out->height);
    }
};

TEST_F(ImageDecodeTest, PalettePngTakesItsAlphaFromTheTransparencyChunk)
{
    TestImages::PngOptions o;
    o.colourType = PNG_COLOR_TYPE_PALETTE;
    o.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Two alpha values for three palette entries: red gets 0, green gets 128 and blue has none.
    o.transparency = {0, 128};
    const auto png = TestImages::Png(3, 1, {{0, 1, 2}}, o);
    int32_t w = 0, h = 0;
    // The decoder keeps this image until Png_Release, so the test must not free it.
    const uint32_t* p = Png_Decode(png.data(), uint32_t(png.size()), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    // The colour survives under zero alpha; the pixel is not turned into transparent black.
    EXPECT_EQ(p[0], 0x00FF0000u);
    EXPECT_EQ(p[1], 0x8000FF00u);
    EXPECT_EQ(p[2], 0xFF0000FFu); // beyond the chunk's entries: opaque
    // While an image is held, a decode answers the held image.
    int32_t w2 = 0, h2 = 0;
    // The null input is not looked at, because the held image is returned with its own size.
    EXPECT_EQ(Png_Decode(nullptr, 0, &w2, &h2), p);
    EXPECT_EQ(w2, 3);
}

TEST_F(ImageDecodeTest, PngColourTypesAndDepthsBecomeEightBitArgb)
{
    TestImages::PngOptions rgb;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.rgbTransparency = true; // ignored: an RGB image decodes opaque
    TestImages::PngOptions rgba16;
    rgba16.bitDepth = 16;
    TestImages::PngOptions grey1;
    grey1.colourType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    TestImages::PngOptions greyAlpha;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Each row gives two pixels. Sixteen-bit samples keep their high byte: 0x1234, 0x5678, 0x9ABC,
    // 0xDEF0 become red 12, green 56, blue 9A, alpha DE. In the one-bit row 0x80 holds the bits 1
    // and 0, so white and then black. Grey 100 with alpha 200 gives 0xC8646464.
    const struct {
        const char* name;
        std::vector<uint8_t> png;
        uint32_t first, second;
    } cases[] = {
        {"rgb with tRNS", TestImages::Png(2, 1, {{0, 0, 0, 10, 20, 30}}, rgb), 0xFF000000u, 0xFF0A141Eu},
        {"16-bit rgba", TestImages::Png(2, 1, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0xFF, 0xFF,
                                                 0x80, 0, 0x40, 0}},
                                          rgba16),
         0xDE12569Au, 0x4000FF80u},
        {"1-bit grey", TestImages::Png(2, 1, {{0x80}}, grey1), 0xFFFFFFFFu, 0xFF000000u},
        {"grey and alpha", TestImages::Png(2, 1, {{100, 200, 50, 0}}, greyAlpha), 0xC8646464u, 0x00323232u},
    };
    for (const auto& c : cases) {
        Pixels p;
        Decode(c.png, &p);
        ASSERT_NE(p.data, nullptr) << c.name;
        EXPECT_EQ(p.width, 2) << c.name;
        EXPECT_EQ(p.At(0, 0), c.first) << c.name;
        EXPECT_EQ(p.At(1, 0), c.second) << c.name;
    }
}

TEST_F(ImageDecodeTest, DamagedPngsAreErrorsWithTheirMessages)
{
    TestImages::PngOptions o;
    // Four rows of 16 bytes, four bytes for each pixel. The damaged variants are made from copies,
    // so this one stays valid for the size check at the end.
    const auto good = TestImages::Png(4, 4, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(16, 7)), o);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> badCrc = good;
    badCrc[45] ^= 0xFF; // inside the image data
    std::vector<uint8_t> huge = good;
    // The width field is bytes 16 to 19, and its last byte still holds the 4.
    huge[17] = 0x01; // width 65536 (a big-endian field)
    std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    for (const auto* bytes : {&truncated, &badCrc, &huge}) {
        g_consoleLog.clear();
        int32_t w = 0, h = 0;
        EXPECT_EQ(Png_Decode(bytes->data(), uint32_t(bytes->size()), &w, &h), nullptr);
        // Both sizes start at 0, so -1 shows that the decoder itself wrote them on failure.
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_NE(g_consoleLog.find("ReadPNG :: a PNG error occured\n"), std::string::npos);
    }
    g_consoleLog.clear();
    int32_t w = 0, h = 0;
    // Bytes without the PNG signature are refused with a message of their own, not with the
    // general PNG error.
    EXPECT_EQ(Png_Decode(notPng.data(), uint32_t(notPng.size()), &w, &h), nullptr);
    EXPECT_EQ(g_consoleLog, "Not a PNG\n");
    // Twenty bytes end right after the width field, before the height, so no size can be given.
    EXPECT_FALSE(Png_GetSize(truncated.data(), 20, &w, &h));
    EXPECT_TRUE(Png_GetSize(good.data(), uint32_t(good.size()), &w, &h));
    EXPECT_EQ(w, 4);
}

TEST_F(ImageDecodeTest, GreyJpegIsOpaqueGreyAndFourComponentsKeepTheFourthAsAlpha)
{
    Pixels grey;
    Decode(TestImages::Jpeg(8, 8, 1, std::vector<uint8_t>(64, 128)), &grey);
    ASSERT_NE(grey.data, nullptr);
    EXPECT_EQ(grey.width, 8);
    for (int i = 0; i < 64; ++i) {
        const uint32_t p = grey.data[i];
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
        ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
        // JPEG is lossy, so the grey level may be off by one; alpha and the equality of the
        // channels must be exact.
        ASSERT_NEAR(int(p & 0xFF), 128, 1);
    }
    std::vector<uint8_t> cmyk;
    // Each pixel has the components 200, 100, 50 and 77. The first comes back as red and the
    // fourth, unchanged, as alpha.
    for (int i = 0; i < 64; ++i)
        cmyk.insert(cmyk.end(), {200, 100, 50, 77});
    Pixels four;
    Decode(TestImages::Jpeg(8, 8, 4, cmyk), &four);
    ASSERT_NE(four.data, nullptr);
    EXPECT_NEAR(int(four.At(3, 3) >> 24), 77, 1);
    EXPECT_NEAR(int((four.At(3, 3) >> 16) & 0xFF), 200, 1);
}

TEST_F(ImageDecodeTest, DamagedJpegsAreNullResultsNotTheEndOfTheProcess)
{
    const auto good = TestImages::Jpeg(16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 90));
    // Only the start and end markers, so there is no frame to take a size from.
    std::vector<uint8_t> noHeader = {0xFF, 0xD8, 0xFF, 0xD9};
    std::vector<uint8_t> badFrame = good;
    // Zero the frame's height and width (after the SOF0 marker's length and precision).
    for (size_t i = 2; i + 8 < badFrame.size(); ++i)
        if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0) {
            // From the marker at i, two bytes of marker, two of length and one of precision put
            // the height at i + 5 and the width at i + 7, two bytes each.
            for (size_t k = i + 5; k < i + 9; ++k)
                badFrame[k] = 0;
            // Only the first frame marker is changed; the same byte pair further on could be
            // something else.
            break;
        }
    std::vector<uint8_t> garbage = good;
    // The first third is kept, so the decoder gets past the start of the file before it meets the
    // scrambled bytes.
    for (size_t i = good.size() / 3; i < good.size(); ++i)
        garbage[i] = uint8_t(i * 37);
    for (const auto* bytes : {&noHeader, &badFrame}) {
        int32_t w = 0, h = 0;
        uint32_t* p = JpegDecode(bytes->data(), uint32_t(bytes->size()), &w, &h);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(w, -1);
    }
    // Scrambled data after the header may decode to noise or fail; either way it returns.
    int32_t w = 0, h = 0;
    MemoryManager::Free(JpegDecode(garbage.data(), uint32_t(garbage.size()), &w, &h));
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    Pixels cut;
    cut.data = JpegDecode(truncated.data(), uint32_t(truncated.size()), &cut.width, &cut.height);
    // Half a file may give an image or a null result. If there is an image, it must still have the
    // full width of 16.
    if (cut.data) {
        EXPECT_EQ(cut.width, 16);
    }
}

TEST_F(ImageDecodeTest, GifFramesTakeTheirTransparencyOnlyFromAGraphicControlBlock)
{
    const std::vector<GifColorType> colours = {{255, 0, 0}, {0, 0, 255}};
    TestImages::GifFrame frame{0, 0, 2, 2, {0, 1, 1, 0}};
    Pixels plain;
    Decode(TestImages::Gif(2, 2, colours, frame), &plain);
    ASSERT_NE(plain.data, nullptr);
    // No transparent index has been set for this frame, so both palette colours are opaque.
    EXPECT_EQ(plain.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(plain.At(1, 0), 0xFF0000FFu);
    frame.transparentIndex = 1;
    Pixels keyed;
    Decode(TestImages::Gif(2, 2, colours, frame), &keyed);
    ASSERT_NE(keyed.data, nullptr);
    // Pixel (0, 1) is the third index, 1, now transparent: its alpha is 0 but its blue stays.
    // Index 0 is unaffected.
    EXPECT_EQ(keyed.At(0, 1), 0x000000FFu);
    EXPECT_EQ(keyed.At(0, 0), 0xFFFF0000u);
}

// A 38-byte file whose frame descriptor claims 65282 x 65535 pixels (found
// by the Gif fuzz target, where giflib spent seconds on the raster it
// allocated) is refused before giflib reads it.
TEST_F(ImageDecodeTest, AGifFrameBeyondTheSizeRuleIsRefusedBeforeItIsRead)
{
    const std::vector<uint8_t> file = {0x47, 0x49, 0x46, 0x31, 0x37, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x02, 0x00,
                                       0x2C, 0x01, 0x00, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0x5F, 0x60, 0x00, 0x00, 0x0F,
                                       0x4B, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x84, 0x04, 0x05, 0x00, 0x3B};
    Pixels p;
    // GifDecode is called directly, so the refusal is its own and does not come from Image_Decode.
    p.data = GifDecode(file.data(), uint32_t(file.size()), &p.width, &p.height);
    EXPECT_EQ(p.data, nullptr);
    EXPECT_EQ(p.width, -1);
}

TEST_F(ImageDecodeTest, AGifFrameSmallerThanTheScreenLeavesTheRestTransparent)
{
    // A frame of 2 by 1 pixels at (1, 1) on a 4 by 3 screen covers only (1, 1) and (2, 1). The
    // result has the size of the screen, and the pixels outside the frame are 0.
    TestImages::GifFrame frame{1, 1, 2, 1, {1, 1}};
    Pixels p;
    Decode(TestImages::Gif(4, 3, {{0, 0, 0}, {10, 20, 30}}, frame), &p);
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(p.At(1, 1), 0xFF0A141Eu);
    EXPECT_EQ(p.At(2, 1), 0xFF0A141Eu);
    EXPECT_EQ(p.At(0, 0), 0u);
    EXPECT_EQ(p.At(3, 2), 0u);
    const auto whole = TestImages::Gif(4, 3, {{0, 0, 0}, {10, 20, 30}}, frame);
    // Twenty bytes are too few for the whole file, and the cut must give a null result, not a
    // partly filled image.
    std::vector<uint8_t> truncated(whole.begin(), whole.begin() + 20);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GifDecode(truncated.data(), uint32_t(truncated.size()), &w, &h), nullptr);
}

TEST_F(ImageDecodeTest, BmpRowsArePaddedBottomUpAndPalettesExpand)
{
    // 24 bits, width 3: 9 bytes a row padded to 12.
    Pixels rgb;
    Decode(TestImages::Bmp(3, 2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}), &rgb);
    ASSERT_NE(rgb.data, nullptr);
    EXPECT_EQ(rgb.width, 3);
    EXPECT_EQ(rgb.height, 2);
    // The bytes are blue, green, red, so 1, 2, 3 become 0xFF030201. The padding must be skipped:
    // without that the second row would start three bytes early.
    EXPECT_EQ(rgb.At(0, 0), 0xFF030201u);
    EXPECT_EQ(rgb.At(2, 0), 0xFF090807u);
    EXPECT_EQ(rgb.At(2, 1), 0xFF121110u);
    Pixels topDown;
    // A negative height marks rows stored from the top. The image must come out the same way up as
    // with height 2.
    Decode(TestImages::Bmp(3, -2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}), &topDown);
    ASSERT_NE(topDown.data, nullptr);
    EXPECT_EQ(topDown.At(0, 0), 0xFF030201u);
    Pixels indexed;
    // The palette has two entries, so the indices 1, 0 and 9 cover both of them and one beyond the
    // end, which decodes to opaque black.
    Decode(TestImages::Bmp(3, 1, 8, {{1, 0, 9}}, {0x00112233u, 0x00445566u}), &indexed);
    ASSERT_NE(indexed.data, nullptr);
    EXPECT_EQ(indexed.At(0, 0), 0xFF445566u);
    EXPECT_EQ(indexed.At(1, 0), 0xFF112233u);
    EXPECT_EQ(indexed.At(2, 0), 0xFF000000u); // index beyond the palette
}

// DDS images decode block by block: a DXT1 block of red and blue end points
// (with the two mixes between), one in three-colour mode with transparent
// black, a DXT5 block with interpolated alpha, and uncompressed pixels by
// their masks; images cut short or of unknown formats give nothing.
TEST_F(ImageDecodeTest, DdsBlocksAndMaskedPixelsBecomeArgb)
{
    // Red 0xF800 and blue 0x001F; indices per row: 0 1 2 3.
    const std::vector<uint8_t> fourColours = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    Pixels dxt1;
    Decode(TestImages::Dds(4, 4, "DXT1", fourColours), &dxt1);
    ASSERT_NE(dxt1.data, nullptr);
    EXPECT_EQ(dxt1.width, 4);
    EXPECT_EQ(dxt1.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dxt1.At(1, 3), 0xFF0000FFu);
    // Index 2 is two parts red and one part blue: 255 * 2 / 3 is 0xAA and 255 / 3 is 0x55. Index 3
    // has the parts swapped.
    EXPECT_EQ(dxt1.At(2, 1), 0xFFAA0055u) << "two thirds red";
    EXPECT_EQ(dxt1.At(3, 2), 0xFF5500AAu);

    // End points in the other order: three colours and transparent black.
    const std::vector<uint8_t> threeColours = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    Pixels transparent;
    // The first end point is now the smaller number, 0x001F before 0xF800, which selects
    // three-colour mode. Index 2 becomes the half mix, 255 / 2 cut to 0x7F, and index 3 becomes
    // transparent black.
    Decode(TestImages::Dds(4, 4, "DXT1", threeColours), &transparent);
    ASSERT_NE(transparent.data, nullptr);
    EXPECT_EQ(transparent.At(2, 0), 0xFF7F007Fu) << "the half mix";
    EXPECT_EQ(transparent.At(3, 0), 0x00000000u);

    // Alpha end points 255 and 0, every pixel on index 1 (0): transparent;
    // the colour block is white.
    std::vector<uint8_t> dxt5 = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // Each pixel has a three-bit alpha index, and the six bytes after the end points repeat the
    // bits 001, so each pixel takes the second end point, 0. The white of the colour block stays
    // under the zero alpha.
    Pixels alpha;
    Decode(TestImages::Dds(4, 4, "DXT5", dxt5), &alpha);
    ASSERT_NE(alpha.data, nullptr);
    EXPECT_EQ(alpha.At(0, 0), 0x00FFFFFFu);
    dxt5[2] = dxt5[3] = dxt5[4] = dxt5[5] = dxt5[6] = dxt5[7] = 0; // index 0: 255
    Decode(TestImages::Dds(4, 4, "DXT5", dxt5), &alpha);
    EXPECT_EQ(alpha.At(3, 3), 0xFFFFFFFFu);

    // A 2 × 1 image in a 4 × 4 block keeps its own size.
    Pixels small;
    Decode(TestImages::Dds(2, 1, "DXT1", fourColours), &small);
    ASSERT_NE(small.data, nullptr);
    EXPECT_EQ(small.width, 2);
    EXPECT_EQ(small.height, 1);
    // Only the first two indices of the block's top row are used; the rest of the block is
    // dropped.
    EXPECT_EQ(small.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(small.At(1, 0), 0xFF0000FFu);

    // Bytes blue, green, red, alpha with their masks.
    Pixels masked;
    Decode(TestImages::Dds(2, 1, "", {0x10, 0x20, 0x30, 0x80, 1, 2, 3, 4}, 32,
                           {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}),
           &masked);
    ASSERT_NE(masked.data, nullptr);
    // Read as a little-endian word, the bytes 10 20 30 80 are 0x80302010, which with these masks
    // is already ARGB.
    EXPECT_EQ(masked.At(0, 0), 0x80302010u);
    EXPECT_EQ(masked.At(1, 0), 0x04030201u);

    const auto shortDxt = TestImages::Dds(8, 8, "DXT1", fourColours); // four blocks wanted, one given
    const auto unknown = TestImages::Dds(4, 4, "ATI2", std::vector<uint8_t>(16));
    auto huge = TestImages::Dds(4, 4, "DXT1", fourColours);
    // Offset 16 is the width field of the DDS header. The data is still one block, far less than
    // such a width needs.
    TestImages::Put32(huge, 16, 0x7FFFFFFF);
    // A DDS file has 128 bytes before its pixels, so 100 bytes end inside the header.
    const std::vector<uint8_t> header(huge.begin(), huge.begin() + 100);
    // huge is not const while the others are, so its address is cast; a braced list in a range
    // loop needs one type for all its elements.
    for (const std::vector<uint8_t>* bytes : {&shortDxt, &unknown, &header, static_cast<const std::vector<uint8_t>*>(&huge)}) {
        Pixels p;
        Decode(*bytes, &p);
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.width, -1);
    }
}

TEST_F(ImageDecodeTest, DamagedOrUnknownImagesDecodeToNothing)
{
    auto bmp = TestImages::Bmp(3, 2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}});
    // The last four bytes belong to the final 12-byte row, so the pixel data is shorter than the
    // header promises.
    std::vector<uint8_t> shortBmp(bmp.begin(), bmp.end() - 4);
    std::vector<uint8_t> hugeBmp = bmp;
    // Offset 18 is the width field of the BMP header, and offset 22, used below, is the height.
    TestImages::Put32(hugeBmp, 18, 0x7FFFFFFF);
    // A top-down height whose 32-bit negation overflows (found by the Bmp fuzz target).
    std::vector<uint8_t> lowestHeightBmp = bmp;
    // 0x80000000 is -2147483648 as a signed height; its positive counterpart, 2147483648, is one
    // more than 32 signed bits can hold.
    TestImages::Put32(lowestHeightBmp, 22, 0x80000000u);
    // These bytes carry no known image signature, so no decoder applies.
    std::vector<uint8_t> unknown = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto* bytes : {&shortBmp, &hugeBmp, &lowestHeightBmp, &unknown}) {
        Pixels p;
        Decode(*bytes, &p);
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.width, -1);
    }
    // The longest side is accepted with 4096 but not with itself, so the two sides are limited
    // together as well as singly. A zero side is refused.
    EXPECT_TRUE(Image_SizeIsValid(IMAGE_MAX_SIDE, 4096));
    EXPECT_FALSE(Image_SizeIsValid(IMAGE_MAX_SIDE, IMAGE_MAX_SIDE));
    EXPECT_FALSE(Image_SizeIsValid(0, 10));
}

} // namespace ImageDecodeTests
