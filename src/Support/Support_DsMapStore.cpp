/*
 * Hands out the nodes of a map and finds the first node of a hash without walking its bucket.
 * Nodes come from the free list before a chunk is used further, and the index is a power-of-two
 * table probed linearly, with one slot per distinct hash. A node must be removed from the index
 * while it is still linked in its bucket, and only then given back, because the bucket and the
 * free list share its next pointer.
 */
#include "Support/Support_DsMapStore.h"

#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Arena.

DsMapNode* DsMapArena::Take()
{
    DsMapNode* node = m_free;
    if (node) {
        m_free = node->next;
    } else {
        if (m_chunks == nullptr || m_chunks->used == m_chunks->size) {
            const int32_t size = m_nextChunkSize;
            // Chunk declares a single node, so the size is the header up to the array plus `size`
            // nodes.
            const size_t bytes = offsetof(Chunk, nodes) + sizeof(DsMapNode) * static_cast<size_t>(size);
            auto* chunk = static_cast<Chunk*>(std::malloc(bytes));
            if (chunk == nullptr) MemoryManager_OutOfMemory(bytes);
            chunk->next = m_chunks;
            chunk->size = size;
            chunk->used = 0;
            m_chunks = chunk;
            if (m_nextChunkSize < 65536) m_nextChunkSize *= 2;
        }
        node = &m_chunks->nodes[m_chunks->used++];
    }
    node->live = 1;
    return node;
}

void DsMapArena::Give(DsMapNode* node)
{
    node->live = 0;
    node->next = m_free;
    m_free = node;
}

// Entries are not released here, so that must have happened before. The reset lets Take start
// again with a chunk of 64.
void DsMapArena::FreeAll()
{
    while (m_chunks) {
        Chunk* next = m_chunks->next;
        std::free(m_chunks);
        m_chunks = next;
    }
    m_free = nullptr;
    m_nextChunkSize = 64;
}

// ---------------------------------------------------------------------------
// Index.

namespace {

DsMapIndex::Slot* NewSlots(uint32_t bits)
{
    return static_cast<DsMapIndex::Slot*>(
        MemoryManager::Alloc(sizeof(DsMapIndex::Slot) << bits, __FILE__, __LINE__, true));
}

} // namespace

DsMapIndex::DsMapIndex() : m_slots(NewSlots(4)), m_bits(4) {}

DsMapIndex::~DsMapIndex() { MemoryManager::Free(m_slots); }

DsMapIndex::Slot* DsMapIndex::Find(uint32_t hash) const
{
    const uint32_t mask = (1u << m_bits) - 1;
    // The loop ends because Add keeps part of the table empty: with 16 slots, the 12th distinct
    // hash (120 > 112) makes it grow first.
    for (uint32_t i = Home(hash);; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.count == 0) return nullptr;
        if (slot.hash == hash) return &slot;
    }
}

void DsMapIndex::Add(DsMapNode* node)
{
    // The slot keeps its first node, which is right only while new nodes join the end of their
    // bucket.
    if (Slot* slot = Find(node->hash)) {
        ++slot->count;
        return;
    }
    // At most seven tenths full.
    if ((static_cast<uint64_t>(m_used) + 1) * 10 > (uint64_t {7} << m_bits)) Grow();
    // Taken after a possible Grow, which changes both the mask and the home slot.
    const uint32_t mask = (1u << m_bits) - 1;
    uint32_t i = Home(node->hash);
    while (m_slots[i].count != 0) i = (i + 1) & mask;
    m_slots[i] = Slot {node->hash, 1, node};
    ++m_used;
}

void DsMapIndex::Remove(DsMapNode* node)
{
    Slot* slot = Find(node->hash);
    if (slot == nullptr) return;
    if (slot->count > 1) {
        --slot->count;
        // A count above 1 promises another match further on, so the walk needs no null test.
        if (slot->first == node) {
            // The next node of that hash lies further along the same bucket.
            DsMapNode* next = node->next;
            while (next->hash != node->hash) next = next->next;
            slot->first = next;
        }
        return;
    }
    // Backward-shift deletion keeps every later slot reachable from its home.
    const uint32_t mask = (1u << m_bits) - 1;
    uint32_t hole = static_cast<uint32_t>(slot - m_slots);
    // Example with 16 slots, hole 14 and j 1: an entry with home 15 stays, as its probe never
    // crosses the hole, while one with home 14 moves into it.
    for (uint32_t j = (hole + 1) & mask; m_slots[j].count != 0; j = (j + 1) & mask) {
        const uint32_t home = Home(m_slots[j].hash);
        // Moves back when its home does not lie cyclically in (hole, j].
        const bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = Slot {0, 0, nullptr};
    --m_used;
}

void DsMapIndex::Clear()
{
    std::memset(static_cast<void*>(m_slots), 0, sizeof(Slot) << m_bits);
    m_used = 0;
}

void DsMapIndex::Grow()
{
    Slot* old = m_slots;
    const uint32_t oldSize = 1u << m_bits;
    ++m_bits;
    m_slots = NewSlots(m_bits);
    const uint32_t mask = (1u << m_bits) - 1;
    // Old slots hold distinct hashes, so each needs just a free place, and m_used stays the same.
    for (uint32_t k = 0; k < oldSize; ++k) {
        if (old[k].count == 0) continue;
        uint32_t i = Home(old[k].hash);
        while (m_slots[i].count != 0) i = (i + 1) & mask;
        m_slots[i] = old[k];
    }
    MemoryManager::Free(old);
}
