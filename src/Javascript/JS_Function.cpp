/*
 * Makes function objects, calls them, constructs with them and supplies their Arguments objects.
 * What a function does is held in internal properties: JS_Call looks for a script first, then for
 * a native routine, and RunAccessor also knows built-in variable accessors. A script call goes
 * through RunScript, which gives the code fresh locals, the closure's scope and an Arguments
 * object in slot 0. Released Arguments objects wait in g_spareArguments, outside the object
 * registry, until JS_CreateArgumentsObject takes them again. An exception raised in a call is
 * passed on as the JS_UNWINDING return code, not as a C++ exception.
 */
#include "Javascript/JS_Function.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/VM_Exec.h"
#include "Javascript/JS_Exception.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"

#include <algorithm>
#include <vector>

namespace {

// Limit on the steps up a prototype chain, so that a chain looping back on itself still ends the
// search.
constexpr int kMaxChain = 10000;

// The pointer an own internal property holds, when it is a pointer value.
void* OwnPointer(KWObjectBase* object, const HashedName& name, bool* present = nullptr)
{
    // An entry holding a null pointer counts as present although the pointer returned is null;
    // callers that care about the difference pass present.
    const RValue* entry = JS_OwnValue(object, name);
    const bool isPointer = entry != nullptr && ValueKind(*entry) == VALUE_PTR;
    if (present != nullptr) *present = isPointer;
    return isPointer ? entry->ptr : nullptr;
}

void SetLength(KWObjectBase* function, double length)
{
    RValue v;
    ValueMakeReal(v, length);
    JS_Object_DefineOwnProperty(function, "length", v, false);
}

CInstance* AsInstance(KWObjectBase* object)
{
    return reinterpret_cast<CInstance*>(object);
}

// Runs a script function's code with `self` as this on fresh locals under
// the function's scope, its Arguments object in local slot 0.
void RunScript(KWObjectBase* self, RValue& result, KWObjectBase* function, CScript* script, int argc, RValue* args)
{
    const CCode* code = script->GetCode();
    // A script without bytecode does nothing, and result keeps what the caller put there.
    if (code == nullptr || code->m_bytecode == nullptr) return;
    // At least one slot is made, because slot 0 takes the Arguments object even when the code
    // declares no locals. Counts of 3 and 5 give 5 slots; 0 and 0 give 1.
    KWObjectBase* locals = LocalsCreate(std::max({VM_LocalsCount(), code->m_localsCount, 1}));
    const RValue* scope = JS_OwnValue(function, JSName::kScope);
    // Links the new locals to those the closure was made under, which is how the code reaches the
    // variables of its enclosing function.
    if (scope != nullptr && JS_IsObject(*scope)) locals->m_scopeNext = scope->pObj;
    RValue arguments;
    ValueMakeUndefined(arguments);
    JS_CreateArgumentsObject(arguments, function, argc, args, false);
    *locals->GetSlot(0) = arguments;
    // The run gives both objects back at its end unless a closure or the
    // code itself may hold them; then the collector frees them.
    VM::Exec(code, self, self, &result, locals, argc, args, true);
}

} // namespace

// Looks at the object's own entries only, so a callable prototype does not make an object
// callable.
bool JS_Object_IsCallable(KWObjectBase* object)
{
    bool script = false, native = false;
    OwnPointer(object, JSName::kCallScript, &script);
    OwnPointer(object, JSName::kCallCpp, &native);
    return script || native;
}

bool JS_IsCallable(const RValue& value)
{
    switch (ValueKind(value)) {
    case VALUE_OBJECT: return value.pObj != nullptr && JS_Object_IsCallable(value.pObj);
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return false;
    // Kinds that script code is not expected to test, such as raw pointers and iterators, are
    // reported rather than quietly answered with false.
    default: Error_Raise("unhandled type for JS_IsCallable"); return false;
    }
}

int32_t JS_DeclaredArguments(KWObjectBase* function)
{
    const RValue* length = JS_OwnValue(function, JSName::kLength);
    // Written as a negated comparison so that NaN also gives 0. A length of 2.9 gives 2, and 70000
    // is held to 65535.
    if (length == nullptr || ValueKind(*length) != VALUE_REAL || !(length->val > 0)) return 0;
    return length->val < 65535 ? static_cast<int32_t>(length->val) : 65535;
}

// Calls the function with self as its this. If the object has neither a script nor a native
// routine, nothing runs, result is untouched and JS_DONE comes back, so callers that need an error
// must test callability first.
int JS_Call(KWObjectBase* self, RValue& result, KWObjectBase* function, int argc, RValue* args)
{
    // A missing argument array counts as no arguments, whatever argc says.
    if (argc < 0 || args == nullptr) argc = 0;
    if (auto* script = static_cast<CScript*>(OwnPointer(function, JSName::kCallScript))) {
        RunScript(self, result, function, script, argc, args);
    } else if (auto routine = reinterpret_cast<JSNativeRoutine>(OwnPointer(function, JSName::kCallCpp))) {
        const int32_t declared = JS_DeclaredArguments(function);
        // A built-in of the routine table that works on instances is given
        // null for a this that is not one (lw.motion_set called on lw).
        CInstance* holder = Builtin_Holder(!Builtin_NeedsInstance(routine), AsInstance(self));
        if (declared <= argc) {
            routine(result, holder, holder, argc, args);
        } else {
            // The routine reads the arguments it declares: those not given are undefined.
            std::vector<RValue> padded(static_cast<size_t>(declared));
            for (RValue& a : padded) ValueMakeUndefined(a);
            // Raw copies, with no references taken. With 3 declared and 1 given the routine sees
            // the argument and two undefined values, yet argc is still passed as 1, so it can tell
            // what was really given.
            std::copy(args, args + argc, padded.begin());
            routine(result, holder, holder, argc, padded.data());
            // The routine may have changed its arguments in place, so the given ones go back to
            // the caller, who still owns them. Only the padding, entries 1 and 2 in that case, is
            // freed here.
            std::copy(padded.begin(), padded.begin() + argc, args);
            for (size_t i = static_cast<size_t>(argc); i < padded.size(); ++i) ValueFree(padded[i]);
        }
    }
    return JS_Unwinding() ? JS_UNWINDING : JS_DONE;
}

// Refuses values that are not objects, leaving result alone; the check goes no further than that,
// so an object that cannot be called still reaches JS_Call.
int JS_InvokeValue(KWObjectBase* self, RValue& result, const RValue& function, int argc, RValue* args)
{
    if (!JS_IsObject(function)) return JS_REFUSED;
    return JS_Call(self, result, function.pObj, argc, args);
}

namespace {

// Runs slot `which` of an accessor pair with the arguments; a native
// built-in-variable routine gets `value`.
int RunAccessor(KWObjectBase* self, RValue& result, const RValue& accessor, int32_t which, int argc, RValue* value)
{
    // Slot 0 of the pair is the getter and slot 1 the setter. A missing half is not an error: a
    // read then gives undefined and a write has no effect.
    const RValue* slot = accessor.pObj->GetSlot(which);
    if (ValueKind(*slot) != VALUE_ACCESSOR && ValueKind(*slot) != VALUE_OBJECT) return JS_DONE;
    KWObjectBase* function = slot->pObj;
    if (function == nullptr) return JS_DONE;
    if (auto routine = reinterpret_cast<JSBuiltinAccessor>(OwnPointer(function, JSName::kCallCppBuiltin))) {
        // One routine handles both directions: it gets the result to fill for a read and the
        // incoming value for a write.
        routine(self, 0, which == 0 ? &result : value);
        return JS_DONE;
    }
    return JS_Call(self, result, function, argc, value);
}

} // namespace

int JS_CallGetter(KWObjectBase* self, RValue& result, const RValue& accessor)
{
    if (!JS_IsAccessorValue(accessor)) return JS_DONE;
    // Reset before the run, so a pair without a getter reads as undefined. A value that is no
    // accessor returned earlier and left result unchanged.
    ValueRelease(result);
    ValueMakeUndefined(result);
    return RunAccessor(self, result, accessor, 0, 0, nullptr);
}

int JS_CallSetter(KWObjectBase* self, RValue& value, const RValue& accessor)
{
    if (!JS_IsAccessorValue(accessor)) return JS_DONE;
    // What the setter returns is of no use to an assignment, so it is caught here and freed.
    RValue scratch;
    ValueMakeUndefined(scratch);
    const int code = RunAccessor(self, scratch, accessor, 1, 1, &value);
    ValueFree(scratch);
    return code;
}

namespace {

// Arguments objects (with their holders) given back by calls that nothing
// else held them for, kept out of the object registry for the next calls:
// the code of those calls read and wrote only their elements, so each is as
// it was made but for its "length", "callee" and elements. Dropped when the
// environment is set up anew (they refer to its prototypes).
std::vector<KWObjectBase*> g_spareArguments;
// Once this many are waiting, further released objects are freed instead of kept.
constexpr size_t kSpareArgumentsKept = 64;

// A new Arguments object (its holder's elements undefined).
KWObjectBase* NewArgumentsObject(KWObjectBase* function, int argc, int32_t count, bool suppressCallee)
{
    KWObjectBase* object = JS_NewPlainObject();
    RValue v;
    ValueMakeString(v, "Arguments");
    JS_SetInternal(object, "[[Class]]", v);
    ValueFree(v);
    // Replaces the default own-property lookup, so that index names are answered from the element
    // holder.
    JS_SetInternalPointer(object, "[[GetOwnProperty]]", reinterpret_cast<void*>(JS_ArgumentsGetOwnProperty));
    // The length property is the number of arguments passed, not the number of elements: with 1
    // passed and 3 declared, the holder has 3 elements and length is 1.
    ValueMakeReal(v, argc);
    v.flags = JS_ATTRIBUTES_HIDDEN;
    JS_Object_DefineOwnProperty(object, "length", v, false);
    ValueMakeObjectPointer(*object->GetSlot(JS_SLOT_ELEMENTS), KWObjectBase_Alloc(count, VALUE_UNDEFINED, true));
    if (function != nullptr && !suppressCallee) {
        ValueMakeObjectPointer(v, function);
        v.flags = JS_ATTRIBUTES_HIDDEN;
        JS_Object_DefineOwnProperty(object, "callee", v, false);
    }
    return object;
}

// A kept Arguments object made ready for a call, back in the registry.
KWObjectBase* TakeSpareArguments(KWObjectBase* function, int argc, int32_t count)
{
    KWObjectBase* object = g_spareArguments.back();
    g_spareArguments.pop_back();
    RValue* length = JS_OwnEntry(object, JSName::kLength);
    RValue* callee = JS_OwnEntry(object, JSName::kCallee);
    KWObjectBase* holder = JS_ElementHolder(object);
    if (length == nullptr || callee == nullptr) { // made without a callee: not for reuse
        KWObjectBase_Free(holder);
        KWObjectBase_Free(object);
        return nullptr;
    }
    // The holder only grows. Its old slots need no care when it moves, since releasing the object
    // emptied them and the loop below writes each one in use.
    if (static_cast<uint32_t>(count) > holder->m_slotCapacity) {
        holder->m_slots = static_cast<RValue*>(
            MemoryManager::Realloc(holder->m_slots, static_cast<size_t>(count) * sizeof(RValue), __FILE__, __LINE__));
        holder->m_slotCapacity = static_cast<uint32_t>(count);
    }
    for (int32_t i = 0; i < count; ++i) ValueMakeUndefined(holder->m_slots[i]);
    holder->m_slotCount = count;
    ValueMakeReal(*length, argc);
    length->flags = JS_ATTRIBUTES_HIDDEN;
    ValueMakeObjectPointer(*callee, function);
    callee->flags = JS_ATTRIBUTES_HIDDEN;
    // Both objects left the registry when they were released. They must be back in it before the
    // call runs, or the collector would not know of them.
    object->m_registryIndex = ScriptObjectRegistry_Add(object);
    holder->m_registryIndex = ScriptObjectRegistry_Add(holder);
    return object;
}

} // namespace

void JS_CreateArgumentsObject(RValue& out, KWObjectBase* function, int argc, RValue* args, bool suppressCallee)
{
    if (argc < 0 || args == nullptr) argc = 0;
    double declared = 0;
    if (function != nullptr) {
        const RValue* length = JS_OwnValue(function, JSName::kLength);
        if (length != nullptr && ValueKind(*length) == VALUE_REAL && length->val > 0 && length->val < 65536) declared = length->val;
    }
    // Room is made for declared parameters that were not passed: 1 argument with 3 declared gives
    // 3 elements, and 4 arguments with 2 declared give 4.
    const int32_t count = std::max(argc, static_cast<int32_t>(declared));
    KWObjectBase* object = nullptr;
    // Spares carry a callee entry, so they serve only calls that have a function and want the
    // callee shown.
    if (function != nullptr && !suppressCallee && !g_spareArguments.empty())
        object = TakeSpareArguments(function, argc, count);
    if (object == nullptr) object = NewArgumentsObject(function, argc, count, suppressCallee);
    KWObjectBase* holder = JS_ElementHolder(object);
    for (int32_t i = 0; i < argc; ++i) {
        RValue* element = holder->GetSlot(i);
        // Elements are copies, so code that writes to one does not change the caller's argument.
        JS_CopyValue(*element, args[i]);
        element->flags = JS_ATTRIBUTES_ALL;
    }
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
}

// Takes over an Arguments object at the end of a call. The caller must be sure that nothing still
// refers to it, because it is either freed or handed to an unrelated call.
void JS_ReleaseArgumentsObject(KWObjectBase* arguments)
{
    KWObjectBase* holder = JS_ElementHolder(arguments);
    if (holder == nullptr || g_spareArguments.size() >= kSpareArgumentsKept) {
        KWObjectBase_Free(holder);
        KWObjectBase_Free(arguments);
        return;
    }
    // The values are released now rather than on reuse, so a waiting spare does not keep the
    // strings or other data of a finished call alive.
    for (int32_t i = 0; i < holder->m_slotCount; ++i) {
        ValueRelease(holder->m_slots[i]);
        ValueMakeUndefined(holder->m_slots[i]);
    }
    // Out of the registry, the pair belongs to the spare list alone, which must either reuse it or
    // free it.
    ScriptObjectRegistry_Remove(holder);
    ScriptObjectRegistry_Remove(arguments);
    g_spareArguments.push_back(arguments);
}

void JS_DropSpareArguments()
{
    for (KWObjectBase* arguments : g_spareArguments) {
        // The holder goes first, since it is reached through the Arguments object.
        KWObjectBase_Free(JS_ElementHolder(arguments));
        KWObjectBase_Free(arguments);
    }
    g_spareArguments.clear();
}

void JS_ArgumentsGetOwnProperty(KWObjectBase* object, RValue& out, const char* name)
{
    int64_t index = 0;
    KWObjectBase* holder = JS_ElementHolder(object);
    // With 3 elements, "2" is read from the holder, while "3" and "length" take the default path
    // as ordinary properties.
    if (holder != nullptr && JS_IsIndexName(name, &index) && index < holder->m_slotCount) {
        ValueRelease(out);
        JS_CopyValue(out, *holder->GetSlot(static_cast<int32_t>(index)));
        return;
    }
    JS_DefaultGetOwnProperty(object, out, name);
}

void JS_ArgumentsPut(KWObjectBase* object, RValue& value, const char* name)
{
    int64_t index = 0;
    KWObjectBase* holder = JS_ElementHolder(object);
    if (holder != nullptr && JS_IsIndexName(name, &index) && index < holder->m_slotCount) {
        RValue& element = *holder->GetSlot(static_cast<int32_t>(index));
        // The element ends up with the flags of the incoming value, not with those it had before.
        const uint32_t flags = value.flags;
        ValueRelease(element);
        JS_CopyValue(element, value);
        element.flags = flags;
        return;
    }
    // An index past the elements becomes an ordinary property; neither the holder nor length
    // grows.
    JS_Object_DefineOwnProperty(object, name, value, false);
}

// Answers 1 for an instance, 0 for none, and 2 when the function's prototype is not an object and
// the question has no answer. A value that is not an object gives 0 before the prototype is looked
// at.
int JS_FunctionHasInstance(KWObjectBase* function, RValue& value)
{
    if (!JS_IsObject(value)) return 0;
    const RValue* prototype = function->m_slotCount > JS_SLOT_PROTOTYPE ? function->GetSlot(JS_SLOT_PROTOTYPE) : nullptr;
    if (prototype == nullptr || !JS_IsObject(*prototype)) return 2;
    // The search begins one step above the value, so a function's own prototype object is not
    // counted as its instance.
    KWObjectBase* object = JS_Prototype(value.pObj);
    for (int hops = 0; object != nullptr && hops < kMaxChain; ++hops, object = JS_Prototype(object)) {
        if (object == prototype->pObj) return 1;
    }
    return 0;
}

// Construct entry of script functions; the function object itself arrives in the place of self.
void JS_ScriptConstruct(RValue& out, CInstance* functionInstance, CInstance*, int argc, RValue* args)
{
    auto* function = reinterpret_cast<KWObjectBase*>(functionInstance);
    KWObjectBase* object = JS_NewPlainObject();
    const RValue* prototype = function->m_slotCount > JS_SLOT_PROTOTYPE ? function->GetSlot(JS_SLOT_PROTOTYPE) : nullptr;
    JS_SetPrototype(object, prototype != nullptr && JS_IsObject(*prototype) ? prototype->pObj : nullptr);
    ValueRelease(out);
    // The new object is in place before the function's code runs, so out holds it even if that
    // code throws.
    ValueMakeObjectPointer(out, object);
    if (OwnPointer(function, JSName::kCallScript) != nullptr) {
        // The function's return value is discarded; the object already in out is the outcome.
        RValue ignored;
        ValueMakeUndefined(ignored);
        JS_Call(object, ignored, function, argc, args);
        ValueFree(ignored);
    }
}

// Makes the part that all function objects share. The result cannot be called yet: the caller adds
// the internal entry naming its script or routine.
KWObjectBase* JS_NewFunctionObject(double length)
{
    KWObjectBase* function = JS_NewPlainObject();
    JS_SetPrototype(function, g_jsPrototypes.function);
    RValue v;
    ValueMakeString(v, "Function");
    JS_SetInternal(function, "[[Class]]", v);
    ValueFree(v);
    JS_SetInternalPointer(function, "[[HasInstance]]", reinterpret_cast<void*>(JS_FunctionHasInstance));
    // Gives the function a fresh prototype object whose constructor property refers back to it.
    // JS_ScriptConstruct and JS_FunctionHasInstance both read it from this slot.
    KWObjectBase* prototype = JS_NewPlainObject();
    ValueMakeObjectPointer(v, function);
    v.flags = JS_ATTRIBUTES_HIDDEN;
    JS_Object_DefineOwnProperty(prototype, "constructor", v, false);
    RValue* slot = function->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, prototype);
    slot->flags = JS_ATTRIBUTES_HIDDEN;
    SetLength(function, length);
    return function;
}

void JS_NewScriptFunction(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    // Script routine ids start at ROUTINE_ID_SCRIPT_BASE, so base + 4 means script 4. An id
    // outside the script table leaves result untouched.
    const int32_t index = GetArgInt32(args, 0) - ROUTINE_ID_SCRIPT_BASE;
    CScript* script = index >= 0 && index < Script_Count() ? Script_Get(index) : nullptr;
    if (script == nullptr) return;
    const CCode* code = script->GetCode();
    KWObjectBase* function = JS_NewFunctionObject(code != nullptr ? code->m_argumentCount : 0);
    // A null pointer here adds no native routine: JS_Call finds the script entry first.
    JS_SetInternalPointer(function, "[[Call_Cpp]]", nullptr);
    RValue scope;
    // Stays null when no code is running, and RunScript then leaves the new locals unlinked.
    JS_MakeNull(scope);
    if (VMState* state = g_vm.current) {
        if (KWObjectBase* locals = VM_Locals(state)) {
            ValueMakeObjectPointer(scope, locals);
            // The closure outlives the call: the frame no longer frees them.
            VM_KeepFrameLocals(state);
        }
    }
    JS_SetInternal(function, "[[Scope]]", scope);
    RValue none;
    JS_MakeNull(none);
    JS_SetInternal(function, "[[FormalParameters]]", none);
    JS_SetInternalPointer(function, "[[Code]]", const_cast<CCode*>(code));
    JS_SetInternalPointer(function, "[[Call_Script]]", script);
    JS_SetInternalPointer(function, "[[Construct]]", reinterpret_cast<void*>(JS_ScriptConstruct));
    ValueRelease(result);
    ValueMakeObjectPointer(result, function);
}

// The function gets neither of the entries JS_Object_IsCallable looks for, so it works as half of
// an accessor pair through RunAccessor but is not callable by itself.
KWObjectBase* JS_NewBuiltinAccessorFunction(JSBuiltinAccessor routine, double length)
{
    KWObjectBase* function = JS_NewFunctionObject(length);
    JS_SetInternalPointer(function, "[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(routine));
    JS_SetInternalPointer(function, "[[Construct]]", reinterpret_cast<void*>(JS_NewObject));
    return function;
}

KWObjectBase* JS_NewNativeFunction(JSNativeRoutine routine, double length, JSNativeRoutine construct)
{
    KWObjectBase* function = JS_NewFunctionObject(length);
    JS_SetInternalPointer(function, "[[Call_Cpp]]", reinterpret_cast<void*>(routine));
    // Without a construct routine the entry is left out altogether, not stored as null.
    if (construct != nullptr) JS_SetInternalPointer(function, "[[Construct]]", reinterpret_cast<void*>(construct));
    return function;
}

void JS_ReturnUndefined(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueRelease(result);
    ValueMakeUndefined(result);
}

// Unlike JS_ReturnUndefined, this leaves result exactly as the caller set it.
void JS_DoNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
