// JSON text of data structures through json-c: maps (with nested maps and
// lists) become JSON objects and JSON objects become new maps.
#pragma once

#include <cstdint>
#include <string>

// The JSON text of the map at an index; false (text untouched) when the index
// names no map. Members follow the map's order; reals are written with six
// decimals, integers whole.
bool Json_EncodeMap(int32_t map, std::string* text);
// Parses the text: with an index below 0 into a new map (its index is the
// answer), else into the existing map (answer -1). -1 when the text is not
// JSON or not an object.
int32_t Json_DecodeInto(const char* text, int32_t map);
