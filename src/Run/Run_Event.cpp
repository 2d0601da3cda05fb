/*
 * Finds an object's event, sets the current event context and executes it for self and other.
 * Event_Perform, Event_PerformAs and Event_PerformAll apply the room-change rule and then go
 * through PerformEvent, which does the lookup and counts nesting. Timeline moments use the same
 * context scope but skip that lookup and count.
 */
#include "Run/Run_Event.h"

#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/Code_Main.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_EventNames.h"
#include "Run/Run_RoomRequest.h"
#include "Script/Script_Main.h"
#include "Timeline/Timeline_Main.h"

int32_t g_EventDepth = 0;

namespace {

// Saves the event context and restores it when the scope ends.
class EventContextScope {
public:
    // The copy is taken before the body overwrites the global, so scopes nest: an event that fires
    // another gets its own context back.
    EventContextScope(int32_t object, int32_t type, int32_t number) : m_saved(g_currentEvent)
    {
        g_currentEvent.object = object;
        g_currentEvent.type = type;
        g_currentEvent.number = number;
        g_currentEvent.creation = {};
    }
    ~EventContextScope()
    {
        g_currentEvent.object = m_saved.object;
        g_currentEvent.type = m_saved.type;
        g_currentEvent.number = m_saved.number;
        g_currentEvent.creation = m_saved.creation;
    }
    EventContextScope(const EventContextScope&) = delete;
    EventContextScope& operator=(const EventContextScope&) = delete;

private:
    CurrentEvent m_saved;
};

} // namespace

void Event_Init()
{
    g_EventDepth = 0;
    g_errorHooks.eventName = EventName;
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub)
{
    // Passed by address to the lookup, so the context can name the ancestor that holds the event.
    int32_t owner = objectIndex;
    // The instance's own record when it is the object asked for: no lookup
    // in the object table (an instance that changed object holds the new one).
    const ObjectRecord* record = self != nullptr && self->m_object != nullptr && self->m_object->m_index == objectIndex
                                     ? self->m_object
                                     : Object_Get(objectIndex);
    CEvent* event = Object_FindEventOwner(record, type, sub, &owner);
    if (event == nullptr) return;
    // Raised before the test: with 32 calls open the next makes 33 and is refused. Both exits
    // below lower it again, or later events would count as nested.
    if (++g_EventDepth > EVENT_DEPTH_LIMIT) {
        Error_ReportRuntime(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting", true);
        --g_EventDepth;
        return;
    }
    {
        EventContextScope context(owner, type, sub);
        event->Execute(self, other);
    }
    --g_EventDepth;
}

bool Event_AllowedWhileRoomChanges(const CInstance* instance, int32_t type)
{
    if (RoomRequestCode == ROOM_REQUEST_NONE) return true;
    const bool kept = instance->persistent || (g_currentRoom.room != nullptr && g_currentRoom.room->m_persistent);
    if (!kept) return false;
    // Create, destroy, alarm and other; a step event (3) is refused even for a persistent
    // instance.
    return type == 0 || type == 1 || type == 2 || type == 7;
}

void Event_PerformAs(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t sub)
{
    // A null self skips the rule and still reaches PerformEvent.
    if (self != nullptr && !Event_AllowedWhileRoomChanges(self, type)) return;
    PerformEvent(self, other, objectIndex, type, sub);
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t sub)
{
    if (self == nullptr) return;
    Event_PerformAs(self, other, self->object_index, type, sub);
}

void Event_PerformAll(int32_t type, int32_t sub)
{
    if (RoomRequestCode != ROOM_REQUEST_NONE || g_currentRoom.room == nullptr) return;
    for (CInstance* instance = g_currentRoom.room->m_active.head; instance != nullptr;) {
        CInstance* next = instance->m_next;
        // The pending test above is made once, but an event run here may request a room; from then
        // on this check decides for the remaining instances.
        if (Instance_IsLive(instance) && Event_AllowedWhileRoomChanges(instance, type))
            PerformEvent(instance, instance, instance->object_index, type, sub);
        instance = next;
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timelineIndex, int32_t momentIndex)
{
    if (RoomRequestCode != ROOM_REQUEST_NONE) return;
    CTimeLine* timeline = TimeLine_Get(timelineIndex);
    if (timeline == nullptr) return;
    const uintptr_t entry = timeline->GetMomentEvent(momentIndex);
    if (entry == 0) return;
    EventContextScope context(timelineIndex, EVENT_TYPE_TIMELINE, timeline->GetMomentTime(momentIndex));
    // The entry holds either a script or a CEvent pointer in one integer, so its kind is tested
    // before the cast.
    if (CTimeLine::IsScriptEntry(entry)) {
        RValue result;
        ValueMakeUndefined(result);
        Script_Execute(CTimeLine::ScriptOfEntry(entry), self, other, 0, &result, nullptr);
        ValueFree(result);
    } else {
        reinterpret_cast<CEvent*>(entry)->Execute(self, other);
    }
}
