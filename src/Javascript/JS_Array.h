// Array objects of the object runtime: the element holder (a dense slot array
// whose unset slots are absent elements) and its store, the routing of index
// names and keys to it, the Array constructor and Array.prototype with its
// members.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

class CInstance;
class KWObjectBase;

// A new Array object of `length` absent elements; null after a RangeError
// when the length is beyond JS_ARRAY_MAX_LENGTH.
KWObjectBase* JS_MakeArray(double length);
// Built-in-routine form: out becomes a new Array of `length` absent elements.
void JS_NewArray(RValue& out, CInstance* self, CInstance* other, int length, RValue* args);

// Stores element `index` (flags 6), growing the capacity by half (at least to
// the index); false after a RangeError "Unable to resize array".
bool JS_ArrayStore(KWObjectBase* holder, uint32_t index, const RValue& value);
// Stores by a key value: a whole-number key of an Array goes to its element
// store, anything else is added to the named properties.
bool JS_Object_PutByKey(const RValue& object, const RValue& key, const RValue& value);
int JS_Array_DefineOwnProperty(KWObjectBase* array, const char* name, RValue& descriptor, bool throwFlag);
// Assignment by name: an all-digit name writes an element.
void JS_Array_PutByName(KWObjectBase* array, RValue& value, const char* name);

// An optional integer argument of an Array member, read with the plain
// integer reader; a missing or undefined one takes `fallback` instead of
// ending the game with an argument-type error.
int32_t JS_OptionalArgInt32(int argc, RValue* args, int i, int32_t fallback);

// The Array construction routine, the same called or constructed.
void JS_ArrayConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);

// Builds Array.prototype with its members and the Array constructor.
void JS_SetupArray();
// The "length" accessor pair every Array object shares (null before the set-up).
KWObjectBase* JS_ArrayLengthAccessor();
// Lets go of the internal properties Arrays share (the Arrays that hold them
// keep them).
void JS_DropArrayEntries();
