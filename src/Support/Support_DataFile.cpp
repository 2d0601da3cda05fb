/*
 * Holds the game data block and the tables read from it, and gives range-checked reads of words,
 * texts and record arrays inside it. These reads test offsets through DataFile_InRange, which
 * fails while no block is set, so DataFile_SetBlock has to come first. DataFile_OffsetList and
 * DataFile_CheckContainer instead test the pointer and length they are given. Failures from both
 * kinds go to DataFile_Damaged, so one shared flag and reason describe the first thing that went
 * wrong.
 */
#include "Support/Support_DataFile.h"


#include <cstdarg>
#include <cstdio>
#include <cstring>

DataFileBlock g_DataFile;
DataFileTables g_DataTables;

namespace {

// The reason text means something only while this flag is set.
bool s_damaged = false;
char s_damageReason[512];

} // namespace

void DataFile_SetBlock(uint8_t* base, uint32_t size)
{
    g_DataFile.base = base;
    g_DataFile.size = base == nullptr ? 0 : size;
}

// Comparing length with size - offset avoids the sum offset + length, which could wrap. The offset
// test must come first, or the subtraction itself would wrap. In a block of 100 bytes, offset 98
// with length 4 fails because only 2 bytes remain, while offset 100 with length 0 passes.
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
        // The word is only a hint, as the offset may not point at a prefixed text. length < room
        // keeps the terminator probe inside the block: with 6 bytes left, a length of 5 probes the
        // last one.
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

const char* DataFile_StringEntry(uint32_t offset, const char* what)
{
    if (offset == 0) return nullptr;
    uint32_t length;
    if (!DataFile_U32(offset, length, what)) return nullptr;
    const uint64_t text = uint64_t(offset) + 4;
    // The extra byte is the terminator. The sum is made in 64 bits so that a length of 0xFFFFFFFF
    // cannot wrap to 0, and the range test has to pass before the terminator is read.
    if (!DataFile_InRange(text, uint64_t(length) + 1) || g_DataFile.base[text + length] != 0) {
        DataFile_Damaged("%s: the entry at offset %u (a text of %u bytes) does not fit the file or lacks its terminator",
                         what, offset, length);
        return nullptr;
    }
    return length == 0 ? nullptr : reinterpret_cast<const char*>(g_DataFile.base + text);
}

bool DataFile_CheckArray(uint64_t offset, uint64_t count, uint64_t recordSize, const char* what)
{
    // count and recordSize come from 32-bit fields, so the product fits.
    if (!DataFile_InRange(offset, count * recordSize)) {
        DataFile_CountDoesNotFit(what, count, recordSize, offset < g_DataFile.size ? g_DataFile.size - offset : 0);
        return false;
    }
    return true;
}

bool DataFile_OffsetList(const uint8_t* payload, uint32_t length, uint32_t& count, const char* what)
{
    if (length < 4) {
        DataFile_Damaged("the %s chunk is too short for its count (%u bytes)", what, length);
        return false;
    }
    // The product is widened to 64 bits so a huge count cannot wrap. In a 12-byte chunk a count of
    // 2 needs 8 of the 8 bytes left and passes; 3 needs 12 and fails. The caller's count is
    // written only on success.
    if (uint64_t(DataFile_LoadU32(payload)) * 4 > length - 4) {
        const std::string list = std::string(what) + " list";
        DataFile_CountDoesNotFit(list.c_str(), DataFile_LoadU32(payload), 4, length - 4);
        return false;
    }
    count = DataFile_LoadU32(payload);
    return true;
}

// One bad value often causes further failures, so only the first message is formatted; a reason
// longer than the buffer is cut off.
void DataFile_Damaged(const char* format, ...)
{
    if (s_damaged) return;
    s_damaged = true;
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_damageReason, sizeof s_damageReason, format, args);
    va_end(args);
}

void DataFile_CountDoesNotFit(const char* what, uint64_t count, uint64_t recordSize, uint64_t remaining)
{
    DataFile_Damaged("the %s count %llu (records of %llu bytes) does not fit the %llu bytes that remain", what,
                     static_cast<unsigned long long>(count), static_cast<unsigned long long>(recordSize),
                     static_cast<unsigned long long>(remaining));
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

std::string DataFile_TagText(const uint8_t* tag)
{
    bool printable = true;
    for (int i = 0; i < 4; ++i) printable = printable && tag[i] >= 32 && tag[i] <= 126;
    char text[16];
    if (printable) std::snprintf(text, sizeof text, "\"%c%c%c%c\"", tag[0], tag[1], tag[2], tag[3]);
    else std::snprintf(text, sizeof text, "0x%02X%02X%02X%02X", tag[0], tag[1], tag[2], tag[3]);
    return text;
}

// Reads only through its arguments, so it can run before DataFile_SetBlock. Refusing sizes above
// UINT32_MAX also means an accepted size fits the block's 32-bit size field.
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
    // The chunks must fill the file exactly: a remainder of 1 to 7 bytes fails as a cut-off
    // header. In a 24-byte file, a chunk at 8 with length 8 moves the position to 24 and ends the
    // walk.
    uint64_t at = 8;
    while (at < size) {
        if (size - at < 8) {
            DataFile_Damaged("a chunk header at offset %llu runs past the end of the file",
                             static_cast<unsigned long long>(at));
            return false;
        }
        const uint32_t length = DataFile_LoadU32(base + at + 4);
        if (length > size - at - 8) {
            DataFile_Damaged("chunk %s at offset %llu has length %u, past the end of the file",
                             DataFile_TagText(base + at).c_str(), static_cast<unsigned long long>(at), length);
            return false;
        }
        // Each step advances by at least the 8 header bytes, so chunks of length 0 cannot stall
        // the loop.
        at += 8 + uint64_t(length);
    }
    return true;
}
