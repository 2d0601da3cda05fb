// The step's shared bookkeeping: the event-pass counter that stamps new
// instances, the three queues filled during a phase and applied after it
// (object changes, depth changes, activation changes), and the count of
// instances destroyed during the step.
#pragma once

#include <cstdint>

class CInstance;

// Every instance records the counter's value when it is built; an event pass
// takes the value, raises the counter and skips instances built after it.
extern int64_t EventStamp;

// A growable set of pointers {items, capacity, count}.
struct PointerList {
    void** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};

// Index of the pointer in the set, appended when absent. When the set is full
// the capacity doubles first (even when the pointer is already there).
int32_t PointerList_AddUnique(PointerList& list, void* pointer);
// Removes the pointer when present (order of the others kept); true when found.
bool PointerList_Remove(PointerList& list, const void* pointer);
bool PointerList_Contains(const PointerList& list, const void* pointer);
void PointerList_Clear(PointerList& list); // empties; keeps the storage
void PointerList_Free(PointerList& list);

extern PointerList g_ObjectChangeQueue;
extern PointerList g_DepthChangeQueue;
extern PointerList g_ActivationQueue;
// Instances marked for deletion that the step has still to remove.
extern int32_t g_DestroyedCount;

// Takes an instance out of all three queues (it is about to be deleted).
void StepQueues_Forget(CInstance* instance);
// Empties and frees the queues, resets the counts (end of play, tests).
void StepQueues_Free();
