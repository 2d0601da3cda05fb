/*
 * Hands out value cells from pages linked into one global pool, and maps slot numbers to such
 * cells by open addressing. The pool threads its free list through the free cells themselves, so a
 * page is allocated only when that list is empty. The map holds pointers to cells: growing it
 * moves entries but not cells, and destroying it frees the table alone, so the map's owner must
 * give the cells back first.
 */
#include "Code/Code_SlotMap.h"

#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

ValueCellPool g_valueCellPool;

namespace {

// Carves a new page into cells and pushes them on the free list.
void AddPage(ValueCellPool& pool)
{
    auto* page = static_cast<unsigned char*>(std::malloc(VALUE_CELL_PAGE_SIZE));
    if (page == nullptr) MemoryManager_OutOfMemory(VALUE_CELL_PAGE_SIZE);
    std::memset(page, 0x78, VALUE_CELL_PAGE_SIZE);
    *reinterpret_cast<void**>(page) = pool.pages;
    pool.pages = page;
    // Leaves room for the page link and aligns to 16: a page at 0x1000 has its first cell at
    // 0x1010, and its 65535 cells end 20 bytes before the page does.
    uintptr_t first = (reinterpret_cast<uintptr_t>(page) + 20) & ~static_cast<uintptr_t>(15);
    auto* cells = reinterpret_cast<RValue*>(first);
    for (int i = VALUE_CELLS_PER_PAGE - 1; i >= 0; --i) {
        *reinterpret_cast<RValue**>(&cells[i]) = pool.freeHead;
        pool.freeHead = &cells[i];
    }
    pool.cellsFree += VALUE_CELLS_PER_PAGE;
}

} // namespace

RValue* ValueCellPool_Take()
{
    ValueCellPool& pool = g_valueCellPool;
    if (pool.freeHead == nullptr) AddPage(pool);
    RValue* cell = pool.freeHead;
    pool.freeHead = *reinterpret_cast<RValue**>(cell);
    --pool.cellsFree;
    ++pool.cellsInUse;
    // The first word still holds the old free link, so the caller must initialise the cell before
    // reading it as a value.
    return cell;
}

bool ValueCellPool_Owns(const RValue* cell)
{
    auto p = reinterpret_cast<uintptr_t>(cell);
    for (void* page = g_valueCellPool.pages; page != nullptr; page = *static_cast<void**>(page)) {
        auto start = reinterpret_cast<uintptr_t>(page);
        if (p >= start && p < start + VALUE_CELL_PAGE_SIZE) return true;
    }
    return false;
}

void ValueCellPool_Give(RValue* cell)
{
    if (cell == nullptr || !ValueCellPool_Owns(cell)) return;
    ValueCellPool& pool = g_valueCellPool;
    *reinterpret_cast<RValue**>(cell) = pool.freeHead;
    pool.freeHead = cell;
    ++pool.cellsFree;
    --pool.cellsInUse;
}

SparseSlotMap::SparseSlotMap() : capacity(0), count(0), mask(0), threshold(0), entries(nullptr)
{
    Allocate(8);
}

SparseSlotMap::~SparseSlotMap()
{
    std::free(entries);
}

void SparseSlotMap::Allocate(int32_t newCapacity)
{
    entries = static_cast<SparseSlotEntry*>(std::calloc(static_cast<size_t>(newCapacity), sizeof(SparseSlotEntry)));
    if (entries == nullptr) MemoryManager_OutOfMemory(static_cast<size_t>(newCapacity) * sizeof(SparseSlotEntry));
    capacity = newCapacity;
    mask = newCapacity - 1;
    count = 0;
    // Capacity 8 gives 6, and Insert grows once count exceeds it, so at most 7 of the 8 entries
    // fill and a probe can end at an empty one.
    threshold = static_cast<int32_t>(static_cast<float>(newCapacity) * 0.8f);
}

RValue* SparseSlotMap::Find(int32_t key) const
{
    const int32_t h = HashOf(key);
    int32_t p = h & mask;
    for (int32_t d = 0;; ++d) {
        const SparseSlotEntry& e = entries[p];
        if (e.hash == 0) return nullptr;
        const int32_t residentDistance = (capacity + p - (e.hash & mask)) & mask;
        // Place would have displaced a resident nearer its home than this probe is, so the key
        // cannot lie further on.
        if (residentDistance < d) return nullptr;
        // Keys in the permitted range have distinct hashes, so comparing the hash is enough.
        if (e.hash == h) return e.cell;
        p = (p + 1) & mask;
    }
}

void SparseSlotMap::Place(int32_t key, RValue* cell, int32_t hash)
{
    int32_t p = hash & mask;
    int32_t d = 0;
    for (;;) {
        SparseSlotEntry& e = entries[p];
        if (e.hash == 0) {
            e = {key, cell, hash};
            return;
        }
        const int32_t residentDistance = (capacity + p - (e.hash & mask)) & mask;
        // With capacity 8 and keys 0 and 1 at positions 1 and 2, key 8 also starts at 1; at 2 it
        // has distance 1 against 0, takes the entry, and key 1 moves on to 3.
        if (residentDistance < d) {
            SparseSlotEntry carried = e;
            e = {key, cell, hash};
            key = carried.key;
            cell = carried.cell;
            hash = carried.hash;
            d = residentDistance;
        }
        p = (p + 1) & mask;
        ++d;
    }
}

void SparseSlotMap::Grow()
{
    SparseSlotEntry* old = entries;
    const int32_t oldCapacity = capacity;
    // Allocate overwrites entries and capacity and zeroes count, hence the saved copies above and
    // the recount below.
    Allocate(oldCapacity * 2);
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].hash > 0) {
            Place(old[i].key, old[i].cell, old[i].hash);
            ++count;
        }
    }
    std::free(old);
}

void SparseSlotMap::Insert(int32_t key, RValue* cell)
{
    if (threshold < count) Grow();
    ++count;
    Place(key, cell, HashOf(key));
}
