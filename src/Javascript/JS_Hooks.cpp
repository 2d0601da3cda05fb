/*
 * Gives compiled script code its typeof, new, instanceof, throw, literals and try blocks as
 * built-in routines, listed in one table and registered by name. Each routine reads argc and args
 * and leaves its answer in result; errors are raised as script exceptions, after which the routine
 * simply returns. The try hooks share state with the interpreter: entering a block pushes a record
 * on the current VMState, leaving it pops that record, and the two finish hooks settle the
 * exception held in g_jsException. JS_RegisterHooks has to run before a try block can be entered,
 * because it looks up the id that HookTryHook compares with.
 */
#include "Javascript/JS_Hooks.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_VariableList.h"
#include "Code/VM_Exec.h"
#include "Code/VM_ObjectOperators.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Option/Option_Header.h"

#include <cstring>

namespace {

// Built-in id of "@@try_hook@@", set at the end of JS_RegisterHooks; -1 while it is not known.
int32_t g_tryHookId = -1;

KWObjectBase* AsObject(CInstance* instance)
{
    // The cast adjusts no address, so it relies on the KWObjectBase part lying at the very start
    // of a CInstance.
    return reinterpret_cast<KWObjectBase*>(instance);
}

// Releases what result held before storing the object; a null object becomes the script value
// null, not undefined.
void MakeObjectResult(RValue& result, KWObjectBase* object)
{
    ValueRelease(result);
    if (object != nullptr) ValueMakeObjectPointer(result, object);
    else JS_MakeNull(result);
}

void ReportError(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueMakeUndefined(result);
    const char* text = argc > 0 ? GetArgString(args, 0) : "";
    // The text goes through "%s", so percent signs in a script's message are printed and not read
    // as format directives.
    Error_Raise("%s", text != nullptr ? text : "");
}

void HookTypeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no argument the unset marker is what gets classified, the same value that HookNew and
    // HookInstanceOf treat as a missing variable.
    RValue unset;
    JS_MakeUnset(unset);
    ValueRelease(result);
    ValueMakeString(result, JS_Typeof(argc > 0 ? args[0] : unset));
}

// args[0] is the constructor and the rest are its arguments. The object's own "[[Construct]]"
// entry decides what runs, so script and native functions take the same path.
void HookNew(RValue& result, CInstance*, CInstance* other, int argc, RValue* args)
{
    if (argc < 1 || !JS_IsObject(args[0])) {
        // An unset value means the name was never defined, hence a ReferenceError; a defined value
        // that is not an object gives a TypeError.
        if (argc < 1 || JS_IsUnset(args[0])) JS_RaiseReferenceError("Trying to find a constructor which does not exist");
        else JS_RaiseTypeError("Trying to construct something which isn't an object");
        return;
    }
    KWObjectBase* constructor = args[0].pObj;
    const RValue* entry = JS_OwnValue(constructor, "[[Construct]]");
    if (entry == nullptr || ValueKind(*entry) != VALUE_PTR || entry->ptr == nullptr) {
        JS_RaiseTypeError("Trying to construct something that isn't a function");
        return;
    }
    // The constructor itself is passed as self, and the argument window moves by one: a call with
    // argc 3 hands over args[1] and args[2] with a count of 2.
    reinterpret_cast<JSNativeRoutine>(entry->ptr)(result, reinterpret_cast<CInstance*>(constructor), other, argc - 1, args + 1);
}

void HookDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) ValueFree(args[0]);
    ValueRelease(result);
    ValueMakeUndefined(result);
}

// Enters a try block: only from a call instruction that the load-time check
// has seen (its offsets are constants and its handlers checked).
void HookTryHook(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueMakeUndefined(result);
    VMState* state = g_vm.current;
    if (!g_ScriptObjectsOn || state == nullptr || state->buffer == nullptr || argc != 2 || g_vm.builtinTop == nullptr) return;
    // Reads back the instruction being executed and the id stored 4 bytes after it. Unless it is a
    // direct call of this very hook, nothing is pushed, so a call arriving by another way cannot
    // plant handler offsets.
    const uint32_t word = state->buffer->WordAt(state->currentInstruction);
    int32_t id = -1;
    std::memcpy(&id, state->buffer->code + state->currentInstruction + 4, sizeof id);
    if (VM_HandlerOf(word) != VM_OP_CALL || VM_FirstType(word) != VM_INT32 || id != g_tryHookId) return;
    const int32_t catchAt = GetArgInt32(args, 0), finallyAt = GetArgInt32(args, 1);
    // An offset of -1 stands for an absent handler. Any other offset must be the start of an
    // instruction, because the machine may later jump there: -1 with 240 is accepted only if an
    // instruction begins at 240.
    for (const int32_t at : {catchAt, finallyAt})
        if (at != -1 && !VM::IsInstructionStart(state, at)) return;
    // Stack depth to restore when a handler is entered, measured down from the frame pointer as if
    // this call's arguments, 16 bytes each, were already popped. With builtinTop 80 bytes below
    // the frame pointer and argc 2, the depth is 80 - 32 = 48.
    const int64_t depth = state->framePointer - (g_vm.builtinTop + 16 * argc);
    state->tries.push_back({state->callDepth, catchAt, finallyAt, static_cast<int32_t>(depth)});
}

void HookTryUnhook(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeUndefined(result);
    VMState* state = g_vm.current;
    // The call depth is compared so that a function can pop only a record it pushed itself; a
    // caller's try block stays in place, and an empty list is left alone.
    if (state != nullptr && !state->tries.empty() && state->tries.back().callDepth == state->callDepth)
        state->tries.pop_back();
}

void HookThrow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueMakeUndefined(result);
    RValue undefined;
    ValueMakeUndefined(undefined);
    // A throw without an argument throws undefined.
    JS_Throw(argc > 0 ? args[0] : undefined);
}

void HookFinishCatch(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeUndefined(result);
    // Reaching the end of a catch block means the exception is handled: it is no longer in flight
    // and the unwinding target is dropped, so normal execution goes on.
    g_jsException.inFlight = false;
    g_vm.unwind.target = nullptr;
}

void HookFinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueMakeUndefined(result);
    // A finally block is also reached without an exception, and then there is nothing left to do.
    // Otherwise the exception was only paused while the block ran, and it is dispatched again to
    // look for the next handler.
    if (!g_jsException.inFlight) return;
    JS_DispatchException();
    JS_CopyValue(result, g_jsException.thrown);
}

// The operands arrive with the right-hand side first: args[0] is the function and args[1] the
// value being tested.
void HookInstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;
    RValue& right = args[0];
    RValue& left = args[1];
    if (JS_IsUnset(left)) {
        JS_RaiseReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (JS_IsUnset(right)) {
        JS_RaiseReferenceError("rhs of instanceof does not exist");
        return;
    }
    ValueRelease(result);
    // The answer is false from here on, so the error exits and a null right-hand side all leave a
    // proper boolean behind.
    ValueMakeBool(result, false);
    if (ValueKind(right) != VALUE_OBJECT) {
        JS_RaiseTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (right.pObj == nullptr) return;
    RValue found;
    JS_MakeUnset(found);
    // The lookup goes through JS_Object_GetProperty, and the test is then done by the routine
    // pointer stored under "[[HasInstance]]". A value of another kind is freed before the error is
    // raised.
    JS_Object_GetProperty(right.pObj, found, "[[HasInstance]]");
    if (ValueKind(found) != VALUE_PTR) {
        ValueFree(found);
        JS_RaiseTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    if (found.ptr == nullptr) {
        JS_RaiseTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int answer = reinterpret_cast<JSHasInstanceRoutine>(found.ptr)(right.pObj, left);
    if (answer == 1) ValueMakeBool(result, true);
    else if (answer == 2) JS_RaiseTypeError("Left-hand side of instanceof is not an object");
}

void HookThis(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    MakeObjectResult(result, AsObject(self));
}

void HookOther(RValue& result, CInstance*, CInstance* other, int, RValue*)
{
    MakeObjectResult(result, AsObject(other));
}

void HookGlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MakeObjectResult(result, g_globalObject);
}

bool IsFunctionObject(const RValue& v)
{
    return JS_IsObject(v) && JS_Object_IsCallable(v.pObj);
}

struct HookEntry {
    const char* name;
    JSNativeRoutine routine;
    int argCount;
};

// One row per hook: script name, routine and the argument count given to Builtin_Register. Some
// rows say 0 although their routine reads a varying number of arguments through argc, as the
// literal hooks do.
const HookEntry kHooks[] = {
    {"$ERROR", ReportError, 1},
    {"ERROR", ReportError, 1},
    {"testFailed", ReportError, 1},
    {"@@typeof@@", HookTypeof, 1},
    {"@@new@@", HookNew, 1},
    {"@@delete@@", HookDelete, 1},
    {"@@try_hook@@", HookTryHook, 2},
    {"@@try_unhook@@", HookTryUnhook, 0},
    {"@@throw@@", HookThrow, 1},
    {"@@finish_catch@@", HookFinishCatch, 0},
    {"@@finish_finally@@", HookFinishFinally, 0},
    {"@@script_ref@@", JS_NewScriptFunction, 0},
    {"@@instanceof@@", HookInstanceOf, 2},
    {"@@This@@", HookThis, 0},
    {"@@Other@@", HookOther, 0},
    {"@@GlobalScope@@", HookGlobalScope, 0},
    {"@@NewLWLArray@@", JS_HookNewArrayValue, 0},
    {"@@NewArray@@", JS_HookNewArray, 0},
    {"@@NewObject@@", JS_HookNewObject, 0},
    {"@@NewProperty@@", JS_HookNewProperty, 0},
    {"@@ForInIterator@@", JS_HookForInIterator, 0},
    {"@@ForInIteratorGetNext@@", JS_HookForInIteratorGetNext, 0},
    {"@@ForInIteratorDelete@@", JS_HookForInIteratorDelete, 0},
};

} // namespace

void JS_HookNewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    KWObjectBase* object = JS_NewPlainObject();
    // Whole pairs only: a name without its value is left out.
    for (int i = 0; i + 1 < argc; i += 2) {
        const char* name = ValueKind(args[i]) == VALUE_STRING ? ValueStringText(args[i]) : nullptr;
        // A name that is not a string is skipped together with its value, and the pairs after it
        // still count.
        if (name == nullptr) continue;
        if (JS_IsInternalName(name)) {
            JS_RaiseInternalNameError(name);
            // Stops at the first reserved name; result still receives the object with the pairs
            // stored so far.
            break;
        }
        RValue* cell = nullptr;
        const int32_t slot = JS_SlotOfName(object, name);
        // A repeated name reuses its cell, so the last value wins: "a", 1, "a", 2 gives one
        // property holding 2. The old value is released first because the copy overwrites the
        // cell.
        if (slot >= 0) {
            cell = object->GetSlot(slot);
            ValueRelease(*cell);
        } else {
            VariableListNode* node = VariableListNode_AllocByNameValue(args[i]);
            object->m_properties->Insert(node);
            cell = &node->value;
        }
        JS_CopyValue(*cell, args[i + 1]);
        // Set after the copy, so the attributes are these whatever the copy left in the flags.
        cell->flags = JS_ATTRIBUTES_ALL;
    }
    MakeObjectResult(result, object);
}

void JS_HookNewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    KWObjectBase* pair = JS_AllocAccessorPair();
    // Slot 0 the getter (argument 1), slot 1 the setter (argument 0); what is
    // not a function leaves its slot without one.
    for (int32_t slot = 0; slot < 2; ++slot) {
        const int argument = 1 - slot;
        RValue* cell = pair->GetSlot(slot);
        // Clearing all 64 bits makes the object pointer null, which is how a slot without a
        // function reads. With argc 1 the setter may be filled while the getter slot stays null.
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        if (argument < argc && IsFunctionObject(args[argument])) cell->pObj = args[argument].pObj;
    }
    MakeObjectResult(result, pair);
}

void JS_HookNewArrayValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueFree(result);
    // The kind is set by hand before ArrayCreate receives the value, and the arguments then go to
    // indexes 0 to argc - 1.
    result.kind = VALUE_ARRAY;
    result.pArray = ArrayCreate(&result);
    for (int i = 0; i < argc; ++i) ArraySetValue(result, args[i], i);
}

void JS_HookNewArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MakeObjectResult(result, JS_NewArrayObject(argc, args));
}

void JS_RegisterHooks()
{
    // The hooks work on whatever this and other are: any script object.
    for (const HookEntry& hook : kHooks) {
        Builtin_Register(hook.name, hook.routine, hook.argCount, true);
        Builtin_AcceptAnyHolder(hook.name);
    }
    // The id exists only once the loop has registered the hook, so this lookup must stay after it.
    if (!Builtin_Find("@@try_hook@@", &g_tryHookId)) g_tryHookId = -1;
}
