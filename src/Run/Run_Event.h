// Event dispatch: finding an event in an object or its ancestors, running it
// with the current event context set, the rule that applies while a room
// change is pending, events for every instance of the room, and timeline
// moments.
#pragma once

#include <cstdint>

class CEvent;
class CInstance;

// Nested PerformEvent calls allowed; the next one is refused with a fatal report.
constexpr int32_t EVENT_DEPTH_LIMIT = 32;
extern int32_t g_EventDepth;

// Runs the event that fires for (type, sub) on the object, its own or an
// ancestor's (and for a collision one defined against an ancestor of the
// other object), with the context (event_object, event_type, event_number)
// set around it. No pending-room-change check.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub);
// True when an event of `type` may still run for the instance: always with no
// room request pending; while one is pending only create, destroy, alarm and
// other events of persistent instances or of a persistent current room.
bool Event_AllowedWhileRoomChanges(const CInstance* instance, int32_t type);
// PerformEvent with the pending-room-change rule.
void Event_PerformAs(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub);
// The same for self's own object; nothing when self is null.
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t sub);
// The event for every live instance of the current room, in list order;
// nothing while a room change is pending.
void Event_PerformAll(int32_t type, int32_t sub);
// Runs one moment of a timeline with the timeline context
// (timeline index, 100000, the moment's time).
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex);

// Installs the event-name lookup of the error reporter and clears the depth
// counter (start of play).
void Event_Init();
