#include "Support/Support_DataFile.h"


#include <cstdarg>
#include <cstdio>
#include <cstring>

DataFileBlock g_DataFile;
DataFileTables g_DataTables;

namespace {

bool s_damaged = false;
char s_damageReason[512];

} // namespace

void DataFile_SetBlock(uint8_t* base, uint32_t size)
{
    g_DataFile.base = base;
    g_DataFile.size = base == nullptr ? 0 : size;
}

bool DataFile_InRange(uint64_t offset, uint64_t length)
{
    return g_DataFile.base != nullptr && offset <= g_DataFile.size && length <= g_DataFile.size - offset;
}

bool DataFile_U32(uint64_t offset, uint32_t& value, const char* what)
{
    if (!DataFile_InRange(offset, 4)) {
        DataFile_Damaged("%s at offset %llu lies outside the file", what, static_cast<unsigned long long>(offset));
        return false;
    }
    value = DataFile_LoadU32(g_DataFile.base + offset);
    return true;
}

bool DataFile_I32(uint64_t offset, int32_t& value, const char* what)
{
    uint32_t word;
    if (!DataFile_U32(offset, word, what)) return false;
    value = static_cast<int32_t>(word);
    return true;
}

const char* DataFile_Text(uint32_t offset, const char* what)
{
    if (offset == 0) return nullptr;
    if (!DataFile_InRange(offset, 1)) {
        DataFile_Damaged("%s: text offset %u lies outside the file", what, offset);
        return nullptr;
    }
    const uint8_t* text = g_DataFile.base + offset;
    const uint64_t room = g_DataFile.size - offset;
    // Texts carry their byte length in the word before them: a matching
    // terminator there settles it at once; otherwise look for the terminator
    // within a bounded distance, so damaged tables cannot make this quadratic.
    if (offset >= 4) {
        const uint32_t length = DataFile_LoadU32(text - 4);
        if (length < room && text[length] == 0) return reinterpret_cast<const char*>(text);
    }
    constexpr uint64_t kLongestUnprefixedText = 1 << 20;
    if (std::memchr(text, 0, room < kLongestUnprefixedText ? room : kLongestUnprefixedText) == nullptr) {
        DataFile_Damaged("%s: text offset %u lies outside the file", what, offset);
        return nullptr;
    }
    return reinterpret_cast<const char*>(g_DataFile.base + offset);
}

bool DataFile_CheckArray(uint64_t offset, uint64_t count, uint64_t recordSize, const char* what)
{
    // count and recordSize come from 32-bit fields, so the product fits.
    if (!DataFile_InRange(offset, count * recordSize)) {
        DataFile_Damaged("%s: %llu records at offset %llu run past the end of the file", what,
                         static_cast<unsigned long long>(count), static_cast<unsigned long long>(offset));
        return false;
    }
    return true;
}

bool DataFile_OffsetList(const uint8_t* payload, uint32_t length, uint32_t& count, const char* what)
{
    if (length < 4 || uint64_t(DataFile_LoadU32(payload)) * 4 > length - 4) {
        DataFile_Damaged("the %s list does not fit its chunk", what);
        return false;
    }
    count = DataFile_LoadU32(payload);
    return true;
}

void DataFile_Damaged(const char* format, ...)
{
    if (s_damaged) return;
    s_damaged = true;
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_damageReason, sizeof s_damageReason, format, args);
    va_end(args);
}

bool DataFile_IsDamaged()
{
    return s_damaged;
}

const char* DataFile_DamageReason()
{
    return s_damaged ? s_damageReason : "";
}

void DataFile_ClearDamage()
{
    s_damaged = false;
    s_damageReason[0] = 0;
}

bool DataFile_CheckContainer(const uint8_t* base, uint64_t size)
{
    if (base == nullptr || size < 8) {
        DataFile_Damaged("the file is too short to be a game data file (%llu bytes)",
                         static_cast<unsigned long long>(size));
        return false;
    }
    if (size > UINT32_MAX) {
        DataFile_Damaged("the file is larger than 4 GB");
        return false;
    }
    if (std::memcmp(base, "FORM", 4) != 0 && std::memcmp(base, "MROF", 4) != 0) {
        DataFile_Damaged("the file does not begin with \"FORM\"");
        return false;
    }
    const uint32_t stored = DataFile_LoadU32(base + 4);
    if (stored != size - 8) {
        DataFile_Damaged("the FORM length %u does not match the file size %llu minus 8", stored,
                         static_cast<unsigned long long>(size));
        return false;
    }
    uint64_t at = 8;
    while (at < size) {
        if (size - at < 8) {
            DataFile_Damaged("a chunk header at offset %llu runs past the end of the file",
                             static_cast<unsigned long long>(at));
            return false;
        }
        const uint32_t length = DataFile_LoadU32(base + at + 4);
        if (length > size - at - 8) {
            char tag[5] = {};
            std::memcpy(tag, base + at, 4);
            for (char& c : tag)
                if (c != 0 && (c < 32 || c > 126)) c = '?';
            DataFile_Damaged("chunk \"%s\" at offset %llu has length %u, past the end of the file", tag,
                             static_cast<unsigned long long>(at), length);
            return false;
        }
        at += 8 + uint64_t(length);
    }
    return true;
}
