// Bytecode: the instruction word, the data types and handler numbers, the
// variable reference operand, and the code buffer with its pre-decoded
// handler array and offset map.
//
// An instruction is a 32-bit little-endian word, followed by a 4- or 8-byte
// operand when bit 30 is set:
//   bits 24-31 opcode byte (AND 0x1F = handler number; bit 30 = operand)
//   bits 20-23 second type, 16-19 first type, 8-11 variant
//   bits 0-15 signed immediate; branches: bits 0-22 signed offset in words
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct VMState;
struct VMInstruction;

enum VMType : int {
    VM_DOUBLE = 0,
    VM_FLOAT = 1,
    VM_INT32 = 2,
    VM_INT64 = 3,
    VM_BOOL = 4,
    VM_VARIABLE = 5,
    VM_STRING = 6,
    VM_DEBUG_STRING = 7,
    VM_DELETE = 8,  // pop: delete the variable
    VM_DECLARE = 9, // pop: declare a local
    VM_IMMEDIATE = 15,
};

enum VMHandler : int {
    VM_OP_PUSH = 0,
    VM_OP_PUSH_LOCAL = 1,
    VM_OP_PUSH_GLOBAL = 2,
    VM_OP_PUSH_BUILTIN = 3,
    VM_OP_PUSH_IMMEDIATE = 4,
    VM_OP_POP = 5,
    VM_OP_DUP = 6,
    VM_OP_CONV = 7,
    VM_OP_MUL = 8,
    VM_OP_DIV = 9,
    VM_OP_REM = 10,
    VM_OP_MOD = 11,
    VM_OP_ADD = 12,
    VM_OP_SUB = 13,
    VM_OP_AND = 14,
    VM_OP_OR = 15,
    VM_OP_XOR = 16,
    VM_OP_NEG = 17,
    VM_OP_NOT = 18,
    VM_OP_SHL = 19,
    VM_OP_SHR = 20,
    VM_OP_SET = 21,
    VM_OP_BRANCH = 22,
    VM_OP_BRANCH_TRUE = 23,
    VM_OP_BRANCH_FALSE = 24,
    VM_OP_CALL = 25,
    VM_OP_PUSHENV = 26,
    VM_OP_POPENV = 27,
    VM_OP_RET = 28,
    VM_OP_EXIT = 29,
    VM_OP_POPZ = 30,
    VM_OP_BREAK = 31,
};

constexpr uint32_t VM_OPERAND_BIT = 0x40000000u;
constexpr uint32_t VM_BREAK_WORD = 0xFF000000u; // words at or above are breaks
constexpr uint32_t VM_BREAK_ARRAY_CHECK = 0xFFFF;
constexpr uint8_t VM_POPENV_LEAVE = 0xF0; // popenv type byte: leave the block early

inline int VM_HandlerOf(uint32_t word) { return static_cast<int>((word >> 24) & 0x1F); }
inline uint8_t VM_OpcodeByte(uint32_t word) { return static_cast<uint8_t>(word >> 24); }
inline int VM_FirstType(uint32_t word) { return static_cast<int>((word >> 16) & 0xF); }
inline int VM_SecondType(uint32_t word) { return static_cast<int>((word >> 20) & 0xF); }
inline int VM_Variant(uint32_t word) { return static_cast<int>((word >> 8) & 0xF); }
inline int16_t VM_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
inline bool VM_HasOperand(uint32_t word) { return (word & VM_OPERAND_BIT) != 0; }
// Branch offset in words (bits 0-22, signed).
inline int32_t VM_BranchOffset(uint32_t word)
{
    const uint32_t v = word & 0x7FFFFF;
    return static_cast<int32_t>(v & 0x400000 ? v | 0xFF800000u : v);
}

// Operand bytes of a type: 8, 4, 4, 8, 4, 4, 4, 4 for types 0-7, else 0.
inline int VM_OperandSize(int type)
{
    static constexpr int8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}
// Bytes of a stack slot of a type: 8 double/int64, 4 float/int32/bool/string,
// 16 variable, else 0.
inline int VM_SlotSize(int type)
{
    static constexpr int8_t kSizes[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}
// Length of the instruction at `word`: 4 plus its operand.
inline uint32_t VM_InstructionLength(uint32_t word)
{
    return 4u + (VM_HasOperand(word) ? static_cast<uint32_t>(VM_OperandSize(VM_FirstType(word))) : 0u);
}

// Variable reference operand.
constexpr uint32_t VM_REF_ID_MASK = 0x0FFFFFFFu;
constexpr uint32_t VM_REF_CLEAR_FLAG = 1u << 28;       // pop: clear bit 1 of the value's flags
constexpr uint32_t VM_REF_SCOPE_IN_WORD = 1u << 29;    // scope is the word's immediate, else popped
constexpr uint32_t VM_REF_SCOPE_IS_ID = 1u << 30;      // 100000 added to the scope
constexpr uint32_t VM_REF_NO_INDEX = 1u << 31;         // else an int32 array index is popped first

// Instance scopes of the bytecode beyond those of the variable tables.
enum : int32_t {
    VM_SCOPE_GLOBAL_OR_SELF = -6,
    VM_SCOPE_LOCAL_OR_SELF = -8,
    VM_SCOPE_MEMBER = -9,
    VM_SCOPE_INDEXED_MEMBER = -10,
    VM_SCOPE_STATIC_CHAIN = -11,
    VM_SCOPE_SCOPE_CHAIN = -12,
    VM_SCOPE_ARGUMENT = -13,
    VM_SCOPE_UNSET = -14,
};

using VMHandlerRoutine = uint8_t* (*)(uint32_t word, uint8_t* top, const uint8_t* operand, VMState* state);

// A code unit's bytecode (owned by the code-entry table; the bytes live in
// the game data).
struct VMBuffer {
    int32_t size = 0; // bytes
    int32_t localsCount = 0;
    int32_t argumentCount = 0;
    const uint8_t* code = nullptr;
    // Made by Prepare: one handler per instruction plus a spare entry, and
    // per code word the index of the instruction starting there (the entry
    // past the last word holds the instruction count: the end of the code).
    VMHandlerRoutine* handlers = nullptr;
    int32_t* offsetMap = nullptr;
    // The fast loop's records (VM_Decode.h), one per instruction plus the end.
    VMInstruction* decoded = nullptr;
    // Made by Prepare: one past the highest local slot the code names, or -1
    // when a reference takes its scope from the stack (it may name any local).
    int32_t localSlots = -1;
    // Made by Prepare: one past the highest local slot the decoded records name.
    int32_t fastLocalSlots = 0;
    // Made by Prepare: the local slots the code names, each once, when no
    // reference takes its scope from the stack (localSlots >= 0).
    std::vector<int32_t> namedLocals;
    // Made by Prepare: the code may hold the Arguments object of its call
    // (local slot 0) as a value, which may then outlive the call: it names
    // that slot other than to read or store an argument, or a reference
    // takes its scope from the stack.
    bool readsArgumentsObject = false;

    VMBuffer() = default;
    ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Builds both tables once; later calls do nothing.
    void Prepare();
    uint32_t WordAt(int32_t offset) const
    {
        uint32_t word;
        std::memcpy(&word, code + offset, 4);
        return word;
    }
};

// The 32-entry table, by handler number.
extern const VMHandlerRoutine g_vmHandlers[32];
