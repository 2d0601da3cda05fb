// The header check made before a sound image reaches the sample loader.
#include "Sound/Sound_WaveImage.h"
#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace SoundImageTests {

void PutLittle32(std::vector<uint8_t>& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void PutBig32(std::vector<uint8_t>& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(value >> (8 * (3 - i)));
}

// A 24-byte AU header with its data offset and length, then data up to `size` bytes.
std::vector<uint8_t> Au(uint32_t offset, uint32_t length, size_t size = 32)
{
    std::vector<uint8_t> image(size, 0);
    std::memcpy(image.data(), ".snd", 4);
    PutBig32(image, 4, offset);
    PutBig32(image, 8, length);
    return image;
}

TEST(SoundImage, HeadersThatClaimMoreThanTheImageAreRefused)
{
    const std::vector<uint8_t> wave = SoundTest::ToneWave(0.01);
    ASSERT_EQ(std::memcmp(wave.data() + 12, "fmt ", 4), 0);
    std::vector<uint8_t> cut = wave, shortFormat = wave, longData = wave;
    cut.resize(30);
    PutLittle32(shortFormat, 16, 8);
    PutLittle32(longData, 40, uint32_t(wave.size()));
    ASSERT_EQ(std::memcmp(wave.data() + 36, "data", 4), 0);
    // A chunk of odd length before the data, with and without the padding
    // byte the loader steps over; and the image the Wav fuzz target found,
    // whose 17-byte format chunk has no padding, so that the loader read a
    // length of 0xEE000000 from the bytes after "data" and asked for that.
    std::vector<uint8_t> padded = wave, unpadded = wave;
    const uint8_t oddChunk[] = {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3, 0};
    padded.insert(padded.begin() + 36, oddChunk, oddChunk + 12);
    unpadded.insert(unpadded.begin() + 36, oddChunk, oddChunk + 11);
    const std::vector<uint8_t> unpaddedFormat = {
        'R', 'I', 'F', 'F', 0xC4, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0x11, 0, 0, 0, 1, 0, 1, 0,
        0x40, 0x16, 0xF8, 0x07, 0x80, 0x3E, 0, 0, 2, 0, 0x10, 0xE7, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, 0xEE};
    std::vector<uint8_t> auCut = Au(24, 8);
    auCut.resize(20);
    const std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6};

    const struct {
        const char* what;
        std::vector<uint8_t> image;
        bool fits;
    } cases[] = {
        {"an intact WAV", wave, true},
        {"a WAV cut inside its format", cut, false},
        {"a format chunk shorter than a format", shortFormat, false},
        {"sample data longer than the image", longData, false},
        {"a WAV of its header only", std::vector<uint8_t>(wave.begin(), wave.begin() + 12), false},
        {"an odd-length chunk and its padding byte", padded, true},
        {"an odd-length chunk without its padding byte", unpadded, false},
        {"a format chunk of odd length without its padding byte", unpaddedFormat, false},
        {"an intact AU", Au(24, 8), true},
        {"an AU of unknown length", Au(24, 0xFFFFFFFFu, 48), true},
        {"an AU of unknown length with data past an offset", Au(32, 0xFFFFFFFFu, 56), true},
        // The loader works an unknown length out as the bytes after the header
        // less the offset: below zero, it asks for an impossible block (found
        // by the Wav fuzz target).
        {"an AU of unknown length shorter than its offset", Au(24, 0xFFFFFFFFu, 47), false},
        {"an AU of unknown length shorter than a data offset", Au(32, 0xFFFFFFFFu, 55), false},
        {"an AU whose data starts past its end", Au(40, 0), false},
        {"an AU whose data runs past its end", Au(24, 9), false},
        {"an AU cut inside its header", auCut, false},
        {"raw samples", raw, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundImage_Fits(c.image.data(), uint32_t(c.image.size())), c.fits) << c.what;
}

} // namespace SoundImageTests
