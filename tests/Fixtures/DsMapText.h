// Reading the result maps of asynchronous events in tests.
#pragma once

#include "Support/Support_DsMap.h"

#include <string>

// The value under a text key as text: a string as it stands, a real in
// std::to_string's form, "" when the map or the key is missing.
inline std::string DsMapText(const CDS_Map* map, const char* key)
{
    RValue k;
    ValueMakeUndefined(k);
    ValueSetString(k, key);
    const DsMapEntry* e = map != nullptr ? map->Find(k) : nullptr;
    ValueFree(k);
    if (e == nullptr) return "";
    return (e->value.kind & VALUE_KIND_MASK) == VALUE_STRING ? ValueStringText(e->value) : std::to_string(e->value.val);
}
