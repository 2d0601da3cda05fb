#include "Platform/Hash.h"

#include <cstring>

namespace {

uint32_t s_crcTable[256];
bool s_crcReady = false;

inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t CRC32_Step(uint32_t crc, unsigned char byte) { return (crc >> 8) ^ s_crcTable[(crc ^ byte) & 0xFF]; }

uint32_t CRC32_Run(const unsigned char* bytes, size_t n)
{
    if (!s_crcReady) CRC32_Init();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = CRC32_Step(crc, bytes[i]);
    return crc;
}

} // namespace

void CRC32_Init()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_crcTable[i] = c;
    }
    s_crcReady = true;
}

uint32_t CRC32_String(const char* text)
{
    if (text == nullptr) return 0xFFFFFFFFu;
    if (!s_crcReady) CRC32_Init();
    uint32_t crc = 0xFFFFFFFFu;
    // One pass up to the terminator.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) crc = CRC32_Step(crc, *p);
    return crc;
}

uint32_t CRC32_Bytes(const void* data, size_t n)
{
    if (data == nullptr) return 0xFFFFFFFFu;
    return CRC32_Run(static_cast<const unsigned char*>(data), n);
}

uint32_t MurmurHash3(const void* data, size_t n, uint32_t seed)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const uint32_t c1 = 0xCC9E2D51u;
    const uint32_t c2 = 0x1B873593u;
    uint32_t h = seed;
    const size_t blocks = n / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4);
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    const unsigned char* tail = bytes + blocks * 4;
    uint32_t k = 0;
    switch (n & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
    }
    h ^= static_cast<uint32_t>(n);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t MurmurHash3_String(const char* text)
{
    if (text == nullptr) return MurmurHash3("", 0, 0);
    return MurmurHash3(text, std::strlen(text), 0);
}
