// The hook routines through which compiled script code reaches the object
// runtime, registered as built-in routines at start-up whatever the data
// file's script-object flag, and the module's start-up: the interpreter's
// object-runtime services and the conversion services of the value code.
#pragma once

#include "Code/RValue.h"

class CInstance;

// Registers the 23 hooks ("$ERROR", "ERROR", "testFailed" and the "@@...@@" names).
void JS_RegisterHooks();
// Installs the services the interpreter and the value code call.
void JS_InstallServices();
// Both: the object runtime's part of the program's start-up.
void Javascript_RegisterModule();

// Object literals: pairs of a name and a value.
void JS_HookNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Accessor literals: the setter, then the getter.
void JS_HookNewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// An engine array of the arguments.
void JS_HookNewArrayValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// An Array object of the arguments.
void JS_HookNewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
