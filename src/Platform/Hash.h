// The engine's name hash (CRC-32 without the final inversion) and MurmurHash3.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the CRC-32 table; called once at start-up before any name is hashed
// (the hash functions also fill it on first use).
void CRC32_Init();
// Reflected CRC-32 (polynomial 0xEDB88320) starting at 0xFFFFFFFF with no
// final inversion. A null text gives 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);
uint32_t CRC32_Bytes(const void* data, size_t n);
// CRC32_String of a text known when compiling, worked out then.
constexpr uint32_t CRC32_Constant(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (; *text != '\0'; ++text) {
        crc ^= static_cast<unsigned char>(*text);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

// Spreads every bit of a 64-bit key (an address, a pair of them) over the
// whole word, so that a table indexed by its low bits does not crowd keys
// that differ only in high bits, as addresses from a block allocator do.
inline uint64_t Hash_Mix64(uint64_t key)
{
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    return key ^ (key >> 31);
}

// MurmurHash3, x86 32-bit variant.
uint32_t MurmurHash3(const void* data, size_t n, uint32_t seed);
uint32_t MurmurHash3_String(const char* text);
