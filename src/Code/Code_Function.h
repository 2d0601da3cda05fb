// The table of built-in routines that scripts call, lookup of routine ids by
// name, and the typed argument getters every built-in reads its arguments with.
#pragma once

#include "Code/Code_Object.h"
#include "Code/RValue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

class CInstance;

// A built-in: writes its result into `result`, which the caller set undefined.
using TRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Declares or defines a built-in routine (arguments may go unused).
#define BUILTIN_ROUTINE(name)                                                                                     \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// A built-in's direct entry for compiled code: it handles the common case
// with the arguments read in place through the caller's pointers, reading
// them all before it writes the result, and reports nothing: it returns
// false, having changed nothing, to leave every other case (and every error
// report) to the routine.
using TDirectRoutine = bool (*)(RValue& result, int argc, RValue** args);

constexpr int BUILTIN_NAME_SIZE = 64; // 63 characters and the terminator

struct BuiltinRoutine {
    char name[BUILTIN_NAME_SIZE];
    TRoutine routine;
    int32_t argCount; // -1: any count
    uint8_t flag;     // stored for the registering module, not interpreted here
    int32_t reserved; // always -1
    TDirectRoutine direct; // null for most built-ins
    // Self and other may be any script object (the object runtime's hooks,
    // routines that run scripts or read variables by name). Every other
    // routine works on instances and is given null for a holder that is not
    // one (the global object, a plain object a script called it on).
    bool anyHolder;
};

// Routine id ranges.
constexpr int32_t ROUTINE_ID_SCRIPT_BASE = 100000;
constexpr int32_t ROUTINE_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t ROUTINE_ID_EXTENSION_BASE = 500000;

// Appends a routine; returns the new count, or -1 (nothing registered) when the
// name is null or does not fit the record.
int Builtin_Register(const char* name, TRoutine routine, int argCount, bool flag);
// One row of a module's table of built-ins; the table is registered in order.
struct BuiltinTableEntry {
    const char* name;
    TRoutine routine;
    int argCount;
    bool flag;
    TDirectRoutine direct = nullptr;
};
// Gives the record of id a direct entry (ids outside the table are ignored).
void Builtin_SetDirect(int id, TDirectRoutine direct);
// Lets every record of the name take any script object as self and other.
void Builtin_AcceptAnyHolder(const char* name);
// True when the routine is one of the table's and works on instances only;
// false for routines outside the table (the object runtime's own members).
bool Builtin_NeedsInstance(TRoutine routine);

// The holder a routine is given as self or other: the holder itself when it
// is an instance (or none) or when the routine takes any holder; else null,
// so a routine that works on instances never treats another object as one.
inline CInstance* Builtin_Holder(bool anyHolder, CInstance* holder)
{
    if (anyHolder || holder == nullptr) return holder;
    return reinterpret_cast<KWObjectBase*>(holder)->m_objectKind == OBJECT_KIND_INSTANCE ? holder : nullptr;
}
template <size_t N>
void Builtin_RegisterTable(const BuiltinTableEntry (&table)[N])
{
    for (const BuiltinTableEntry& entry : table) {
        const int count = Builtin_Register(entry.name, entry.routine, entry.argCount, entry.flag);
        if (entry.direct != nullptr) Builtin_SetDirect(count - 1, entry.direct);
    }
}
// The first record of exactly that name gets the new routine (and loses its
// direct entry, which would pass the new routine by).
void Builtin_Replace(const char* name, TRoutine routine);
// Scripts first, then extension functions, "script_execute" when interpreted,
// then built-ins. id is -1 when not found.
bool Builtin_Find(const char* name, int* id);
int Builtin_Count();
void Builtin_FreeAll();

// The routine being called (set around every call by the call bridge); its
// name goes into argument error texts, "(null)" outside any call.
extern const BuiltinRoutine* g_currentBuiltin;

// The registered routines, in id order.
struct BuiltinTable {
    BuiltinRoutine* entries = nullptr;
    int count = 0;
    int capacity = 0;
};
extern BuiltinTable g_builtinTable;

// False (outputs untouched) for an id outside the table; null outputs are
// skipped. Inline, as the interpreter names every built-in it calls.
inline bool Builtin_GetInfo(int id, const char** name, TRoutine* routine, int* argCount, bool* flag)
{
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(g_builtinTable.count)) return false;
    const BuiltinRoutine& record = g_builtinTable.entries[id];
    if (name) *name = record.name;
    if (routine) *routine = record.routine;
    if (argCount) *argCount = record.argCount;
    if (flag) *flag = record.flag != 0;
    return true;
}

// Calls a routine with fewer arguments than its registered count: it reads
// a copy of the arguments followed by undefined values up to that count, so
// a routine that reads its registered arguments by position never reads
// past what the caller passed. The given arguments are copied back
// afterwards (the routine may have taken one over).
void Builtin_CallPadded(TRoutine routine, int registered, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args);

// Calls `routine` of `record` (already made current) with the arguments as
// given, or padded when they are fewer than its registered count.
inline void Builtin_Invoke(TRoutine routine, const BuiltinRoutine* record, RValue& result, CInstance* self,
                           CInstance* other, int argc, RValue* args)
{
    self = Builtin_Holder(record->anyHolder, self);
    other = Builtin_Holder(record->anyHolder, other);
    if (__builtin_expect(argc < record->argCount, 0))
        Builtin_CallPadded(routine, record->argCount, result, self, other, argc, args);
    else
        routine(result, self, other, argc, args);
}

// Calls built-in `id` with the result set undefined first and the routine
// marked current for error texts; false for an id outside the table. Inline,
// as compiled code and the interpreter call built-ins all the time.
inline bool Builtin_Call(int id, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(g_builtinTable.count)) return false;
    ValueFree(result);
    const BuiltinRoutine* saved = g_currentBuiltin;
    const BuiltinRoutine* record = &g_builtinTable.entries[id];
    g_currentBuiltin = record;
    // The table may grow during the call; take the routine first.
    const TRoutine routine = record->routine;
    if (routine) Builtin_Invoke(routine, record, result, self, other, argc, args);
    g_currentBuiltin = saved;
    return true;
}

// Name resolvers of the script table and the extension table; they return the
// index of the script or extension function of that name, or -1.
using BuiltinNameResolver = int (*)(const char* name);
extern BuiltinNameResolver g_builtinFindScript;
extern BuiltinNameResolver g_builtinFindExtension;
// Compiled mode binds every code unit to a native routine; "script_execute" is
// then an ordinary built-in.
extern bool g_compiledMode;

// Argument getters: argument i (0-based) converted, or the neutral result
// after a raised type error (arguments are numbered from 1 in messages).
// A real where a number is wanted and a string where a text is are answered
// inline; the other kinds go to the out-of-line halves.
double GetArgRealOther(RValue* args, int i);
float GetArgFloatOther(RValue* args, int i);
int32_t GetArgInt32Other(RValue* args, int i);
int64_t GetArgInt64Other(RValue* args, int i);
const char* GetArgStringOther(RValue* args, int i);
inline double GetArgReal(RValue* args, int i)
{
    return args[i].kind == VALUE_REAL ? args[i].val : GetArgRealOther(args, i);
}
// A real that is not finite gives 0.
inline float GetArgFloat(RValue* args, int i)
{
    if (args[i].kind != VALUE_REAL) return GetArgFloatOther(args, i);
    const double d = args[i].val;
    return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
}
inline int32_t GetArgInt32(RValue* args, int i)
{
    if (args[i].kind != VALUE_REAL) return GetArgInt32Other(args, i);
    const double d = args[i].val;
    return std::isfinite(d) ? RealToInt32(d) : 0;
}
inline int64_t GetArgInt64(RValue* args, int i)
{
    if (args[i].kind != VALUE_REAL) return GetArgInt64Other(args, i);
    const double d = args[i].val;
    return std::isfinite(d) ? RealToInt64(d) : 0;
}
uint32_t GetArgUint32(RValue* args, int i);
bool GetArgBool(RValue* args, int i);
intptr_t GetArgIntOrPointer(RValue* args, int i);
inline const char* GetArgString(RValue* args, int i)
{
    if (args[i].kind != VALUE_STRING) return GetArgStringOther(args, i);
    return args[i].pString != nullptr ? args[i].pString->text : nullptr;
}

// Number conversion of a script object argument (the object runtime installs
// it); without it an object converts to NaN.
using ObjectToNumberHook = double (*)(RValue& object);
extern ObjectToNumberHook g_objectToNumberHook;
