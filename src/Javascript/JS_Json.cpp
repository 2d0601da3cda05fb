/*
 * Builds the JSON object and the Date and RegExp members of the script runtime, and carries out
 * JSON.parse and toISOString. Parsing turns its argument into a string, tries the direct object
 * reader and falls back to json-c, whose tree is then converted into script values. The setup
 * functions store into g_globalObject and the Date prototype, so those must exist before they run.
 */
#include "Javascript/JS_Json.h"

#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_CoreMethods.h"
#include "Javascript/JS_Date.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_JsonText.h"
#include "Javascript/JS_Object.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Marks an object with its class name and makes it extensible. The one local value serves both
// entries, so its string is freed before the number is stored in it.
void SetClass(KWObjectBase* object, const char* className)
{
    RValue v;
    ValueMakeString(v, className);
    JS_SetInternal(object, "[[Class]]", v);
    ValueFree(v);
    ValueMakeReal(v, 1);
    JS_SetInternal(object, "[[Extensible]]", v);
}

void ParseWithJsonC(RValue& result, const char* source, size_t length)
{
    json_tokener* tokener = json_tokener_new_ex(JS_JSON_MAX_DEPTH);
    json_object* parsed = json_tokener_parse_ex(tokener, source, static_cast<int>(length));
    // The end position and the error code belong to the tokener and must be read before it is
    // freed.
    const size_t offset = json_tokener_get_parse_end(tokener);
    const json_tokener_error error = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    // Checked before the error code, so a text that stops parsing early is reported with its
    // position: for "[1] x" the parser halts at offset 4 of 5. Input that is cut short, such as an
    // object missing its closing brace, is consumed whole and reaches the general error below.
    if (offset < length) {
        json_object_put(parsed);
        char message[128];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %zu of input", offset);
        JS_RaiseSyntaxError(message);
        return;
    }
    if (error != json_tokener_success || parsed == nullptr) {
        // json_object_put accepts null, so no separate test is needed when the parser returned no
        // tree.
        json_object_put(parsed);
        JS_RaiseSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    ValueRelease(result);
    ValueMakeUndefined(result);
    JS_ObjectFromJson(parsed, result);
    // Drops the only reference held here, once the script value has been built from the tree.
    json_object_put(parsed);
}

int32_t TruncatedField(double value)
{
    // Converting a double outside the int32 range is undefined in C++, so such values give
    // INT32_MIN; NaN fails both comparisons and ends there too. In range the fraction is cut off:
    // 59.9 becomes 59.
    return value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<int32_t>(value) : INT32_MIN;
}

} // namespace

void JS_JsonParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue argument, text;
    ValueMakeUndefined(argument);
    ValueMakeUndefined(text);
    if (argc > 0) argument = args[0];
    const int code = F_JS_ToString(text, argument);
    if (code != JS_DONE) {
        ValueFree(text);
        // Only a refused conversion needs a new error. Any other failure code means an exception
        // is already unwinding, and raising here would replace it.
        if (code == JS_REFUSED) JS_RaiseTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* source = ValueStringText(text) != nullptr ? ValueStringText(text) : "";
    const size_t length = std::strlen(source);
    // Plain JSON object texts are read straight into script objects; json-c
    // reads the rest, and gives the errors.
    if (!JS_JsonReadObject(source, length, result)) ParseWithJsonC(result, source, length);
    ValueFree(text);
}

// Formats the time value, milliseconds since 1970, straight in UTC with no local offset applied.
// An object without its own "[[PrimitiveValue]]" raises a RangeError.
void JS_DateToISOString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = reinterpret_cast<KWObjectBase*>(self);
    const RValue* primitive = object != nullptr ? JS_OwnValue(object, "[[PrimitiveValue]]") : nullptr;
    if (primitive == nullptr) {
        JS_RaiseRangeError("NoMessage");
        return;
    }
    // The stored number may be an int32 or a double, and each has to be read from its own member.
    const double t = ValueKind(*primitive) == VALUE_INT32 ? primitive->v32 : primitive->val;
    char text[1024];
    // Each clock field is the whole count of its unit, reduced by the next larger one. For t =
    // 90061001 there are 25 whole hours, 25 mod 24 = 1, and minutes, seconds and milliseconds also
    // come to 1, giving 01:01:01.001. Months count from 0, hence the + 1.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", TruncatedField(Date_YearFromTime(t)),
                  Date_MonthFromTime(t) + 1, Date_DateFromTime(t), TruncatedField(std::fmod(std::floor(t / 3600000), 24)),
                  TruncatedField(std::fmod(std::floor(t / 60000), 60)), TruncatedField(std::fmod(std::floor(t / 1000), 60)),
                  TruncatedField(std::fmod(t, 1000)));
    ValueRelease(result);
    ValueMakeString(result, text);
}

// Does nothing unless the Date prototype has already been created.
void JS_SetupDateMembers()
{
    KWObjectBase* prototype = g_jsPrototypes.date;
    if (prototype == nullptr) return;
    SetClass(prototype, "Date");
    static const char* const unimplemented[] = {
        "toString",           "toDateString",       "toTimeString",   "toLocaleString", "toLocaleDateString",
        "toLocaleTimeString", "valueOf",            "getTime",        "getFullYear",    "getUTCFullYear",
        "getMonth",           "getUTCMonth",        "getDate",        "getUTCDate",     "getDay",
        "getUTCDay",          "getHours",           "getUTCHours",    "getMinutes",     "getUTCMinutes",
        "getSeconds",         "getUTCSeconds",      "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset",
        "setTime",            "setMilliseconds",    "setUTCMilliseconds", "setSeconds", "setUTCSeconds",
        "setMinutes",         "setUTCMinutes",      "setHours",       "setUTCHours",    "setDate",
        "setUTCDate",         "setMonth",           "setUTCMonth",    "setFullYear",    "setUTCFullYear",
        "toUTCString",
    };
    // These names share one routine, so looking them up on a Date finds a function.
    for (const char* name : unimplemented) JS_AddMethod(prototype, name, JS_Unimplemented, 0);
    JS_AddMethod(prototype, "toISOString", JS_DateToISOString, 0);
    JS_AddMethod(prototype, "toJSON", JS_Unimplemented, 0);
}

// Links the pair both ways: the constructor's prototype slot points to the prototype, whose
// "constructor" points back. JS_Unimplemented serves for both calling and constructing.
void JS_SetupRegExp()
{
    KWObjectBase* prototype = JS_NewPlainObject();
    SetClass(prototype, "RegExp");
    for (const char* name : {"toString", "exec", "test"}) JS_AddMethod(prototype, name, JS_Unimplemented, 0);
    KWObjectBase* constructor = JS_NewNativeFunction(JS_Unimplemented, 0, JS_Unimplemented);
    RValue* slot = constructor->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, prototype);
    // Set after the pointer is stored, so the slot ends up with the hidden attributes.
    slot->flags = JS_ATTRIBUTES_HIDDEN;
    RValue v;
    ValueMakeObjectPointer(v, constructor);
    JS_SetInternal(prototype, "constructor", v);
    JS_SetInternal(g_globalObject, "RegExp", v);
}

// JSON is a plain object and not a function; its two routines are reached through the global
// object's "JSON" entry.
void JS_SetupJSON()
{
    KWObjectBase* json = JS_NewPlainObject();
    JS_AddMethod(json, "parse", JS_JsonParse, 0);
    JS_AddMethod(json, "stringify", JS_JsonStringify, 0);
    RValue v;
    ValueMakeObjectPointer(v, json);
    JS_SetInternal(g_globalObject, "JSON", v);
}
