// Function objects of the object runtime and the ways they are called: script
// functions run on the bytecode machine, native routines with the built-in
// routine signature, and native accessors of built-in variables; the
// Arguments object of every script-function call; construction and the
// instance test.
#pragma once

#include "Code/RValue.h"
#include "Javascript/JS_Object.h"

class CInstance;
class CScript;
class KWObjectBase;

// It has "[[Call_Script]]" or "[[Call_Cpp]]".
bool JS_Object_IsCallable(KWObjectBase* object);
bool JS_IsCallable(const RValue& value);

// Calls the function with `self` as this: JS_UNWINDING when an exception is
// unwinding afterwards, else JS_DONE.
int JS_Call(KWObjectBase* self, RValue& result, KWObjectBase* function, int argc, RValue* args);
// The arguments a function's native routine reads: its "length" (0 to
// 65535), which calls with fewer arguments pad with undefined.
int32_t JS_DeclaredArguments(KWObjectBase* function);
// JS_Call for an object value, JS_REFUSED for anything else.
int JS_InvokeValue(KWObjectBase* self, RValue& result, const RValue& function, int argc, RValue* args);
// The getter (slot 0) or setter (slot 1) of an accessor pair value; a
// missing getter gives undefined, a missing setter does nothing.
int JS_CallGetter(KWObjectBase* self, RValue& result, const RValue& accessor);
int JS_CallSetter(KWObjectBase* self, RValue& value, const RValue& accessor);

// The Arguments object of a call into out.
void JS_CreateArgumentsObject(RValue& out, KWObjectBase* function, int argc, RValue* args, bool suppressCallee);
// Gives back an Arguments object and its element holder, which nothing else
// holds, kept for the next calls (up to a bound) or freed.
void JS_ReleaseArgumentsObject(KWObjectBase* arguments);
// Frees the Arguments objects kept for the next calls.
void JS_DropSpareArguments();
void JS_ArgumentsGetOwnProperty(KWObjectBase* object, RValue& out, const char* name);
// Assignment to an existing property of an Arguments object.
void JS_ArgumentsPut(KWObjectBase* object, RValue& value, const char* name);

// 0 not an instance, 1 an instance, 2 the function has no prototype object
// (the caller raises the TypeError).
int JS_FunctionHasInstance(KWObjectBase* function, RValue& value);
// "[[Construct]]" of script functions.
void JS_ScriptConstruct(RValue& out, CInstance* function, CInstance* other, int argc, RValue* args);

// A new function object: "[[Class]]" "Function", its prototype object in
// slot 0 (whose "constructor" is the function) and "length".
KWObjectBase* JS_NewFunctionObject(double length);
// "@@script_ref@@": the script function of a script id (100000 + index).
void JS_NewScriptFunction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A native function of a built-in variable's getter or setter.
KWObjectBase* JS_NewBuiltinAccessorFunction(JSBuiltinAccessor routine, double length);
// A native function with the built-in routine signature.
using JSNativeRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
KWObjectBase* JS_NewNativeFunction(JSNativeRoutine routine, double length, JSNativeRoutine construct);

void JS_ReturnUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_DoNothing(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
