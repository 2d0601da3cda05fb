/*
 * Makes texture objects from pixel arrays, raw blocks, encoded images and a built-in image table,
 * then compares what the device holds with the source. A test opens a window first, because the
 * objects need a device, creates an object, reads its surface back as ARGB words and frees it. The
 * loading switches live in the global g_textureSettings, which the fixture puts back to defaults
 * after each test. Refused input is checked through a null result and, for bad sizes, through the
 * captured console log.
 */
#include "Graphics_API/TextureTestTarget.h"

#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/ImageEncoders.h"

#include <cstring>
#include <set>
#include <string>

namespace TextureObjectTests {


// Adds console capture and a settings reset to the shared texture fixture. It opens no window
// itself, so each test calls Open before it touches a texture.
class TextureObjectTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        StartConsoleLog();
    }
    void TearDown() override
    {
        StopConsoleLog();
        // Tests switch onDemand and compress on in this global and leave them set, so without the
        // reset a later test would load its textures differently.
        g_textureSettings = TextureSettings{};
        TextureTest::TearDown();
    }

    // The device texture's pixels.
    static std::vector<uint32_t> TexturePixels(TextureObject* object)
    {
        // The object must have a device texture at this point; an on-demand object that has been
        // flushed has none.
        HostTexture* texture = object->texture;
        const int w = int(texture->GetWidth()), h = int(texture->GetHeight());
        // The filler differs from the colours the tests expect, so a pixel the read did not write
        // shows up as a mismatch. Rows are packed without padding, which lets callers index with y
        // × width + x.
        std::vector<uint32_t> pixels(size_t(w) * h, 0xDEADBEEFu);
        EXPECT_EQ(g_deviceState.device->ReadSurfacePixels(texture->GetSurface(), 0, 0, w, h, pixels.data()), D3D_OK);
        return pixels;
    }
};

TEST_F(TextureObjectTest, RawPixelsGoOnAPowerOfTwoTextureWithTransparentMargins)
{
    ASSERT_TRUE(Open(64, 64));
    const std::vector<uint32_t> pixels(100 * 50, 0xFF336699u);
    ImageInfo info;
    TextureObject* object = TextureObject_CreateFromPixels(pixels.data(), 100, 50, &info);
    ASSERT_NE(object, nullptr);
    // The reported size is that of the texture, not of the picture: 100 rounds up to 128 and 50 to
    // 64.
    EXPECT_EQ(info.width, 128);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(object->Width(), 128);
    EXPECT_EQ(object->texture->GetHeight(), 64u);
    const std::vector<uint32_t> read = TexturePixels(object);
    // The stride is now 128, not 100. This is the picture's last pixel (99, 49); the next two
    // checks look just past its right edge and just below its last row.
    EXPECT_EQ(read[size_t(49) * 128 + 99], 0xFF336699u);
    EXPECT_EQ(read[size_t(10) * 128 + 100], 0u);
    EXPECT_EQ(read[size_t(50) * 128 + 10], 0u);
    TextureObject_Free(object);
}

TEST_F(TextureObjectTest, OnDemandObjectsKeepTheirSizeAndRemakeTheDeviceTextureAfterAFlush)
{
    ASSERT_TRUE(Open(64, 64));
    g_textureSettings.onDemand = true;
    const std::vector<uint32_t> pixels(100 * 50, 0xFF000080u);
    TextureObject* object = TextureObject_CreateFromPixels(pixels.data(), 100, 50, nullptr);
    ASSERT_NE(object, nullptr);
    // Here the size is not rounded, so the read-back below uses a stride of 100.
    EXPECT_EQ(object->Width(), 100);
    EXPECT_EQ(object->Height(), 50);
    ASSERT_NE(object->texture, nullptr); // the upload made it
    EXPECT_EQ(TexturePixels(object)[size_t(20) * 100 + 20], 0xFF000080u);
    TextureObject_Flush(object);
    EXPECT_EQ(object->texture, nullptr);
    TextureStage_Bind(0, object); // made again from the kept pixels
    ASSERT_NE(object->texture, nullptr);
    EXPECT_EQ(TexturePixels(object)[0], 0xFF000080u);
    // A second flush shows that prefetching alone remakes the texture, without binding it to a
    // stage.
    TextureObject_Flush(object);
    TextureObject_Prefetch(object);
    EXPECT_NE(object->texture, nullptr);
    TextureObject_Free(object);
}

TEST_F(TextureObjectTest, SidesRoundUpToTheDeviceLimitAndBadSizesAreRefused)
{
    ASSERT_TRUE(Open(64, 64));
    // The two limits differ on purpose: 5000 would round up to 8192, which the height allows, but
    // the result must be 4096, so the smaller limit counts.
    g_deviceState.caps.maxTextureWidth = 4096;
    g_deviceState.caps.maxTextureHeight = 8192;
    EXPECT_EQ(TextureObject_RoundSide(5000), 4096);
    EXPECT_EQ(TextureObject_RoundSide(100), 128);
    EXPECT_EQ(TextureObject_RoundSide(1), 1);
    g_deviceState.caps.maxTextureWidth = g_deviceState.caps.maxTextureHeight = 16384;
    EXPECT_EQ(Texture_GetMaxSize(), TEXTURE_MAX_SIDE); // the packed size holds 13 bits a side
    // The head of the object list is remembered to show that refused sizes leave no new object
    // linked in.
    TextureObject* newest = TextureObject_First();
    // A zero side, a negative side and a side one past the maximum.
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{TEXTURE_MAX_SIDE + 1, 4}}) {
        // Clearing in each round ties the message to this call. The search with rfind from
        // position 0 matches at the very start of the log or not at all.
        g_consoleLog.clear();
        EXPECT_EQ(TextureObject_Create(w, h, 0, TEXFMT_A8R8G8B8), nullptr);
        EXPECT_EQ(g_consoleLog.rfind("CreateTexture failed - ", 0), 0u) << g_consoleLog;
    }
    EXPECT_EQ(TextureObject_First(), newest);
}

TEST_F(TextureObjectTest, RawBlocksAreConvertedInACopyAndCheckedAgainstTheirLength)
{
    ASSERT_TRUE(Open(64, 64));
    // 2 × 1, kind 0: red, green, blue, alpha bytes.
    std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0x80};
    const std::vector<uint8_t> original = raw;
    ImageInfo info;
    TextureObject* object = Texture_CreateFromMemory(raw.data(), uint32_t(raw.size()), &info, TEXFMT_A8R8G8B8);
    ASSERT_NE(object, nullptr);
    // The caller's bytes must survive, since converting the channel order in place would change
    // them and break the later cases, which copy this block.
    EXPECT_EQ(raw, original);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.formatCode, uint32_t(TEXFMT_A8R8G8B8));
    const std::vector<uint32_t> read = TexturePixels(object);
    // The first byte is red, so 11 22 33 FF becomes 0xFF112233; the same bytes read straight as a
    // little-endian word would give 0xFF332211.
    EXPECT_EQ(read[0], 0xFF112233u);
    EXPECT_EQ(read[1], 0x80445566u);
    TextureObject_Free(object);

    std::vector<uint8_t> kind2 = raw;
    // Byte 12 is the low byte of the kind, after the tag, width and height of four bytes each.
    // Kind 2 is refused.
    kind2[12] = 2;
    EXPECT_EQ(Texture_CreateFromMemory(kind2.data(), uint32_t(kind2.size()), &info, 6), nullptr);
    std::vector<uint8_t> lying = raw;
    // One row of 200 pixels would need 800 bytes, while 8 follow the 16-byte header, so trusting
    // the width would read past the block.
    lying[4] = 200; // 200 pixels a row in a 24-byte block
    EXPECT_EQ(Texture_CreateFromMemory(lying.data(), uint32_t(lying.size()), &info, 6), nullptr);
    // Kind 1: 16-bit pixels with their four fields reversed.
    std::vector<uint8_t> kind1 = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x21, 0x43};
    object = Texture_CreateFromMemory(kind1.data(), uint32_t(kind1.size()), &info, 6);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(info.formatCode, uint32_t(TEXFMT_A4R4G4B4));
    // The bytes 0x21 0x43 form the little-endian word 0x4321, and reversing its four 4-bit fields
    // gives 0x1234. The object's own copy is checked, low byte first.
    EXPECT_EQ(object->pixelCopy[0] | object->pixelCopy[1] << 8, 0x1234);
    TextureObject_Free(object);
}

TEST_F(TextureObjectTest, EncodedImagesKeepTheirOwnSize)
{
    ASSERT_TRUE(Open(64, 64));
    TestImages::PngOptions o;
    const auto png = TestImages::Png(3, 2, {{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}, std::vector<uint8_t>(12, 200)}, o);
    ImageInfo info;
    TextureObject* object = Texture_CreateFromMemory(png.data(), uint32_t(png.size()), &info, 6);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    // Unlike raw pixel arrays, a decoded image is not rounded up: the width stays 3 rather than 4,
    // and index 2 is the last pixel of the first row.
    EXPECT_EQ(object->texture->GetWidth(), 3u);
    EXPECT_EQ(TexturePixels(object)[2], 0xFF070809u);
    TextureObject_Free(object);
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Texture_CreateFromMemory(junk, 8, &info, 6), nullptr);
}

// With "-compresstextures" an encoded image loads as DXT5 holds it: each 4 × 4
// block keeps at most four colours between its extremes and eight alphas; a
// raw block is not an encoded image and stays as it is.
TEST_F(TextureObjectTest, CompressedTexturesShowWhatDxt5Keeps)
{
    ASSERT_TRUE(Open(64, 64));
    std::vector<std::vector<uint8_t>> rows(4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Grey climbs from 0 to 240 in steps of 16 while alpha falls from 255 to 15, so the
            // single block starts with sixteen different values of each.
            const uint8_t grey = uint8_t(16 * (y * 4 + x)), alpha = uint8_t(255 - 16 * (y * 4 + x));
            rows[size_t(y)].insert(rows[size_t(y)].end(), {grey, grey, grey, alpha});
        }
    TestImages::PngOptions o;
    const auto png = TestImages::Png(4, 4, rows, o);
    for (const bool compress : {false, true}) {
        g_textureSettings.compress = compress;
        ImageInfo info;
        TextureObject* object = Texture_CreateFromMemory(png.data(), uint32_t(png.size()), &info, 6);
        ASSERT_NE(object, nullptr);
        const std::vector<uint32_t> pixels = TexturePixels(object);
        // Sets count distinct values, with colour and alpha apart because DXT5 stores them
        // separately.
        std::set<uint32_t> colours, alphas;
        for (uint32_t p : pixels) {
            colours.insert(p & 0xFFFFFF);
            alphas.insert(p >> 24);
        }
        EXPECT_EQ(colours.size(), compress ? 4u : 16u) << compress;
        EXPECT_EQ(alphas.size(), compress ? 8u : 16u) << compress;
        EXPECT_EQ(pixels[0] >> 24, 255u) << "the extremes are kept";
        // The last grey is 240. In five bits it is 30, which widens back to 30 × 8 + 30 / 4 = 247,
        // or 0xF7.
        EXPECT_EQ(pixels[15] & 0xFF, compress ? 0xF7u : 0xF0u) << "blue in 565 precision when compressed";
        TextureObject_Free(object);
    }
}

TEST_F(TextureObjectTest, UploadsAndRectangleUpdatesReachTheDeviceTexture)
{
    ASSERT_TRUE(Open(64, 64));
    TextureObject* object = TextureObject_Create(4, 4, 0, TEXFMT_A8R8G8B8);
    ASSERT_NE(object, nullptr);
    const std::vector<uint32_t> pixels(8 * 8, 0xFF00FF00u); // larger than the object: cut to 4 × 4
    EXPECT_TRUE(TextureObject_Upload(object, 0, 8, 8, pixels.data()));
    EXPECT_EQ(TexturePixels(object)[15], 0xFF00FF00u);
    // Changes pixel (1, 1) in the object's copy alone; the device sees it after the rectangle
    // update, whose clipped area 0 to 2 covers that pixel.
    reinterpret_cast<uint32_t*>(object->pixelCopy)[5] = 0xFFFF0000u;
    EXPECT_TRUE(TextureObject_UpdateRect(object, -3, -3, 5, 5)); // clipped to (0, 0, 2, 2)
    EXPECT_TRUE(TextureObject_UpdateRect(object, 9, 9, 2, 2));   // outside: nothing to do
    EXPECT_EQ(TexturePixels(object)[5], 0xFFFF0000u);
    TextureObject_Free(object);
}

TEST_F(TextureObjectTest, BuiltInImagesComeFromTheTable)
{
    ASSERT_TRUE(Open(64, 64));
    TestImages::PngOptions o;
    const auto png = TestImages::Png(1, 1, {{9, 8, 7, 255}}, o);
    // The table holds a count, then one length and one offset from the table's start, 12 bytes in
    // all, so the image begins at offset 12.
    std::vector<uint8_t> table(12 + png.size());
    TestImages::Put32(table, 0, 1);
    TestImages::Put32(table, 4, uint32_t(png.size()));
    TestImages::Put32(table, 8, 12);
    std::memcpy(table.data() + 12, png.data(), png.size());
    BuiltInImage_SetTable(table.data(), uint32_t(table.size()));
    TextureObject* object = BuiltInImage_CreateTexture(0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(TexturePixels(object)[0], 0xFF090807u);
    TextureObject_Free(object);
    // With a count of 1, index 0 is the last valid one.
    EXPECT_EQ(BuiltInImage_CreateTexture(1), nullptr);
    // The caller's buffer is changed without setting the table again, so this case relies on the
    // lookup reading that buffer in place.
    TestImages::Put32(table, 8, 0x7FFFFFF0); // an offset past the table
    EXPECT_EQ(BuiltInImage_CreateTexture(0), nullptr);
    // The table is a local vector, so the global pointer to it is dropped before the memory goes
    // away.
    BuiltInImage_SetTable(nullptr, 0);
}

} // namespace TextureObjectTests
