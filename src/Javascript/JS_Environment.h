// The object runtime's environment: when a data file switches the runtime
// on, the built-in objects are made once, the global object gets its global
// values and functions, and the `lw` object exposes every built-in routine,
// every constant and the runtime's global built-in variables.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Code/RValue.h"

#include <cstdint>

class CInstance;
class KWObjectBase;

// Builds the environment; called by the header reader when the data file's
// script-object flag is set (the global object exists by then).
void JS_SetupGlobalEnvironment();
void JS_SetupGlobalObject();
// Lets go of what the environment holds (the thrown value, the prototypes)
// before the game's global object and its objects are freed, so a later game
// starts from nothing this one left.
void JS_ReleaseGlobalEnvironment();
// The global object's "resource": one enumerable property per named resource
// holding its index, in the order given (a later name replaces an earlier one).
void JS_CreateResourceObject(const std::vector<std::pair<std::string, int32_t>>& resources);

// A native function object: "[[Call_Cpp]]" the routine, "length" and, when
// constructible, "[[Construct]]" JS_NewObject.
KWObjectBase* JS_NewNativeFunctionObject(void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*), double length,
                                         bool constructible);

// Adds (or replaces) a property with the value's flags, whatever the object's
// extensibility: the set-up's own writes.
void JS_StoreProperty(KWObjectBase* object, const char* name, const RValue& value);
// Adds a native function of the routine as a property (methods: flags 6).
void JS_AddMethod(KWObjectBase* object, const char* name, void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*),
                  double length, uint32_t flags = 6);

// Raises ReferenceError "unimplemented function".
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ParseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ParseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The Function and Object built-ins (set-up steps 1 and 3).
void JS_SetupFunction();
void JS_SetupObject();
