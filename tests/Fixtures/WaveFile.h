// Reads a 16-bit PCM wave file, as OpenAL Soft's wave-file device writes it,
// into one list of samples (-1 .. 1) per channel (the right channel repeats
// the left one for a mono file).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace WaveFile {

struct Samples {
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<float> left, right;
};

inline uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// False when the file is not a 16-bit wave.
inline bool Read(const std::string& path, Samples& r)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = U32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            r.channels = body[2] | body[3] << 8;
            r.rate = int32_t(U32(body + 4));
            bits = body[14] | body[15] << 8;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The writer may not have fixed the size; read to the end.
            const size_t available = bytes.size() - at - 8;
            const size_t frameBytes = size_t(r.channels) * size_t(bits / 8);
            if (bits != 16 || r.channels < 1 || frameBytes == 0) return false;
            const size_t frames = available / frameBytes;
            for (size_t i = 0; i < frames; ++i) {
                const int16_t* s = reinterpret_cast<const int16_t*>(body + i * frameBytes);
                r.left.push_back(s[0] / 32768.0f);
                r.right.push_back(s[r.channels > 1 ? 1 : 0] / 32768.0f);
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

} // namespace WaveFile
