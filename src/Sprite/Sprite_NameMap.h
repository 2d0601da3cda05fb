// Sprite numbers by name: an open-addressing map with Robin Hood probing,
// keyed by the name's MurmurHash3 (bit 31 cleared; 0 marks an empty entry).
// The map holds references to the sprite table's names, not copies.
#pragma once

#include <cstdint>
#include <vector>

class SpriteNameMap {
public:
    struct Entry {
        const char* name;
        int32_t number;
        uint32_t hash;
    };

    // Empty at 128 entries.
    static void Init();
    // Empty at the current capacity.
    static void Clear();
    // The number of the name, or -1. The hash finds the entry; the name must
    // also be equal, so that two names of one hash never answer for each other.
    static int32_t Find(const char* name);
    static void Insert(const char* name, int32_t number);
    static void Remove(const char* name);
    static void Grow();

    static int32_t Capacity();
    static int32_t Count();
    static uint32_t HashOf(const char* name);
};
