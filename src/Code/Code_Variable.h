// Variables: the id space, the name tables that map names to ids and back,
// the registry of built-in variables, and reading and writing a variable of
// one instance, of every instance a target matches, of the global object and
// along the scope chain.
//
// Ids: 0 .. 499 a built-in variable (its registry index; every id below 10000
// counts as built-in), 100000 + n value slot n of an instance or object.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <utility>
#include <vector>

class ISerialStream;
class KWObjectBase;

constexpr int32_t VARIABLE_ID_BUILTIN_LIMIT = 10000;
constexpr int32_t VARIABLE_ID_SLOT_BASE = 100000;
constexpr int BUILTIN_VARIABLE_MAX = 500;
constexpr int GLOBAL_FLAG_TABLE_SIZE = 10000;

// Instance scopes as the name lookups see them.
enum : int32_t {
    SCOPE_SELF = -1,
    SCOPE_OTHER = -2,
    SCOPE_ALL = -3,
    SCOPE_NOONE = -4,
    SCOPE_GLOBAL = -5,
    SCOPE_BUILTIN = -6, // global or self: resolves names of built-in variables
    SCOPE_LOCAL = -7,
    SCOPE_JS_THIS = -9,
    SCOPE_JS_CHAIN = -11,
    SCOPE_JS_LOCAL = -12,
};

// ---------------------------------------------------------------------------
// Built-in variable registry.

using TGetVarRoutine = bool (*)(KWObjectBase* self, int32_t arrayIndex, RValue* out);
using TSetVarRoutine = bool (*)(KWObjectBase* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
    char* name; // own copy
    TGetVarRoutine getter;
    TSetVarRoutine setter;
    uint8_t settable; // 1 when a setter is given
};

// Appends an entry; the 501st is refused with "INTERNAL ERROR: Adding too many
// variables" in the message box.
void BuiltinVariable_Register(const char* name, TGetVarRoutine getter, TSetVarRoutine setter);
// First exact match, or -1.
int BuiltinVariable_Find(const char* name);
// "<unknown built-in variable>" outside the registry.
const char* BuiltinVariable_Name(int index);
int BuiltinVariable_Count();
// The registry entry, null outside the registry.
const BuiltinVariable* BuiltinVariable_Get(int index);
// Frees every name, the registry and the global flag table (shutdown).
void BuiltinVariable_FreeAll();

// ---------------------------------------------------------------------------
// Name tables.

// Sizes the global and instance name tables (entries empty).
void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount);
// Lengthens either table to the count given (new entries empty); names kept.
void Variable_GrowNameTables(int32_t globalCount, int32_t instanceCount);
// Scope -5 names global slot `index`, -1 instance slot `index`; both answer
// 100000 + index, or -1 when the index lies outside the table. Scope -6
// answers the built-in variable index of the name (-1 when unknown); any other
// scope 100000 + index.
int32_t Variable_SetName(const char* name, int32_t scope, int32_t index);
// Exact, case-sensitive; -1 when absent.
int32_t Variable_FindGlobalName(const char* name);
int32_t Variable_FindInstanceName(const char* name);
// The slot index a name was declared in for an object: the global names for
// the global object (the instance names while the script-object runtime is
// on), the instance names for every other object; -1 when not declared.
int32_t Variable_FindNameForObject(const KWObjectBase* object, const char* name);
// The dynamic names, those resolved at run time: 100000 + n, or -1;
// FindOrAdd appends a new name. In a data file of the current layout their
// slots come after the declared ones (n counts from the larger declared
// table's size), so they never meet a declared variable.
int32_t Variable_FindName(const char* name);
int32_t Variable_FindOrAddName(const char* name);
// The built-in variable index when the name is registered, else FindOrAddName.
int32_t Variable_IdOfName(const char* name);
// The id a name stands for when code names a variable at run time (the
// variables-by-name built-ins, the debugger's watches), seen from a scope:
// global (-5): the global object's declared slot of the name; local (-7,
// -12): the slot the code unit declared for it; any other scope: a built-in
// variable of that name, else the declared instance slot. A name not declared
// there is resolved by Variable_IdOfName.
int32_t Variable_IdOfNameInScope(const char* name, int32_t scope, const char* codeUnitName = nullptr);
// How many slot ids names reach: the declared slots and the dynamic names'.
int32_t Variable_NamedSlotCount();
// Reads the code-local name table of the function chunk: a count, then per
// code unit (local count n, name offset) and n entries (index, name offset);
// offsets count from the data file's start, 0 meaning no name, and `textAt`
// turns them into texts (null: no name). Reading stops at the first record
// that does not fit the table.
void Variable_LoadLocalNames(const uint8_t* table, uint32_t length, const char* (*textAt)(uint32_t offset));
// The local-variable names read with them: one group per code unit (its
// name), slot k of a group naming local 100000 + k (null where none).
int32_t Variable_LocalGroupCount();
const char* Variable_LocalGroupUnit(int32_t group);
int32_t Variable_LocalGroupSize(int32_t group);
const char* Variable_LocalGroupName(int32_t group, int32_t slot);
// Texts for messages and the debugger; never null.
const char* Variable_NameOfId(const char* codeUnitName, int32_t scope, int32_t id);
const char* Variable_NameByScope(const char* codeUnitName, int32_t scope, int32_t id);
// The name of a slot id in the instance or global name table; null when none.
const char* Variable_InstanceNameOf(int32_t id);
const char* Variable_GlobalNameOf(int32_t id);
const char* Variable_DynamicNameOf(int32_t id);
// Number of global variables: the size of the global name table.
int32_t Variable_GlobalCount();
// Frees the name tables (module shutdown).
void Variable_Shutdown();

// ---------------------------------------------------------------------------
// Access.

// A built-in id: the getter's answer. Otherwise slot id - 100000 of the object
// (or its named-value list when it keeps no slot array). Ids that name no
// registered built-in variable, ids 10000 .. 99999 and slots past a dense
// array are refused with an error (false).
bool Variable_GetByIndex(KWObjectBase* instance, int32_t id, int32_t arrayIndex, RValue* out);
// A built-in id: the setter's answer (false when not settable).
bool Variable_SetByIndex(KWObjectBase* instance, int32_t id, int32_t arrayIndex, RValue* value);

// Global flag table: one byte per global slot, written only by game loads.
void Variable_InitGlobalFlags();
void Variable_FreeGlobalFlags();
uint8_t Variable_GlobalFlag(int32_t id);

// Targets: -3 all instances of the room, 0 .. 99999 an object index, 100000
// and above an instance id; other negative targets match nothing.
// Interpreter side: ids through Variable_GetByIndex; a read that finds nothing
// sets the no-instance flag, a write that finds nothing raises an error.
bool Variable_GetByTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetByTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
// Compiled-code side: slots directly; nothing found reads false and writes nothing.
bool Variable_GetFromTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out);
void Variable_SetOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value);
// The object name a target stands for in messages; "<unknown_object>" when none.
const char* Variable_TargetObjectName(int32_t target);
// The name of the instance's object; "<unknown_object>" for no instance.
const char* Variable_InstanceObjectName(KWObjectBase* instance);

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out);
// Globals in a game save: their count, each global slot, the flag table's
// size and each flag. Loading a save made with another number of globals
// raises "Save game format has changed"; damaged data answers false and
// changes nothing.
//
// Variables named while the game runs (past the declared slots) travel by
// name: a save lists their names ahead of the globals, and each holder (the
// global object, every instance) writes its values of them after its declared
// slots, as a count and pairs of (position in the list, value). A save made
// before the list was kept starts its globals with their count, never
// negative, where the list starts with a negative mark; its holders carry no
// such values.
struct SavedNameList {
    bool listed = false;              // false: the save keeps no list (older saves)
    std::vector<int32_t> globalIds;   // per name: its id on the global object
    std::vector<int32_t> instanceIds; // per name: its id on an instance
};
// The list a save about to be written keeps: each name made at run time whose
// slot lies past the globals' declared slots or past `instanceCount`.
SavedNameList Variable_RunTimeNames(int32_t instanceCount);
// A holder's set values of the listed names whose slots lie past its
// `declared` ones; nothing when the list is not kept.
void Variable_SaveRunTimeValues(ISerialStream* stream, const SavedNameList& names, KWObjectBase* holder,
                                int32_t declared);
// Reads those values into an instance at the ids their names have on it;
// false when damaged. Nothing is read when the list is not kept.
bool Variable_LoadRunTimeValues(ISerialStream* stream, const SavedNameList& names, KWObjectBase* holder);
void Variable_SaveGlobals(ISerialStream* stream, const SavedNameList& names);
bool Variable_LoadGlobals(ISerialStream* stream);
// The two halves of a load, for a caller that reads the whole save before it
// changes anything: the values read into a holder, then put in place.
struct SavedGlobals {
    SavedGlobals() = default;
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;
    ~SavedGlobals();
    SavedNameList names;
    std::vector<std::pair<int32_t, RValue>> runTime; // (id, value) of the names made at run time
    std::vector<RValue> values;
    std::vector<uint8_t> flags;
};
bool Variable_ReadSavedGlobals(ISerialStream* stream, SavedGlobals* saved);
void Variable_ApplySavedGlobals(SavedGlobals* saved);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);

// The scope chain of the script-object runtime, from the global object on.
bool Variable_GetInChain(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetInChain(int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_DeleteInChain(int32_t id, int32_t arrayIndex);

// ---------------------------------------------------------------------------
// Seams filled by later modules.

// What target access needs of instances, objects and the runner's pending
// lists; the instance and room modules install these. Without them no target
// matches anything.
enum class InstanceWalkList {
    Room,                // the current room's active list, in depth order
    Object,              // the instances of an object and its descendants, oldest first
    PendingObjectChange, // instances whose change of object is not applied yet
    PendingActivation,   // instances waiting for activation
};
using InstanceVisitor = bool (*)(KWObjectBase* instance, void* context); // false stops the walk
struct InstanceWalkHooks {
    void (*forEach)(InstanceWalkList list, int32_t objectIndex, InstanceVisitor visit, void* context);
    // The instance of an id unless it is marked for deletion (deactivated allowed).
    KWObjectBase* (*findById)(int32_t id);
    // Neither marked for deletion nor deactivated.
    bool (*isAvailable)(KWObjectBase* instance);
    int32_t (*objectIndexOf)(KWObjectBase* instance);
    // True when `object` is `ancestor` or one of its descendants.
    bool (*objectIsA)(int32_t object, int32_t ancestor);
    // Null for an unknown object.
    const char* (*objectName)(int32_t objectIndex);
};
extern InstanceWalkHooks g_instanceWalks;
