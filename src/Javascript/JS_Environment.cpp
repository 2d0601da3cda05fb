/*
 * Builds the global object that scripts see and ties the runtime's set-up, garbage collection
 * roots and shutdown together. JS_SetupGlobalEnvironment clears the shared prototypes, runs the
 * set-up routines in a fixed order and then registers MarkRuntimeRoots with the collector;
 * JS_ReleaseGlobalEnvironment undoes this. The built-in routines, constants and exposed variables
 * go on a separate object, lw, that is linked behind the global one. Small helpers create function
 * objects and store properties together with their attribute flags, and parseInt and parseFloat
 * are implemented here as well.
 */
#include "Javascript/JS_Environment.h"

#include "Code/Code_Collector.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Date.h"
#include "Javascript/JS_Error.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Json.h"
#include "Javascript/JS_Math.h"
#include "Javascript/JS_Number.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_String.h"
#include "Javascript/JS_Text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {


void SetString(KWObjectBase* object, const char* name, const char* text)
{
    RValue v;
    ValueMakeString(v, text);
    JS_SetInternal(object, name, v);
    ValueFree(v);
}

// Flags of 0 leave VALUE_FLAG_ENUMERABLE off, as for NaN, Infinity and the length of functions.
void SetReal(KWObjectBase* object, const char* name, double value, uint32_t flags)
{
    RValue v;
    ValueMakeReal(v, value);
    v.flags = flags;
    JS_StoreProperty(object, name, v);
}

void AddObject(KWObjectBase* object, const char* name, KWObjectBase* value, uint32_t flags)
{
    RValue v;
    ValueMakeObjectPointer(v, value);
    v.flags = flags;
    JS_StoreProperty(object, name, v);
}

// Stores the default property routines as raw pointers, so whoever reads one back must cast it to
// the exact type of the routine stored under that name.
void SetDefaultRoutines(KWObjectBase* object)
{
    JS_SetInternalPointer(object, "[[GetOwnProperty]]", reinterpret_cast<void*>(JS_DefaultGetOwnProperty));
    JS_SetInternalPointer(object, "[[Delete]]", reinterpret_cast<void*>(JS_DefaultDelete));
    JS_SetInternalPointer(object, "[[DefineOwnProperty]]", reinterpret_cast<void*>(JS_DefaultDefineOwnProperty));
}

// The function object of a built-in routine on `lw`: callable, never constructed.
KWObjectBase* BuiltinFunction(TRoutine routine, int argCount)
{
    // The prototype is taken from g_jsPrototypes at the time of the call, so that field has to be
    // filled before any function object is made. Without a [[Construct]] entry the object can only
    // be called.
    KWObjectBase* function = JS_AllocObject();
    JS_SetPrototype(function, g_jsPrototypes.function);
    SetString(function, "[[Class]]", "Function");
    RValue one;
    ValueMakeReal(one, 1.0);
    JS_SetInternal(function, "[[Extensible]]", one);
    JS_SetInternalPointer(function, "[[Call_Cpp]]", reinterpret_cast<void*>(routine));
    JS_SetInternalPointer(function, "[[HasInstance]]", reinterpret_cast<void*>(JS_FunctionHasInstance));
    SetReal(function, "length", argCount, 0);
    return function;
}


// The five white-space bytes parseInt and parseFloat skip.
const char* SkipLeadingSpace(const char* p)
{
    while (*p == 9 || *p == 10 || *p == 12 || *p == 13 || *p == 32) ++p;
    return p;
}

// The text of argument 0 into `text`; false after the TypeError.
bool ArgumentText(int argc, RValue* args, RValue& text, const char* message)
{
    // Text becomes a valid value first, so the failure path can free it whatever the conversion
    // did. The caller must have checked that there is an argument, since args[0] is read
    // unconditionally. After true the caller owns the text and has to free it; after false it is
    // already freed.
    ValueMakeUndefined(text);
    if (F_JS_ToString(text, args[0]) != JS_DONE || ValueKind(text) != VALUE_STRING) {
        ValueFree(text);
        JS_RaiseTypeError(message);
        return false;
    }
    (void)argc;
    return true;
}

} // namespace

void JS_StoreProperty(KWObjectBase* object, const char* name, const RValue& value)
{
    const uint32_t flags = value.flags;
    JS_SetInternal(object, name, value);
    // The flags are written to the entry after the store, so the property ends up with exactly the
    // attributes the caller set on the value. The entry is used without a null check because the
    // line above has just stored it.
    JS_OwnEntry(object, name)->flags = flags;
}

void JS_AddMethod(KWObjectBase* object, const char* name, JSNativeRoutine routine, double length, uint32_t flags)
{
    RValue v;
    ValueMakeObjectPointer(v, JS_NewNativeFunctionObject(routine, length, false));
    v.flags = flags;
    JS_StoreProperty(object, name, v);
}

KWObjectBase* JS_NewNativeFunctionObject(JSNativeRoutine routine, double length, bool constructible)
{
    KWObjectBase* function = BuiltinFunction(routine, 0);
    // BuiltinFunction takes an integer count, so it gets 0 and the real length replaces it here.
    SetReal(function, "length", length, 0);
    // A constructor with its own way of building objects passes false and sets [[Construct]]
    // itself, as JS_SetupDate does.
    if (constructible) JS_SetInternalPointer(function, "[[Construct]]", reinterpret_cast<void*>(JS_NewObject));
    return function;
}

// Stands behind the four URI functions: scripts find them on the global object, but calling one
// raises a ReferenceError.
void JS_Unimplemented(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JS_RaiseReferenceError("unimplemented function");
}

void JS_ParseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    // The result starts as NaN, so each early return below already leaves the right answer for
    // missing, unconvertible or digitless input.
    ValueMakeReal(result, std::numeric_limits<double>::quiet_NaN());
    if (argc < 1) return;
    RValue text;
    if (!ArgumentText(argc, args, text, "parseInt expects a string as the first argument")) return;
    const char* p = SkipLeadingSpace(ValueStringText(text) != nullptr ? ValueStringText(text) : "");
    int32_t sign = 1;
    if (*p == '-') sign = -1, ++p;
    else if (*p == '+') ++p;
    // Radix 0 means none was given and lets the prefix decide; a failed conversion of the second
    // argument leaves it at 0 too.
    int32_t radix = 0;
    if (argc > 1) {
        RValue r;
        ValueMakeReal(r, 0);
        if (F_JS_ToInt32(r, args[1]) == JS_DONE) radix = static_cast<int32_t>(r.val);
    }
    // The 0x prefix is skipped only for radix 16, given or detected. With radix 10 the text 0x1F
    // stops at the x and gives 0.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (radix == 0) {
        radix = hexPrefix ? 16 : 10;
        if (hexPrefix) p += 2;
    } else if (radix < 2 || radix > 36) {
        ValueFree(text);
        return;
    } else if (radix == 16 && hexPrefix) {
        p += 2;
    }
    const auto digit = [radix](char c) {
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
        // A digit too large for the radix counts as no digit and ends the number, as the
        // terminating zero does: 129 in radix 8 gives 10.
        return value < radix ? value : -1;
    };
    if (digit(*p) < 0) {
        ValueFree(text);
        return;
    }
    uint32_t accumulated = 0; // 32-bit arithmetic that wraps
    for (int d; (d = digit(*p)) >= 0; ++p) accumulated = accumulated * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    // The sign is applied in unsigned arithmetic, where -1 is 4294967295: times 5 it wraps to
    // 4294967291, which reads as -5 when signed.
    ValueMakeReal(result, static_cast<int32_t>(static_cast<uint32_t>(sign) * accumulated));
    ValueFree(text);
}

void JS_ParseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    ValueMakeReal(result, std::numeric_limits<double>::quiet_NaN());
    if (argc < 1) return;
    RValue text;
    if (!ArgumentText(argc, args, text, "parseFloat expects a string as the first argument")) return;
    const char* p = SkipLeadingSpace(ValueStringText(text) != nullptr ? ValueStringText(text) : "");
    // strtod skips the C library's white space as well, the vertical tab
    // among it.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // The longest decimal literal: sign, digits, point, fraction, exponent.
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    // Counts digits on both sides of the point, so 5. and .5 are numbers while a lone point leaves
    // the NaN.
    int digits = 0;
    while (*q >= '0' && *q <= '9') ++q, ++digits;
    if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9') ++q, ++digits;
    }
    if (digits > 0 && (*q == 'e' || *q == 'E')) {
        // The exponent is scanned with a separate pointer and joins the literal only once a digit
        // is found, so 2e+ is read as 2.
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            q = e;
        }
    }
    if (digits > 0) {
        // strtod gets a copy of just the scanned part, because on the whole text it would also
        // accept forms such as hexadecimal: 0x1A gives 0 here, not 26.
        const std::string literal(p, q);
        errno = 0;
        const double value = std::strtod(literal.c_str(), nullptr);
        // ERANGE is reported for tiny values as well, so infinity is tested too: 1e999 leaves the
        // NaN, while an underflowing 1e-999 is stored.
        if (!(errno == ERANGE && std::isinf(value))) ValueMakeReal(result, value);
    }
    ValueFree(text);
}

void JS_SetupGlobalObject()
{
    KWObjectBase* global = g_globalObject;
    RValue v;
    ValueMakeUndefined(v);
    JS_StoreProperty(global, "undefined", v);
    SetReal(global, "NaN", std::numeric_limits<double>::quiet_NaN(), 0);
    SetReal(global, "Infinity", INFINITY, 0);
    JS_AddMethod(global, "isNaN", JS_IsNaNBuiltin, 0);
    JS_AddMethod(global, "isFinite", JS_IsFiniteBuiltin, 0);
    JS_AddMethod(global, "parseInt", JS_ParseInt, 0);
    JS_AddMethod(global, "parseFloat", JS_ParseFloat, 0);
    for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
        JS_AddMethod(global, name, JS_Unimplemented, 0);
    JS_SetPrototype(global, g_jsPrototypes.object);
    SetString(global, "[[Class]]", "Object");
    ValueMakeReal(v, 1.0);
    JS_SetInternal(global, "[[Extensible]]", v);
    // The global object is not created in this routine, so its prototype, class, extensible mark
    // and default routines are filled in by hand.
    SetDefaultRoutines(global);

    KWObjectBase* lw = JS_NewPlainObject();
    JS_SetPrototype(lw, g_jsPrototypes.object);
    for (int id = 0; id < g_builtinTable.count; ++id) {
        const BuiltinRoutine& entry = g_builtinTable.entries[id];
        AddObject(lw, entry.name, BuiltinFunction(entry.routine, entry.argCount), VALUE_FLAG_ENUMERABLE);
    }
    for (int i = 0; i < Constant_Count(); ++i) {
        const RValue* value = nullptr;
        const char* name = Constant_At(i, &value);
        // The constant named global is left out of lw; that name is bound on the global object
        // itself further down.
        if (name == nullptr || std::strcmp(name, "global") == 0) continue;
        // Works on a copy, so setting the flags does not touch the constant table; the copy is
        // freed on every pass.
        JS_CopyValue(v, *value);
        v.flags = VALUE_FLAG_ENUMERABLE;
        JS_StoreProperty(lw, name, v);
        ValueFree(v);
    }
    for (int i = 0; i < BuiltinVariable_Count(); ++i) {
        const BuiltinVariable* variable = BuiltinVariable_Get(i);
        if (variable == nullptr || variable->name == nullptr || !JS_IsExposedBuiltinVariable(variable->name)) continue;
        // Variables are stored as getter and setter pairs rather than as values, unlike the
        // constants above.
        AddObject(lw, variable->name, JS_NewAccessorPair(variable->getter, variable->setter), VALUE_FLAG_ENUMERABLE);
    }
    AddObject(global, "lw", lw, VALUE_FLAG_ENUMERABLE);
    // This makes the global object a property of itself, so code that walks properties recursively
    // has to cope with a cycle.
    AddObject(global, "global", global, VALUE_FLAG_ENUMERABLE);
    // The scope chain runs from the global object to lw and ends there.
    global->m_scopeNext = lw;
    lw->m_scopeNext = nullptr;
}

// Maps each resource name to its index as an enumerable number. It has to follow
// JS_SetupGlobalEnvironment, which resets and refills the prototypes; without a global object it
// does nothing.
void JS_CreateResourceObject(const std::vector<std::pair<std::string, int32_t>>& resources)
{
    if (g_globalObject == nullptr) return;
    KWObjectBase* resource = JS_NewPlainObject();
    JS_SetPrototype(resource, g_jsPrototypes.object);
    for (const auto& [name, index] : resources) SetReal(resource, name.c_str(), index, VALUE_FLAG_ENUMERABLE);
    AddObject(g_globalObject, "resource", resource, VALUE_FLAG_ENUMERABLE);
}

namespace {

// What the runtime keeps where the registry cannot see it: the prototypes
// (a script may overwrite the constructors that lead to them), the length
// accessor every Array shares, the last thrown value and the one an unwind
// carries, and the objects for-in loops under way walk.
void MarkRuntimeRoots(const CollectorMarks& marks)
{
    // The single prototypes are listed by name, so a new field of JSPrototypes must be added to
    // the list to be marked; the errors array is walked as a whole.
    const JSPrototypes& p = g_jsPrototypes;
    for (KWObjectBase* prototype : {p.object, p.function, p.array, p.boolean, p.number, p.string, p.date})
        marks.Object(prototype);
    for (KWObjectBase* prototype : p.errors) marks.Object(prototype);
    marks.Object(JS_ArrayLengthAccessor());
    marks.Value(g_jsException.thrown);
    marks.Value(g_vm.unwind.value);
    JS_MarkForInLoops(marks);
}

} // namespace

void JS_ReleaseGlobalEnvironment()
{
    // The root walk goes first, so the collector can no longer call it while the state it reads is
    // being torn down.
    GC_RemoveRootWalk(MarkRuntimeRoots);
    JS_EndForInLoops();
    JS_ExceptionShutdown();
    JS_DropSpareArguments();
    JS_DropPlainEntries();
    JS_DropArrayEntries();
    g_jsPrototypes = JSPrototypes{};
}

void JS_SetupGlobalEnvironment()
{
    if (g_globalObject == nullptr) return;
    JS_DropSpareArguments(); // they refer to the prototypes of the last set-up
    g_jsPrototypes = JSPrototypes{};
    // Function set-up comes first because the routines after it create function objects, which
    // take their prototype from g_jsPrototypes.function.
    JS_SetupFunction();
    JS_SetupGlobalObject();
    JS_SetupObject();
    JS_SetupArray();
    JS_SetupString();
    JS_SetupMath();
    JS_SetupBoolean();
    JS_SetupErrors();
    JS_SetupNumber();
    JS_SetupDate();
    JS_SetupDateMembers();
    JS_SetupRegExp();
    JS_SetupJSON();
    // Registered last, so on a first set-up the walk never sees half-filled prototypes.
    GC_AddRootWalk(MarkRuntimeRoots);
}
