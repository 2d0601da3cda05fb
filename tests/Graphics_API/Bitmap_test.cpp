/*
 * Checks the editing and conversion of CBitmap32 images and the loading and copying of TBitmap
 * ones, on images of a few pixels whose results can be worked out by hand. FromPixels builds an
 * image from a list and PixelsOf copies the result out for comparison. CBitmap32 pixels are
 * 0xAARRGGBB words, while colour arguments have red in the low byte. Functions that create a
 * bitmap or bounds return raw pointers that the caller must delete, so the tests wrap them at
 * once.
 */
#include "Graphics_API/Graphics_Bitmap.h"

#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace BitmapTests {

std::unique_ptr<CBitmap32> FromPixels(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    // The image gets this buffer handed over and it is not freed here, so it comes from the
    // MemoryManager and not from the vector.
    auto* copy = static_cast<uint32_t*>(MemoryManager::Alloc(pixels.size() * 4, __FILE__, __LINE__, false));
    std::memcpy(copy, pixels.data(), pixels.size() * 4);
    return std::unique_ptr<CBitmap32>(CBitmap32::ConstructFromPixels(copy, width, height));
}

std::vector<uint32_t> PixelsOf(const CBitmap32& b)
{
    return std::vector<uint32_t>(b.GetData(), b.GetData() + size_t(b.GetWidth()) * b.GetHeight());
}

constexpr uint32_t kMagenta = 0xFFFF00FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

TEST(Bitmap32, RemovingAMagentaBackgroundClearsItAndBleedsNeighbourColours)
{
    // Row 0 is magenta, red, magenta and row 1 magenta, green, magenta. Each cleared pixel gets
    // alpha 0 and the colour beside it in its row. Filtering mixes in the colour of clear pixels,
    // so leftover magenta would show as a fringe.
    auto b = FromPixels({kMagenta, kRed, kMagenta, kMagenta, kGreen, kMagenta}, 3, 2);
    b->RemoveBackground(); // bottom-left is magenta
    const std::vector<uint32_t> expected = {0x00FF0000u, kRed, 0x00FF0000u, 0x0000FF00u, kGreen, 0x0000FF00u};
    EXPECT_EQ(PixelsOf(*b), expected);
}

TEST(Bitmap32, SmoothEdgesTakes32OfAlphaPerTransparentNeighbour)
{
    // A visible pixel between two transparent ones loses 64.
    auto b = FromPixels({0x00000000u, 0xFF102030u, 0x00000000u}, 3, 1);
    // 255 - 2 × 32 = 191, which is 0xBF; the colour is untouched.
    b->SmoothEdges();
    EXPECT_EQ(b->GetData()[1], 0xBF102030u);
    // Alpha below 32 is left alone.
    auto faint = FromPixels({0x00000000u, 0x1F000000u}, 2, 1);
    faint->SmoothEdges();
    EXPECT_EQ(faint->GetData()[1], 0x1F000000u);
}

TEST(Bitmap32, OpaqueBoundsOfEmptyAndPartlyVisibleImages)
{
    auto clear = FromPixels(std::vector<uint32_t>(12, 0x00FFFFFFu), 4, 3);
    std::unique_ptr<int32_t[]> none(clear->GetOpaqueBounds());
    // The order is left, top, right, bottom, with the last two inclusive. With nothing visible,
    // left and top stay at the last column and row and right and bottom at 0, so left > right
    // marks an empty image.
    EXPECT_EQ(std::vector<int32_t>(none.get(), none.get() + 4), (std::vector<int32_t>{3, 2, 0, 0}));
    std::vector<uint32_t> pixels(12, 0);
    // Alpha 1 is enough to count as visible. The pixels at (1, 1) and (2, 2) give 1, 1, 2, 2.
    pixels[1 * 4 + 1] = pixels[2 * 4 + 2] = 0x01000000u;
    auto some = FromPixels(pixels, 4, 3);
    std::unique_ptr<int32_t[]> bounds(some->GetOpaqueBounds());
    EXPECT_EQ(std::vector<int32_t>(bounds.get(), bounds.get() + 4), (std::vector<int32_t>{1, 1, 2, 2}));
    // An invalid image gives four zeros, the same as an image whose only visible pixel is at (0,
    // 0), so callers must check validity separately.
    CBitmap32 invalid;
    std::unique_ptr<int32_t[]> zero(invalid.GetOpaqueBounds());
    EXPECT_EQ(std::vector<int32_t>(zero.get(), zero.get() + 4), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(Bitmap32, HorizontalGradientStopsShortOfTheSecondColour)
{
    // t is x / width, so the last of 4 pixels gets 0.75 and full red is not reached. 255 × 0.25 =
    // 63.75 rounds to 64.
    std::unique_ptr<CBitmap32> g(CBitmap32::ConstructGradient(4, 1, 0x000000, 0x0000FF, 0));
    // Red 0, 64, 128, 191: t = 0, 0.25, 0.5, 0.75.
    EXPECT_EQ(PixelsOf(*g), (std::vector<uint32_t>{0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFBF0000u}));
    // A size below 1 is raised to 1, so there is still a pixel to read.
    std::unique_ptr<CBitmap32> filled(CBitmap32::ConstructFilled(0, -3, 0x332211));
    EXPECT_EQ(filled->GetWidth(), 1);
    EXPECT_EQ(filled->GetData()[0], 0xFF112233u);
}

TEST(Bitmap32, StretchPartAndAlphaFromAnotherImage)
{
    auto b = FromPixels({1, 2, 3, 4}, 2, 2);
    // Takes the nearest source pixel without mixing: columns 0, 0, 1, 1 of row 0.
    b->Stretch(4, 1);
    EXPECT_EQ(PixelsOf(*b), (std::vector<uint32_t>{1, 1, 2, 2}));
    std::unique_ptr<CBitmap32> part(CBitmap32::ConstructPart(*b, 1, 0, 2, 1));
    EXPECT_EQ(PixelsOf(*part), (std::vector<uint32_t>{1, 2}));
    // Columns 3 and 4 are asked for, but the image ends at 3. The part is not cut to fit; the
    // result is invalid.
    std::unique_ptr<CBitmap32> outside(CBitmap32::ConstructPart(*b, 3, 0, 2, 1));
    EXPECT_FALSE(outside->IsValid());
    outside->Stretch(8, 8); // invalid images ignore edits
    EXPECT_FALSE(outside->IsValid());
    auto image = FromPixels({0xFF123456u, 0x80123456u}, 2, 1);
    auto mask = FromPixels({0xFF306090u, 0xFFFFFFFFu}, 2, 1);
    // The grey of the mask limits the alpha: 0xFF drops to 0x60 under 0x306090, while 0x80 under
    // white stays as it is.
    image->SetAlphaFromBitmap(*mask);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0x60123456u, 0x80123456u}));
}

TEST(Bitmap32, ToTBitmapWritesRedGreenBlueAlphaBytes)
{
    auto b = FromPixels({0x80112233u}, 1, 1);
    std::unique_ptr<TBitmap> t(b->ToTBitmap());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), BITMAP_32BIT);
    const uint8_t* p = t->GetPixels();
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80}));
    CBitmap32 invalid;
    EXPECT_EQ(invalid.ToTBitmap(), nullptr);
}

TEST(TBitmap, LoadingABmpStreamAndConvertingItOpaqueOrWithAlpha)
{
    // 2 × 1, 32 bits, bottom-up: blue, green, red, alpha bytes.
    std::vector<uint8_t> file(54 + 8, 0);
    // Little-endian header fields, low bytes only: pixel offset 54, header size 40, width 2,
    // height 1, one plane, 32 bits. The file size field stays 0, so loading does not depend on it.
    file[0] = 'B', file[1] = 'M', file[10] = 54, file[14] = 40, file[18] = 2, file[22] = 1, file[26] = 1, file[28] = 32;
    const uint8_t pixels[8] = {1, 2, 3, 0x40, 4, 5, 6, 0x80};
    std::memcpy(file.data() + 54, pixels, 8);
    MemoryStream stream;
    stream.Write(file.data(), int64_t(file.size()));
    // Writing leaves the position at the end, where the loader would find nothing to read.
    stream.SetPosition(0);
    TBitmap t;
    t.LoadFromStream(&stream);
    ASSERT_EQ(t.GetWidth(), 2);
    EXPECT_EQ(t.GetFormat(), BITMAP_32BIT);
    // The last argument decides between the file's alpha and 0xFF for every pixel.
    std::unique_ptr<CBitmap32> alpha(CBitmap32::ConstructFromTBitmap(&t, false, false, true));
    EXPECT_EQ(PixelsOf(*alpha), (std::vector<uint32_t>{0x40030201u, 0x80060504u}));
    std::unique_ptr<CBitmap32> opaque(CBitmap32::ConstructFromTBitmap(&t, false, false, false));
    EXPECT_EQ(PixelsOf(*opaque), (std::vector<uint32_t>{0xFF030201u, 0xFF060504u}));
    // A stream that is not a BMP leaves the bitmap as it was.
    MemoryStream other;
    other.Write("PK\x03\x04", 4);
    other.SetPosition(0);
    t.LoadFromStream(&other);
    EXPECT_EQ(t.GetWidth(), 2);
    TBitmap copy;
    copy.CopyFrom(&t);
    EXPECT_EQ(std::memcmp(copy.GetPixels(), t.GetPixels(), 8), 0);
}

TEST(TBitmap, TheLoaderHandsOutCopiesOfItsImage)
{
    const uint32_t pixels[2] = {0xFF010203u, 0x00040506u};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, 2, 1));
    EXPECT_FALSE(loader->HasSeveral());
    EXPECT_EQ(loader->GetCount(), 1);
    // With one image only index 0 exists; others give null.
    EXPECT_EQ(loader->CreateBitmap(1), nullptr);
    std::unique_ptr<TBitmap> a(loader->CreateBitmap(0)), b(loader->CreateBitmap(0));
    ASSERT_NE(a, nullptr);
    // Separate buffers, so changing or deleting one bitmap leaves the other intact.
    EXPECT_NE(a->GetPixels(), b->GetPixels());
    EXPECT_EQ(std::memcmp(a->GetPixels(), pixels, 8), 0);
    EXPECT_EQ(a->GetPitch(), 8);
}

} // namespace BitmapTests
