#include "Code/Code_Collector.h"

#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Option/Option_Header.h"
#include "Platform/MemoryManager.h"

#include <cstring>

CollectorHooks g_collectorHooks = {};

namespace {

// The mark buffer, kept between collections (one runs every step) and grown
// with the registry.
uint8_t* s_marks = nullptr;
int32_t s_marksLength = 0;

// `length` cleared marks; null when they cannot be had.
uint8_t* ClearedMarks(int32_t length)
{
    if (length > s_marksLength) {
        MemoryManager::Free(s_marks);
        s_marks = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), "Code/Code_Collector", __LINE__, false));
        s_marksLength = s_marks != nullptr ? length : 0;
    }
    if (s_marks != nullptr) std::memset(s_marks, 0, static_cast<size_t>(length));
    return s_marks;
}

struct Marker {
    uint8_t* marks;
    int32_t length;
    void Object(KWObjectBase* o) const
    {
        if (o != nullptr) o->Mark(marks, length);
    }
    void Value(const RValue& v) const { GC_MarkValue(v, marks, length); }
};

void MarkValue(const RValue& v, void* marker) { static_cast<const Marker*>(marker)->Value(v); }

// Marks from the global object, from the data structures' values when asked
// and from every instance, then frees every registered object left unmarked.
void Collect(bool markDataStructures)
{
    ++g_collectionNumber;
    ScriptObjectRegistry& registry = g_scriptObjectRegistry;
    const int32_t length = registry.capacity;
    uint8_t* marks = ClearedMarks(length);
    Marker m{marks, marks != nullptr ? length : 0};
    m.Object(g_globalObject);
    if (markDataStructures && g_collectorHooks.forEachDataStructureValue != nullptr)
        g_collectorHooks.forEachDataStructureValue(MarkValue, &m);
    // Every instance is a root: those of the current room (active or
    // deactivated) and those outside it (persistent rooms kept for a later
    // visit, copies carried to the next room) belong to their lists, not to
    // the collector; they and what they reach stay.
    for (int32_t i = 0; i < m.length; ++i) {
        KWObjectBase* o = registry.entries[i];
        if (o != nullptr && o->m_objectKind == OBJECT_KIND_INSTANCE) m.Object(o);
    }
    for (int32_t i = 0; i < m.length; ++i) {
        if (marks[i] == 0 && registry.entries[i] != nullptr) KWObjectBase_Free(registry.entries[i]);
    }
}

} // namespace

void GC_MarkAndSweep()
{
    if (!g_ScriptObjectsOn) return;
    Collect(g_instanceWalks.roomIsCurrent != nullptr && g_instanceWalks.roomIsCurrent());
}

void GC_SweepAfterRun()
{
    if (g_ScriptObjectsOn) Collect(true);
}
