// Core built-in methods of the object runtime: the Array helpers (isArray,
// the length accessor, indexOf, lastIndexOf, unshift, toString), the sort
// machinery, and the JSON bridge in both directions.
#pragma once

#include "Code/RValue.h"

class CInstance;
class KWObjectBase;
struct json_object;

void JS_ArrayIsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayLengthGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayLengthSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// indexOf, lastIndexOf and unshift raise a TypeError for a this that is no Array.
void JS_ArrayIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayLastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayUnshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The most elements an Array may be given (a longer length is a RangeError).
constexpr double JS_ARRAY_MAX_LENGTH = 16777216;

// Sort comparators answer below 0, 0 or above 0, or a failure code: -5 a
// value could not be converted (or no function), -4 an exception unwinds.
constexpr int JS_SORT_NOT_CONVERTIBLE = -5;
constexpr int JS_SORT_UNWINDING = -4;
using JSSortComparator = int (*)(void* context, RValue& a, RValue& b);
int JS_SortFailureCode(int conversionCode);
// Stable merge sort of values[low..high]: 0, or the first failure code met
// (the values then stay a permutation of what they were).
int JS_SortValues(RValue* values, int32_t low, int32_t high, void* context, JSSortComparator comparator);
// context: the comparator function value.
int JS_SortCompareWithFunction(void* context, RValue& a, RValue& b);
int JS_SortCompareDefault(void* context, RValue& a, RValue& b);

// JSON.stringify of an object's own enumerable properties; a TypeError for
// anything that is not an object.
void JS_JsonStringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A script object of a json-c object's members.
void JS_ObjectFromJson(json_object* json, RValue& out);
