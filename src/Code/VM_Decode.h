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
    FAST_END,            // an exit, and the spare record past the last instruction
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
    FAST_REAL_BINARY,    // two reals, one a value at least: add, sub, mul, div, mod, and, or, xor (kind)
    FAST_REAL_SET,       // comparison of two reals (kind)
    FAST_BRANCH,
    FAST_BRANCH_TRUE,
    FAST_BRANCH_FALSE,
    FAST_CALL_SCRIPT,
    FAST_CALL_BUILTIN,
    FAST_RET_VALUE,
    FAST_PUSH_LOCAL_AT,  // push a copy of an element of a local array (index on the stack)
    FAST_POP_VAR,        // store a value, int32 or double (kind: its type) into a local or global, no index
    FAST_POP_ELEMENT,    // store a value into an element of a local or global array (index on top)
    FAST_CONV_REAL_BOOL, // a real value to bool
    // Fused runs. Those that take operands from pushes read them from the
    // push records they cover (a local or an argument holding a real, an
    // int32 or double constant), the operation from its own record.
    FAST_REAL_BINARY_STORE,  // two reals op, stored into a local
    FAST_INT_CONST_BINARY,   // int32 op int32 constant
    FAST_PUSH_TWO,           // two pushes of locals or arguments
    FAST_REAL_BINARY_RETURN, // two reals op, returned
    FAST_ARGUMENT_RETURN,    // an argument or a local returned
    FAST_APPEND_STORE,       // a value plus a string, stored into a local (appended in place when it may)
    FAST_PUSH_CALL,          // a push of a local or an argument, then a script call
    // Two pushes and their operation; stored into local `target` when count
    // is 4.
    FAST_TWO_OPERATE,
    FAST_TWO_COMPARE_BRANCH, // two pushes compared, a branch on the result (kind: the taken mask)
    FAST_SET_BRANCH,         // a comparison of two reals on the stack, a branch on the result
    FAST_PUSH_REAL,          // an int32 or double constant pushed as a real value
    // An element of a local or global array read or stored at an index that
    // a local or a global holds, a real value on the stack gives, or a
    // constant: the record's own instruction, the index's conversion, the
    // access.
    FAST_INDEX_READ,
    FAST_INDEX_STORE,
    FAST_BOOL_BRANCH, // a real value as a bool, a branch on it
    FAST_INDEX_READ_STORE, // an indexed read whose element is stored into a local at once
    FAST_INDEX_BRANCH,     // an indexed read whose element, a real, is taken as a bool and branched on
    FAST_REAL_INDEX_STORE, // an int32 or double constant as a real value, stored by an indexed store run
    // The two pushes' operation or comparison by the pushes' shapes: each a
    // local (L), an argument (A) or a constant (K), not both constants; a
    // constant's real value is kept in the `constant` of the other push's
    // record, which a local's or an argument's push does not use. In the
    // order of VM_OperandShapes.
    FAST_TWO_OPERATE_LL,
    FAST_TWO_OPERATE_LA,
    FAST_TWO_OPERATE_LK,
    FAST_TWO_OPERATE_AL,
    FAST_TWO_OPERATE_AA,
    FAST_TWO_OPERATE_AK,
    FAST_TWO_OPERATE_KL,
    FAST_TWO_OPERATE_KA,
    FAST_TWO_COMPARE_BRANCH_LL,
    FAST_TWO_COMPARE_BRANCH_LA,
    FAST_TWO_COMPARE_BRANCH_LK,
    FAST_TWO_COMPARE_BRANCH_AL,
    FAST_TWO_COMPARE_BRANCH_AA,
    FAST_TWO_COMPARE_BRANCH_AK,
    FAST_TWO_COMPARE_BRANCH_KL,
    FAST_TWO_COMPARE_BRANCH_KA,
    // The value on the stack op (or compared with) a push of a local (L),
    // an argument (A) or a constant (K).
    FAST_PUSH_OPERATE_L,
    FAST_PUSH_OPERATE_A,
    FAST_PUSH_OPERATE_K,
    FAST_PUSH_COMPARE_BRANCH_L,
    FAST_PUSH_COMPARE_BRANCH_A,
    FAST_PUSH_COMPARE_BRANCH_K,
    // A branch back to a loop's test, which runs in the same record: a local
    // compared with a local, an argument or a constant, and a branch.
    FAST_BRANCH_TEST_LL,
    FAST_BRANCH_TEST_LA,
    FAST_BRANCH_TEST_LK,
    FAST_CONSTANT_STORE, // an int32 or double constant (converted to a value first when count is 3) stored at once into a local, as a real value
    FAST_COPY_STORE,     // a push of a local or an argument stored at once into a local
    FAST_INDEX_OPERATE, // an indexed read whose element, a real, is the right operand of the value on the stack
    FAST_INDEX_COPY,        // an indexed read whose element is stored at once by an indexed store run
    FAST_VALUE_INDEX_STORE, // a push of a local or an argument stored by an indexed store run
    // The same runs when every index is a local's and every array a local's:
    // their records lie at fixed places (index push, conversion, access).
    FAST_INDEX_COPY_L,       // 6 records
    FAST_VALUE_INDEX_STORE_L, // 4 records
    // Element reads, stores and operations of a local's array at an index a
    // local holds (L: its push, its conversion) or an int32 constant gives
    // (K: its push), or of a global's array at a local's index (G); the
    // access after the index.
    FAST_INDEX_READ_L,
    FAST_INDEX_READ_K,
    FAST_INDEX_READ_G,
    FAST_INDEX_STORE_L,
    FAST_INDEX_STORE_K,
    FAST_INDEX_STORE_G,
    FAST_INDEX_OPERATE_L,
    FAST_INDEX_OPERATE_K,
    FAST_INDEX_OPERATE_G,
    FAST_PUSH_SELF,    // push a copy of a variable of the running instance (no index)
    FAST_PUSH_SELF_AT, // push a copy of an element of the running instance's array (index on the stack)
    // An int32 or double constant converted to a real value, the right
    // operand of an operation of two values (stored into a local when count
    // is 4); the same after a push of a local, its left operand (count 5
    // with the store).
    FAST_CONST_VALUE_OPERATE,
    FAST_LOCAL_CONST_VALUE_OPERATE,
    // Element reads, stores and operations of the running instance's array
    // at a local's index, as the G forms of a global's.
    FAST_INDEX_READ_S,
    FAST_INDEX_STORE_S,
    FAST_INDEX_OPERATE_S,
    // FAST_LOCAL_CONST_VALUE_OPERATE after a push of an argument, a global
    // or a variable of the running instance.
    FAST_VARIABLE_CONST_VALUE_OPERATE,
    // FAST_REAL_INDEX_STORE into a local's array at a local's index (L) or
    // an int32 constant's (K), or into a global's (G) or the running
    // instance's (S) array at a local's index.
    FAST_REAL_INDEX_STORE_L,
    FAST_REAL_INDEX_STORE_K,
    FAST_REAL_INDEX_STORE_G,
    FAST_REAL_INDEX_STORE_S,
    // FAST_INDEX_BRANCH of the same arrays at the same indices.
    FAST_INDEX_BRANCH_L,
    FAST_INDEX_BRANCH_K,
    FAST_INDEX_BRANCH_G,
    FAST_INDEX_BRANCH_S,
    // Element reads, stores, operations, constants' stores and branches of
    // the running instance's array at an index a variable of its own holds
    // (T: its push, its conversion).
    FAST_INDEX_READ_T,
    FAST_INDEX_STORE_T,
    FAST_INDEX_OPERATE_T,
    FAST_REAL_INDEX_STORE_T,
    FAST_INDEX_BRANCH_T,
    // The same of a global's (AG) or the running instance's (AS) array at an
    // index an argument holds (its push, its conversion).
    FAST_INDEX_READ_AG,
    FAST_INDEX_STORE_AG,
    FAST_INDEX_OPERATE_AG,
    FAST_REAL_INDEX_STORE_AG,
    FAST_INDEX_BRANCH_AG,
    FAST_INDEX_READ_STORE_AG,
    FAST_INDEX_READ_AS,
    FAST_INDEX_STORE_AS,
    FAST_INDEX_OPERATE_AS,
    FAST_REAL_INDEX_STORE_AS,
    FAST_INDEX_BRANCH_AS,
    FAST_INDEX_READ_STORE_AS,
    // FAST_INDEX_READ_STORE of the same arrays at the same indices: L, K,
    // G, S and T as the other families have them.
    FAST_INDEX_READ_STORE_L,
    FAST_INDEX_READ_STORE_K,
    FAST_INDEX_READ_STORE_G,
    FAST_INDEX_READ_STORE_S,
    FAST_INDEX_READ_STORE_T,
    // A local's value plus or minus a constant, stored into a local (a
    // FAST_LOCAL_CONST_VALUE_OPERATE run that adds or subtracts, 5 records,
    // or such a FAST_TWO_OPERATE_LK run, 4): the first record keeps the
    // constant, negated for a difference, and the local stored into in its
    // `target`.
    FAST_LOCAL_CONST_ADD,
    FAST_LOCAL_CONST_ADD_SHAPED,
    FAST_OP_COUNT
};

// Where the array of an element run lies.
enum VMArrayPlace : uint8_t { PLACE_LOCAL, PLACE_GLOBAL, PLACE_SELF };
// What gives an element run of fixed places its index.
enum VMIndexSource : uint8_t { INDEX_LOCAL, INDEX_CONSTANT, INDEX_SELF, INDEX_ARGUMENT };

// The shape of a push a fused run reads: a local, an argument, a constant.
enum VMOperandShape : uint8_t { SHAPE_LOCAL, SHAPE_ARGUMENT, SHAPE_CONSTANT };
// The offset of a pair of shapes from the first (LL) of a family of fused
// operations; both constants (constant folding is left to the compiler) has none.
constexpr int VM_OperandShapes(int first, int second) { return 3 * first + second; }

// How the next run takes the real result of a run that leaves one on the
// stack (two pushes' operation, a push's operation, an element operated on,
// a lone operation): straight from the run, without the stack. The run's
// `kind` (a lone operation's `slot`, its `kind` being the operator) holds:
// - FAST_CHAIN, with the push's shape in the low bits, and FAST_CHAIN_COMPARE
//   when the next run compares and branches (FAST_PUSH_COMPARE_BRANCH_*)
//   instead of operating (FAST_PUSH_OPERATE_*): the value beneath its push;
//   FAST_CHAIN_CONVERTED in place of the shape when the next run is a
//   constant converted to a value and its operation (FAST_CONST_VALUE_OPERATE);
// - FAST_CHAIN_BINARY: the right operand of an operation of two reals (alone,
//   stored into a local or returned) whose left one lies beneath;
// - FAST_CHAIN_INDEX, with the form (VMChainedIndex) in the low bits
//   (FAST_CHAIN_FORM): the real that an indexed run converts to its index.
// A run no run takes from has none of these bits (its `kind` is below 4).
constexpr uint8_t FAST_CHAIN = 0x10;
constexpr uint8_t FAST_CHAIN_BINARY = 0x20;
constexpr uint8_t FAST_CHAIN_INDEX = 0x40;
constexpr uint8_t FAST_CHAIN_COMPARE = 0x04;
constexpr uint8_t FAST_CHAIN_SHAPE = 0x03;
constexpr uint8_t FAST_CHAIN_CONVERTED = 0x03;
constexpr uint8_t FAST_CHAIN_FORM = 0x07;
// The indexed runs that take a chained index: FAST_INDEX_READ,
// FAST_INDEX_OPERATE, FAST_INDEX_STORE, FAST_INDEX_BRANCH,
// FAST_INDEX_READ_STORE, FAST_INDEX_COPY.
enum VMChainedIndex : uint8_t {
    CHAINED_READ,
    CHAINED_OPERATE,
    CHAINED_STORE,
    CHAINED_BRANCH,
    CHAINED_READ_STORE,
    CHAINED_COPY
};

// The stores' `kind`: the value's slot type, with this bit for a global, or
// that one for a variable of the running instance.
constexpr uint8_t FAST_GLOBAL_STORE = 0x80;
constexpr uint8_t FAST_SELF_STORE = 0x40;
constexpr uint8_t FAST_STORE_TYPE = 0x0F;
// Operators of the binary operations (`kind`); int32 pairs take the first three.
enum : uint8_t { FAST_ADD, FAST_SUB, FAST_MUL, FAST_DIV, FAST_MOD, FAST_AND, FAST_OR, FAST_XOR };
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
    // A push's constant; the real value of the int32 or double constant a
    // conversion to a value converts at once; a global's or an instance
    // variable's kept cell, or a script's code unit, resolved on first use.
    union {
        double real;
        int64_t bits;
        const void* pointer;
    } constant;
};
static_assert(sizeof(VMInstruction) == 32, "a decoded instruction is 32 bytes");

// Builds the buffer's decoded records (instruction count + 1, the last FAST_END).
VMInstruction* VM_Decode(const VMBuffer& buffer, int32_t count);
// One past the highest local slot the records read or store (0 for none): a
// call's locals object of that many dense slots serves every one of them.
int32_t VM_DecodedLocalSlots(const VMInstruction* records, int32_t count);
// Whether a record of the operation may read or store a local (a lone
// operation may: its result may go on into a run that does).
bool VM_FastOpTouchesLocals(int op);
