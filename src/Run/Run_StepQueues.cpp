/*
 * Holds the step's shared state: the event stamp, the two step timing values and three lists of
 * instance pointers, with helpers that keep a list free of duplicates and in order.
 */
#include "Run/Run_Step.h"

#include <algorithm>

int64_t EventStamp = 0;

PointerList g_ObjectChangeQueue;
PointerList g_DepthChangeQueue;
PointerList g_ActivationQueue;

void PointerList_AddUnique(PointerList& list, CInstance* instance)
{
    if (std::find(list.items.begin(), list.items.end(), instance) == list.items.end()) list.items.push_back(instance);
}

bool PointerList_Remove(PointerList& list, CInstance* instance)
{
    auto at = std::find(list.items.begin(), list.items.end(), instance);
    if (at == list.items.end()) return false;
    list.items.erase(at);
    return true;
}

// Takes the instance out of all three queues, so none keeps a pointer to it; a queue without it
// stays unchanged.
void StepQueues_Forget(CInstance* instance)
{
    PointerList_Remove(g_ObjectChangeQueue, instance);
    PointerList_Remove(g_DepthChangeQueue, instance);
    PointerList_Remove(g_ActivationQueue, instance);
}

int64_t g_StepDelta = 0;
int64_t g_StepPreviousStart = 0;
