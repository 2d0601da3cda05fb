// The built-in routine table, name lookup, calls by id and the argument getters.
#include "Code/Code_Function.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_TextNumber.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

const BuiltinRoutine* g_currentBuiltin = nullptr;
BuiltinTable g_builtinTable;
BuiltinNameResolver g_builtinFindScript = nullptr;
BuiltinNameResolver g_builtinFindExtension = nullptr;
bool g_compiledMode = true;
ObjectToNumberHook g_objectToNumberHook = nullptr;

namespace {

// Label handed to the memory manager with the line number when the table grows.
const char* const kFunctionSource = "Files/Code/Code_Function";
constexpr int kTableGrowth = 500;
// Counts changes to the table (records added, replaced or marked).
uint64_t g_builtinTableChanges = 0;


const char* CurrentName() { return g_currentBuiltin ? g_currentBuiltin->name : "(null)"; }

// Reports the error only. Each getter still returns its own neutral value afterwards.
void RaiseKind(RValue* args, int i, const char* expecting)
{
    Error_Raise("%s argument %d incorrect type (%d) expecting a %s", CurrentName(), i + 1,
                static_cast<int>(ValueKind(args[i])), expecting);
}

// Number of a string or object argument, as the script runtime converts it.
double ScriptNumber(RValue& v)
{
    if (ValueKind(v) == VALUE_STRING) return Text_ToScriptNumber(ValueStringText(v));
    // The NaN passes unchanged through GetArgReal, while the integer getters turn it into 0.
    return g_objectToNumberHook ? g_objectToNumberHook(v) : NAN;
}

bool IsFinite(double d) { return std::isfinite(d); }

// The number an argument gives to the real-based getters; false for kinds
// that have none.
bool ArgNumber(RValue& v, double* out)
{
    // Pointers, arrays, undefined and unset values fall to the default, which makes the calling
    // getter raise its type error.
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: *out = v.val; return true;
    case VALUE_INT32: *out = v.v32; return true;
    case VALUE_INT64: *out = static_cast<double>(v.v64); return true;
    case VALUE_STRING:
    case VALUE_OBJECT: *out = ScriptNumber(v); return true;
    default: return false;
    }
}

} // namespace

// The result is a count, so the new routine's id is one less: the first registration returns 1 and
// gets id 0. Duplicate names are accepted, and lookup by name then finds the earlier record.
int Builtin_Register(const char* name, TRoutine routine, int argCount, bool flag)
{
    if (name == nullptr) return -1;
    const size_t length = std::strlen(name);
    // A name of 63 characters still fits with its terminator; one of 64 is refused.
    if (length >= BUILTIN_NAME_SIZE) {
        g_runnerConsole->Output("Builtin_Register :: name too long (%zu characters, at most %d): %.63s...\n", length,
                                BUILTIN_NAME_SIZE - 1, name);
        return -1;
    }
    BuiltinTable& table = g_builtinTable;
    // Growth comes before the reference to the new record is taken, because resizing may move the
    // whole table.
    if (table.count == table.capacity) {
        table.capacity += kTableGrowth;
        MemoryManager::ResizeVar(table.entries, sizeof(BuiltinRoutine) * static_cast<size_t>(table.capacity),
                                 kFunctionSource, __LINE__);
    }
    BuiltinRoutine& record = table.entries[table.count];
    // Every field is set from here on, so the record does not depend on what the resized memory
    // held.
    std::memcpy(record.name, name, length + 1);
    record.routine = routine;
    record.argCount = argCount;
    record.flag = flag ? 1 : 0;
    record.reserved = -1;
    record.direct = nullptr;
    record.anyHolder = false;
    ++g_builtinTableChanges;
    return ++g_builtinTable.count;
}

void Builtin_AcceptAnyHolder(const char* name)
{
    // Goes through the whole table without stopping, so duplicate names are marked too. `name`
    // must not be null.
    for (int i = 0; i < g_builtinTable.count; ++i)
        if (std::strcmp(g_builtinTable.entries[i].name, name) == 0) g_builtinTable.entries[i].anyHolder = true;
    ++g_builtinTableChanges;
}

bool Builtin_NeedsInstance(TRoutine routine)
{
    // Routine -> whether it works on instances only, rebuilt after the table changed.
    static std::unordered_map<TRoutine, bool> needs;
    // The change counter starts at 0, so this value forces a build on the first call.
    static uint64_t builtFor = ~uint64_t{0};
    if (builtFor != g_builtinTableChanges) {
        needs.clear();
        for (int i = 0; i < g_builtinTable.count; ++i) {
            const BuiltinRoutine& record = g_builtinTable.entries[i];
            if (record.routine == nullptr) continue;
            // A routine registered under several names has one entry. If any of its records
            // accepts any holder, the answer becomes false for the routine as a whole.
            const auto [at, added] = needs.emplace(record.routine, !record.anyHolder);
            if (!added && record.anyHolder) at->second = false;
        }
        builtFor = g_builtinTableChanges;
    }
    const auto found = needs.find(routine);
    return found != needs.end() && found->second;
}

void Builtin_SetDirect(int id, TDirectRoutine direct)
{
    // As unsigned, a negative id becomes very large and fails the same comparison.
    // Builtin_RegisterTable relies on this: a failed registration returns -1, and it then passes
    // -2. The change counter stays put because the holder lookup does not use direct entries.
    if (static_cast<unsigned>(id) < static_cast<unsigned>(g_builtinTable.count)) g_builtinTable.entries[id].direct = direct;
}

// The id, argument count, flag and holder rule stay as registered. An unknown name changes
// nothing.
void Builtin_Replace(const char* name, TRoutine routine)
{
    if (name == nullptr) return;
    for (int i = 0; i < g_builtinTable.count; ++i) {
        if (std::strcmp(g_builtinTable.entries[i].name, name) == 0) {
            g_builtinTable.entries[i].routine = routine;
            g_builtinTable.entries[i].direct = nullptr;
            // The holder lookup is keyed by routine address, so it must be rebuilt to know the new
            // one.
            ++g_builtinTableChanges;
            return;
        }
    }
}

// The order decides which routine wins when names clash: a script hides a built-in of the same
// name. The id's range tells the caller the kind: script 5 gives 100005, extension function 2
// gives 500002, and a built-in gives its table index.
bool Builtin_Find(const char* name, int* id)
{
    *id = -1;
    if (name == nullptr || *name == '\0') return false;
    const int script = g_builtinFindScript ? g_builtinFindScript(name) : -1;
    if (script >= 0) {
        *id = script + ROUTINE_ID_SCRIPT_BASE;
        return true;
    }
    const int extension = g_builtinFindExtension ? g_builtinFindExtension(name) : -1;
    if (extension >= 0) {
        *id = extension + ROUTINE_ID_EXTENSION_BASE;
        return true;
    }
    // In compiled mode this is skipped, and the name is looked up in the table like any other.
    if (!g_compiledMode && std::strcmp(name, "script_execute") == 0) {
        *id = ROUTINE_ID_SCRIPT_EXECUTE;
        return true;
    }
    for (int i = 0; i < g_builtinTable.count; ++i) {
        if (std::strcmp(g_builtinTable.entries[i].name, name) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

// Needs `argc` to be at most `registered`, as both blocks are sized by the latter. With 2
// arguments given and 5 registered, slots 0 and 1 are copies and slots 2 to 4 are undefined.
void Builtin_CallPadded(TRoutine routine, int registered, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args)
{
    constexpr int kInline = 16;
    RValue inlineBlock[kInline];
    std::vector<RValue> heapBlock;
    RValue* padded = inlineBlock;
    // Up to 16 values stay on the stack, which spares the common call a heap allocation.
    if (registered > kInline) {
        heapBlock.resize(static_cast<size_t>(registered));
        padded = heapBlock.data();
    }
    const size_t given = static_cast<size_t>(argc > 0 ? argc : 0);
    // A bytewise copy, not a value copy: the caller's arguments and these slots stand for the same
    // values until the copy back.
    if (given > 0) std::memcpy(static_cast<void*>(padded), args, sizeof(RValue) * given);
    for (int i = static_cast<int>(given); i < registered; ++i) ValueMakeUndefined(padded[i]);
    // The routine still receives the original `argc`, so it can tell given arguments from padding.
    routine(result, self, other, argc, padded);
    if (given > 0) std::memcpy(static_cast<void*>(args), padded, sizeof(RValue) * given);
    // Only the padding is freed, since the routine may have stored something there. The given
    // values belong to the caller again.
    for (int i = static_cast<int>(given); i < registered; ++i) ValueFree(padded[i]);
}

int Builtin_Count() { return g_builtinTable.count; }

// Resetting the count makes every built-in id invalid, and the counter makes Builtin_NeedsInstance
// drop its old entries.
void Builtin_FreeAll()
{
    MemoryManager::Free(g_builtinTable.entries);
    g_builtinTable = BuiltinTable{};
    ++g_builtinTableChanges;
}

// Unlike the other number getters, this one lets NaN and infinity through.
double GetArgRealOther(RValue* args, int i)
{
    double d;
    if (ArgNumber(args[i], &d)) return d;
    RaiseKind(args, i, "Number (KWGR)");
    return 0.0;
}

float GetArgFloatOther(RValue* args, int i)
{
    const uint32_t kind = ValueKind(args[i]);
    double d;
    // Strings and objects are shut out before ArgNumber could convert them, so a string that
    // GetArgReal accepts raises an error here.
    if (kind != VALUE_STRING && kind != VALUE_OBJECT && ArgNumber(args[i], &d)) return IsFinite(d) ? static_cast<float>(d) : 0.0f;
    RaiseKind(args, i, "Number (KWGF)");
    return 0.0f;
}

int32_t GetArgInt32Other(RValue* args, int i)
{
    RValue& v = args[i];
    switch (ValueKind(v)) {
    case VALUE_INT32: return v.v32;
    // Integers skip the route through double. An int64 keeps its low 32 bits, so 4294967301 gives
    // 5.
    case VALUE_INT64: return static_cast<int32_t>(v.v64);
    default: break;
    }
    double d;
    if (ArgNumber(v, &d)) return IsFinite(d) ? RealToInt32(d) : 0;
    RaiseKind(args, i, "Number (KWGI32)");
    return 0;
}

uint32_t GetArgUint32(RValue* args, int i)
{
    RValue& v = args[i];
    switch (ValueKind(v)) {
    case VALUE_INT32: return static_cast<uint32_t>(v.v32);
    case VALUE_INT64: return static_cast<uint32_t>(v.v64);
    default: break;
    }
    double d;
    // Going through 64 bits keeps the upper half of the unsigned range: 4294967295.0 fits there,
    // though not in an int32. A real -1 wraps to 4294967295.
    if (ArgNumber(v, &d)) return IsFinite(d) ? static_cast<uint32_t>(RealToInt64(d)) : 0u;
    RaiseKind(args, i, "Number (KWGU32)");
    return 0;
}

int64_t GetArgInt64Other(RValue* args, int i)
{
    RValue& v = args[i];
    switch (ValueKind(v)) {
    case VALUE_INT32: return v.v32;
    // Returned directly because a double cannot hold every int64: 9007199254740993 would come back
    // as 9007199254740992.
    case VALUE_INT64: return v.v64;
    default: break;
    }
    double d;
    if (ArgNumber(v, &d)) return IsFinite(d) ? RealToInt64(d) : 0;
    Error_Raise("%s argument %d incorrect type expecting a Number", CurrentName(), i + 1);
    return 0;
}

bool GetArgBool(RValue* args, int i)
{
    const RValue& v = args[i];
    switch (ValueKind(v)) {
    // A real must exceed one half, so 0.5 and all negatives are false. A bool is true for any
    // nonzero value, and strings and objects raise an error.
    case VALUE_REAL: return v.val > 0.5;
    case VALUE_BOOL: return v.val != 0.0;
    case VALUE_INT32: return v.v32 > 0;
    case VALUE_INT64: return v.v64 > 0;
    default: break;
    }
    RaiseKind(args, i, "Number (KWGB)");
    return false;
}

intptr_t GetArgIntOrPointer(RValue* args, int i)
{
    const RValue& v = args[i];
    switch (ValueKind(v)) {
    case VALUE_REAL: return RealToInt32(v.val);
    case VALUE_INT32: return v.v32;
    // Cut to 32 bits and then sign-extended, so 4294967295 gives -1. Only the pointer kind keeps
    // its full width.
    case VALUE_INT64: return static_cast<int32_t>(v.v64);
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v.ptr);
    default: break;
    }
    RaiseKind(args, i, "Number or Pointer");
    return -1;
}

const char* GetArgStringOther(RValue* args, int i)
{
    const RValue& v = args[i];
    switch (ValueKind(v)) {
    case VALUE_STRING: return ValueStringText(v);
    // An object gives null without an error, so callers must expect null even when nothing was
    // reported. Numbers are not turned into text; they raise the error below.
    case VALUE_OBJECT: return nullptr;
    default: break;
    }
    RaiseKind(args, i, "String (KWGS)");
    return nullptr;
}
