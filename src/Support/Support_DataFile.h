// The game data block: the whole "FORM" container in memory, and checked
// access to it. Every offset, count and chain read from the file goes through
// these helpers, so nothing is read or written outside the block; the first
// failed check marks the file damaged, and the loaders then refuse it.
#pragma once


#include <cstdint>
#include <string>
#include <vector>

struct DataFileBlock {
    uint8_t* base = nullptr; // first byte of "FORM"
    uint32_t size = 0;       // bytes in the block
};
extern DataFileBlock g_DataFile;

// Sets the block the helpers check against (no copy is made).
void DataFile_SetBlock(uint8_t* base, uint32_t size);

// True when [offset, offset + length) lies inside the block.
bool DataFile_InRange(uint64_t offset, uint64_t length);
// Little-endian words at a file offset; false (and the file marked damaged,
// naming `what`) when they lie outside the block.
bool DataFile_U32(uint64_t offset, uint32_t& value, const char* what);
bool DataFile_I32(uint64_t offset, int32_t& value, const char* what);
// The zero-terminated text at a file offset: null for offset 0; null and the
// file marked damaged when the offset or the text's end lies outside the block.
const char* DataFile_Text(uint32_t offset, const char* what);
// The text of a string-table entry: the entry is the text's 32-bit byte
// length at `offset` with the zero-terminated text right after it. Null for
// offset 0 and for an empty entry; null and the file marked damaged when the
// entry lies outside the block or its text does not end at its length.
const char* DataFile_StringEntry(uint32_t offset, const char* what);
// Checks that `count` records of `recordSize` bytes fit from `offset` on.
bool DataFile_CheckArray(uint64_t offset, uint64_t count, uint64_t recordSize, const char* what);
// A chunk's leading count and that many 32-bit offsets: false (file marked
// damaged, "the <what> list does not fit its chunk") when they do not fit.
bool DataFile_OffsetList(const uint8_t* payload, uint32_t length, uint32_t& count, const char* what);

// Plain little-endian loads from a pointer already checked to be in range.
inline uint32_t DataFile_LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void DataFile_StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// File offset of a pointer into the block.
inline uint32_t DataFile_OffsetOf(const uint8_t* p)
{
    return static_cast<uint32_t>(p - g_DataFile.base);
}

// Damage: the first reason is kept (printf-style); later ones are ignored
// until DataFile_ClearDamage.
void DataFile_Damaged(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool DataFile_IsDamaged();
// Marks the file damaged because a count of records of `recordSize` bytes
// does not fit the bytes that remain after it: names the count, its value
// and those bytes.
void DataFile_CountDoesNotFit(const char* what, uint64_t count, uint64_t recordSize, uint64_t remaining);
const char* DataFile_DamageReason();
void DataFile_ClearDamage();

// A chunk tag for a message: its four characters in quotes, or its bytes in
// hex (in file order) when any of them is not printable.
std::string DataFile_TagText(const uint8_t* tag);

// The container's own checks: size, the "FORM" tag (either byte order), the
// stored length (the block's size minus 8), and every chunk's header and
// length inside the block. Marks the file damaged and returns false otherwise.
bool DataFile_CheckContainer(const uint8_t* base, uint64_t size);

// Walks the chunks of a container that passed DataFile_CheckContainer.
struct DataChunk {
    char tag[5];       // the 4 tag characters and a terminator
    uint32_t tagValue; // the tag read as a little-endian word
    uint8_t* payload;
    uint32_t length;
};
// Visits every chunk in file order; stops early when `visit` returns false.
template <class Visit>
void DataFile_ForEachChunk(uint8_t* base, uint32_t size, Visit visit)
{
    uint64_t at = 8;
    while (at + 8 <= size) {
        DataChunk chunk;
        for (int i = 0; i < 4; ++i) chunk.tag[i] = static_cast<char>(base[at + i]);
        chunk.tag[4] = 0;
        chunk.tagValue = DataFile_LoadU32(base + at);
        chunk.length = DataFile_LoadU32(base + at + 4);
        chunk.payload = base + at + 8;
        if (chunk.length > size - at - 8) return;
        if (!visit(chunk)) return;
        at += 8 + uint64_t(chunk.length);
    }
}

// What the pre-scan and the start-up's small-chunk readers keep of the file.
struct DataFileTables {
    // "CODE": entry count and the file offset of its offset list.
    bool codePresent = false;
    uint32_t codeCount = 0, codeList = 0;
    // The chunk's payload as file offsets; reference chains stay inside it.
    uint32_t codeStart = 0, codeEnd = 0;
    // "STRG": text count and the file offset of its offset list.
    uint32_t stringCount = 0, stringList = 0;
    // "VARI" (bytecode 15 and above): the global and instance variable counts.
    int32_t globalVariableCount = 0, instanceVariableCount = 1;
    // "TPAG", kept for "TXTR".
    uint8_t* texturePages = nullptr;
    uint32_t texturePagesLength = 0;
    std::vector<int32_t> textureSlots;
    // "LANG".
    struct Language {
        const char* name;
        const char* region;
        std::vector<const char*> texts;
    };
    std::vector<const char*> languageKeys;
    std::vector<Language> languages;
    int32_t currentLanguage = -1;
};
extern DataFileTables g_DataTables;
