// Guarded large blocks: C-heap blocks with a 16-byte header (size, two guard
// words, zero), and the table of the blocks handed out.
#include "Platform/MemoryManager_Internal.h"

#include "Platform/Console.h"

#include <cstdlib>

namespace {

constexpr uint32_t kGuardFirst = 0xDEADC0DEu;
constexpr uint32_t kGuardSecond = 0xBAADB00Bu;
constexpr size_t kHeaderSize = 16;

struct LargeHeader {
    uint32_t size;
    uint32_t guardFirst;
    uint32_t guardSecond;
    uint32_t zero;
};

// The guarded blocks handed out, by address: tells our blocks from foreign
// pointers exactly, even when a block's header has been overwritten.
struct LargeEntry {
    uintptr_t block;
    uint64_t size;
};

LargeEntry* s_large = nullptr;
size_t s_largeCapacity = 0; // a power of two
size_t s_largeCount = 0;
int64_t s_totalLarge = 0;

// The slot depends on the capacity, which has to be a nonzero power of two for the mask to work.
// Whenever the capacity changes, the entries have to be placed again.
inline size_t LargeSlot(uintptr_t block)
{
    return static_cast<size_t>(((block >> 4) * 0x9E3779B97F4A7C15ull) >> 20) & (s_largeCapacity - 1);
}

// Linear probing from the home slot. The walk ends at an empty slot, and there is always one
// because InsertLarge keeps the table at most half full.
LargeEntry* FindLarge(const void* p)
{
    // A zero count also covers the time before the table exists. Null is turned away because
    // address 0 marks an empty slot and would match one.
    if (s_largeCount == 0 || p == nullptr) return nullptr;
    const auto block = reinterpret_cast<uintptr_t>(p);
    for (size_t i = LargeSlot(block);; i = (i + 1) & (s_largeCapacity - 1)) {
        if (s_large[i].block == block) return &s_large[i];
        if (s_large[i].block == 0) return nullptr;
    }
}

void InsertLarge(uintptr_t block, uint64_t size)
{
    // Doubles before more than half the slots are taken: in 256 slots the 128th block still fits
    // (256 > 256 is false), while the 129th (258 > 256) moves the table to 512.
    if ((s_largeCount + 1) * 2 > s_largeCapacity) {
        LargeEntry* old = s_large;
        size_t oldCapacity = s_largeCapacity;
        size_t capacity = oldCapacity == 0 ? 256 : oldCapacity * 2;
        // Taken straight from the C heap, so the table does not count in the large-block total.
        // The zero fill is needed, as it marks every slot empty.
        s_large = static_cast<LargeEntry*>(std::calloc(capacity, sizeof(LargeEntry)));
        if (s_large == nullptr) MemoryManager_OutOfMemory(capacity * sizeof(LargeEntry));
        s_largeCapacity = capacity;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].block == 0) continue;
            size_t at = LargeSlot(old[i].block);
            while (s_large[at].block != 0) at = (at + 1) & (capacity - 1);
            s_large[at] = old[i];
        }
        std::free(old);
    }
    // Computed only after any growth, since a slot found under the old capacity would be the wrong
    // starting point.
    size_t at = LargeSlot(block);
    while (s_large[at].block != 0) at = (at + 1) & (s_largeCapacity - 1);
    s_large[at] = {block, size};
    ++s_largeCount;
}

// Removes the entry, shifting later members of its probe run back.
void EraseLarge(LargeEntry* entry)
{
    const size_t mask = s_largeCapacity - 1;
    size_t hole = static_cast<size_t>(entry - s_large);
    for (size_t i = (hole + 1) & mask; s_large[i].block != 0; i = (i + 1) & mask) {
        size_t home = LargeSlot(s_large[i].block);
        // An entry may fill the hole only if its home is not past the hole, or a lookup would miss
        // it. With the hole at 11 and an entry at 12, home 10 gives 2 >= 1 and it moves; home 12
        // gives 0 >= 1 and it stays.
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            s_large[hole] = s_large[i];
            hole = i;
        }
    }
    s_large[hole] = {0, 0};
    --s_largeCount;
}

LargeHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<LargeHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) -
                                          kHeaderSize);
}

// Reports a guarded block whose header no longer holds its guard words.
void CheckGuards(const void* block)
{
    const LargeHeader* header = HeaderOf(block);
    if (header->guardFirst == kGuardFirst && header->guardSecond == kGuardSecond) return;
    g_runnerConsole->Output("Memory corruption: the guard words before block %p are damaged\n", block);
}

} // namespace

void* MemoryLarge_Alloc(size_t size, bool zeroed)
{
    if (size > 0xFFFFFFFFu - kHeaderSize) return nullptr;
    auto* header = static_cast<LargeHeader*>(MemoryHeap_Alloc(size + kHeaderSize, zeroed));
    *header = {static_cast<uint32_t>(size), kGuardFirst, kGuardSecond, 0};
    s_totalLarge += static_cast<int64_t>(size);
    void* block = reinterpret_cast<unsigned char*>(header) + kHeaderSize;
    InsertLarge(reinterpret_cast<uintptr_t>(block), size);
    return block;
}

bool MemoryLarge_Free(void* block)
{
    LargeEntry* entry = FindLarge(block);
    if (entry == nullptr) return false;
    CheckGuards(block);
    // Read before EraseLarge, which may shift another block's entry into this slot.
    s_totalLarge -= static_cast<int64_t>(entry->size);
    EraseLarge(entry);
    std::free(HeaderOf(block));
    return true;
}

void* MemoryLarge_Grow(void* block, size_t size)
{
    LargeEntry* entry = FindLarge(block);
    if (entry == nullptr || size > 0xFFFFFFFFu - kHeaderSize) return nullptr;
    CheckGuards(block);
    // A request that already fits changes nothing, so the recorded size never goes down here.
    if (size <= entry->size) return block;
    s_totalLarge += static_cast<int64_t>(size - entry->size);
    // The address is the table's key and realloc may move the block, so the old entry goes first
    // and the result is inserted anew, even when the address stays the same.
    EraseLarge(entry);
    auto* header = static_cast<LargeHeader*>(std::realloc(HeaderOf(block), size + kHeaderSize));
    if (header == nullptr) MemoryManager_OutOfMemory(size + kHeaderSize);
    // The guard words came along with the old bytes; just the size has to be brought up to date.
    header->size = static_cast<uint32_t>(size);
    void* grown = reinterpret_cast<unsigned char*>(header) + kHeaderSize;
    InsertLarge(reinterpret_cast<uintptr_t>(grown), size);
    return grown;
}

bool MemoryLarge_Capacity(const void* block, size_t* capacity)
{
    const LargeEntry* entry = FindLarge(block);
    if (entry == nullptr) return false;
    CheckGuards(block);
    *capacity = static_cast<size_t>(entry->size);
    return true;
}

bool MemoryLarge_Owns(const void* block) { return FindLarge(block) != nullptr; }

int64_t MemoryLarge_Total() { return s_totalLarge; }
