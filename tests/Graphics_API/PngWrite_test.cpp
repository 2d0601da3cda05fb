/*
 * Checks both the pixels a written PNG holds and the places a PNG may be written to. Each test
 * gets its own temporary folder with a save folder inside it, and the shared g_Runner.savePrePend
 * points at that save folder until TearDown clears it. Png_WriteFile is given full paths and its
 * output is decoded again through libpng, while write_png_file is tested for how it resolves,
 * accepts or refuses a name.
 */
#include "Graphics_API/Graphics_PNG.h"

#include "Support/Support_PathWhitelist.h"
#include "Runner/Runner_State.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace PngWriteTests {

namespace fs = std::filesystem;

class PngWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart; remove_all clears
        // what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("lw-png-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "save");
        g_Runner.savePrePend = (folder / "save").string() + "/";
    }
    void TearDown() override
    {
        g_Runner.savePrePend.clear();
        fs::remove_all(folder);
    }

    // Decodes a PNG file as RGBA bytes.
    static std::vector<uint8_t> Decode(const fs::path& path, uint32_t* width, uint32_t* height)
    {
        // libpng's simplified API needs a zeroed structure with its version set before the first
        // call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return {};
        // The format has to be chosen before PNG_IMAGE_SIZE is used, because the size follows from
        // it: four bytes a pixel here, whatever the file stores.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
            return {};
        *width = image.width;
        *height = image.height;
        // A failed decode returns no bytes and leaves width and height alone, so callers check the
        // size first.
        return bytes;
    }

    fs::path folder;
};

TEST_F(PngWriteTest, PixelBytesAreWrittenInMemoryOrder)
{
    // Four different bytes make any swapped channel show, and memcpy keeps their order on any byte
    // order.
    const uint8_t pixel[4] = {10, 20, 30, 255};
    uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    fs::path path = folder / "one.png";
    ASSERT_TRUE(Png_WriteFile(path.c_str(), &word, 1, 1));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes = Decode(path, &width, &height);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{10, 20, 30, 255}));
}

TEST_F(PngWriteTest, RowsKeepTheirOrderAndAlpha)
{
    // 3 x 2: the first row red, the second half-transparent blue.
    std::vector<uint32_t> pixels = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0x80FF0000u, 0x80FF0000u, 0x80FF0000u};
    fs::path path = folder / "rows.png";
    ASSERT_TRUE(Png_WriteFile(path.c_str(), pixels.data(), 3, 2));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes = Decode(path, &width, &height);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Row two starts at byte 3 * 4 = 12. In little-endian memory 0x80FF0000 is 00 00 FF 80, so
    // blue is 255 and alpha 128.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16), (std::vector<uint8_t>{0, 0, 255, 128}));
}

TEST_F(PngWriteTest, BadArgumentsAndUnopenableFilesFail)
{
    uint32_t pixel = 0;
    // The folder "none" does not exist, and Png_WriteFile does not create it.
    EXPECT_FALSE(Png_WriteFile((folder / "none" / "x.png").c_str(), &pixel, 1, 1));
    EXPECT_FALSE(Png_WriteFile((folder / "x.png").c_str(), nullptr, 1, 1));
    EXPECT_FALSE(Png_WriteFile((folder / "x.png").c_str(), &pixel, 0, 1));
    EXPECT_FALSE(Png_WriteFile((folder / "x.png").c_str(), &pixel, 1, -1));
    // The refused calls must not leave an empty file behind either.
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

TEST_F(PngWriteTest, NamesLandInTheSaveFolder)
{
    uint32_t pixel = 0xFF112233u;
    ASSERT_TRUE(write_png_file("shots/a.png", &pixel, 1, 1));
    // Nothing made "shots" beforehand, so write_png_file has to create it.
    EXPECT_TRUE(fs::exists(folder / "save" / "shots" / "a.png"));
    // A path already inside the save folder stays as it is.
    std::string inside = (folder / "save" / "b.png").string();
    EXPECT_TRUE(write_png_file(inside.c_str(), &pixel, 1, 1));
    EXPECT_TRUE(fs::exists(inside));
    // Anywhere else is refused.
    std::string outside = (folder / "c.png").string();
    EXPECT_FALSE(write_png_file(outside.c_str(), &pixel, 1, 1));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(write_png_file("../../escape.png", &pixel, 1, 1));
    EXPECT_FALSE(write_png_file(nullptr, &pixel, 1, 1));
    // A path that a save dialog chose is written where it is.
    Whitelist_Add(PathWhitelist_Write, outside, false);
    EXPECT_TRUE(write_png_file(outside.c_str(), &pixel, 1, 1));
    EXPECT_TRUE(fs::exists(outside));
    // The whitelist is global and TearDown does not reset it, so the entry would otherwise reach
    // later tests.
    PathWhitelist_Write.clear();
}

} // namespace PngWriteTests
