// The dispatch rule shared by the step's phases: a phase takes a stamp, then
// visits the objects of the per-event object list in ascending index and each
// object's own instances in creation order, skipping instances marked for
// deletion, deactivated, or made after the stamp.
#pragma once

#include "Base/ProfileMarkers.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Run/Run_Event.h"

#include <cstdint>

// Takes the counter's value for a pass and raises the counter.
inline int64_t EventStamp_Take()
{
    return EventStamp++;
}

// Calls visit(instance) for every instance the rule admits for (type, sub).
// The next node is read before an instance is visited.
template <class Visit>
void Dispatch_Walk(int32_t type, int32_t sub, int64_t stamp, Visit visit)
{
    const ObjectIndexList* list = ObjectLists_Get(type, sub);
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) {
        ObjectRecord* object = Object_Get(list->items[i]);
        if (object == nullptr) continue;
        for (auto* node = object->m_instances.First(); node != nullptr;) {
            auto* next = node->next;
            CInstance* instance = node->value;
            if (Instance_IsLive(instance) && instance->m_creationStamp <= stamp) visit(instance);
            node = next;
        }
    }
}

// The plain rule: the event for every admitted instance, as self and other.
inline void Dispatch_Event(int32_t type, int32_t sub)
{
    Dispatch_Walk(type, sub, EventStamp_Take(), [type, sub](CInstance* instance) {
        Event_Perform(instance, instance, type, sub);
    });
}

// A timing-bar marker for the scope.
class TimingMarker {
public:
    TimingMarker(uint32_t colour, const char* name) { Timing_PushMarker(colour, name); }
    ~TimingMarker() { Timing_PopMarker(); }
    TimingMarker(const TimingMarker&) = delete;
    TimingMarker& operator=(const TimingMarker&) = delete;
};

