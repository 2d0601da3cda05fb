// The storage behind a map: its entry nodes, allocated in chunks so that whole-
// map walks go through memory in order, and the index from a key hash to the
// first node filed under it, which keeps lookups short however long a bucket
// grows.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

struct DsMapEntry {
    RValue key;
    RValue value;
};

struct DsMapNode {
    DsMapNode* prev; // bucket list, in insertion order
    DsMapNode* next;
    uint32_t hash;
    uint8_t live; // 0 while the node sits on the free list
    DsMapEntry entry;
};

// Nodes come from chunks that are freed only all together.
class DsMapArena {
public:
    DsMapArena() = default;
    ~DsMapArena() { FreeAll(); }
    DsMapArena(const DsMapArena&) = delete;
    DsMapArena& operator=(const DsMapArena&) = delete;

    // A node marked live; its other fields are the caller's to fill.
    DsMapNode* Take();
    // Back to the free list (the entry must already be released).
    void Give(DsMapNode* node);
    void FreeAll();

    // Visits the live nodes in allocation order.
    template <class Visit>
    void ForEachLive(Visit visit)
    {
        for (Chunk* chunk = m_chunks; chunk; chunk = chunk->next)
            for (int32_t i = 0; i < chunk->used; ++i)
                if (chunk->nodes[i].live) visit(&chunk->nodes[i]);
    }

private:
    struct Chunk {
        Chunk* next;
        int32_t size;
        int32_t used;
        DsMapNode nodes[1];
    };

    Chunk* m_chunks = nullptr; // newest first
    DsMapNode* m_free = nullptr;
    int32_t m_nextChunkSize = 64;
};

// Open addressing from a hash to the first node filed under it and the number
// of nodes that carry it (the others follow the first in its bucket).
class DsMapIndex {
public:
    struct Slot {
        uint32_t hash;
        uint32_t count; // 0: empty
        DsMapNode* first;
    };

    DsMapIndex();
    ~DsMapIndex();
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;

    Slot* Find(uint32_t hash) const;
    // Counts a new node under its hash (the first one becomes the slot's node).
    void Add(DsMapNode* node);
    // Uncounts a node that is about to leave its bucket.
    void Remove(DsMapNode* node);
    void Clear();

private:
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B1u) >> (32 - m_bits); }
    void Grow();

    Slot* m_slots = nullptr;
    uint32_t m_bits = 0;
    uint32_t m_used = 0;
};
