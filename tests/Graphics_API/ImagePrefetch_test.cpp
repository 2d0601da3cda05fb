/*
 * Checks decoding ahead of use: ImagePrefetch_Start is given a set of encoded images, and
 * ImagePrefetch_Take hands over a finished result when asked with the same bytes. The fixture
 * holds one good and one truncated PNG and records the console around each test. A null from Take
 * means the caller has to decode the image itself, which is also where a decoding error gets
 * printed.
 */
#include "Graphics_API/ImageEncoders.h"

#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/Graphics_ImageDecode.h"
#include "Graphics_API/Graphics_ImagePrefetch.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ImagePrefetchTests {

class ImagePrefetchTest : public ::testing::Test {
protected:
    void SetUp() override { StartConsoleLog(); }
    void TearDown() override
    {
        // Finished while the log is still recording and before the fixture's byte vectors, which
        // the started images point into, are destroyed.
        ImagePrefetch_Finish();
        StopConsoleLog();
    }

    // Declared before the damaged copy, which is built from it: members are initialised in
    // declaration order.
    const std::vector<uint8_t> image = TestImages::Png(2, 1, {{1, 2, 3, 255, 4, 5, 6, 128}}, {});
    // A PNG cut short inside its pixel data.
    const std::vector<uint8_t> damaged = std::vector<uint8_t>(image.begin(), image.end() - 20);

    // Holds only a pointer into the vector, so the vector must outlive the prefetch; a temporary
    // would dangle.
    static EncodedImage Encoded(const std::vector<uint8_t>& bytes) { return {bytes.data(), uint32_t(bytes.size())}; }
    static uint32_t* Take(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height)
    {
        return ImagePrefetch_Take(bytes.data(), uint32_t(bytes.size()), width, height);
    }
};

TEST_F(ImagePrefetchTest, AnImageDecodedAheadIsTakenOnceAsDecodingWouldGiveIt)
{
    ImagePrefetch_Start({Encoded(image), Encoded(damaged)});
    int32_t width = 0, height = 0;
    uint32_t* pixels = Take(image, &width, &height);
    ASSERT_NE(pixels, nullptr);
    int32_t expectedWidth = 0, expectedHeight = 0;
    uint32_t* expected = Image_Decode(image.data(), uint32_t(image.size()), &expectedWidth, &expectedHeight);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    EXPECT_TRUE(std::equal(pixels, pixels + 2, expected));
    MemoryManager::Free(pixels);
    MemoryManager::Free(expected);

    // Taken already, never started, or failed: the caller decodes it itself.
    EXPECT_EQ(Take(image, &width, &height), nullptr);
    // The same contents at another address.
    const std::vector<uint8_t> other = image;
    EXPECT_EQ(Take(other, &width, &height), nullptr);
    EXPECT_EQ(Take(damaged, &width, &height), nullptr);
    // The workers print nothing of their own.
    EXPECT_EQ(g_consoleLog, "");
}

TEST_F(ImagePrefetchTest, ADamagedImageIsStillReportedWhenItsTextureIsMade)
{
    ImagePrefetch_Start({Encoded(damaged)});
    EXPECT_EQ(Texture_CreateFromMemory(damaged.data(), uint32_t(damaged.size()), nullptr, TEXFMT_NONE), nullptr);
    EXPECT_NE(g_consoleLog.find("ReadPNG :: a PNG error occured\n"), std::string::npos);
}

TEST_F(ImagePrefetchTest, FinishingFreesWhatWasNotTakenAndAnotherSetCanStart)
{
    ImagePrefetch_Start({Encoded(image)});
    ImagePrefetch_Finish();
    int32_t width = 0, height = 0;
    EXPECT_EQ(Take(image, &width, &height), nullptr);
    ImagePrefetch_Start({Encoded(image)});
    ImagePrefetch_Start({Encoded(damaged)}); // the first set is finished first
    EXPECT_EQ(Take(image, &width, &height), nullptr);
}

} // namespace ImagePrefetchTests
