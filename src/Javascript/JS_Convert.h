// Conversions and comparisons of the object runtime over the engine's value
// kinds: to primitive (with the objects' default-value protocol), to string,
// to number, to integers, to bool, to object; typeof; equality and the
// relational comparison. Codes: JS_DONE, JS_REFUSED (the caller raises the
// TypeError), JS_UNWINDING (a called method threw).
#pragma once

#include "Code/RValue.h"

class CInstance;
class KWObjectBase;

// Hints of to-primitive: 0 number, 1 string; 7 and 10 count as number and
// any other code as none.
enum : int { JS_HINT_NUMBER = 0, JS_HINT_STRING = 1, JS_HINT_NONE = 2 };

int F_JS_ToPrimitive(RValue& out, RValue& value, int hint);
int JS_Object_DefaultValue(KWObjectBase* object, RValue& out, int hint);
int F_JS_ToString(RValue& out, RValue& value);
int F_JS_ToNumber(RValue& out, RValue& value);
// NaN gives 0 (also when the conversion fails); infinities and zeros stay.
double JS_ToInteger(RValue& value);
int F_JS_ToUint32(RValue& out, RValue& value);
int F_JS_ToInt32(RValue& out, RValue& value);
bool JS_ToBoolean(const RValue& value);
int F_JS_ToObject(RValue& out, RValue& value);
// The Object built-in's form: an object is copied; other kinds answer 1.
int JS_ToObjectNoWrap(RValue& out, RValue& value);
// "number", "string", "undefined", "object", "function", "boolean" or "[[unknown]]".
const char* JS_Typeof(const RValue& value);

bool JS_StrictEqualityCompare(const RValue& a, const RValue& b);
// out: 1.0 when equal, else 0.0.
int JS_EqualityCompare(double& out, RValue& a, RValue& b);
// x < y: out becomes 1.0, 0.0 or undefined.
int JS_RelationalCompare(RValue& out, RValue& x, RValue& y, bool leftFirst);
// The exponent bits are all set (an infinity or NaN).
bool Real_IsNonFinite(double value);

// A wrapper object of a primitive: the class name ("Boolean", "Number",
// "String"), its prototype and "[[PrimitiveValue]]".
KWObjectBase* JS_NewWrapperObject(const char* className, KWObjectBase* prototype, const RValue& primitive);

// Built-in routines: the Boolean constructor and call, isNaN and isFinite.
void JS_NewBooleanObject(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_BooleanCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsNaNBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsFiniteBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
