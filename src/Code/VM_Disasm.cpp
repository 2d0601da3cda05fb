/*
 * Turns bytecode into a text listing and traces code offsets back to source lines. Listing a
 * buffer prints one instruction at a time: each call returns the offset where the next begins, so
 * the walk relies on the length read from the instruction's word. The source lookup has two steps:
 * an offset is first matched to a line-table entry, and that entry together with the source text
 * then gives a line number or the line's text. The entry lookup's null result can be passed
 * straight on, since both later functions accept it.
 */
#include "Code/VM_Disasm.h"

#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_UTF8.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The offset prefix takes 11 characters and a 12-byte instruction 24 hex digits, 35 in all, so the
// mnemonic at 36 still has a space before it.
constexpr int kBytesColumn = 36;
constexpr int kMnemonicColumn = 46;

// A line already at or past the column is left as it is, without a separating space.
void PadTo(std::string& line, size_t column)
{
    if (line.size() < column) line.append(column - line.size(), ' ');
}

// Copies the bytes because an operand follows a 4-byte word and so need not be aligned for an
// 8-byte type.
template <class T>
T Load(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string Operand(const char* unitName, uint32_t word, const uint8_t* operand)
{
    char text[128];
    const uint8_t opcode = VM_OpcodeByte(word);
    switch (VM_FirstType(word)) {
    // A very large double has more digits than `text` holds; snprintf then cuts the number off at
    // 127 characters.
    case VM_DOUBLE: std::snprintf(text, sizeof text, "%f", Load<double>(operand)); return text;
    case VM_FLOAT: std::snprintf(text, sizeof text, "%f", static_cast<double>(Load<float>(operand))); return text;
    case VM_INT32: {
        const int32_t value = Load<int32_t>(operand);
        const char* name = nullptr;
        // Only a call's operand is looked up as a routine id; an id at or above the script base,
        // or one the lookup does not know, is printed as a number.
        if (opcode == 0xD9 && value >= 0 && value < ROUTINE_ID_SCRIPT_BASE && Builtin_GetInfo(value, &name, nullptr, nullptr, nullptr))
            return name;
        std::snprintf(text, sizeof text, "%d", value);
        return text;
    }
    case VM_IMMEDIATE: std::snprintf(text, sizeof text, "%d", VM_Immediate(word)); return text;
    case VM_INT64: std::snprintf(text, sizeof text, "%" PRId64, Load<int64_t>(operand)); return text;
    case VM_BOOL: return Load<int32_t>(operand) == 1 ? "true" : "false";
    case VM_VARIABLE: {
        const uint32_t ref = Load<uint32_t>(operand);
        if ((ref & VM_REF_SCOPE_IN_WORD) == 0) return "$unknown$";
        // The scope comes from the instruction's word, while the operand holds the variable's id
        // and the flags that tell how to read the scope.
        int32_t scope = VM_Immediate(word);
        if (ref & VM_REF_SCOPE_IS_ID) scope += VARIABLE_ID_SLOT_BASE;
        return std::string("$") + Variable_NameOfId(unitName, scope, static_cast<int32_t>(ref & VM_REF_ID_MASK)) + "$";
    }
    case VM_STRING: {
        const char* string = Code_String(Load<int32_t>(operand));
        return std::string("\"") + (string != nullptr ? string : "") + "\"";
    }
    case VM_DEBUG_STRING: return "\"\"";
    default: return "";
    }
}

} // namespace

const char* Disasm_OpcodeName(uint8_t opcode)
{
    switch (opcode) {
    case 0x05: return "popv";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0x45: return "pop";
    case 0x80: return "pushv";
    case 0x84: return "push.i";
    case 0x86: return "dup";
    case 0x99:
    case 0xD9: return "call";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case 0xC0: return "push";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0xFF: return "break";
    default: return "unknown";
    }
}

const char* Disasm_TypeSuffix(int type)
{
    // Indexed by the type's number, so the order must follow the type constants up to
    // VM_DEBUG_STRING.
    static const char* const kSuffix[] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds"};
    if (type >= 0 && type <= VM_DEBUG_STRING) return kSuffix[type];
    return type == VM_IMMEDIATE ? ".e" : "";
}

int32_t Disasm_Instruction(const char* unitName, const VMBuffer* buffer, int32_t offset, tagIConsole* console)
{
    const uint32_t word = buffer->WordAt(offset);
    const int32_t length = static_cast<int32_t>(VM_InstructionLength(word));
    char piece[16];
    std::snprintf(piece, sizeof piece, "%08x : ", static_cast<unsigned>(offset));
    std::string line = piece;
    for (int32_t i = 0; i < length && offset + i < buffer->size; ++i) {
        std::snprintf(piece, sizeof piece, "%02x", buffer->code[offset + i]);
        line += piece;
    }
    PadTo(line, kBytesColumn);
    const uint8_t opcode = VM_OpcodeByte(word);
    line += Disasm_OpcodeName(opcode);
    // Bits 0x80 and 0x20 of the opcode decide how many types are shown: push (0xC0) has one, pop
    // (0x45) two, and b (0xB6) none.
    if ((opcode & 0xA0) == 0x80) {
        line += Disasm_TypeSuffix(VM_FirstType(word));
    } else if ((opcode & 0xA0) == 0) {
        line += Disasm_TypeSuffix(VM_FirstType(word));
        line += Disasm_TypeSuffix(VM_SecondType(word));
    }
    PadTo(line, kMnemonicColumn);
    if (VM_HasOperand(word)) {
        line += Operand(unitName, word, buffer->code + offset + 4);
    } else if (opcode & 0x20) {
        // Branch offsets count 4-byte words from the branch itself: at 0x40, an offset of -4 gives
        // 0x30.
        std::snprintf(piece, sizeof piece, "0x%08x", static_cast<unsigned>(offset + VM_BranchOffset(word) * 4));
        line += piece;
    }
    console->Output("%s\n", line.c_str());
    return offset + length;
}

void Disasm_CodeBuffer(const char* unitName, const VMBuffer* buffer, tagIConsole* console)
{
    if (buffer == nullptr) return;
    for (int32_t offset = 0; offset < buffer->size;) offset = Disasm_Instruction(unitName, buffer, offset, console);
}

// Expects entries in ascending offset order, as the scan stops at the first one beyond `offset`.
// With entries at 0, 8 and 20, offset 12 gives the one at 8; among equal offsets the last wins.
// The result points into the table's own storage.
const VMLineEntry* Code_LineEntryOfOffset(const VMBuffer* lineTable, int32_t offset)
{
    if (lineTable == nullptr || lineTable->code == nullptr) return nullptr;
    const auto* entries = reinterpret_cast<const VMLineEntry*>(lineTable->code);
    const int32_t count = lineTable->size / static_cast<int32_t>(sizeof(VMLineEntry));
    if (count <= 0 || entries[0].offset > offset) return nullptr;
    int32_t found = 0;
    while (found + 1 < count && entries[found + 1].offset <= offset) ++found;
    return &entries[found];
}

int32_t Code_LineOfOffset(const VMLineEntry* entry, const char* text, char** name)
{
    if (entry == nullptr || text == nullptr) return -1;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // A position past the end is moved to the last character; empty text leaves -1 and has no
    // line.
    int32_t p = entry->position;
    if (p >= length) p = length - 1;
    if (p < 0) return -1;
    int32_t lineFeeds = 0;
    for (int32_t at = p; at >= 0; --at) {
        // A line feed at the position itself ends the line being looked up, so it is not counted.
        if (text[at] != '\n' || at == p) continue;
        if (std::strncmp(text + at + 1, "#line ", 6) != 0) {
            ++lineFeeds;
            continue;
        }
        // "#line <name> <number>": the line after the marker is <number>.
        const char* cursor = text + at + 7;
        const char* nameEnd = cursor;
        while (*nameEnd != '\0' && *nameEnd != ' ' && *nameEnd != '\t' && *nameEnd != '\n') ++nameEnd;
        const int32_t number = std::atoi(nameEnd);
        if (name != nullptr) {
            *name = static_cast<char*>(std::malloc(static_cast<size_t>(nameEnd - cursor) + 1));
            std::memcpy(*name, cursor, static_cast<size_t>(nameEnd - cursor));
            (*name)[nameEnd - cursor] = '\0';
        }
        // The count includes the line feed that ends the marker line, hence the -1: after a marker
        // with number 10, the first line has one line feed and gives 10, the third gives 12.
        return number + lineFeeds - 1;
    }
    // Without a marker lines count from 1, and `name` is left untouched.
    return lineFeeds + 1;
}

const char* Code_SourceLineText(const VMLineEntry* entry, const char* text)
{
    // Shared by all calls: the next call overwrites the text returned by this one, and the caller
    // must not free it.
    static char line[256];
    if (entry == nullptr || text == nullptr) return "<unknown source line>";
    const int32_t characters = UTF8_Length(text);
    int32_t n = entry->position;
    if (n > characters - 1) n = characters - 1;
    const char* cursor = text;
    const char* lineStart = text;
    for (int32_t i = 0; i < n && *cursor != '\0'; ++i) {
        const uint32_t c = UTF8_DecodeChar(cursor);
        // Decoding has already moved `cursor` past the line feed, so it stands at the next line's
        // start.
        if (c == '\n') lineStart = cursor;
    }
    size_t used = 0;
    for (cursor = lineStart; *cursor != '\0' && *cursor != '\r' && *cursor != '\n';) {
        const char* start = cursor;
        UTF8_DecodeChar(cursor);
        const size_t bytes = static_cast<size_t>(cursor - start);
        // Stops before a character that does not fit whole, so a multi-byte one is never split:
        // with 254 bytes used, a 3-byte character is left out.
        if (used + bytes > sizeof line - 1) break;
        std::memcpy(line + used, start, bytes);
        used += bytes;
    }
    line[used] = '\0';
    return line;
}
