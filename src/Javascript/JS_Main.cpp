// The object runtime's start-up: its hooks join the built-in routines and
// its conversions and comparisons become the interpreter's object-runtime
// services.
#include "Code/Code_Function.h"
#include "Code/VM_ObjectOperators.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Hooks.h"
#include "Javascript/JS_Object.h"
#include "Script/Script_Class.h"

#include <cmath>

namespace {

bool HasProperty(KWObjectBase* object, const char* name)
{
    return JS_Object_HasProperty(object, name);
}

int EqualityCompare(double& out, RValue& a, RValue& b)
{
    return JS_EqualityCompare(out, a, b);
}

bool StrictEquality(RValue& a, RValue& b)
{
    return JS_StrictEqualityCompare(a, b);
}

bool ToBoolean(RValue& value)
{
    return JS_ToBoolean(value);
}

// The number of an object argument of a built-in.
double ObjectToNumber(RValue& object)
{
    // Starts as NaN and is read back only if it is a real, so a conversion that delivers no number
    // answers NaN.
    RValue number;
    ValueMakeReal(number, NAN);
    F_JS_ToNumber(number, object);
    const double x = ValueKind(number) == VALUE_REAL ? number.val : NAN;
    ValueFree(number);
    return x;
}

// Only turns the arguments round: the hook takes the output first, JS_Object_Get the object.
int GetMember(RValue& out, KWObjectBase* object, const char* name)
{
    return JS_Object_Get(object, out, name);
}

// obj[key]: an Array's element by index, else the property of the key's text.
int GetIndexed(RValue& out, RValue& object, RValue& key)
{
    // An Array key that finds no own value here is not the end: it goes on as text, so that key 3
    // is looked up once more as "3" by JS_Object_Get.
    if (JS_HasClass(object.pObj, "Array") && JS_Object_GetOwnValue(object, key, out)) return JS_DONE;
    RValue text;
    ValueMakeUndefined(text);
    const int code = F_JS_ToString(text, key);
    if (code != JS_DONE) {
        ValueFree(text);
        // Only a refusal is turned into a TypeError here; any other code passes to the caller as
        // it is.
        if (code == JS_REFUSED) JS_RaiseTypeError("could not convert array-style access key to a string");
        return code;
    }
    // The lookup reads the characters inside `text`, so `text` is freed only afterwards.
    const int got = JS_Object_Get(object.pObj, out, ValueStringText(text));
    ValueFree(text);
    return got;
}

// Assignment; an index within an Array's elements writes that element when
// it may be written (a writable element, or a hole of an extensible Array),
// a sealed one staying sealed. Any other goes the general way, which
// refuses what a frozen Array refuses.
int PutMember(KWObjectBase* object, const char* name, RValue& value)
{
    int64_t index = 0;
    KWObjectBase* holder = JS_HasClass(object, "Array") ? JS_ElementHolder(object) : nullptr;
    // The bound keeps the cast to int32 and GetSlot within the existing elements. With three
    // elements, index 1 is written here, while index 3 goes to JS_Object_Put.
    if (holder != nullptr && JS_IsIndexName(name, &index) && index < holder->m_slotCount) {
        RValue& element = *holder->GetSlot(static_cast<int32_t>(index));
        const bool present = JS_IsDataValue(element);
        if (present ? (element.flags & VALUE_FLAG_WRITABLE) != 0 : JS_Object_IsExtensible(object)) {
            // Taken before the element is released and its flags are overwritten, since it depends
            // on the old flags. A hole was never sealed, so it gets the full attributes.
            const bool sealed = present && (element.flags & VALUE_FLAG_CONFIGURABLE) == 0;
            ValueRelease(element);
            JS_CopyValue(element, value);
            // Set after the copy, so that the element ends with these attributes whatever flags
            // the copy left.
            element.flags = sealed ? JS_ATTRIBUTES_ALL & ~uint32_t(VALUE_FLAG_CONFIGURABLE) : JS_ATTRIBUTES_ALL;
            return JS_DONE;
        }
    }
    return JS_Object_Put(object, name, value, false);
}

void DeleteMember(RValue& out, KWObjectBase* object, const char* name)
{
    JS_Object_Delete(object, out, name, false);
}

// The script code behind a function object, or null when it holds no script. In the null case
// `scope` is not written, so a caller must look at the answer before using it.
const CCode* FunctionCode(KWObjectBase* function, KWObjectBase** scope)
{
    const RValue* script = JS_OwnEntry(function, JSName::kCallScript);
    if (script == nullptr || ValueKind(*script) != VALUE_PTR || script->ptr == nullptr) return nullptr;
    const RValue* held = JS_OwnEntry(function, JSName::kScope);
    *scope = held != nullptr && JS_IsObject(*held) ? held->pObj : nullptr;
    return static_cast<CScript*>(script->ptr)->GetCode();
}

// Native counterpart of FunctionCode. `declared` is written in either case, while the answer is
// null for a function without a native routine.
TRoutine FunctionRoutine(KWObjectBase* function, int32_t* declared)
{
    *declared = JS_DeclaredArguments(function);
    const RValue* routine = JS_OwnEntry(function, JSName::kCallCpp);
    return routine != nullptr && ValueKind(*routine) == VALUE_PTR ? reinterpret_cast<TRoutine>(routine->ptr) : nullptr;
}

void CreateArguments(RValue& out, KWObjectBase* function, int argc, RValue* args)
{
    JS_CreateArgumentsObject(out, function, argc, args, false);
}

} // namespace

// Only assigns function pointers, so a second call leaves the same state. The local wrappers stand
// in where a service takes its arguments in another order or needs more of them, such as the last
// false of JS_Object_Put and JS_Object_Delete.
void JS_InstallServices()
{
    VMObjectHooks& h = g_vmObjectHooks;
    h.toPrimitive = F_JS_ToPrimitive;
    h.toString = F_JS_ToString;
    h.toNumber = F_JS_ToNumber;
    h.toInt32 = F_JS_ToInt32;
    h.toUint32 = F_JS_ToUint32;
    h.toBoolean = ToBoolean;
    h.relationalCompare = JS_RelationalCompare;
    h.equalityCompare = EqualityCompare;
    h.strictEqualityCompare = StrictEquality;
    h.hasProperty = HasProperty;
    h.raiseTypeError = JS_RaiseTypeError;
    h.raiseReferenceError = JS_RaiseReferenceError;
    h.toObject = F_JS_ToObject;
    h.getMember = GetMember;
    h.getIndexed = GetIndexed;
    h.putMember = PutMember;
    h.deleteMember = DeleteMember;
    h.functionCode = FunctionCode;
    h.functionRoutine = FunctionRoutine;
    h.createArguments = CreateArguments;
    h.releaseArguments = JS_ReleaseArgumentsObject;
    h.endLoopIterator = JS_EndForInLoop;
    // This hook is a variable of its own, not a field of the table, and has to be set separately.
    g_objectToNumberHook = ObjectToNumber;
}

void Javascript_RegisterModule()
{
    JS_InstallServices();
    JS_RegisterHooks();
}
