/*
 * Converts between pooled maps and lists and json-c object trees. Encoding walks from a map
 * through Json_FromValue, which calls back into the map and list writers for nested structures.
 * Decoding mirrors this: FillMap and FillList call ToValue, which creates a pooled structure for
 * each nested object or array and stores its index as a marked real. The marks on a value's kind
 * are thus what links the two directions.
 */
#include "Support/Support_Json.h"

#include "Code/RValue.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <json-c/json.h>

#include <cstdio>
#include <memory>

namespace {

// Structures nested deeper than this (a map holding itself) are written as null.
constexpr int kMaxDepth = 256;

json_object* Json_FromValue(const RValue& value, int depth);

json_object* Json_FromMap(const CDS_Map& map, int depth)
{
    json_object* object = json_object_new_object();
    // A return inside the callback skips just that entry. Real keys lose their fraction, so 3.2
    // and 3.7 both become "3" and the later one replaces the earlier.
    map.ForEachEntry([&](const DsMapEntry& entry) {
        std::string key;
        if (ValueKind(entry.key) == VALUE_STRING)
            key = ValueStringText(entry.key) ? ValueStringText(entry.key) : "";
        else if (entry.key.kind == VALUE_REAL)
            key = std::to_string(static_cast<long long>(entry.key.val));
        else
            return; // a key with no text form
        // The object takes over the reference to the new member, so it is not released here; a
        // null pointer is written as JSON null.
        json_object_object_add(object, key.c_str(), Json_FromValue(entry.value, depth + 1));
    });
    return object;
}

json_object* Json_FromList(const CDS_List& list, int depth)
{
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list.Size(); ++i) json_object_array_add(array, Json_FromValue(*list.GetItem(i), depth + 1));
    return array;
}

// The index a value marked as a nested structure names.
int32_t NestedIndex(const RValue& value)
{
    // Decoding stores the index as a real, but integer kinds are accepted too.
    switch (ValueKind(value)) {
    case VALUE_INT32: return value.v32;
    case VALUE_INT64: return static_cast<int32_t>(value.v64);
    default: return static_cast<int32_t>(value.val);
    }
}

json_object* Json_FromValue(const RValue& value, int depth)
{
    // Stops the recursion for structures that contain themselves.
    if (depth > kMaxDepth) return nullptr;
    // The marks are extra bits on an ordinary numeric kind, so they must be tested before the
    // switch, which would write the bare index as a number.
    if (value.kind & VALUE_MARK_MAP) {
        const CDS_Map* map = DsMap_Get(NestedIndex(value));
        // An index whose map no longer exists is written as null.
        return map != nullptr ? Json_FromMap(*map, depth) : nullptr;
    }
    if (value.kind & VALUE_MARK_LIST) {
        const CDS_List* list = g_DsListPool.Get(NestedIndex(value));
        return list != nullptr ? Json_FromList(*list, depth) : nullptr;
    }
    switch (ValueKind(value)) {
    case VALUE_REAL: {
        // The largest double has 309 digits before the point, so with six decimals it still fits.
        char text[512];
        std::snprintf(text, sizeof text, "%lf", value.val);
        return json_object_new_double_s(value.val, text);
    }
    case VALUE_STRING: return json_object_new_string(ValueStringText(value) ? ValueStringText(value) : "");
    case VALUE_ARRAY: {
        // The rows are joined into one flat array: rows [1, 2] and [3] give [1, 2, 3].
        json_object* array = json_object_new_array();
        if (const ArrayRecord* record = value.pArray)
            for (int32_t row = 0; row < record->rowCount; ++row)
                for (int32_t i = 0; i < record->rows[row].length; ++i)
                    json_object_array_add(array, Json_FromValue(record->rows[row].elements[i], depth + 1));
        return array;
    }
    case VALUE_PTR: {
        char text[32];
        std::snprintf(text, sizeof text, "%p", value.ptr);
        return json_object_new_string(text);
    }
    case VALUE_UNDEFINED: return json_object_new_object();
    case VALUE_INT32: return json_object_new_int64(value.v32);
    case VALUE_INT64: return json_object_new_int64(value.v64);
    case VALUE_BOOL: return json_object_new_boolean(value.val != 0);
    default: return nullptr;
    }
}

void FillMap(CDS_Map& map, json_object* object);
void FillList(CDS_List& list, json_object* array);

// The stored value of a JSON value; null (absent) answers false.
bool ToValue(json_object* json, RValue* out, bool nullAsZero)
{
    switch (json_object_get_type(json)) {
    case json_type_null:
        // Map members that are null are left out, while list elements become 0 to keep their
        // position.
        if (!nullAsZero) return false;
        ValueMakeReal(*out, 0);
        return true;
    case json_type_boolean: ValueMakeReal(*out, json_object_get_boolean(json) ? 1 : 0); return true;
    case json_type_double:
    // Integers become doubles, so those beyond 2^53 may lose their last digits.
    case json_type_int: ValueMakeReal(*out, json_object_get_double(json)); return true;
    case json_type_string: ValueMakeString(*out, json_object_get_string(json)); return true;
    case json_type_object: {
        CDS_Map* map = new CDS_Map();
        // The index comes from the pool, and the mark added below tells it from a plain number.
        const int32_t index = g_DsMapPool.Store(map);
        FillMap(*map, json);
        ValueMakeReal(*out, index);
        out->kind |= VALUE_MARK_MAP;
        return true;
    }
    case json_type_array: {
        CDS_List* list = new CDS_List();
        const int32_t index = g_DsListPool.Store(list);
        FillList(*list, json);
        ValueMakeReal(*out, index);
        out->kind |= VALUE_MARK_LIST;
        return true;
    }
    }
    return false;
}

// When the map refuses an entry, the nested structure just built for it is destroyed, since
// nothing else would hold its index.
void FillMap(CDS_Map& map, json_object* object)
{
    json_object_object_foreach(object, key, member)
    {
        RValue k, v;
        if (!ToValue(member, &v, false)) continue;
        ValueMakeString(k, key);
        // A key seen twice keeps its first value, as the map's add does.
        if (!map.Add(k, v)) Ds_DestroyNested(v);
        ValueFree(k);
        ValueFree(v);
    }
}

void FillList(CDS_List& list, json_object* array)
{
    const size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i) {
        RValue v;
        // With nullAsZero set a null also yields a value, so the result need not be checked: [1,
        // null, 3] becomes 1, 0, 3.
        ToValue(json_object_array_get_idx(array, i), &v, true);
        list.Add(v);
        ValueFree(v);
    }
}

struct JsonFree {
    // Releasing the root drops its references to its members too, so only the root needs a holder.
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonFree>;

// The first JSON value of the text, read the lenient way: trailing commas,
// comments and single-quoted strings are taken, and text after the value is
// not read. Null when no value can be read.
JsonPtr Parse(const char* text)
{
    return JsonPtr(json_tokener_parse(text));
}

} // namespace

bool Json_EncodeMap(int32_t map, std::string* text)
{
    const CDS_Map* source = DsMap_Get(map);
    if (source == nullptr) return false;
    // The text json-c returns belongs to this object, so it is copied into the string before the
    // object is released on return.
    JsonPtr object(Json_FromMap(*source, 0));
    *text = json_object_to_json_string_ext(object.get(), JSON_C_TO_STRING_SPACED);
    return true;
}

int32_t Json_DecodeInto(const char* text, int32_t map)
{
    if (text == nullptr) return -1;
    JsonPtr parsed = Parse(text);
    // A text that is just "null" also parses to a null pointer and is refused here.
    if (!parsed || json_object_get_type(parsed.get()) != json_type_object) return -1;
    if (map >= 0) {
        // Keys already in the target keep their values. An index that names no map changes
        // nothing, and the answer is -1 either way.
        if (CDS_Map* target = DsMap_Get(map)) FillMap(*target, parsed.get());
        return -1;
    }
    CDS_Map* created = new CDS_Map();
    const int32_t index = g_DsMapPool.Store(created);
    FillMap(*created, parsed.get());
    return index;
}
