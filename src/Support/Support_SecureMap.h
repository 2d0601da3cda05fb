// Machine-bound map text: an 80-character header made from the machine's
// identity, then the base64 of the map's JSON text and its zero byte. Only a
// machine with the same identity accepts the text back. This binds a file to
// a machine; it does not hide its content (base64 is not encryption).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t SECURE_MAP_HEADER_LENGTH = 80;

// The header of the machine with that identity.
std::string SecureMap_MakeHeader(const char* machineId);
// The text starts with the header of that machine.
bool SecureMap_CheckHeader(const char* text, size_t length, const char* machineId);
// The whole text of the map (of "{ }" when the index names no map).
std::string SecureMap_Encode(int32_t map, const char* machineId);
// The body after the header (base64 text, ending at its first byte outside
// the alphabet) made into a new map; its index or -1.
int32_t SecureMap_DecodeBody(const char* body, size_t length);
