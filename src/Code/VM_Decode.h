// The fast loop's form of a code buffer: every instruction decoded once into
// a fixed-size record with its operands resolved (constants, slots, branch
// targets as instruction indices), and common runs of instructions fused into
// one operation. A fused operation covers the instructions after its first;
// those keep their own records, so a branch into the middle of a run still
// finds them. A fused operation that meets values it was not made for runs its
// first instruction alone instead (`plain`), so results and errors are those
// of the instructions one by one.
#pragma once

#include <cstdint>

struct VMBuffer;

enum VMFastOp : uint8_t {
    FAST_HANDLER,        // the instruction's handler from the handler array
    FAST_END,            // the spare record past the last instruction
    FAST_PUSH8,          // push an 8-byte constant
    FAST_PUSH4,          // push a 4-byte constant or immediate
    FAST_PUSH_LOCAL,     // push a copy of a local (no index)
    FAST_PUSH_GLOBAL,    // push a copy of a global (no index)
    FAST_PUSH_GLOBAL_AT, // push a copy of an element of a global array (index on the stack)
    FAST_PUSH_ARGUMENT,  // push a copy of argument n of the running call
    FAST_POP_LOCAL,      // store the value on top into a local (no index)
    FAST_POPZ_VALUE,     // discard a value
    FAST_CONV_INT_REAL,  // int32 to a real value
    FAST_CONV_REAL_INT,  // a real value to int32
    FAST_INT_BINARY,     // two int32s: add, sub or mul (kind)
    FAST_REAL_BINARY,    // two reals, one a value at least: add, sub, mul or div (kind)
    FAST_REAL_SET,       // comparison of two reals (kind)
    FAST_BRANCH,
    FAST_BRANCH_TRUE,
    FAST_BRANCH_FALSE,
    FAST_CALL_SCRIPT,
    FAST_CALL_BUILTIN,
    FAST_RET_VALUE,
    // Fused runs.
    FAST_SOURCE_CONST_BINARY,    // a local or an argument op constant
    FAST_SOURCE_CONST_BRANCH,    // compare a local or an argument with a constant, branch on the result
    FAST_LOCAL_CONST_STORE,      // local op constant stored into a local
    FAST_REAL_BINARY_STORE,      // two reals op, stored into a local
    FAST_LOCAL_INT,              // a local holding a real, as int32
    FAST_INT_CONST_BINARY,       // int32 op int32 constant
    FAST_PUSH_TWO,               // two pushes of locals or arguments
    FAST_REAL_BINARY_RETURN,     // two reals op, returned
    FAST_ARGUMENT_RETURN,        // an argument returned
    FAST_APPEND_STORE,           // a value plus a string, stored into a local (appended in place when it may)
    FAST_LOCAL_INDEX2,           // two locals holding reals as a two-part array index: row * constant + column
    // Fused runs of fused records; they read what follows their first
    // operation from the records they cover.
    FAST_PUSH_CALL,                // a push of a local or an argument, then a script call
    FAST_PUSH_TWO_CALL,            // two pushes of locals or arguments, then a script call
    FAST_SOURCE_CONST_BINARY_CALL, // a local or an argument op constant, then a script call
    FAST_LOCAL_ELEMENT_STORE,      // local op global[two-part index from locals], stored into a local
    FAST_LOCAL_STEP_BRANCH,        // local op constant stored, then a local compared with a constant and a branch
    FAST_TWO_BINARY_RETURN,        // two pushes of locals or arguments, their operation as reals returned
    FAST_OP_COUNT
};

// Operators of the binary operations (`kind`).
enum : uint8_t { FAST_ADD, FAST_SUB, FAST_MUL, FAST_DIV };
// Fused compare-and-branch: bit (sign + 1) is set when the branch is taken
// for a difference of that sign (-1, 0, 1 within the math epsilon).
inline bool VM_BranchTaken(uint8_t takenMask, int sign) { return (takenMask >> (sign + 1)) & 1; }

struct VMInstruction {
    uint8_t op;     // VMFastOp
    uint8_t plain;  // the first instruction's own operation
    uint8_t kind;   // operator, comparison kind, types
    uint8_t count;  // instructions covered
    uint32_t word;  // the first instruction's word
    int32_t at;     // byte offset of the first instruction
    int32_t slot;   // local, global or argument slot; routine id; script index
    // Branch target (instruction index), the local stored into, or (script
    // calls) the script-table generation the cached code unit belongs to.
    int32_t target;
    union {
        double real;
        int64_t bits;
        const void* pointer; // resolved on first use (a script's code unit)
    } constant;
};
static_assert(sizeof(VMInstruction) == 32, "a decoded instruction is 32 bytes");

// Builds the buffer's decoded records (instruction count + 1, the last FAST_END).
VMInstruction* VM_Decode(const VMBuffer& buffer, int32_t count);
