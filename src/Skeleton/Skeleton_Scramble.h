// The scrambling of the skeleton and atlas texts of a skeleton sprite in the
// data file, shared by the reader and the data-file writer: a key byte starts
// at a fixed seed; each stored byte is the text byte plus the key (mod 256),
// and the key then steps to key × 5 + 59 (mod 256), which visits all 256
// values.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonScrambleSeed = 0x5A;

inline uint8_t Skeleton_NextScrambleKey(uint8_t key)
{
    return uint8_t(key * 5 + 59);
}

inline void Skeleton_Scramble(uint8_t* bytes, size_t count)
{
    uint8_t key = kSkeletonScrambleSeed;
    for (size_t i = 0; i < count; ++i, key = Skeleton_NextScrambleKey(key)) bytes[i] = uint8_t(bytes[i] + key);
}

inline void Skeleton_Unscramble(uint8_t* bytes, size_t count)
{
    uint8_t key = kSkeletonScrambleSeed;
    for (size_t i = 0; i < count; ++i, key = Skeleton_NextScrambleKey(key)) bytes[i] = uint8_t(bytes[i] - key);
}
