// Script-object properties with ECMAScript 5 behaviour: internal properties
// kept as named entries ("[[Class]]", "[[Prototype]]" ...), attribute flags on
// every value, the prototype chain, get-own-property, get, can-put,
// define-own-property and delete, and descriptors as values.
#pragma once

#include "Code/Code_VariableList.h"

#include "Code/Code_Object.h"
#include "Code/RValue.h"

#include <cstdint>

class CInstance;

// Codes of the converting and calling operations.
enum : int { JS_DONE = 0, JS_REFUSED = 1, JS_UNWINDING = 2 };
// Codes of define and delete: refused, done, refused with a TypeError asked for.
enum : int { JS_DEFINE_REFUSED = 0, JS_DEFINE_DONE = 1, JS_DEFINE_THROW = 2 };

constexpr uint32_t JS_ATTRIBUTES_ALL = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE; // 7
constexpr uint32_t JS_ATTRIBUTES_HIDDEN = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;                     // 6

// The routines an object keeps in its internal properties.
using JSGetOwnPropertyRoutine = void (*)(KWObjectBase* object, RValue& out, const char* name);
using JSDefineOwnPropertyRoutine = int (*)(KWObjectBase* object, const char* name, RValue& descriptor, bool throwFlag);
using JSDeleteRoutine = void (*)(KWObjectBase* object, RValue& out, const char* name, bool strict);
using JSHasInstanceRoutine = int (*)(KWObjectBase* function, RValue& value);

// Error kinds, in the order of their prototypes.
enum JSErrorKind : int {
    JS_ERROR,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
    JS_ERROR_KIND_COUNT
};

// The prototypes the runtime's own objects start from (null until the
// environment makes them).
struct JSPrototypes {
    KWObjectBase* object = nullptr;
    KWObjectBase* function = nullptr;
    KWObjectBase* array = nullptr;
    KWObjectBase* boolean = nullptr;
    KWObjectBase* number = nullptr;
    KWObjectBase* string = nullptr;
    KWObjectBase* date = nullptr;
    KWObjectBase* errors[JS_ERROR_KIND_COUNT] = {};
};
extern JSPrototypes g_jsPrototypes;

// Slots of the runtime's objects: a function's prototype object (slot 0) and
// the element holder of Arrays and Arguments objects (slot 1).
constexpr int32_t JS_SLOT_PROTOTYPE = 0;
constexpr int32_t JS_SLOT_ELEMENTS = 1;
constexpr int32_t JS_OBJECT_SLOTS = 2;

// ---------------------------------------------------------------------------
// Values and internal properties.

inline bool JS_IsObject(const RValue& v) { return ValueKind(v) == VALUE_OBJECT && v.pObj != nullptr; }
inline void JS_MakeUnset(RValue& v) { v.v64 = 0; v.flags = 0; v.kind = VALUE_UNSET; }
inline void JS_MakeNull(RValue& v) { v.v64 = 0; v.flags = 0; v.kind = VALUE_NULL; }
inline bool JS_IsUnset(const RValue& v) { return ValueKind(v) == VALUE_UNSET; }
// Absent for define and can-put: undefined or unset.
inline bool JS_IsAbsent(const RValue& v) { return JS_IsUnset(v) || ValueKind(v) == VALUE_UNDEFINED; }

// Copies a value with a reference; an array copied out keeps no owner
// pointing at `out` (which may be a temporary).
void JS_CopyValue(RValue& out, const RValue& source);
// The object's own named entry, or null: for a change (an entry the object
// shares with others becomes its own first).
RValue* JS_OwnEntry(KWObjectBase* object, const char* name);
RValue* JS_OwnEntry(KWObjectBase* object, const HashedName& name);
// The same for reading only.
const RValue* JS_OwnValue(const KWObjectBase* object, const char* name);
const RValue* JS_OwnValue(const KWObjectBase* object, const HashedName& name);

// Names looked up on every call and property access, hashed beforehand.
namespace JSName {
inline constexpr HashedName kClass{"[[Class]]"};
inline constexpr HashedName kPrototype{"[[Prototype]]"};
inline constexpr HashedName kCallScript{"[[Call_Script]]"};
inline constexpr HashedName kCallCpp{"[[Call_Cpp]]"};
inline constexpr HashedName kCallCppBuiltin{"[[Call_Cpp_Builtin]]"};
inline constexpr HashedName kScope{"[[Scope]]"};
inline constexpr HashedName kExtensible{"[[Extensible]]"};
inline constexpr HashedName kGetOwnProperty{"[[GetOwnProperty]]"};
inline constexpr HashedName kDefineOwnProperty{"[[DefineOwnProperty]]"};
inline constexpr HashedName kDelete{"[[Delete]]"};
inline constexpr HashedName kLength{"length"};
inline constexpr HashedName kCallee{"callee"};
} // namespace JSName
// "[[Prototype]]" from the object's own list; null when missing or null.
KWObjectBase* JS_Prototype(KWObjectBase* object);
// "[[Class]]" text, "" when missing.
const char* JS_ClassName(KWObjectBase* object);
bool JS_HasClass(KWObjectBase* object, const char* className);
// The pointer held by the internal property on the object or the nearest
// prototype that has it; `found` tells whether any object had the entry.
void* JS_FindInternalRoutine(KWObjectBase* object, const HashedName& name, bool* found);
void* JS_FindInternalRoutine(KWObjectBase* object, const char* name, bool* found);
// A name written in double square brackets ("[[Class]]" and the like): the
// runtime's internal properties, which scripts may read but never create,
// write or delete (the operations below refuse them; only the runtime's own
// setters store them).
bool JS_IsInternalName(const char* name);
// Sets an internal (flags 0) entry.
void JS_SetInternal(KWObjectBase* object, const char* name, const RValue& value);
void JS_SetInternalPointer(KWObjectBase* object, const char* name, void* pointer);
void JS_SetPrototype(KWObjectBase* object, KWObjectBase* prototype);

// The slot a name lives in on this object (the global object's and
// instances' variables, and "prototype" of a function: its prototype
// object, which construction and instance tests read), or -1 for the
// named-property list.
int32_t JS_SlotOfName(KWObjectBase* object, const char* name);
// The element holder of an Array or Arguments object, or null.
KWObjectBase* JS_ElementHolder(KWObjectBase* object);
// True for a name of decimal digits only (at least one); its value in *index.
bool JS_IsIndexName(const char* name, int64_t* index);
// The cell an own property lives in: for an index name of an Array or
// Arguments object within its holder, that element; else the named entry,
// else the slot of the name; null when the object has none.
RValue* JS_OwnPropertyCell(KWObjectBase* object, const char* name);

// A new plain object of the runtime's slot count with no properties.
KWObjectBase* JS_AllocObject();

// ---------------------------------------------------------------------------
// The operations.

// out becomes a new plain object: prototype Object.prototype, class "Object",
// extensible, with the default routines. Also the "[[Construct]]" of native
// functions (the other arguments are ignored).
void JS_NewObject(RValue& out, CInstance* self = nullptr, CInstance* other = nullptr, int argc = 0,
                  RValue* args = nullptr);
KWObjectBase* JS_NewPlainObject();
// Lets go of the internal properties plain objects share (the objects that
// hold them keep them).
void JS_DropPlainEntries();

void JS_Object_GetOwnProperty(KWObjectBase* object, RValue& out, const char* name);
void JS_DefaultGetOwnProperty(KWObjectBase* object, RValue& out, const char* name);
// Own property, then along the prototype chain; unset when not found.
void JS_Object_GetProperty(KWObjectBase* object, RValue& out, const char* name);
// As GetProperty, with an accessor's getter called. Returns JS_UNWINDING
// when the getter threw, else JS_DONE.
int JS_Object_Get(KWObjectBase* object, RValue& out, const char* name);
bool JS_Object_CanPut(KWObjectBase* object, const char* name);
int JS_Object_DefineOwnProperty(KWObjectBase* object, const char* name, RValue& descriptor, bool throwFlag);
int JS_DefaultDefineOwnProperty(KWObjectBase* object, const char* name, RValue& descriptor, bool throwFlag);
// Calls the object's "[[Delete]]"; out becomes a bool value.
void JS_Object_Delete(KWObjectBase* object, RValue& out, const char* name, bool strict);
void JS_DefaultDelete(KWObjectBase* object, RValue& out, const char* name, bool strict);
// True when the name is found on the object or its prototypes.
bool JS_Object_HasProperty(KWObjectBase* object, const char* name);

// Assignment: the setter of an accessor (own or inherited), the value of an
// own data property (its attributes kept), else a new property with flags 7;
// refused when can-put says no (a TypeError when `throwFlag`); an internal
// name is always a TypeError. Returns JS_UNWINDING when a setter threw or the
// store raised.
int JS_Object_Put(KWObjectBase* object, const char* name, RValue& value, bool throwFlag);
// The TypeError of a script storing an internal property.
void JS_RaiseInternalNameError(const char* name);

// An Array object of the values: class "Array", its elements (flags 7) in
// the holder of slot 1.
KWObjectBase* JS_NewArrayObject(int count, const RValue* values);

bool JS_SameValue(const RValue& a, const RValue& b);
bool JS_IsDataValue(const RValue& v);
bool JS_IsAccessorValue(const RValue& v);
bool JS_IsGenericDescriptor(const RValue& v);
bool JS_IsPrimitive(const RValue& v);

// Array objects: the element of a key (a 32-bit index) or, for other
// objects, the named entry of a key value; false when there is none.
bool JS_Object_GetOwnValue(const RValue& object, RValue& key, RValue& out);
void JS_ArrayGetOwnProperty(KWObjectBase* object, RValue& out, const char* name);

// A getter/setter pair of native built-in-variable routines (either null).
using JSBuiltinAccessor = bool (*)(KWObjectBase* self, int32_t arrayIndex, RValue* value);
KWObjectBase* JS_NewAccessorPair(JSBuiltinAccessor getter, JSBuiltinAccessor setter);
// An empty accessor pair (both slots unset).
KWObjectBase* JS_AllocAccessorPair();

// Descriptor objects and descriptor values. ToPropertyDescriptor answers 1
// for a non-object or a bad accessor field.
int JS_ToPropertyDescriptor(RValue& out, const RValue& object);
void JS_FromPropertyDescriptor(RValue& out, const RValue& property);
