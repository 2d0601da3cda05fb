/*
 * Implements small pointer sets as plain arrays searched from the front, and the process-wide
 * queues built on them. The queues do not own the instances they point to, so an instance has to
 * be forgotten here before it is deleted. Insertion order survives removals, and storage stays
 * until a set is freed.
 */
#include "Object/Object_StepQueues.h"

#include "Platform/MemoryManager.h"

int64_t EventStamp = 0;
PointerList g_ObjectChangeQueue;
PointerList g_DepthChangeQueue;
PointerList g_ActivationQueue;
int32_t g_DestroyedCount = 0;

int32_t PointerList_AddUnique(PointerList& list, void* pointer)
{
    if (list.count == list.capacity) {
        // Capacity runs 0, 8, 16, 32. Growing before the search guarantees room for the append
        // below.
        list.capacity = list.capacity == 0 ? 8 : list.capacity * 2;
        MemoryManager::ResizeVar(list.items, sizeof(void*) * static_cast<size_t>(list.capacity), "Object/Object_StepQueues",
                                 __LINE__);
    }
    for (int32_t i = 0; i < list.count; ++i)
        if (list.items[i] == pointer) return i;
    list.items[list.count] = pointer;
    return list.count++;
}

bool PointerList_Remove(PointerList& list, const void* pointer)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i] != pointer) continue;
        // Later entries shift down by one, so indices PointerList_AddUnique returned for them no
        // longer hold.
        for (int32_t j = i + 1; j < list.count; ++j) list.items[j - 1] = list.items[j];
        --list.count;
        return true;
    }
    return false;
}

bool PointerList_Contains(const PointerList& list, const void* pointer)
{
    for (int32_t i = 0; i < list.count; ++i)
        if (list.items[i] == pointer) return true;
    return false;
}

void PointerList_Clear(PointerList& list)
{
    list.count = 0;
}

void PointerList_Free(PointerList& list)
{
    MemoryManager::Free(list.items);
    list = PointerList{};
}

void StepQueues_Forget(CInstance* instance)
{
    PointerList_Remove(g_ObjectChangeQueue, instance);
    PointerList_Remove(g_DepthChangeQueue, instance);
    PointerList_Remove(g_ActivationQueue, instance);
}

void StepQueues_Free()
{
    PointerList_Free(g_ObjectChangeQueue);
    PointerList_Free(g_DepthChangeQueue);
    PointerList_Free(g_ActivationQueue);
    g_DestroyedCount = 0;
}
