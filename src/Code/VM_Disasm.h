// The bytecode listing, and the lookup from a code offset to a source line
// through a code unit's line table.
#pragma once

#include <cstdint>

class tagIConsole;
struct VMBuffer;

// A line-table entry: the code offset of an instruction and the byte
// position in the source text where its line is.
struct VMLineEntry {
    int32_t offset;
    int32_t position;
};

// Lists the whole buffer, one line per instruction.
void Disasm_CodeBuffer(const char* unitName, const VMBuffer* buffer, tagIConsole* console);
// Prints the instruction at `offset`; returns the next instruction's offset.
int32_t Disasm_Instruction(const char* unitName, const VMBuffer* buffer, int32_t offset, tagIConsole* console);
const char* Disasm_OpcodeName(uint8_t opcode);
const char* Disasm_TypeSuffix(int type);

// The entry of the last instruction at or before the offset; null without a
// table or when its first entry lies beyond the offset.
const VMLineEntry* Code_LineEntryOfOffset(const VMBuffer* lineTable, int32_t offset);
// The line of the entry's position (a "#line <name> <n>" marker line makes
// the next line n); -1 without entry or text. `name` receives the marker's
// name (a heap copy the caller frees) when asked and found.
int32_t Code_LineOfOffset(const VMLineEntry* entry, const char* text, char** name);
// The text of that line (at most 255 bytes), or "<unknown source line>".
const char* Code_SourceLineText(const VMLineEntry* entry, const char* text);
