// JSON texts of the object runtime without a json-c tree in between: a reader
// that builds the script object of a JSON object text directly, and the
// pieces of JSON.stringify's text, written as json-c writes them in its
// plain form.
#pragma once

#include "Code/RValue.h"

#include <cstddef>
#include <string>

// Reads a JSON object text into a new script object in `out`, its members
// converted as JS_ObjectFromJson converts json-c's. Answers false, leaving
// `out` alone, for a text it leaves to json-c: anything malformed, and what
// json-c reads beyond plain JSON or converts its own way (comments, single
// quotes, trailing commas, other spellings of the literals, leading zeros,
// \u0000 and lone surrogates, raw control characters, integers of more than
// 18 digits, numbers out of the double range, nesting deeper than
// JS_JSON_FAST_DEPTH, a member named twice or named as an internal entry
// of a new object, a top-level value that is no object).
bool JS_JsonReadObject(const char* text, size_t length, RValue& out);

// The deepest nesting the direct reader takes on; deeper texts go to json-c.
constexpr int JS_JSON_FAST_DEPTH = 32;

// A string in quotes with json-c's escapes: \" \\ \/ \b \f \n \r \t, other
// bytes below 0x20 as \u00xx, every other byte as it is.
void JS_JsonAppendString(std::string& out, const char* text);
// A script value as stringify writes a member: whole numbers below 9e15 in
// magnitude as integers, other finite numbers as "%.17g" (with ".0" when
// that looks whole), bools as true or false, strings quoted, undefined as
// an empty object, anything else (objects, null, NaN, infinities) as null.
void JS_JsonAppendValue(std::string& out, const RValue& value);
