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

// MurmurHash3, x86 32-bit variant.
uint32_t MurmurHash3(const void* data, size_t n, uint32_t seed);
uint32_t MurmurHash3_String(const char* text);
