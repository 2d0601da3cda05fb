// Code units: every piece of game code (object event, creation code, timeline
// moment, global initialisation, script) is a CCode bound to a native routine
// of the compiled game, to bytecode of the data file's code chunk, or a
// constant. The code-unit table, the live list and
// execution with its two reporting wrappers.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <vector>

class CInstance;
struct RoutineEntry;
struct VMBuffer;

enum : int32_t {
    CODE_KIND_CODE = 1,
    CODE_KIND_CODE_FLAGGED = 2, // made with flag 1; runs like kind 1
    CODE_KIND_CONSTANT = 3,     // its constant value is the result
};

class CCode {
public:
    // Binds to the link record's routine of `codeIndex` (compiled mode), or
    // to code entry `codeIndex` (its bytecode, name, text and line table); an
    // index without either leaves the unit without name and code.
    CCode(int32_t codeIndex, bool flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* m_next = nullptr; // live list
    int32_t m_kind = CODE_KIND_CODE;
    uint8_t m_valid = 1;
    const char* m_text = "";
    RValue m_constant;
    const VMBuffer* m_bytecode = nullptr;  // owned by the code-entry table
    const VMBuffer* m_lineTable = nullptr; // {offset, source position} pairs
    const char* m_name = nullptr;
    int32_t m_codeIndex = -1;
    const RoutineEntry* m_compiled = nullptr;
    uint8_t m_static = 0; // destruction leaves the live list alone
    int32_t m_startOffset = 0;
    int32_t m_localsCount = 0;
    int32_t m_argumentCount = 0;
};

// The interpreter's argument registers: the running script call's arguments.
extern RValue* g_argumentBase;
extern int32_t g_argumentCount;

// Live list of code units with an index >= 0 (debugger and profiler walk it).
CCode* Code_LiveList();
int32_t Code_LiveCount();

// The number of code entries (the link record's routine count); the first
// growth of the table makes room for that many.
void Code_SetEntryCount(int32_t count);
// Appends a new unit for a code index (null for -1); returns its position.
int32_t Code_Add(int32_t codeIndex, bool flag);
// The table entry; null outside the table.
CCode* Code_Get(int32_t position);
int32_t Code_Count();
// Deletes every unit of the table and frees it.
void Code_Shutdown();

// Runs the unit: a compiled routine with (self, other), or the constant copied
// into the result; nothing with "-oldexec". False when an error raised during
// the run was caught.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument);
// True when the unit names a code index that has no routine to run: running
// it does nothing.
bool Code_LacksRoutine(const CCode* code);
// On failure the pending error text is reported (not fatal) and cleared.
bool Code_ExecuteAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument);
// On failure the result becomes the string "ERROR".
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int argument);

// A code entry of the data file: its bytecode and what the debug side file
// says of it.
struct CodeEntry {
    const char* name = nullptr;
    VMBuffer* bytecode = nullptr;  // the table owns it
    VMBuffer* lineTable = nullptr; // the table owns it; null without one
    const char* text = "";
    int32_t startOffset = 0;
    int32_t localsCount = 0;
    int32_t argumentCount = 0;
};
// Takes over the entries (the previous ones are freed, the string table
// stays); bytecode runs only for code units made after this.
void Code_SetEntries(std::vector<CodeEntry> entries);
// Frees the entries and the string table.
void Code_FreeEntries();
int32_t Code_EntryCount();
const CodeEntry* Code_Entry(int32_t index);
// The game's string table, for string constants in bytecode.
void Code_SetStrings(std::vector<const char*> strings);
const char* Code_String(int32_t index); // null outside the table
// The constant's shared record with one reference more for the caller; null
// outside the table. Its holders never change its text (a record with other
// holders is copied before a change).
StringRecord* Code_StringRecord(int32_t index);
int32_t Code_StringCount();

// Operand size of a bytecode data type: 8 for double and int64, 4 for the
// 32-bit types, 0 for any other.
int Code_OperandSize(int dataType);
