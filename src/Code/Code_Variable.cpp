// Variable names and the built-in variable registry.
#include "Code/Code_Variable.h"

#include "Code/Code_Message.h"
#include "Code/Code_Object.h"
#include "Option/Option_Header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The lookups that return these placeholders do so instead of null, so their result can be printed
// directly.
const char* const UNKNOWN_VARIABLE = "<unknown variable>";
const char* const UNKNOWN_BUILTIN = "<unknown built-in variable>";

// Filled from the front and not reordered: an entry's index doubles as its variable id, which must
// stay below VARIABLE_ID_SLOT_BASE to be told apart from slot ids.
BuiltinVariable g_builtinVariables[BUILTIN_VARIABLE_MAX];
int g_builtinVariableCount = 0;

// Own copies of names; a table entry may be null.
struct NameTable {
    // The strings are owned but there is no destructor: they are freed through Reset, and copying
    // a table copies just the pointers.
    std::vector<char*> names;

    void Reset(size_t size)
    {
        for (char* n : names) std::free(n);
        names.assign(size, nullptr);
    }
    void Set(size_t index, const char* name)
    {
        // The index must be in range and the name non-null; callers check both. The old entry is
        // freed first, so name must not point into it.
        std::free(names[index]);
        names[index] = strdup(name);
    }
    int32_t Find(const char* name) const
    {
        if (name == nullptr) return -1;
        // A linear search; when a name occurs twice, the lowest index wins.
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != nullptr && std::strcmp(names[i], name) == 0) return static_cast<int32_t>(i);
        }
        return -1;
    }
    const char* At(int32_t index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= names.size() || names[index] == nullptr) return nullptr;
        return names[index];
    }
};

NameTable g_globalNames;
NameTable g_instanceNames;
NameTable g_dynamicNames;

struct LocalNames {
    char* codeUnitName;
    NameTable locals;
};
std::vector<LocalNames> g_localNames;

// Names resolved at run time number their slots past the slots a data file of
// the current layout declares in its variable chunk, so that a name the file
// never declared cannot land in a declared variable's slot. Older files and
// the compiled game declare none there: their names are numbered from 0, in
// the order the compiled code assumes.
int32_t DynamicBase()
{
    // With 10 global and 25 instance slots the base is 25, so the first dynamic name gets slot 25.
    // The base is worked out anew on each call: a dynamic name keeps its id only while the table
    // sizes and g_NewCodeFormat stay the same.
    if (!g_NewCodeFormat) return 0;
    return static_cast<int32_t>(std::max(g_globalNames.names.size(), g_instanceNames.names.size()));
}

// The declared slot of a local name of a code unit; -1 when none.
int32_t FindLocalName(const char* codeUnitName, const char* name)
{
    if (codeUnitName == nullptr) return -1;
    for (const LocalNames& l : g_localNames) {
        if (l.codeUnitName != nullptr && std::strcmp(l.codeUnitName, codeUnitName) == 0) return l.locals.Find(name);
    }
    return -1;
}

void FreeLocalNames()
{
    for (LocalNames& l : g_localNames) {
        std::free(l.codeUnitName);
        l.locals.Reset(0);
    }
    g_localNames.clear();
}

bool ReadWord(const uint8_t* table, uint32_t length, uint32_t& at, uint32_t& value)
{
    // Testing length < 4 first keeps the unsigned length - 4 from wrapping. With length 12, at = 8
    // is the last position accepted. On failure neither at nor value changes.
    if (length < 4 || at > length - 4) return false;
    const uint8_t* p = table + at;
    // Assembled byte by byte, low byte first, so neither the alignment of the table nor the byte
    // order of the machine matters: 01 02 00 00 gives 513.
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    at += 4;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Built-in variable registry

void BuiltinVariable_Register(const char* name, TGetVarRoutine getter, TSetVarRoutine setter)
{
    if (g_builtinVariableCount >= BUILTIN_VARIABLE_MAX) {
        Code_ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariable& v = g_builtinVariables[g_builtinVariableCount++];
    // A null name is stored as an empty string, because BuiltinVariable_Find hands each registered
    // name to strcmp.
    v.name = strdup(name != nullptr ? name : "");
    v.getter = getter;
    v.setter = setter;
    v.settable = setter != nullptr ? 1 : 0;
}

int BuiltinVariable_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < g_builtinVariableCount; ++i) {
        if (std::strcmp(g_builtinVariables[i].name, name) == 0) return i;
    }
    return -1;
}

const char* BuiltinVariable_Name(int index)
{
    if (index < 0 || index >= g_builtinVariableCount) return UNKNOWN_BUILTIN;
    return g_builtinVariables[index].name;
}

int BuiltinVariable_Count()
{
    return g_builtinVariableCount;
}

const BuiltinVariable* BuiltinVariable_Get(int index)
{
    if (index < 0 || index >= g_builtinVariableCount) return nullptr;
    return &g_builtinVariables[index];
}

void BuiltinVariable_FreeAll()
{
    for (int i = 0; i < g_builtinVariableCount; ++i) std::free(g_builtinVariables[i].name);
    std::memset(g_builtinVariables, 0, sizeof(g_builtinVariables));
    g_builtinVariableCount = 0;
    Variable_FreeGlobalFlags();
}

// ---------------------------------------------------------------------------
// Name tables

void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount)
{
    g_globalNames.Reset(globalCount > 0 ? static_cast<size_t>(globalCount) : 0);
    g_instanceNames.Reset(instanceCount > 0 ? static_cast<size_t>(instanceCount) : 0);
}

void Variable_GrowNameTables(int32_t globalCount, int32_t instanceCount)
{
    // Unlike Reset, resizing keeps the names already set; a count no larger than the present size
    // changes nothing.
    if (globalCount > Variable_GlobalCount()) g_globalNames.names.resize(static_cast<size_t>(globalCount), nullptr);
    if (instanceCount > static_cast<int32_t>(g_instanceNames.names.size()))
        g_instanceNames.names.resize(static_cast<size_t>(instanceCount), nullptr);
}

int32_t Variable_SetName(const char* name, int32_t scope, int32_t index)
{
    // Built-in names are looked up, not stored: the index argument is ignored and the plain
    // registry index comes back, or -1.
    if (scope == SCOPE_BUILTIN) return BuiltinVariable_Find(name);
    if (scope == SCOPE_GLOBAL || scope == SCOPE_SELF) {
        NameTable& table = scope == SCOPE_GLOBAL ? g_globalNames : g_instanceNames;
        // A slot past the table's size (a damaged variable chunk) is refused.
        if (name == nullptr || index < 0 || static_cast<size_t>(index) >= table.names.size()) return -1;
        table.Set(static_cast<size_t>(index), name);
    }
    // Scopes other than global and self store no name here; they just get the slot turned into an
    // id.
    return index + VARIABLE_ID_SLOT_BASE;
}

int32_t Variable_FindGlobalName(const char* name)
{
    // Returns a bare slot, without VARIABLE_ID_SLOT_BASE added, as Variable_FindInstanceName does
    // too.
    return g_globalNames.Find(name);
}

int32_t Variable_FindInstanceName(const char* name)
{
    return g_instanceNames.Find(name);
}

namespace {

// The global object's variables carry the global names, unless the
// script-object runtime is on: then they are reached as instance names.
int32_t FindGlobalObjectName(const char* name)
{
    return g_ScriptObjectsOn ? g_instanceNames.Find(name) : g_globalNames.Find(name);
}

} // namespace

int32_t Variable_FindNameForObject(const KWObjectBase* object, const char* name)
{
    // The null test matters while g_globalObject is itself null: a null object then still means
    // instance names.
    if (object != nullptr && object == g_globalObject) return FindGlobalObjectName(name);
    return g_instanceNames.Find(name);
}

int32_t Variable_FindName(const char* name)
{
    const int32_t n = g_dynamicNames.Find(name);
    return n < 0 ? -1 : n + DynamicBase() + VARIABLE_ID_SLOT_BASE;
}

int32_t Variable_FindOrAddName(const char* name)
{
    if (name == nullptr) return -1;
    const int32_t id = Variable_FindName(name);
    if (id >= 0) return id;
    g_dynamicNames.names.push_back(strdup(name));
    // Must match the formula in Variable_FindName, or a name would get one id when added and
    // another when found again.
    return static_cast<int32_t>(g_dynamicNames.names.size() - 1) + DynamicBase() + VARIABLE_ID_SLOT_BASE;
}

int32_t Variable_IdOfName(const char* name)
{
    // Built-ins are tried first, so a name registered there gets no dynamic slot through this
    // path.
    const int builtin = BuiltinVariable_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAddName(name);
}

int32_t Variable_IdOfNameInScope(const char* name, int32_t scope, const char* codeUnitName)
{
    // Declared slots come first, and a miss falls back to Variable_IdOfName. A declared global or
    // local thus wins over a built-in of the same name, while in other scopes the built-in wins
    // over an instance name.
    int32_t slot = -1;
    if (scope == SCOPE_GLOBAL) {
        slot = FindGlobalObjectName(name);
    } else if (scope == SCOPE_LOCAL || scope == SCOPE_JS_LOCAL) {
        slot = FindLocalName(codeUnitName, name);
    } else if (BuiltinVariable_Find(name) < 0) {
        slot = g_instanceNames.Find(name);
    }
    return slot >= 0 ? slot + VARIABLE_ID_SLOT_BASE : Variable_IdOfName(name);
}

int32_t Variable_NamedSlotCount()
{
    return DynamicBase() + static_cast<int32_t>(g_dynamicNames.names.size());
}

void Variable_LoadLocalNames(const uint8_t* table, uint32_t length, const char* (*textAt)(uint32_t offset))
{
    // Replaces the records of an earlier load. The table is a run of 32-bit words: the unit count,
    // then for each unit its local count and name offset, followed by one pair of slot index and
    // name offset per local.
    FreeLocalNames();
    uint32_t at = 0, count = 0;
    if (table == nullptr || !ReadWord(table, length, at, count)) return;
    for (uint32_t unit = 0; unit < count; ++unit) {
        uint32_t localCount = 0, nameOffset = 0;
        // A table that ends early stops the load, but the units already read are kept.
        if (!ReadWord(table, length, at, localCount) || !ReadWord(table, length, at, nameOffset)) return;
        // Each local takes 8 bytes: a count larger than what remains is damage.
        if (localCount > (length - at) / 8) return;
        LocalNames record;
        const char* unitName = textAt(nameOffset);
        record.codeUnitName = unitName != nullptr ? strdup(unitName) : nullptr;
        record.locals.Reset(localCount);
        for (uint32_t i = 0; i < localCount; ++i) {
            uint32_t index = 0, localName = 0;
            // The results need no check: the size test above has shown that 8 bytes per local
            // remain. With 24 bytes left, up to 3 locals pass it.
            ReadWord(table, length, at, index);
            ReadWord(table, length, at, localName);
            const char* text = textAt(localName);
            // An index outside the unit's slots or a missing text is skipped, leaving a null entry
            // in the table.
            if (index < localCount && text != nullptr) record.locals.Set(index, text);
        }
        // The vector's copy takes over the string pointers, and FreeLocalNames frees them later. A
        // destructor that freed them in LocalNames or NameTable would leave the stored copy
        // dangling.
        g_localNames.push_back(record);
    }
}

int32_t Variable_LocalGroupCount()
{
    return static_cast<int32_t>(g_localNames.size());
}

const char* Variable_LocalGroupUnit(int32_t group)
{
    // Groups are numbered in the order the units were loaded. Null means a bad group number or a
    // unit without a name.
    return group >= 0 && group < Variable_LocalGroupCount() ? g_localNames[group].codeUnitName : nullptr;
}

int32_t Variable_LocalGroupSize(int32_t group)
{
    return group >= 0 && group < Variable_LocalGroupCount() ? static_cast<int32_t>(g_localNames[group].locals.names.size())
                                                            : 0;
}

const char* Variable_LocalGroupName(int32_t group, int32_t slot)
{
    return group >= 0 && group < Variable_LocalGroupCount() ? g_localNames[group].locals.At(slot) : nullptr;
}

const char* Variable_NameOfId(const char* codeUnitName, int32_t scope, int32_t id)
{
    // Ids below the base are registry indexes; a negative or unregistered one gives the built-in
    // placeholder.
    if (id < VARIABLE_ID_SLOT_BASE) return BuiltinVariable_Name(id);
    return Variable_NameByScope(codeUnitName, scope, id);
}

const char* Variable_NameByScope(const char* codeUnitName, int32_t scope, int32_t id)
{
    const int32_t n = id - VARIABLE_ID_SLOT_BASE;
    if (n < 0) return UNKNOWN_VARIABLE;
    const char* name = nullptr;
    // Without the new format, scope and code unit play no part: the dynamic table alone supplies
    // the name.
    if (!g_NewCodeFormat) {
        name = Variable_DynamicNameOf(id);
    } else if (scope == SCOPE_GLOBAL) {
        // Ids of dynamic names lie past both the global and the instance table, so these lookups
        // miss them and the placeholder results; Variable_DynamicNameOf is the way to name them.
        name = g_globalNames.At(n);
    } else if (scope == SCOPE_LOCAL || scope == SCOPE_JS_LOCAL) {
        for (const LocalNames& l : g_localNames) {
            if (l.codeUnitName != nullptr && codeUnitName != nullptr && std::strcmp(l.codeUnitName, codeUnitName) == 0) {
                name = l.locals.At(n);
                break;
            }
        }
    } else if (scope == SCOPE_SELF || scope == SCOPE_JS_THIS || scope == SCOPE_JS_CHAIN ||
               scope >= VARIABLE_ID_SLOT_BASE) {
        name = g_instanceNames.At(n);
    }
    return name != nullptr ? name : UNKNOWN_VARIABLE;
}

const char* Variable_InstanceNameOf(int32_t id)
{
    // An id below the base turns into a negative index, for which At returns null.
    return g_instanceNames.At(id - VARIABLE_ID_SLOT_BASE);
}

const char* Variable_GlobalNameOf(int32_t id)
{
    return g_globalNames.At(id - VARIABLE_ID_SLOT_BASE);
}

const char* Variable_DynamicNameOf(int32_t id)
{
    // Undoes the numbering of Variable_FindOrAddName: with a base of 25, slot 27 is dynamic entry
    // 2, and slot 24 gives -1 and so null.
    return g_dynamicNames.At(id - VARIABLE_ID_SLOT_BASE - DynamicBase());
}

int32_t Variable_GlobalCount()
{
    return static_cast<int32_t>(g_globalNames.names.size());
}

void Variable_Shutdown()
{
    // The built-in registry is not touched here; BuiltinVariable_FreeAll empties it separately.
    g_globalNames.Reset(0);
    g_instanceNames.Reset(0);
    g_dynamicNames.Reset(0);
    FreeLocalNames();
}
