/*
 * Keeps the script-visible structures in one pool per type and resolves indexes to them. Reserve
 * picks a slot, Store fills it, and Destroy empties it for reuse, so an index stays valid only as
 * long as its structure lives. Ds_Init hooks a walk over all six pools into the collector, and
 * Ds_Shutdown empties them. An index has meaning only together with its kind, since each pool
 * counts from 0.
 */
#include "Support/Support_DsPool.h"

#include "Code/Code_Collector.h"
#include "Platform/MemoryManager.h"

// DsPool has no destructor, so structures still held at the end are deleted only through Free.
DsPool<CDS_Map> g_DsMapPool;
DsPool<CDS_List> g_DsListPool;
DsPool<CDS_Stack> g_DsStackPool;
DsPool<CDS_Queue> g_DsQueuePool;
DsPool<CDS_Grid> g_DsGridPool;
DsPool<CDS_Priority> g_DsPriorityPool;

bool g_DsGridChecked = true;

template <class T>
int32_t DsPool<T>::Reserve()
{
    // The slot returned stays null until the caller fills it, so a second Reserve before that
    // yields the same index.
    for (int32_t i = 0; i < used; ++i)
        if (entries[i] == nullptr) return i;
    if (used >= capacity) {
        const int32_t grown = used + 16;
        MemoryManager::ResizeVar(entries, sizeof(T*) * static_cast<size_t>(grown), __FILE__, __LINE__);
        capacity = grown;
    }
    entries[used] = nullptr;
    return used++;
}

template <class T>
void DsPool<T>::Destroy(int32_t index)
{
    T* structure = Get(index);
    if (structure == nullptr) return;
    // Emptied before the delete, so that a lookup of this index during the destructor finds null
    // instead of a half-destroyed structure.
    entries[index] = nullptr;
    delete structure;
}

template <class T>
void DsPool<T>::Free()
{
    for (int32_t i = 0; i < used; ++i) Destroy(i);
    MemoryManager::Free(entries);
    entries = nullptr;
    capacity = 0;
    // Back to the starting state: the pool can be filled again, and a collector walk finds nothing
    // in it.
    used = 0;
}

// The member templates are defined in this source file, so other sources link against these
// instantiations; a further pool type needs its own line.
template struct DsPool<CDS_Map>;
template struct DsPool<CDS_List>;
template struct DsPool<CDS_Stack>;
template struct DsPool<CDS_Queue>;
template struct DsPool<CDS_Grid>;
template struct DsPool<CDS_Priority>;

namespace {

template <class T>
void VisitPool(const DsPool<T>& pool, ValueVisitor visit, void* context)
{
    for (int32_t i = 0; i < pool.used; ++i) {
        if (T* structure = pool.entries[i]) structure->ForEachMarkSlot([&](const RValue& v) { visit(v, context); });
    }
}

void ForEachDataStructureValue(ValueVisitor visit, void* context)
{
    VisitPool(g_DsMapPool, visit, context);
    VisitPool(g_DsListPool, visit, context);
    VisitPool(g_DsStackPool, visit, context);
    VisitPool(g_DsQueuePool, visit, context);
    VisitPool(g_DsGridPool, visit, context);
    VisitPool(g_DsPriorityPool, visit, context);
}

} // namespace

void Ds_Init() { g_collectorHooks.forEachDataStructureValue = ForEachDataStructureValue; }

void Ds_Shutdown()
{
    g_DsMapPool.Free();
    g_DsListPool.Free();
    g_DsStackPool.Free();
    g_DsQueuePool.Free();
    g_DsGridPool.Free();
    g_DsPriorityPool.Free();
}

bool Ds_Exists(int32_t index, int32_t kind)
{
    switch (kind) {
    case DS_KIND_MAP: return g_DsMapPool.Get(index) != nullptr;
    case DS_KIND_LIST: return g_DsListPool.Get(index) != nullptr;
    case DS_KIND_STACK: return g_DsStackPool.Get(index) != nullptr;
    case DS_KIND_QUEUE: return g_DsQueuePool.Get(index) != nullptr;
    case DS_KIND_GRID: return g_DsGridPool.Get(index) != nullptr;
    case DS_KIND_PRIORITY: return g_DsPriorityPool.Get(index) != nullptr;
    default: return false;
    }
}

void Ds_DestroyNested(const RValue& value)
{
    // The low 16 bits hold the plain kind and the marks sit above them, so an unmarked real is
    // left alone. A real 3 with the map mark destroys map 3; if both marks are set, the map mark
    // decides.
    if ((value.kind & (VALUE_MARK_MAP | VALUE_MARK_LIST)) == 0 || (value.kind & 0xFFFFu) != VALUE_REAL) return;
    const int32_t index = RealToInt32(value.val);
    // A structure being cleared further up (one nested inside itself) stays.
    if (value.kind & VALUE_MARK_MAP) {
        const CDS_Map* map = g_DsMapPool.Get(index);
        if (map && !map->IsClearing()) g_DsMapPool.Destroy(index);
    } else if (value.kind & VALUE_MARK_LIST) {
        const CDS_List* list = g_DsListPool.Get(index);
        if (list && !list->IsClearing()) g_DsListPool.Destroy(index);
    }
}

int32_t DsMap_ReserveSlot() { return g_DsMapPool.Reserve(); }

int32_t DsList_ReserveSlot() { return g_DsListPool.Reserve(); }

CDS_Map* DsMap_Get(int32_t index) { return g_DsMapPool.Get(index); }

int32_t CreateDsMap(std::initializer_list<DsMapPair> pairs)
{
    CDS_Map* map = new CDS_Map();
    // The pool owns the map from here on, and callers hold only its index.
    const int32_t index = g_DsMapPool.Store(map);
    for (const DsMapPair& p : pairs) map->AddPair(p.key, p.real, p.text);
    return index;
}
