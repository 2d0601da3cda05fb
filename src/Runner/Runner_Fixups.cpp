// The variable and function fix-ups and the old-opcode remap: the readers
// that rewrite bytecode in the data block.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Exec.h"
#include "Platform/Platform_Environment.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Passed to Variable_LoadLocalNames as its text reader; the fixed label names the table should an
// offset prove bad.
const char* LocalNameText(uint32_t offset)
{
    return DataFile_Text(offset, "local-name table");
}

// Sign-extends the low `bits` bits of a word. With 28 bits, 0xAFFFFFF8 masks to 0x0FFFFFF8; bit 27
// is set, so the upper bits are filled and the result is -8. A width of 32 returns early because
// shifting a 32-bit value by 32 is undefined.
int32_t SignedLowBits(uint32_t word, int bits)
{
    if (bits >= 32) return static_cast<int32_t>(word);
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t value = word & mask;
    return static_cast<int32_t>(value & (1u << (bits - 1)) ? value | ~mask : value);
}

// A name that cannot be resolved: a fatal report, then the end of the process
// (or of the game, for a game started by another one).
void UnresolvedName(const char* kind, const char* name)
{
    char text[600];
    std::snprintf(text, sizeof text, "Error on load\nUnable to find %s %s\n", kind, name ? name : "");
    Error_Report(text, true);
    if (!g_Runner.launchReturn) Platform_ExitProcess(1);
    RoomRequestCode = ROOM_REQUEST_END_GAME;
}

// Replaces the low 28 bits with the id and keeps the top four, which are not part of it:
// 0xA0000010 with id 5 becomes 0xA0000005.
uint32_t RewriteVariable(uint32_t old, int32_t id)
{
    return (old & 0xF0000000u) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}

// The whole operand is the id, so nothing of the old word is kept; the unnamed parameter is there
// to fit the `rewrite` signature.
uint32_t RewriteFunction(uint32_t, int32_t id)
{
    return static_cast<uint32_t>(id);
}


} // namespace

// Follows a linked list threaded through the bytecode and puts `id` in each link. A reference at
// offset 1000 has its operand word at 1004; if the low `distanceBits` of that word hold 40, the
// next reference is at 1040. The distances sit in the very words to be overwritten, so the chain
// is walked and checked in full before the first write, and a refused chain leaves the data
// unchanged.
bool DataFile_RewriteChain(uint32_t first, uint32_t count, int distanceBits, uint32_t (*rewrite)(uint32_t, int32_t),
                           int32_t id, const char* name)
{
    // With no references `first` is never looked at, so it may hold anything.
    if (count == 0) return true;
    // More references than operand words in the file cannot be a real chain.
    if (count > g_DataFile.size / 4) {
        DataFile_Damaged("the references of \"%s\" (%u) outnumber the words of the file", name ? name : "", count);
        return false;
    }
    // Walk first without writing: every operand word inside the file, none twice.
    std::vector<uint32_t> words;
    words.reserve(count);
    // Signed and 64 bits wide, because distances may point backwards and a bad one must show up as
    // out of range instead of wrapping round.
    int64_t offset = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset < 8 || !DataFile_InRange(uint64_t(offset) + 4, 4)) {
            DataFile_Damaged("a reference of \"%s\" at offset %lld lies outside the file", name ? name : "",
                             static_cast<long long>(offset));
            return false;
        }
        const uint32_t at = static_cast<uint32_t>(offset) + 4;
        // A `codeEnd` of zero means no code range is recorded, and then only the file bounds
        // apply.
        if (g_DataTables.codeEnd != 0 && (at < g_DataTables.codeStart || at + 4 > g_DataTables.codeEnd)) {
            DataFile_Damaged("a reference of \"%s\" at offset %lld lies outside the code chunk", name ? name : "",
                             static_cast<long long>(offset));
            return false;
        }
        words.push_back(at);
        // The last word's distance is added too, but the loop ends before that offset is used, so
        // it need not lead anywhere.
        offset += SignedLowBits(DataFile_LoadU32(g_DataFile.base + at), distanceBits);
    }
    // Sorting a copy brings equal offsets side by side. Each word alone decides the next offset,
    // so meeting one twice means the chain runs in a circle.
    std::vector<uint32_t> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        DataFile_Damaged("the reference chain of \"%s\" loops", name ? name : "");
        return false;
    }
    for (uint32_t at : words) {
        uint8_t* p = g_DataFile.base + at;
        DataFile_StoreU32(p, rewrite(DataFile_LoadU32(p), id));
    }
    return true;
}

// Enters each variable name, gets its id and rewrites its references. From bytecode 15 on, three
// counts come first and records are 20 bytes: name, kind, id, reference count, first reference.
// Older chunks are bare 12-byte records of name, reference count and first reference.
bool Variables_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    const bool current = g_GameHeader.bytecodeVersion >= 15;
    uint32_t at = 0;
    if (current) {
        if (length < 12) {
            DataFile_Damaged("the variable chunk is too short for its counts");
            return false;
        }
        const int32_t globals = static_cast<int32_t>(DataFile_LoadU32(payload));
        int32_t instances = static_cast<int32_t>(DataFile_LoadU32(payload + 4));
        const int32_t locals = static_cast<int32_t>(DataFile_LoadU32(payload + 8));
        // A stored zero is taken as two, before the count is checked and the tables are sized.
        if (instances == 0) instances = 2;
        // The tables get an entry per variable: more variables than words in
        // the file cannot be a real count, and would only exhaust memory.
        const uint32_t words = g_DataFile.size / 4;
        if ((globals > 0 && uint32_t(globals) > words) || (instances > 0 && uint32_t(instances) > words)) {
            DataFile_Damaged("the variable chunk counts %d global and %d instance variables in a file of %u bytes",
                             globals, instances, g_DataFile.size);
            return false;
        }
        g_DataTables.globalVariableCount = globals;
        g_DataTables.instanceVariableCount = instances;
        Variable_InitNameTables(globals, instances);
        VM_SetLocalsCount(locals);
        g_runnerConsole->Output("got %d global variables\n", globals);
        g_runnerConsole->Output("got %d instance variables\n", instances);
        g_runnerConsole->Output("got %d local variables\n", locals);
        at = 12;
    }
    const uint32_t recordSize = current ? 20 : 12;
    // Each step needs a whole record, so `at` cannot pass `length` and the unsigned difference
    // cannot wrap. A current chunk of 57 bytes gives two records (12 + 40), and the last 5 bytes
    // are ignored.
    for (; length - at >= recordSize; at += recordSize) {
        const uint8_t* r = payload + at;
        const char* name = DataFile_Text(DataFile_LoadU32(r), "variable name");
        if (DataFile_IsDamaged()) return false;
        int32_t id;
        uint32_t references, first;
        if (current) {
            const int32_t kind = static_cast<int32_t>(DataFile_LoadU32(r + 4));
            const int32_t fileId = static_cast<int32_t>(DataFile_LoadU32(r + 8));
            // A file id of -6 overrides the kind stored in the record.
            id = Variable_SetName(name, fileId == -6 ? -6 : kind, fileId);
            references = DataFile_LoadU32(r + 12);
            first = DataFile_LoadU32(r + 16);
        } else {
            id = Variable_IdOfName(name);
            references = DataFile_LoadU32(r + 4);
            first = DataFile_LoadU32(r + 8);
        }
        if (id < 0) UnresolvedName("variable", name);
        // The distance field is 28 bits wide in the current layout and 29 in the older one.
        if (!DataFile_RewriteChain(first, references, current ? 28 : 29, RewriteVariable, id, name)) return false;
    }
    if (!current) {
        // The older layout carries no counts: globals, instance variables
        // and locals share the one table of names, so all count the names it
        // holds now that the chunk has entered its own. A save then keeps
        // them all, and a local's slot is its name's.
        const int32_t named = Variable_NamedSlotCount();
        g_DataTables.globalVariableCount = named;
        g_DataTables.instanceVariableCount = std::max(named, 1);
        Variable_InitNameTables(named, named);
        VM_SetLocalsCount(named);
    }
    return true;
}

// Looks each name up among the built-in functions and writes the id over its references. The
// record is name, reference count, first reference. Older chunks get their record count from the
// length; current ones state it first and carry the local names after the records.
bool Functions_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    const bool current = g_GameHeader.bytecodeVersion >= 15;
    uint32_t count = length / 12;
    uint32_t at = 0;
    if (current) {
        if (length < 4) {
            DataFile_Damaged("the function chunk is too short for its count");
            return false;
        }
        count = DataFile_LoadU32(payload);
        at = 4;
        // Computed in 64 bits: 0x15555556 records of 12 bytes would wrap to 8 in 32 bits and pass
        // the test.
        if (4 + uint64_t(count) * 12 > length) {
            DataFile_Damaged("the function chunk lists %u records but is only %u bytes", count, length);
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i, at += 12) {
        const uint8_t* r = payload + at;
        const char* name = DataFile_Text(DataFile_LoadU32(r), "function name");
        if (DataFile_IsDamaged()) return false;
        int id = -1;
        // A failed lookup is forced back to -1, whatever it may have left in `id`.
        if (name == nullptr || !Builtin_Find(name, &id)) id = -1;
        if (id < 0) UnresolvedName("function", name);
        if (!DataFile_RewriteChain(DataFile_LoadU32(r + 8), DataFile_LoadU32(r + 4), 32, RewriteFunction, id, name))
            return false;
    }
    // The loop has left `at` just past the last record, where the local names begin.
    if (current) Variable_LoadLocalNames(payload + at, length - at, LocalNameText);
    return true;
}

// Renumbers opcodes in place, one instruction word at a time. The low five bits of the top byte go
// through the table and the upper three stay. It must run once over given code: a second run would
// take the new numbers for old ones, turning 0x05 into 0x09.
void Code_RemapOldOpcodes(uint8_t* code, uint32_t length)
{
    static const uint8_t kNewOpcode[32] = {0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                           0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15, 0x15, 0x15, 0x15,
                                           0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1F};
    uint32_t at = 0;
    while (length - at >= 4) {
        uint32_t word = DataFile_LoadU32(code + at);
        const uint32_t oldTop = word >> 24;
        const uint8_t opcode = kNewOpcode[oldTop & 31];
        word = (word & 0x00FFFFFFu) | (uint32_t(opcode | (oldTop & 0xE0)) << 24);
        // Old opcodes 17 to 22 all become 0x15, so the second-lowest byte records which one it
        // was: a top byte of 0x12 stores 2.
        if (opcode == 0x15) word = (word & 0xFFFF00FFu) | (((oldTop - 16) & 0xFFu) << 8);
        DataFile_StoreU32(code + at, word);
        at += 4;
        if (oldTop & 0x40) {
            // Sized by the first type alone: a store names the value's type
            // beside it, and its reference operand must be stepped over too.
            const uint32_t type = (word >> 16) & 0xF;
            // Types 0 and 3 have 8 operand bytes, the others up to 6 have 4, and the rest none. A
            // wrong size would make the walk renumber operand data as instructions.
            const uint32_t operand = (type == 0 || type == 3) ? 8 : (type >= 1 && type <= 6) ? 4 : 0;
            // Clamped so that a cut-off operand ends the walk; past `length` the unsigned
            // difference in the loop test would wrap.
            at += std::min(operand, length - at);
        }
    }
}

// Ignores its chunk arguments and works from the code list in g_DataTables. Code from bytecode 15
// on needs no remapping.
bool Code_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    if (g_GameHeader.bytecodeVersion >= 15) return true;
    for (uint32_t i = 0; i < g_DataTables.codeCount; ++i) {
        const uint32_t entry = DataFile_LoadU32(g_DataFile.base + g_DataTables.codeList + 4 * i);
        uint32_t length;
        if (!DataFile_U32(uint64_t(entry) + 4, length, "code entry length")) return false;
        // The stored length comes from the file, so its range is checked before the remap writes
        // there.
        if (!DataFile_CheckArray(uint64_t(entry) + 8, length, 1, "code entry")) return false;
        Code_RemapOldOpcodes(g_DataFile.base + entry + 8, length);
    }
    return true;
}
