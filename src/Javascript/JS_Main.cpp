// The object runtime's start-up: its hooks join the built-in routines and
// its conversions and comparisons become the interpreter's object-runtime
// services.
#include "Code/Code_Function.h"
#include "Code/VM_ObjectOperators.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Hooks.h"
#include "Javascript/JS_Object.h"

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
    RValue number;
    ValueMakeReal(number, NAN);
    F_JS_ToNumber(number, object);
    const double x = ValueKind(number) == VALUE_REAL ? number.val : NAN;
    ValueFree(number);
    return x;
}

} // namespace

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
    g_objectToNumberHook = ObjectToNumber;
}

void Javascript_RegisterModule()
{
    JS_InstallServices();
    JS_RegisterHooks();
}
