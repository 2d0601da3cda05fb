#include "Sound/Sound_WaveImage.h"

#include <cstring>

namespace {

uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The chunks after "RIFF", its length and "WAVE", walked as the loader walks
// them (a padding byte after an odd length, where the image goes on), up to
// the sample data.
bool WaveFits(const uint8_t* image, uint32_t size)
{
    if (size < 12) return false;
    bool format = false;
    for (uint32_t at = 12; size - at >= 8;) {
        const uint8_t* id = image + at;
        const uint32_t length = LittleEndian32(image + at + 4);
        const uint32_t body = at + 8;
        if (length > size - body) return false;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16) return false;
            format = true;
        }
        if (std::memcmp(id, "data", 4) == 0) return format;
        at = body + length;
        if (length % 2 != 0 && at < size) ++at;
    }
    return false;
}

// Magic, data offset, data length, encoding, rate and channels, then the data.
bool AuFits(const uint8_t* image, uint32_t size)
{
    constexpr uint32_t kHeader = 24;
    if (size < kHeader) return false;
    const uint32_t offset = BigEndian32(image + 4), length = BigEndian32(image + 8);
    if (offset < kHeader || offset > size) return false;
    // The loader takes an unknown length as the bytes after the header less
    // the offset; below zero it would ask for a block of almost 2^64 bytes.
    if (length == 0xFFFFFFFFu) return size - kHeader >= offset;
    return length <= size - offset;
}

} // namespace

bool SoundImage_Fits(const uint8_t* image, uint32_t size)
{
    if (image == nullptr) return false;
    if (size >= 4 && std::memcmp(image, "RIFF", 4) == 0) return WaveFits(image, size);
    if (size >= 4 && std::memcmp(image, ".snd", 4) == 0) return AuFits(image, size);
    return true;
}
