// One step of game logic and what the step shares with the instance and room
// code: the event-pass counter, the three queues applied after every phase,
// and the phase handlers.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// The event-pass counter. Every instance records its value when it is built;
// a pass takes the value c and raises the counter, then serves only instances
// whose creation stamp is at most c, so an instance made during a pass gets
// that pass's event only from the next pass on.
extern int64_t EventStamp;
inline int64_t EventStamp_Take()
{
    return EventStamp++;
}

// A growable set of instances, filled during a phase and applied after it.
struct PointerList {
    std::vector<CInstance*> items;
};
void PointerList_AddUnique(PointerList& list, CInstance* instance);
// True when the instance was in the list.
bool PointerList_Remove(PointerList& list, CInstance* instance);

// Instances whose object changed, whose depth changed, and whose deactivation
// flag changed during the current phase.
extern PointerList g_ObjectChangeQueue;
extern PointerList g_DepthChangeQueue;
extern PointerList g_ActivationQueue;
// Drops an instance from the three queues (an instance deleted before the
// queues were applied).
void StepQueues_Forget(CInstance* instance);

// Applies the three queues in order: object changes, depth re-sorting, then
// the room's activation changes; each queue ends empty.
void UpdateActiveLists();

// One step (called by the frame).
void Run_DoStep();

// Step values.
extern int64_t g_StepDelta;         // microseconds between the starts of the last two steps
extern int64_t g_StepPreviousStart; // microseconds
