/*
 * Computes two unrelated 32-bit hashes. The CRC functions share one loop over lookup tables, which
 * are filled by CRC32_Init or by the first hash if that comes sooner. The Murmur functions need no
 * tables: they mix four bytes at a time, then the tail, then the length.
 */
#include "Platform/Hash.h"

#include <bit>
#include <cstring>

namespace {

// Table k gives the CRC of a byte followed by k zero bytes: eight bytes are
// taken at a step (little-endian words), the rest one at a time.
uint32_t s_crcTables[8][256];
bool s_crcReady = false;

static_assert(std::endian::native == std::endian::little, "the 8-byte CRC step reads little-endian words");

inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t CRC32_Step(uint32_t crc, unsigned char byte) { return (crc >> 8) ^ s_crcTables[0][(crc ^ byte) & 0xFF]; }

uint32_t CRC32_Run(const unsigned char* bytes, size_t n)
{
    if (!s_crcReady) CRC32_Init();
    uint32_t crc = 0xFFFFFFFFu;
    // An 11-byte input takes one eight-byte step and three single ones, with the same result as
    // eleven single steps.
    for (; n >= 8; n -= 8, bytes += 8) {
        uint32_t low, high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        // The running CRC is 32 bits wide, so it meets only the first four bytes. The lowest of
        // them has seven bytes after it, hence table 7.
        low ^= crc;
        crc = s_crcTables[7][low & 0xFF] ^ s_crcTables[6][(low >> 8) & 0xFF] ^ s_crcTables[5][(low >> 16) & 0xFF] ^
              s_crcTables[4][low >> 24] ^ s_crcTables[3][high & 0xFF] ^ s_crcTables[2][(high >> 8) & 0xFF] ^
              s_crcTables[1][(high >> 16) & 0xFF] ^ s_crcTables[0][high >> 24];
    }
    for (; n > 0; --n, ++bytes) crc = CRC32_Step(crc, *bytes);
    return crc;
}

} // namespace

void CRC32_Init()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_crcTables[0][i] = c;
    }
    // Each entry is the previous table's entry pushed through one more zero byte, so the tables
    // must be built in order, table 0 first.
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            s_crcTables[k][i] = (s_crcTables[k - 1][i] >> 8) ^ s_crcTables[0][s_crcTables[k - 1][i] & 0xFF];
    s_crcReady = true;
}

uint32_t CRC32_String(const char* text)
{
    if (text == nullptr) return 0xFFFFFFFFu;
    return CRC32_Run(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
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
    // The cases fall through: 7 bytes leave a tail of 3, gathered in k before case 1 mixes it
    // once.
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
    // A tail of zero bytes leaves k at 0 and h unchanged, so the length tells such inputs apart.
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
