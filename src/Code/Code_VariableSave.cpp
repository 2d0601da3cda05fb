// Variables in game saves: the saved form of named-value lists, the names
// made at run time and each holder's values of them, the globals with their
// flag table, and the flag table itself (written only by loads).
#include "Code/Code_Variable.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Object.h"
#include "Code/Code_SerialStream.h"
#include "Code/Code_SlotMap.h"
#include "Code/Code_VariableList.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

namespace {

// One byte per global, indexed by id minus VARIABLE_ID_SLOT_BASE. The count below is 0 whenever
// this pointer is null, so code that checks the count needs no null test.
uint8_t* g_globalFlags = nullptr;
int32_t g_globalFlagCount = 0;

// The name a list entry is saved under: the name table the game's ids came
// from (run-time names first), so that loading finds it again.
const char* SavedNameOf(int32_t id)
{
    const char* name = Variable_DynamicNameOf(id);
    return name != nullptr ? name : Variable_NameOfId(nullptr, SCOPE_SELF, id);
}

// The first lookup's result is used as an id as it stands, while the second gives a slot number
// and needs the base added. A negative result means neither lookup knew the name.
int32_t LoadedIdOf(const char* name)
{
    const int32_t id = Variable_FindName(name);
    if (id >= 0) return id;
    const int32_t slot = Variable_FindInstanceName(name);
    return slot >= 0 ? slot + VARIABLE_ID_SLOT_BASE : -1;
}

// The first word of a save's globals when it lists names made at run time;
// older saves hold the count of globals there, which is never negative.
constexpr int32_t kNameListMark = -1;

// Position i in both lists stands for the same name, so a saved position is valid whichever list
// is picked here.
const std::vector<int32_t>& IdsFor(const SavedNameList& names, const KWObjectBase* holder)
{
    return holder == g_globalObject ? names.globalIds : names.instanceIds;
}

// The holder's cell of a slot when it has one; none is made.
const RValue* ExistingSlot(const KWObjectBase* holder, int32_t slot)
{
    if (holder->HasDenseSlots()) return slot < holder->m_slotCount ? &holder->m_slots[slot] : nullptr;
    return holder->SparseMap() != nullptr ? holder->SparseMap()->Find(slot) : nullptr;
}

bool ReadNameList(ISerialStream* stream, SavedNameList* names)
{
    int32_t count = 0;
    // Every name holds at least its terminator.
    if (!stream->ReadInt32(&count) || !SerialCountFits(stream, count, 1)) return false;
    // Set before the names are read. After a failure part way, the names read so far stay in the
    // lists, so a caller must give up the load.
    names->listed = true;
    for (int32_t i = 0; i < count; ++i) {
        char* name = stream->ReadString();
        if (name == nullptr) return false;
        // One push into each list per name keeps the positions in step. The two ids are looked up
        // separately because a name need not have the same id in both scopes.
        names->globalIds.push_back(Variable_IdOfNameInScope(name, SCOPE_GLOBAL));
        names->instanceIds.push_back(Variable_IdOfNameInScope(name, SCOPE_SELF));
        MemoryManager::Free(name);
    }
    return true;
}

// A holder's values of the listed names as (id, value) pairs; names that
// stand for no slot here (a built-in variable of that name) are dropped.
bool ReadRunTimeValues(ISerialStream* stream, const SavedNameList& names, const std::vector<int32_t>& ids,
                       std::vector<std::pair<int32_t, RValue>>* out)
{
    // Without a name list the save has no such block, so nothing may be read from the stream.
    // Variable_SaveRunTimeValues leaves the block out on the same condition.
    if (!names.listed) return true;
    int32_t count = 0;
    // Every value holds a 4-byte position and at least its 4-byte kind word.
    if (!stream->ReadInt32(&count) || !SerialCountFits(stream, count, 8)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t at = -1;
        // The position indexes the name list: with three names only 0, 1 and 2 are accepted.
        if (!stream->ReadInt32(&at) || at < 0 || static_cast<size_t>(at) >= ids.size()) return false;
        RValue value;
        ValueMakeUndefined(value);
        // The value is read even when its name will be dropped, because the next pair starts only
        // where this value ends.
        const bool ok = ValueDeserialise(value, stream);
        if (!ok || ids[static_cast<size_t>(at)] < VARIABLE_ID_SLOT_BASE) {
            ValueFree(value);
            if (!ok) return false;
            continue;
        }
        // The value is not freed on this path: the pair in the list now holds it, and
        // FreeRunTimeValues releases it.
        out->emplace_back(ids[static_cast<size_t>(at)], value);
    }
    return true;
}

void FreeRunTimeValues(std::vector<std::pair<int32_t, RValue>>& values)
{
    for (auto& [id, value] : values) ValueFree(value);
    values.clear();
}

// The holder must not be null. Values are assigned rather than handed over, so the caller still
// has to free its list.
void ApplyRunTimeValues(KWObjectBase* holder, std::vector<std::pair<int32_t, RValue>>& values)
{
    for (auto& [id, value] : values) {
        const int32_t slot = id - VARIABLE_ID_SLOT_BASE;
        // A holder with dense slots takes only slots below its slot count, and a value beyond that
        // is dropped silently.
        if (!holder->HasDenseSlots() || slot < holder->m_slotCount) ValueAssign(*holder->GetSlot(slot), value);
    }
}

// Old flags are not carried over. A size of 0 or less leaves no table at all.
void ResizeGlobalFlags(int32_t size)
{
    Variable_FreeGlobalFlags();
    if (size <= 0) return;
    g_globalFlags = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), "Files/Code/Code_Variable", 40, true));
    // A failed allocation leaves the count at 0, so lookups answer 0 and the loops over the table
    // do nothing.
    g_globalFlagCount = g_globalFlags != nullptr ? size : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Global flags

void Variable_InitGlobalFlags()
{
    ResizeGlobalFlags(GLOBAL_FLAG_TABLE_SIZE);
}

void Variable_FreeGlobalFlags()
{
    MemoryManager::Free(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
}

uint8_t Variable_GlobalFlag(int32_t id)
{
    const int32_t n = id - VARIABLE_ID_SLOT_BASE;
    // An id outside the table, including one below the base, reads as 0. The id
    // VARIABLE_ID_SLOT_BASE + 3 reads byte 3.
    return n >= 0 && n < g_globalFlagCount ? g_globalFlags[n] : 0;
}

// ---------------------------------------------------------------------------
// Named-value lists

void CVariableList::Serialise(ISerialStream* stream) const
{
    VariableListIterator walk(this);
    // The count must equal the number of nodes walked below, since Deserialise reads exactly that
    // many entries.
    stream->WriteInt32(Count());
    while (const VariableListNode* n = walk.Next()) {
        // Expects nodes keyed by variable id. Names are written instead of ids, and loading looks
        // each one up again.
        stream->WriteString(SavedNameOf(n->key.v32));
        ValueSerialise(n->value, stream);
    }
}

// On failure the entries read so far stay in the list. Insert puts each node at the head of its
// bucket, so entries saved as A, B in one bucket are walked as B, A after loading.
bool CVariableList::Deserialise(ISerialStream* stream)
{
    Clear();
    int32_t count = 0;
    // Every entry holds at least a name terminator and a 4-byte kind word.
    if (!stream->ReadInt32(&count) || !SerialCountFits(stream, count, 5)) return false;
    for (int32_t i = 0; i < count; ++i) {
        char* name = stream->ReadString();
        if (name == nullptr) return false;
        const int32_t id = LoadedIdOf(name);
        RValue value;
        ValueMakeUndefined(value);
        const bool ok = ValueDeserialise(value, stream);
        if (id < 0) {
            g_runnerConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            ValueFree(value);
        } else {
            VariableListNode* node = VariableListNode_AllocById(id);
            node->hash = id;
            ValueAssign(node->value, value);
            ValueFree(value);
            Insert(node);
        }
        MemoryManager::Free(name);
        // Tested only after the name and the value are dealt with, so a damaged value leaks
        // neither.
        if (!ok) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Names made at run time

SavedNameList Variable_RunTimeNames(int32_t instanceCount)
{
    SavedNameList names;
    names.listed = true;
    // Starts at the lower count so that slots declared on one side only are still listed. With 10
    // globals and an instance count of 6 it starts at slot 6; for the globals, slots 6 to 9 are
    // then left out by the `declared` test when values are saved.
    for (int32_t slot = std::min(Variable_GlobalCount(), instanceCount); slot < Variable_NamedSlotCount(); ++slot) {
        if (slot < 0 || Variable_DynamicNameOf(slot + VARIABLE_ID_SLOT_BASE) == nullptr) continue;
        names.globalIds.push_back(slot + VARIABLE_ID_SLOT_BASE);
        names.instanceIds.push_back(slot + VARIABLE_ID_SLOT_BASE);
    }
    return names;
}

// Slots below `declared` are skipped, as Variable_SaveGlobals has already written them for the
// globals. With listed slots 12, 15 and 20, `declared` 14 and slot 15 unset, it writes a count of
// 1, then position 2 and its value. A null holder writes a count of 0, which keeps the stream in
// step.
void Variable_SaveRunTimeValues(ISerialStream* stream, const SavedNameList& names, KWObjectBase* holder,
                                int32_t declared)
{
    if (!names.listed) return;
    const std::vector<int32_t>& ids = IdsFor(names, holder);
    // Gathered first because the count goes ahead of the pairs.
    std::vector<std::pair<int32_t, const RValue*>> set;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int32_t slot = ids[i] - VARIABLE_ID_SLOT_BASE;
        const RValue* cell = holder != nullptr && slot >= declared ? ExistingSlot(holder, slot) : nullptr;
        if (cell != nullptr && ValueKind(*cell) != VALUE_UNSET) set.emplace_back(static_cast<int32_t>(i), cell);
    }
    stream->WriteInt32(static_cast<int32_t>(set.size()));
    for (const auto& [at, cell] : set) {
        stream->WriteInt32(at);
        ValueSerialise(*cell, stream);
    }
}

bool Variable_LoadRunTimeValues(ISerialStream* stream, const SavedNameList& names, KWObjectBase* holder)
{
    std::vector<std::pair<int32_t, RValue>> values;
    const bool ok = ReadRunTimeValues(stream, names, IdsFor(names, holder), &values);
    // Applied only once the whole block has been read, so damaged data leaves the holder as it
    // was.
    if (ok) ApplyRunTimeValues(holder, values);
    FreeRunTimeValues(values);
    return ok;
}

// ---------------------------------------------------------------------------
// Globals

void Variable_SaveGlobals(ISerialStream* stream, const SavedNameList& names)
{
    // The order written here is names, declared values, run-time values, flags.
    // Variable_ReadSavedGlobals must read in the same order.
    if (names.listed) {
        stream->WriteInt32(kNameListMark);
        stream->WriteInt32(static_cast<int32_t>(names.globalIds.size()));
        for (int32_t id : names.globalIds) stream->WriteString(Variable_DynamicNameOf(id));
    }
    const int32_t count = Variable_GlobalCount();
    stream->WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) {
        // Stands in for a global without a cell, so that exactly `count` values are written and
        // each keeps its position.
        RValue unset;
        unset.v64 = 0;
        unset.flags = 0;
        unset.kind = VALUE_UNSET;
        const bool held = g_globalObject != nullptr && (!g_globalObject->HasDenseSlots() || i < g_globalObject->m_slotCount);
        ValueSerialise(held ? *g_globalObject->GetSlot(i) : unset, stream);
    }
    Variable_SaveRunTimeValues(stream, names, g_globalObject, count);
    stream->WriteInt32(g_globalFlagCount);
    for (int32_t i = 0; i < g_globalFlagCount; ++i) stream->WriteInt32(g_globalFlags[i] != 0 ? 1 : 0);
}

// Frees whatever was read, which lets Variable_ReadSavedGlobals return early at any point without
// cleaning up.
SavedGlobals::~SavedGlobals()
{
    FreeRunTimeValues(runTime);
    for (RValue& v : values) ValueFree(v);
}

// Fills only `saved`; the global object's values and the flag table change in
// Variable_ApplySavedGlobals.
bool Variable_ReadSavedGlobals(ISerialStream* stream, SavedGlobals* saved)
{
    int32_t count = 0;
    if (!stream->ReadInt32(&count)) return false;
    // A first word of -1 is followed by the names and then the real count, which replaces the
    // mark. Any other first word is already the count.
    if (count == kNameListMark && (!ReadNameList(stream, &saved->names) || !stream->ReadInt32(&count))) return false;
    if (!SerialCountFits(stream, count, 4)) return false;
    // The raise ends the game unless errors are caught; then loading goes on.
    if (count != Variable_GlobalCount()) Error_Raise("Save game format has changed");
    saved->values.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Added to the list before it is read, so a value that fails part way is still freed by
        // the destructor.
        RValue& value = saved->values.emplace_back();
        ValueMakeUndefined(value);
        if (!ValueDeserialise(value, stream)) return false;
    }
    if (!ReadRunTimeValues(stream, saved->names, saved->names.globalIds, &saved->runTime)) return false;
    int32_t flags = 0;
    if (!stream->ReadInt32(&flags) || !SerialCountFits(stream, flags, 4)) return false;
    saved->flags.resize(static_cast<size_t>(flags));
    for (uint8_t& flag : saved->flags) {
        int32_t value = 0;
        if (!stream->ReadInt32(&value)) return false;
        flag = value != 0 ? 1 : 0;
    }
    return true;
}

void Variable_ApplySavedGlobals(SavedGlobals* saved)
{
    const int32_t count = static_cast<int32_t>(saved->values.size());
    for (int32_t i = 0; i < count; ++i) {
        if (g_globalObject != nullptr && (!g_globalObject->HasDenseSlots() || i < g_globalObject->m_slotCount))
            ValueAssign(*g_globalObject->GetSlot(i), saved->values[static_cast<size_t>(i)]);
    }
    if (g_globalObject != nullptr) ApplyRunTimeValues(g_globalObject, saved->runTime);
    // The table takes the size found in the save, not GLOBAL_FLAG_TABLE_SIZE. The copy below runs
    // to g_globalFlagCount, so it copies nothing if the allocation failed.
    ResizeGlobalFlags(static_cast<int32_t>(saved->flags.size()));
    for (int32_t i = 0; i < g_globalFlagCount; ++i) g_globalFlags[i] = saved->flags[static_cast<size_t>(i)];
}

// Reading everything before applying anything means a damaged save leaves the current values and
// flags in place.
bool Variable_LoadGlobals(ISerialStream* stream)
{
    SavedGlobals saved;
    if (!Variable_ReadSavedGlobals(stream, &saved)) return false;
    Variable_ApplySavedGlobals(&saved);
    return true;
}
