// Base64 and the MD5 and SHA-1 digests of texts and files. A text is digested
// as its UTF-8 bytes or as 16-bit units (two little-endian bytes a
// character); a file is found as every file name is, the save area first,
// then the game folder, and never outside them.
#include "Function/Function_PlatformServices.h"

#include "Base/Base64.h"
#include "Base/MD5.h"
#include "Base/SHA1.h"
#include "Code/Code_UTF8.h"
#include "Support/Support_SaveArea.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t FILE_BLOCK = 2048;

const char* TextOf(RValue* args)
{
    const char* text = GetArgString(args, 0);
    return text != nullptr ? text : "";
}

// The text as 16-bit units in little-endian byte pairs, no terminator.
std::vector<uint8_t> UnicodeBytes(const char* text)
{
    std::vector<uint8_t> bytes;
    for (const char* cursor = text; *cursor != '\0';) {
        const uint32_t c = UTF8_DecodeChar(cursor);
        if (c == 0) break;
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t((c >> 8) & 0xFF));
    }
    return bytes;
}

struct Md5 {
    MD5Context context;
    Md5() { MD5_Init(&context); }
    void Feed(const void* data, size_t n) { MD5_Update(&context, data, n); }
    std::string Hex()
    {
        MD5_Final(&context);
        char text[33];
        for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
        return text;
    }
};

struct Sha1 {
    SHA1Context context;
    Sha1() { SHA1_Init(&context); }
    void Feed(const void* data, size_t n) { SHA1_Update(&context, data, n); }
    std::string Hex()
    {
        if (!SHA1_Final(&context)) return "";
        char text[41];
        for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", context.hash[i]);
        return text;
    }
};

template <class Digest>
void DigestText(RValue& result, const char* text)
{
    Digest digest;
    digest.Feed(text, std::strlen(text));
    ValueMakeString(result, digest.Hex().c_str());
}

template <class Digest>
void DigestUnicode(RValue& result, const char* text)
{
    const std::vector<uint8_t> bytes = UnicodeBytes(text);
    Digest digest;
    digest.Feed(bytes.data(), bytes.size());
    ValueMakeString(result, digest.Hex().c_str());
}

// The digest of a whole file, read a block at a time; an empty string for a name
// found nowhere or a file that cannot be read.
template <class Digest>
void DigestFile(RValue& result, const char* name)
{
    ValueMakeString(result, "");
    const std::string path = SaveArea_FindExisting(name);
    if (path.empty()) return;
    FILE* file = File_OpenWide(path, "rb");
    if (file == nullptr) return;
    Digest digest;
    uint8_t block[FILE_BLOCK];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) digest.Feed(block, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!failed) ValueSetString(result, digest.Hex().c_str());
}

} // namespace

BUILTIN_ROUTINE(F_Base64Encode)
{
    const char* text = TextOf(args);
    const size_t length = std::strlen(text);
    std::vector<char> encoded((length + 2) / 3 * 4 + 1);
    Base64_Encode(text, length, encoded.data());
    ValueMakeString(result, encoded.data());
}

BUILTIN_ROUTINE(F_Base64Decode)
{
    const char* text = TextOf(args);
    std::vector<char> decoded(std::strlen(text) * 3 / 4 + 4);
    Base64_Decode(text, decoded.data(), decoded.size(), true);
    ValueMakeString(result, decoded.data());
}

BUILTIN_ROUTINE(F_Md5StringUtf8) { DigestText<Md5>(result, TextOf(args)); }
BUILTIN_ROUTINE(F_Md5StringUnicode) { DigestUnicode<Md5>(result, TextOf(args)); }
BUILTIN_ROUTINE(F_Md5File) { DigestFile<Md5>(result, TextOf(args)); }
BUILTIN_ROUTINE(F_Sha1StringUtf8) { DigestText<Sha1>(result, TextOf(args)); }
BUILTIN_ROUTINE(F_Sha1StringUnicode) { DigestUnicode<Sha1>(result, TextOf(args)); }
BUILTIN_ROUTINE(F_Sha1File) { DigestFile<Sha1>(result, TextOf(args)); }
