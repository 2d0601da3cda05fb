/*
 * Builds and checks the identity header, and turns a map into text and back through JSON and
 * base64. Encoding puts the header before the body. Decoding takes the body alone, so the caller
 * runs SecureMap_CheckHeader first and skips the header's length.
 */
#include "Support/Support_SecureMap.h"

#include "Base/Base64.h"
#include "Base/SHA1.h"
#include "Support/Support_Json.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The two fixed bytes the inserted digit group is combined with.
constexpr int kOddMix = 0x5A;
constexpr int kEvenMix = 0xC3;

void Digest(const std::string& text, uint32_t out[5])
{
    SHA1Context context;
    SHA1_Init(&context);
    SHA1_Update(&context, text.c_str(), text.size() + 1); // the terminating zero byte too
    SHA1_Final(&context);
    std::memcpy(out, context.hash, sizeof context.hash);
}

} // namespace

std::string SecureMap_MakeHeader(const char* machineId)
{
    // Null and empty identities share this text. Its third byte 'T' is 84, and 84 % 13 gives p =
    // 6; 'P' (0x50) ^ 0xC3 is 147, so "NOT SU147PPORTED" is digested.
    const std::string id = machineId != nullptr && machineId[0] != '\0' ? machineId : "NOT SUPPORTED";
    const int length = static_cast<int>(id.size());
    // The insertion point comes from the id's third byte; a byte above 127
    // would make it negative, so it is brought back into the id.
    int p = static_cast<signed char>(id[size_t(2 % length)]) % length;
    if (p < 0) p += length;
    const int mixed = static_cast<signed char>(id[size_t(p)]) ^ (p % 2 != 0 ? kOddMix : kEvenMix);
    char inserted[16];
    std::snprintf(inserted, sizeof inserted, "%03d", mixed);
    uint32_t a[5], b[5];
    Digest(id.substr(0, size_t(p)) + inserted + id.substr(size_t(p)), a);
    Digest(inserted, b);
    std::string header;
    char group[20];
    for (int i = 0; i < 5; ++i) {
        // Five rounds of two 8-digit words make the 80 characters that SecureMap_CheckHeader
        // compares.
        std::snprintf(group, sizeof group, "%08x%08x", a[i], b[i]);
        header += group;
    }
    return header;
}

bool SecureMap_CheckHeader(const char* text, size_t length, const char* machineId)
{
    return text != nullptr && length >= SECURE_MAP_HEADER_LENGTH &&
           std::memcmp(text, SecureMap_MakeHeader(machineId).data(), SECURE_MAP_HEADER_LENGTH) == 0;
}

std::string SecureMap_Encode(int32_t map, const char* machineId)
{
    std::string json = "{ }";
    Json_EncodeMap(map, &json);
    // Four characters for each started group of three bytes, plus the terminator: "{ }" with its
    // zero byte is 4 bytes and needs 8 + 1.
    std::vector<char> body((json.size() + 1 + 2) / 3 * 4 + 1);
    Base64_Encode(json.c_str(), json.size() + 1, body.data());
    return SecureMap_MakeHeader(machineId) + body.data();
}

int32_t SecureMap_DecodeBody(const char* body, size_t length)
{
    const std::string text(body, length);
    // The spare zero-filled bytes keep the JSON terminated when the decoded text lacks its own
    // zero.
    std::vector<char> json(3 * (length + 1) / 4 + 4, '\0');
    Base64_Decode(text.c_str(), json.data(), json.size(), true);
    return Json_DecodeInto(json.data(), -1);
}
