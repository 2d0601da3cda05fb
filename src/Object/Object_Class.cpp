/*
 * Builds and tears down object records and the event units they own, and runs a unit's code. A
 * record holds one list per event type, indexed by sub-event: EventSlot grows a list and hands out
 * the slot to fill, GetEvent reads it back, and Clear deletes the units. An event is found only
 * once Load has bound code to it.
 */
#include "Object/Object_Class.h"

#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"

#include <cstdlib>
#include <cstring>

bool g_ArgumentRelative = false;

namespace {

const char EMPTY_TEXT[] = "";

} // namespace

// ---------------------------------------------------------------------------
// Event units

CEvent::~CEvent()
{
    delete m_code;
}

void CEvent::Load(int32_t codeIndex)
{
    if (!Object_GameHasCode()) return;
    // HasCode only tests for non-null; the text is static and must not be freed.
    m_text = EMPTY_TEXT;
    delete m_code;
    m_code = new CCode(codeIndex, false);
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    // Kept in a local, so an event run from inside this one puts back its own caller's flag when
    // it ends.
    const bool relative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    RValue result;
    ValueMakeUndefined(result);
    const bool done = Code_ExecuteAndReport(self, other, m_code, &result, 0);
    ValueFree(result);
    g_ArgumentRelative = relative;
    return done;
}

// ---------------------------------------------------------------------------
// Object records

ObjectRecord::ObjectRecord(int32_t index) : m_index(index)
{
    Clear();
}

ObjectRecord::~ObjectRecord()
{
    Clear(); // also empties the instance lists; the instances are not the record's
}

void ObjectRecord::Clear()
{
    m_spriteIndex = -1;
    m_parentIndex = -1;
    m_maskIndex = -1;
    m_flags = OBJECT_FLAGS_CLEARED;
    m_depth = 0;
    m_parent = nullptr;
    SetName(nullptr);
    for (ObjectEventList& list : m_events) {
        for (int32_t i = 0; i < list.count; ++i) delete list.events[i];
        MemoryManager::Free(list.events);
        list.events = nullptr;
        list.count = 0;
    }
    std::free(m_physicsPoints);
    m_physicsPoints = nullptr;
    m_physicsPointCount = 0;
    m_instances.Clear(SLIST_KEEP_VALUES);
    m_instancesRecursive.Clear(SLIST_KEEP_VALUES);
}

void ObjectRecord::SetName(const char* name)
{
    std::free(m_name);
    m_name = name != nullptr && name[0] != 0 ? strdup(name) : nullptr;
}

CEvent* ObjectRecord::GetEvent(int32_t type, int32_t sub) const
{
    if (sub < 0 || type < 0 || type >= EVENT_TYPE_COUNT) {
        Error_ReportRuntime("Invalid event argument", true);
        return nullptr;
    }
    const ObjectEventList& list = m_events[type];
    if (sub >= list.count) return nullptr;
    CEvent* event = list.events[sub];
    return event != nullptr && event->HasCode() ? event : nullptr;
}

// Does not check type or sub, so the caller must pass them in range. With count 2 and sub 5 the
// block grows to six pointers, slots 2 to 5 become null and count becomes 6. Growth can move the
// block, so a reference from an earlier call must not be kept across it.
CEvent*& ObjectRecord::EventSlot(int32_t type, int32_t sub)
{
    ObjectEventList& list = m_events[type];
    if (sub >= list.count) {
        // Grown blocks come back cleared beyond the old bytes.
        MemoryManager::ResizeVar(list.events, sizeof(CEvent*) * (static_cast<size_t>(sub) + 1), "Object/Object_Class",
                                 __LINE__);
        for (int32_t i = list.count; i <= sub; ++i) list.events[i] = nullptr;
        list.count = sub + 1;
    }
    return list.events[sub];
}

bool ObjectRecord::HasAncestor(int32_t index) const
{
    // Bounds the walk if parents form a loop: with 3 objects at most 4 records are looked at.
    int32_t steps = Object_Count() + 1;
    for (const ObjectRecord* o = Object_Get(m_parentIndex); o != nullptr && steps-- > 0;
         o = Object_Get(o->m_parentIndex)) {
        if (o->m_index == index) return true;
    }
    return false;
}
