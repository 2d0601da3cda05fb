// The JSON object (parse and stringify), the members of Date.prototype
// (toISOString; the others are not implemented) and RegExp, whose members
// and constructor are not implemented.
#pragma once

#include "Code/RValue.h"

class CInstance;

// The deepest nesting JSON.parse reads; a deeper text is an error.
constexpr int JS_JSON_MAX_DEPTH = 64;

void JS_JsonParse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_DateToISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void JS_SetupDateMembers();
void JS_SetupRegExp();
void JS_SetupJSON();
