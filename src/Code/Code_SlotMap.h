// Sparse numbered slots of script objects: a pool of 16-byte value cells in
// 1 MB pages, and a Robin Hood map from slot index to cell.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

// The process-wide pool of value cells. Cells are never returned to the heap;
// pages live until process exit.
struct ValueCellPool {
    void* pages = nullptr;      // first word of each page links the next page
    RValue* freeHead = nullptr; // first word of a free cell links the next one
    int32_t cellsInUse = 0;
    int32_t cellsFree = 0;
};
extern ValueCellPool g_valueCellPool;

constexpr int VALUE_CELL_PAGE_SIZE = 1048596;
constexpr int VALUE_CELLS_PER_PAGE = 65535;

RValue* ValueCellPool_Take();
// Returns a cell to the pool when it lies inside one of the pool's pages.
void ValueCellPool_Give(RValue* cell);
bool ValueCellPool_Owns(const RValue* cell);

struct SparseSlotEntry {
    int32_t key;
    RValue* cell;
    int32_t hash; // 0 marks an empty entry
};

// Open addressing with Robin Hood ordering; the hash of key k is (k + 1) with
// bit 31 cleared, so slot indices must lie in 0 .. INT32_MAX - 1.
struct SparseSlotMap {
    int32_t capacity;
    int32_t count;
    int32_t mask;
    int32_t threshold;
    SparseSlotEntry* entries;

    SparseSlotMap();
    ~SparseSlotMap();
    SparseSlotMap(const SparseSlotMap&) = delete;
    SparseSlotMap& operator=(const SparseSlotMap&) = delete;

    RValue* Find(int32_t key) const;
    // Inserts a key that is not present.
    void Insert(int32_t key, RValue* cell);

    static int32_t HashOf(int32_t key) { return static_cast<int32_t>((static_cast<uint32_t>(key) + 1u) & 0x7FFFFFFFu); }

private:
    void Allocate(int32_t newCapacity);
    void Place(int32_t key, RValue* cell, int32_t hash);
    void Grow();
};
