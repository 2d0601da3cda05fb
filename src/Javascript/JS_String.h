// String objects of the object runtime: the String constructor and
// String.prototype. Positions count UTF-16 units; split, replace, concat and
// localeCompare work on the UTF-8 bytes; the case conversions and trim on
// code points.
#pragma once

#include "Code/RValue.h"

class CInstance;
class KWObjectBase;

// A String object of the text: class "String", "[[PrimitiveValue]]", one
// enumerable index property per UTF-16 unit and "length" (the units).
KWObjectBase* JS_NewStringObject(const char* text);

// ECMAScript ToUint16: 0 for NaN and the infinities, else the truncated
// value modulo 65536.
double JS_ToUint16(RValue& value);
// The text of UTF-16 units; a pair of surrogates is one code point, a unit 0
// ends the text.
void JS_String_FromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Builds String.prototype with its members and the String constructor.
void JS_SetupString();
