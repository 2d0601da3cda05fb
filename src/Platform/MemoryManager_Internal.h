// The memory manager's parts as its own files share them: the mutex, the
// size-class pools with the lock-free map from an address to its pool page,
// and the guarded large blocks. Unless a function says otherwise, the caller
// holds the mutex.
#pragma once

#include "Platform/MemoryManager.h"
#include "Platform/Platform_Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct MemoryPoolClass {
    uint32_t cellSize;
    uint32_t pageSize;
    uint32_t cellsPerPage;
};
inline constexpr MemoryPoolClass kMemoryPoolClasses[kMemoryPoolCount] = {
    {8, 131084, 16383}, {16, 262164, 16383}, {32, 262180, 8191},
    {64, 524356, 8191}, {128, 524420, 4095},
};

// The map from address to pool page. Addresses are cut into 128 KiB granules,
// smaller than the smallest page, so at most two pages touch a granule; each
// granule holds up to two words "page start | (pool + 1)". Pages are never
// released, so an entry once published stays true and the map is read without
// the lock.
constexpr int kMemoryGranuleShift = 17;
constexpr int kMemoryLeafShift = 30;
constexpr int kMemoryAddressBits = 48;
constexpr size_t kMemoryLeafGranules = size_t(1) << (kMemoryLeafShift - kMemoryGranuleShift);

struct MemoryPageLeaf {
    std::atomic<uintptr_t> granule[kMemoryLeafGranules][2];
};
extern std::atomic<MemoryPageLeaf*> g_memoryPageMap[size_t(1) << (kMemoryAddressBits - kMemoryLeafShift)];

// A map word's page length by its low four bits (pool + 1); 0 for an empty word,
// so that no address matches it.
inline constexpr uint32_t kMemoryPageSpan[16] = {
    0, kMemoryPoolClasses[0].pageSize, kMemoryPoolClasses[1].pageSize, kMemoryPoolClasses[2].pageSize,
    kMemoryPoolClasses[3].pageSize, kMemoryPoolClasses[4].pageSize,
};

// The pool whose page holds p, or -1. Needs no lock.
inline int MemoryPool_Owning(const void* p)
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    // Addresses beyond the map wrap onto a leaf whose pages cannot match them.
    const MemoryPageLeaf* leaf =
        g_memoryPageMap[(address >> kMemoryLeafShift) & ((uintptr_t(1) << (kMemoryAddressBits - kMemoryLeafShift)) - 1)]
            .load(std::memory_order_acquire);
    if (leaf == nullptr) return -1;
    const auto& slots = leaf->granule[(address >> kMemoryGranuleShift) & (kMemoryLeafGranules - 1)];
    const uintptr_t first = slots[0].load(std::memory_order_acquire);
    if (address - (first & ~uintptr_t(15)) < kMemoryPageSpan[first & 15]) return static_cast<int>(first & 15) - 1;
    const uintptr_t second = slots[1].load(std::memory_order_acquire);
    if (address - (second & ~uintptr_t(15)) < kMemoryPageSpan[second & 15]) return static_cast<int>(second & 15) - 1;
    return -1;
}

// One cell, adding a page when the pool has none free.
void* MemoryPool_Alloc(int pool);
void MemoryPool_Free(int pool, void* cell);
// Unlinks up to count free cells (at least one, adding a page when the pool
// has none) as a null-terminated chain; returns its length.
uint32_t MemoryPool_TakeChain(int pool, uint32_t count, void** head);
// Pushes a chain of count cells, first to last, on the pool's free list.
void MemoryPool_PutChain(int pool, void* first, void* last, uint32_t count);
// The pool's own counts: cells off its free list (with callers or in thread
// caches), cells on it, and pages.
void MemoryPool_Counts(int pool, int64_t* taken, int64_t* onList, int64_t* pages);

// Guarded large blocks. Alloc gives null when size + 16 overflows 32 bits;
// a zeroed block reads as zeros without being written (see MemoryHeap_Alloc).
void* MemoryLarge_Alloc(size_t size, bool zeroed);
// False when block is not a guarded block of ours.
bool MemoryLarge_Free(void* block);
// The recorded size of one of our guarded blocks, reporting damaged guard
// words; false when block is not one.
bool MemoryLarge_Capacity(const void* block, size_t* capacity);
// The large block grown to size bytes by the C heap's realloc (in place, or
// moved without touching pages twice), its bytes kept and the added ones not
// cleared; the block itself when it is large enough; null for a block not
// made here.
void* MemoryLarge_Grow(void* block, size_t size);
bool MemoryLarge_Owns(const void* block);
int64_t MemoryLarge_Total();

// Spans of address space (MemoryManager::ReserveSpan); callers hold the
// memory manager's lock. Sizes are rounded up to whole huge pages
// (MemorySpan_Bytes), the size a span is mapped with. The total is what
// the spans' owners counted in (MemorySpan_Count).
size_t MemorySpan_Bytes(size_t bytes);
void* MemorySpan_Reserve(size_t bytes);
void* MemorySpan_Grow(void* span, size_t bytes, size_t newBytes);
void MemorySpan_Free(void* span, size_t bytes);
void MemorySpan_Count(int64_t bytes);
int64_t MemorySpan_Total();

// A C-heap block; a failure goes to the out-of-memory handler. Needs no lock.
// A zeroed block comes from calloc, which hands a block mapped fresh from the
// system over as it is (its pages read as zeros and are only made resident
// when written) instead of writing every byte.
void* MemoryHeap_Alloc(size_t size, bool zeroed = false);

Mutex& MemoryManager_Mutex();

class MemoryLocked {
public:
    MemoryLocked() : m_mutex(MemoryManager_Mutex()) { m_mutex.Lock(); }
    ~MemoryLocked() { m_mutex.Unlock(); }
    MemoryLocked(const MemoryLocked&) = delete;
    MemoryLocked& operator=(const MemoryLocked&) = delete;

private:
    Mutex& m_mutex;
};
