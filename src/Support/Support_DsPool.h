// The six process-wide pools through which scripts name data structures by
// index, the grid-checking switch, and the engine routines that make and fill
// structures by index for other subsystems.
#pragma once

#include "Code/RValue.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPriority.h"
#include "Support/Support_DsQueue.h"
#include "Support/Support_DsStack.h"

#include <cstdint>
#include <initializer_list>

// Kind codes of ds_exists.
enum DsKind : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

template <class T>
struct DsPool {
    T** entries = nullptr;
    int32_t capacity = 0; // entries allocated; grows 16 at a time
    int32_t used = 0;     // indexes ever handed out; never decreases

    // The structure at a valid index, else null.
    T* Get(int32_t index) const { return index >= 0 && index < used ? entries[index] : nullptr; }
    // The lowest empty index below the used count, else a new one.
    int32_t Reserve();
    // Reserves an index and stores the structure there.
    int32_t Store(T* structure)
    {
        const int32_t index = Reserve();
        entries[index] = structure;
        return index;
    }
    // Empties the slot first, then destroys the structure.
    void Destroy(int32_t index);
    // Destroys every structure and frees the array.
    void Free();
};

extern DsPool<CDS_Map> g_DsMapPool;
extern DsPool<CDS_List> g_DsListPool;
extern DsPool<CDS_Stack> g_DsStackPool;
extern DsPool<CDS_Queue> g_DsQueuePool;
extern DsPool<CDS_Grid> g_DsGridPool;
extern DsPool<CDS_Priority> g_DsPriorityPool;

// The grid-checking switch (on at start): checked grid accessors and the
// debug-checks reading of mixed-kind grid extremes.
extern bool g_DsGridChecked;

// The pools start empty and live through room changes and game restarts;
// at the end of the process Ds_Shutdown destroys every structure left.
// Ds_Init lets the collector reach the values the structures hold.
void Ds_Init();
void Ds_Shutdown();

// True when the index names a live structure of that kind code.
bool Ds_Exists(int32_t index, int32_t kind);
// Destroys the map or list that a value marks as nested (a real carrying
// bit 31 or bit 30), when its index names one that is not being cleared.
void Ds_DestroyNested(const RValue& value);

int32_t DsMap_ReserveSlot();
int32_t DsList_ReserveSlot();
// A new map in the lowest free slot holding the pairs (the text wins when
// not null, else the real); its index. Engine events build their result maps
// with it.
struct DsMapPair {
    const char* key;
    double real;
    const char* text;
};
int32_t CreateDsMap(std::initializer_list<DsMapPair> pairs);

// The map in a pool slot; null for a negative index, one at or above the
// capacity, or an empty slot.
CDS_Map* DsMap_Get(int32_t index);
