/*
 * Keeps the object records in a hash table by index and answers which event an object responds to.
 * Loading checks each record's offsets before following them, inserts the record, then links the
 * parents and rejects cyclic chains. Event searches and instance bookkeeping climb the chain
 * through m_parentIndex and the table, with a step limit taken from the object count, while
 * m_parent is a separate pointer filled in by linking. Deletion first cuts the ties from ancestor
 * lists, instances, children and event lists, and frees the record last.
 */
#include "Object/Object_Main.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Lists.h"
#include "Option/Option_Header.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

CHash<ObjectRecord>* g_objectTable = nullptr;
int32_t g_objectCount = 0;

constexpr int32_t PARENT_INDEX_LIMIT = 100000;

// Steps that any parent walk may take: more would mean a loop.
int32_t WalkLimit()
{
    // A chain without a loop holds at most g_objectCount records, so one step more leaves every
    // valid chain whole.
    return g_objectCount + 1;
}

// Goes by index through the table on each call, so a deleted parent reads as null and the chain
// ends there, even though the child still has its parent index.
const ObjectRecord* ParentOf(const ObjectRecord* o)
{
    return o->m_parentIndex >= 0 ? Object_Get(o->m_parentIndex) : nullptr;
}

// Calls visit(ancestor) for the object's parent, its parent, ...
template <class Visit>
void ForEachAncestor(const ObjectRecord* record, Visit visit)
{
    int32_t steps = WalkLimit();
    for (const ObjectRecord* a = ParentOf(record); a != nullptr && steps-- > 0; a = ParentOf(a))
        visit(const_cast<ObjectRecord*>(a));
}

// Reports an error for a bad type or a negative sub-event. Sub has no upper bound here, since for
// a collision it is an object index and OwnEvent checks the list length.
bool ValidEventArguments(int32_t type, int32_t sub)
{
    if (sub >= 0 && type >= 0 && type < EVENT_TYPE_COUNT) return true;
    Error_ReportRuntime("Invalid event argument", true);
    return false;
}

// The first event with code for (type, sub) from the object up its parents.
// The object's own event with code for (type, sub), both in range, or null.
CEvent* OwnEvent(const ObjectRecord* o, int32_t type, int32_t sub)
{
    // Type indexes the array unchecked and a negative sub would pass the length test, so callers
    // check both first. An event without code counts as absent, which lets an inherited one be
    // found.
    const ObjectEventList& list = o->m_events[type];
    return sub < list.count && list.events[sub] != nullptr && list.events[sub]->HasCode() ? list.events[sub] : nullptr;
}

// Climbs from the record to the nearest holder of the event, so a child's event overrides its
// parent's. The owner is written only on a hit; on null it keeps the caller's value.
CEvent* FindInChain(const ObjectRecord* record, int32_t type, int32_t sub, int32_t* owner)
{
    if (record == nullptr || !ValidEventArguments(type, sub)) return nullptr;
    int32_t steps = WalkLimit();
    for (const ObjectRecord* o = record; o != nullptr && steps-- > 0; o = ParentOf(o)) {
        if (CEvent* e = OwnEvent(o, type, sub)) {
            if (owner != nullptr) *owner = o->m_index;
            return e;
        }
    }
    return nullptr;
}

float ReadFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A counted list of offsets at `offset`: the count, and the file offset of the first entry.
bool ReadOffsetList(uint64_t offset, uint32_t& count, const char* what)
{
    if (!DataFile_U32(offset, count, what)) return false;
    // The entries follow the four-byte count. Checking them here lets callers read each one with
    // WordAt, which makes no check itself.
    return DataFile_CheckArray(offset + 4, count, 4, what);
}

uint32_t WordAt(uint64_t offset)
{
    return DataFile_LoadU32(g_DataFile.base + offset);
}

// An event record's sub-event, whether it has an action, and the code index
// of its first action.
bool ReadEventRecord(uint32_t offset, int32_t& sub, bool& hasAction, int32_t& codeIndex)
{
    uint32_t actions;
    if (!DataFile_I32(offset, sub, "object event") || !ReadOffsetList(uint64_t(offset) + 4, actions, "object event actions"))
        return false;
    codeIndex = -1;
    hasAction = actions != 0;
    if (!hasAction) return true;
    // Offset + 8 is the first entry after the sub-event and the action count, and the code index
    // lies 32 bytes into the action it points at. Later actions are not read.
    return DataFile_I32(uint64_t(WordAt(uint64_t(offset) + 8)) + 32, codeIndex, "object event action");
}

bool LoadEventTable(ObjectRecord* record, uint64_t offset)
{
    uint32_t types;
    if (!ReadOffsetList(offset, types, "object event table")) return false;
    // A collision event's sub-event is an object index; every other list has 256 slots.
    const int32_t subLimit = g_objectCount > 256 ? g_objectCount : 256;
    for (uint32_t type = 0; type < types && type < EVENT_TYPE_COUNT; ++type) {
        uint32_t events;
        const uint32_t listOffset = WordAt(offset + 4 + 4 * uint64_t(type));
        if (!ReadOffsetList(listOffset, events, "object event list")) return false;
        for (uint32_t e = 0; e < events; ++e) {
            int32_t sub, codeIndex;
            bool hasAction;
            if (!ReadEventRecord(WordAt(listOffset + 4 + 4 * uint64_t(e)), sub, hasAction, codeIndex)) return false;
            // Sub picks the slot, so it must be in bounds before EventSlot is called. With 300
            // objects the limit is 300; with 40 it stays 256.
            if (sub < 0 || sub >= subLimit) {
                DataFile_Damaged("object %d has an event of type %u with sub-event %d", record->m_index, type, sub);
                return false;
            }
            CEvent*& slot = record->EventSlot(static_cast<int32_t>(type), sub);
            // A repeated sub-event reuses the event already in the slot. A record without actions
            // still creates an event but loads no code into it.
            if (slot == nullptr) slot = new CEvent;
            if (hasAction) slot->Load(codeIndex);
        }
    }
    return true;
}

// Object_LoadRecord: the fields, the physics block by bytecode version, the events.
bool LoadRecord(ObjectRecord* record, uint32_t offset)
{
    record->Clear();
    if (!DataFile_CheckArray(offset, 8, 4, "object record")) return false;
    const int version = g_GameHeader.bytecodeVersion;
    auto word = [offset](int at) { return WordAt(uint64_t(offset) + at); };
    record->m_spriteIndex = static_cast<int32_t>(word(4));
    if (word(8) != 0) record->m_flags |= OBJECT_FLAG_VISIBLE;
    else record->m_flags &= ~OBJECT_FLAG_VISIBLE;
    if (word(12) != 0) record->m_flags |= OBJECT_FLAG_SOLID;
    if (word(20) != 0) record->m_flags |= OBJECT_FLAG_PERSISTENT;
    record->m_depth = static_cast<int32_t>(word(16));
    record->m_parentIndex = static_cast<int32_t>(word(24));
    record->m_maskIndex = static_cast<int32_t>(word(28));
    uint64_t events = uint64_t(offset) + 32;
    if (version >= 6) {
        const bool newer = version >= 9;
        // 17 words end at byte 68 and 20 words at byte 80, where the shape points begin. The
        // shorter form lacks friction, awake and kinematic, which get fixed values below.
        if (!DataFile_CheckArray(offset, newer ? 20 : 17, 4, "object physics")) return false;
        record->m_usesPhysics = word(32) != 0;
        record->m_physicsSensor = word(36) != 0;
        record->m_physicsShape = static_cast<int32_t>(word(40));
        record->m_physicsDensity = ReadFloat(word(44));
        record->m_physicsRestitution = ReadFloat(word(48));
        record->m_physicsGroup = static_cast<int32_t>(word(52));
        record->m_physicsLinearDamping = ReadFloat(word(56));
        record->m_physicsAngularDamping = ReadFloat(word(60));
        const int32_t points = static_cast<int32_t>(word(64));
        record->m_physicsFriction = newer ? ReadFloat(word(68)) : 0.2f;
        record->m_physicsAwake = newer ? word(72) != 0 : 1;
        record->m_physicsKinematic = newer ? word(76) != 0 : 0;
        const uint64_t at = uint64_t(offset) + (newer ? 80 : 68);
        if (points < 0 || !DataFile_CheckArray(at, uint64_t(points), 8, "object physics shape")) {
            if (points < 0) DataFile_Damaged("object %d has %d physics shape points", record->m_index, points);
            return false;
        }
        if (points > 0) {
            record->m_physicsPoints = static_cast<float*>(std::malloc(sizeof(float) * 2 * size_t(points)));
            for (int32_t i = 0; i < 2 * points; ++i) record->m_physicsPoints[i] = ReadFloat(WordAt(at + 4 * i));
        }
        record->m_physicsPointCount = points;
        // Three points take 24 bytes, so the events then start 92 bytes into the record in the
        // shorter form and 104 in the longer.
        events = at + 8 * uint64_t(points);
    }
    return LoadEventTable(record, events);
}

// One warning for an object whose events name code without a routine: those
// events do nothing.
void WarnOfEventsWithoutRoutine(const ObjectRecord* record)
{
    for (const ObjectEventList& list : record->m_events) {
        for (int32_t sub = 0; sub < list.count; ++sub) {
            const CEvent* event = list.events[sub];
            if (event == nullptr || !Code_LacksRoutine(event->m_code)) continue;
            g_runnerConsole->Output("Object %s: an event names code %d, which has no routine; such events do nothing\n",
                                    record->m_name != nullptr ? record->m_name : "", event->m_code->m_codeIndex);
            return;
        }
    }
}

// A parent chain that comes back to where it started, or never ends.
bool ParentChainLoops(const ObjectRecord* record)
{
    // Meeting the record again reveals a cycle through it; the step count reveals one further up.
    // Among three objects where A's parent is B, and B and C are each other's parent, the walk
    // from A never meets A, but its fourth step exceeds the count of 3.
    int32_t steps = 0;
    for (const ObjectRecord* a = ParentOf(record); a != nullptr; a = ParentOf(a)) {
        if (a == record || ++steps > g_objectCount) return true;
    }
    return false;
}

} // namespace

CHash<ObjectRecord>* Object_Table()
{
    return g_objectTable;
}

bool Object_GameHasCode()
{
    return g_DataTables.codePresent || g_compiledMode;
}

void Object_InitTable()
{
    if (g_objectTable != nullptr) Object_FreeAll();
    g_objectCount = 0;
    g_objectTable = new CHash<ObjectRecord>(512);
}

bool Object_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    if (g_objectTable == nullptr) Object_InitTable();
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "object")) return false;
    // Set before any record is read, because LoadEventTable takes its sub-event limit from it. It
    // counts slots, empty ones included.
    g_objectCount = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataFile_LoadU32(payload + 4 + 4 * i);
        // A zero offset leaves a gap at this index, for which Object_Get answers null.
        if (offset == 0) continue;
        auto* record = new ObjectRecord(static_cast<int32_t>(i));
        uint32_t nameOffset = 0;
        if (!DataFile_U32(offset, nameOffset, "object record") || !LoadRecord(record, offset)) {
            // The record is not in the table yet, so it has to be freed here; those inserted
            // earlier stay in the table.
            delete record;
            return false;
        }
        const char* name = nameOffset != 0 ? DataFile_Text(nameOffset, "object name") : nullptr;
        if (nameOffset != 0 && name == nullptr) {
            delete record;
            return false;
        }
        record->SetName(name);
        WarnOfEventsWithoutRoutine(record);
        g_objectTable->Insert(static_cast<int32_t>(i), record);
    }
    // A parent may come later in the chunk than its child, so linking waits until all records are
    // in.
    Object_LinkParents();
    bool loops = false;
    Object_ForEach([&loops](ObjectRecord* o) {
        if (!loops && ParentChainLoops(o)) {
            DataFile_Damaged("the parents of object %d (%s) form a cycle", o->m_index, o->m_name ? o->m_name : "");
            loops = true;
        }
    });
    return !loops;
}

void Object_RegisterReaders()
{
    DataFile_RegisterChunkReader("OBJT", Object_LoadChunk);
    DataFile_RegisterTableReset(TableReset::Objects, Object_InitTable);
    g_assetLookups[ASSET_OBJECT] = Object_Find;
}

void Object_LinkParents()
{
    Object_ForEach([](ObjectRecord* o) {
        // Linking only fills pointers in: an index out of range or without a record leaves
        // m_parent as it was.
        if (o->m_parentIndex < 0 || o->m_parentIndex >= PARENT_INDEX_LIMIT) return;
        if (ObjectRecord* parent = Object_Get(o->m_parentIndex)) o->m_parent = parent;
    });
}

bool Object_Prepare()
{
    g_runnerConsole->Output("Preparing %d objects:\n", g_objectCount);
    // Each event is compiled in its own place as the error context, which is
    // put back afterwards: code run later outside any event (global code, a
    // later game's) is not reported as the last event prepared.
    const CurrentEvent outside = g_currentEvent;
    bool prepared = true;
    Object_ForEach([&prepared](ObjectRecord* o) {
        // The visit cannot stop the table walk, so after a failure the flag turns the remaining
        // visits into no-ops.
        if (!prepared) return;
        g_runnerConsole->Output("\tObjects %d: %s\n", o->m_index, o->m_name ? o->m_name : "(null)");
        g_currentEvent.object = o->m_index;
        for (int32_t type = 0; type < EVENT_TYPE_COUNT && prepared; ++type) {
            for (int32_t sub = 0; sub < o->m_events[type].count; ++sub) {
                CEvent* e = o->m_events[type].events[sub];
                if (e == nullptr) continue;
                g_currentEvent.type = type;
                g_currentEvent.number = sub;
                if (!e->Prepare()) {
                    prepared = false;
                    break;
                }
            }
        }
    });
    g_currentEvent = outside;
    if (!prepared) return false;
    Object_LinkParents();
    return true;
}

int32_t Object_Add()
{
    if (g_objectTable == nullptr) Object_InitTable();
    // With 12 slots the new object gets index 12 and the name "__newobject12". Deleting does not
    // lower the count, so a deleted object's index is not handed out again while the table lives.
    const int32_t index = g_objectCount++;
    auto* record = new ObjectRecord(index);
    record->SetName(("__newobject" + std::to_string(index)).c_str());
    g_objectTable->Insert(index, record);
    return index;
}

bool Object_Delete(int32_t index)
{
    ObjectRecord* record = Object_Get(index);
    if (record == nullptr) {
        if (g_objectTable != nullptr) g_objectTable->Remove(index);
        return true;
    }
    // The record's instances (and its descendants') leave the lists of its
    // ancestors now: later removals walk the parent chain, which ends here.
    for (auto* n = record->m_instancesRecursive.First(); n != nullptr; n = n->next) {
        CInstance* instance = n->value;
        // The loop walks the record's own list while nodes leave only the ancestors' lists, so
        // n->next stays valid.
        ForEachAncestor(record, [instance](ObjectRecord* a) { a->m_instancesRecursive.Remove(instance); });
    }
    // No instance keeps a pointer to the record, whichever list it is on.
    const ScriptObjectRegistry& registry = g_scriptObjectRegistry;
    for (int32_t i = 0; i < registry.capacity; ++i) {
        KWObjectBase* o = registry.entries[i];
        // Entries can be null and other kinds of object share the registry, so both tests come
        // before the cast.
        if (o == nullptr || o->m_objectKind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(o);
        if (instance->m_object == record) instance->m_object = nullptr;
        if (instance->m_previousObject == record) instance->m_previousObject = nullptr;
    }
    Object_ForEach([record](ObjectRecord* o) {
        // Children lose the pointer but keep m_parentIndex. Once the index is gone from the table,
        // their parent walks end at themselves.
        if (o->m_parent == record) o->m_parent = nullptr;
    });
    ObjectLists_ForgetObject(index);
    g_objectTable->Remove(index);
    delete record;
    return true;
}

bool Object_Exists(int32_t index)
{
    return Object_Get(index) != nullptr;
}

ObjectRecord* Object_Get(int32_t index)
{
    return g_objectTable != nullptr ? g_objectTable->Find(index) : nullptr;
}

const char* Object_GetName(int32_t index)
{
    const ObjectRecord* o = Object_Get(index);
    if (o == nullptr) return "<undefined>";
    return o->m_name != nullptr ? o->m_name : "";
}

int32_t Object_Find(const char* name)
{
    int32_t found = -1;
    if (name == nullptr) return -1;
    Object_ForEach([&found, name](ObjectRecord* o) {
        if (found < 0 && std::strcmp(o->m_name != nullptr ? o->m_name : "", name) == 0) found = o->m_index;
    });
    return found;
}

int32_t Object_Count()
{
    return g_objectCount;
}

void Object_ClearAllInstanceLists()
{
    Object_ForEach([](ObjectRecord* o) {
        // Only the list nodes go; the instances stay alive, as these lists do not own them.
        o->m_instances.Clear(SLIST_KEEP_VALUES);
        o->m_instancesRecursive.Clear(SLIST_KEEP_VALUES);
    });
}

void Object_FreeAll()
{
    if (g_objectTable != nullptr) {
        g_objectTable->RemoveAll([](ObjectRecord* o) { delete o; });
        delete g_objectTable;
        g_objectTable = nullptr;
    }
    g_objectCount = 0;
}

// Tries the object's own event, then its parent chain, then for collisions the same chain against
// each ancestor of the other object, nearest first. If 4 has parent 2 and 7 has parent 3, a
// collision with 7 is sought on 4 and 2, then a collision with 3 on 4 and 2.
CEvent* Object_FindEventOwner(const ObjectRecord* record, int32_t type, int32_t sub, int32_t* owner)
{
    if (record == nullptr) return nullptr;
    // The object's own event, the usual find, before any walk up its parents.
    if (type >= 0 && type < EVENT_TYPE_COUNT && sub >= 0) {
        if (CEvent* e = OwnEvent(record, type, sub)) {
            if (owner != nullptr) *owner = record->m_index;
            return e;
        }
    }
    if (CEvent* e = FindInChain(record, type, sub, owner)) return e;
    if (type != EVENT_COLLISION) return nullptr;
    const ObjectRecord* other = Object_Get(sub);
    if (other == nullptr) return nullptr;
    CEvent* found = nullptr;
    ForEachAncestor(other, [&](ObjectRecord* ancestor) {
        // The null test keeps the nearest ancestor's match, and its owner, from being overwritten
        // as the walk goes on.
        if (found == nullptr) found = FindInChain(record, type, ancestor->m_index, owner);
    });
    return found;
}

CEvent* Object_FindEvent(const ObjectRecord* record, int32_t type, int32_t sub)
{
    return Object_FindEventOwner(record, type, sub, nullptr);
}

bool Object_HasEvent(const ObjectRecord* record, int32_t type, int32_t sub)
{
    // Bad arguments just give false here, where Object_FindEvent reports an error.
    if (type < 0 || type >= EVENT_TYPE_COUNT) return false;
    int32_t steps = WalkLimit();
    for (const ObjectRecord* o = record; o != nullptr && steps-- > 0; o = ParentOf(o))
        if (sub >= 0 && OwnEvent(o, type, sub) != nullptr) return true;
    return false;
}

void Object_AddInstance(ObjectRecord* record, CInstance* instance)
{
    if (record == nullptr) return;
    record->m_instances.Append(instance);
    record->m_instancesRecursive.Append(instance);
    ForEachAncestor(record, [instance](ObjectRecord* a) { a->m_instancesRecursive.Append(instance); });
}

// Walks the parent chain as it is now, so the parents must be the same as when the instance was
// added; otherwise a former ancestor's list would keep the pointer.
void Object_RemoveInstance(ObjectRecord* record, CInstance* instance)
{
    if (record == nullptr) return;
    record->m_instances.Remove(instance);
    record->m_instancesRecursive.Remove(instance);
    ForEachAncestor(record, [instance](ObjectRecord* a) { a->m_instancesRecursive.Remove(instance); });
}
