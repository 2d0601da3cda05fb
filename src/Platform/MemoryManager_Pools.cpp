// The size-class pools: pages cut into cells on one free list per class, and
// the map that tells which page an address lies in.
#include "Platform/MemoryManager_Internal.h"

#include <cstdlib>

std::atomic<MemoryPageLeaf*> g_memoryPageMap[size_t(1) << (kMemoryAddressBits - kMemoryLeafShift)];

namespace {

struct Pool {
    void* pages;    // first word of each page links to the next
    void* freeHead; // first word of each free cell links to the next
    int64_t inUse;  // cells off the free list
    int64_t free;   // cells on it
    int64_t pageCount;
};

Pool s_pools[kMemoryPoolCount];

// Publishes the page in every granule it touches.
void MapPage(uintptr_t begin, int pool)
{
    const uintptr_t end = begin + kMemoryPoolClasses[pool].pageSize;
    if ((end >> kMemoryAddressBits) != 0) std::abort(); // beyond any user address on x86-64 Linux
    for (uintptr_t at = begin >> kMemoryGranuleShift; at <= (end - 1) >> kMemoryGranuleShift; ++at) {
        std::atomic<MemoryPageLeaf*>& entry = g_memoryPageMap[at >> (kMemoryLeafShift - kMemoryGranuleShift)];
        MemoryPageLeaf* leaf = entry.load(std::memory_order_relaxed);
        if (leaf == nullptr) {
            leaf = static_cast<MemoryPageLeaf*>(std::calloc(1, sizeof(MemoryPageLeaf)));
            if (leaf == nullptr) MemoryManager_OutOfMemory(sizeof(MemoryPageLeaf));
            entry.store(leaf, std::memory_order_release);
        }
        auto& slots = leaf->granule[at & (kMemoryLeafGranules - 1)];
        // Pages are longer than a granule, so a second slot is always enough.
        auto& slot = slots[0].load(std::memory_order_relaxed) == 0 ? slots[0] : slots[1];
        slot.store(begin | uintptr_t(pool + 1), std::memory_order_release);
    }
}

void AddPage(int index)
{
    const MemoryPoolClass& cls = kMemoryPoolClasses[index];
    Pool& pool = s_pools[index];
    auto* page = static_cast<unsigned char*>(MemoryHeap_Alloc(cls.pageSize));
    std::memset(page, 0x78, cls.pageSize);
    MemoryCell_SetNext(page, pool.pages);
    pool.pages = page;
    ++pool.pageCount;
    const auto base = reinterpret_cast<uintptr_t>(page);
    auto* first = reinterpret_cast<unsigned char*>((base + cls.cellSize + 4) & ~uintptr_t(cls.cellSize - 1));
    // Pushed last to first so that cells go out in address order.
    for (uint32_t i = cls.cellsPerPage; i-- > 0;) {
        unsigned char* cell = first + size_t(i) * cls.cellSize;
        MemoryCell_SetNext(cell, pool.freeHead);
        pool.freeHead = cell;
    }
    pool.free += cls.cellsPerPage;
    MapPage(base, index);
}

} // namespace

void* MemoryPool_Alloc(int index)
{
    void* cell;
    MemoryPool_TakeChain(index, 1, &cell);
    return cell;
}

void MemoryPool_Free(int index, void* cell) { MemoryPool_PutChain(index, cell, cell, 1); }

uint32_t MemoryPool_TakeChain(int index, uint32_t count, void** head)
{
    Pool& pool = s_pools[index];
    if (pool.freeHead == nullptr) AddPage(index);
    void* last = pool.freeHead;
    uint32_t taken = 1;
    for (void* next; taken < count && (next = MemoryCell_Next(last)) != nullptr; ++taken) last = next;
    *head = pool.freeHead;
    pool.freeHead = MemoryCell_Next(last);
    MemoryCell_SetNext(last, nullptr);
    pool.inUse += taken;
    pool.free -= taken;
    return taken;
}

void MemoryPool_PutChain(int index, void* first, void* last, uint32_t count)
{
    Pool& pool = s_pools[index];
    MemoryCell_SetNext(last, pool.freeHead);
    pool.freeHead = first;
    pool.inUse -= count;
    pool.free += count;
}

void MemoryPool_Counts(int index, int64_t* taken, int64_t* onList, int64_t* pages)
{
    const Pool& pool = s_pools[index];
    *taken = pool.inUse;
    *onList = pool.free;
    *pages = pool.pageCount;
}
