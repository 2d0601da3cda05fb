// Decoding a code buffer for the fast loop: one record per instruction, then
// a pass that fuses the common runs (operations and comparisons on pushed
// locals, arguments and constants, a comparison with its branch, an element
// at an index a local holds, an operation stored at once).
#include "Code/VM_Decode.h"

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operand.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kDecodeSource = "Files/Code/VM_Decode";

// The argument built-in variables read the argument registers directly.
constexpr int kArgumentVariables = 16;

int32_t OperandWord(const VMBuffer& buffer, int32_t at)
{
    int32_t value;
    std::memcpy(&value, buffer.code + at + 4, 4);
    return value;
}

int ArgumentOfBuiltinVariable(int32_t index)
{
    const BuiltinVariable* variable = BuiltinVariable_Get(index);
    if (variable == nullptr || variable->name == nullptr) return -1;
    for (int n = 0; n < kArgumentVariables; ++n) {
        char name[24]; // "argument" and any int
        std::snprintf(name, sizeof name, "argument%d", n);
        if (std::strcmp(variable->name, name) == 0) return n;
    }
    return -1;
}

// A variable reference naming a slot (id from 100000) with the scope in the
// word and no index; the slot, or -1.
int32_t PlainSlot(uint32_t reference)
{
    const uint32_t needed = VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD;
    if ((reference & (needed | VM_REF_SCOPE_IS_ID)) != needed) return -1;
    const int32_t id = static_cast<int32_t>(reference & VM_REF_ID_MASK);
    return id >= VARIABLE_ID_SLOT_BASE ? id - VARIABLE_ID_SLOT_BASE : -1;
}

bool RealReadable(int type) { return type == VM_DOUBLE || type == VM_INT32 || type == VM_VARIABLE; }

int BinaryOperator(int handler)
{
    switch (handler) {
    case VM_OP_ADD: return FAST_ADD;
    case VM_OP_SUB: return FAST_SUB;
    case VM_OP_MUL: return FAST_MUL;
    case VM_OP_DIV: return FAST_DIV;
    case VM_OP_MOD: return FAST_MOD;
    case VM_OP_AND: return FAST_AND;
    case VM_OP_OR: return FAST_OR;
    case VM_OP_XOR: return FAST_XOR;
    default: return -1;
    }
}

// The record of one instruction on its own.
VMInstruction DecodeOne(const VMBuffer& buffer, int32_t index, int32_t at, const int32_t* offsetMap)
{
    const uint32_t word = buffer.WordAt(at);
    VMInstruction in{};
    in.op = FAST_HANDLER;
    in.count = 1;
    in.word = word;
    in.at = at;
    const int handler = VM_HandlerOf(word);
    const int first = VM_FirstType(word), second = VM_SecondType(word);
    const bool operand = VM_HasOperand(word);
    const VMHandlerRoutine prepared = buffer.handlers[index];
    switch (handler) {
    case VM_OP_PUSH:
        if (first == VM_IMMEDIATE) {
            in.op = FAST_PUSH4;
            in.constant.bits = VM_Immediate(word);
        } else if (!operand) {
            break;
        } else if (first == VM_DOUBLE || first == VM_INT64) {
            in.op = FAST_PUSH8;
            std::memcpy(&in.constant.bits, buffer.code + at + 4, 8);
        } else if (first == VM_FLOAT || first == VM_INT32 || first == VM_BOOL) {
            in.op = FAST_PUSH4;
            in.constant.bits = OperandWord(buffer, at);
        } else if (first == VM_VARIABLE) {
            const auto reference = static_cast<uint32_t>(OperandWord(buffer, at));
            const int32_t scope = VM_Immediate(word);
            const bool indexed = (reference & VM_REF_NO_INDEX) == 0;
            in.slot = PlainSlot(reference | VM_REF_NO_INDEX);
            if (in.slot < 0) break;
            if (!indexed && scope == SCOPE_LOCAL) in.op = FAST_PUSH_LOCAL;
            else if (!indexed && scope == SCOPE_GLOBAL) in.op = FAST_PUSH_GLOBAL;
            else if (!indexed && scope == SCOPE_SELF) in.op = FAST_PUSH_SELF;
            else if (indexed && scope == SCOPE_GLOBAL) in.op = FAST_PUSH_GLOBAL_AT;
            else if (indexed && scope == SCOPE_LOCAL) in.op = FAST_PUSH_LOCAL_AT;
            else if (indexed && scope == SCOPE_SELF) in.op = FAST_PUSH_SELF_AT;
        }
        break;
    case VM_OP_PUSH_LOCAL:
    case VM_OP_PUSH_GLOBAL:
        if (operand) {
            const int32_t id = OperandWord(buffer, at) & static_cast<int32_t>(VM_REF_ID_MASK);
            if (id >= VARIABLE_ID_SLOT_BASE) {
                in.op = handler == VM_OP_PUSH_LOCAL ? FAST_PUSH_LOCAL : FAST_PUSH_GLOBAL;
                in.slot = id - VARIABLE_ID_SLOT_BASE;
            }
        }
        break;
    case VM_OP_PUSH_BUILTIN:
        if (operand) {
            in.slot = ArgumentOfBuiltinVariable(OperandWord(buffer, at) & static_cast<int32_t>(VM_REF_ID_MASK));
            if (in.slot >= 0) in.op = FAST_PUSH_ARGUMENT;
        }
        break;
    case VM_OP_PUSH_IMMEDIATE:
        in.op = FAST_PUSH4;
        in.constant.bits = VM_Immediate(word);
        break;
    case VM_OP_POP: {
        if (!operand || first != VM_VARIABLE) break;
        const auto reference = static_cast<uint32_t>(OperandWord(buffer, at));
        const int32_t scope = VM_Immediate(word);
        if ((reference & VM_REF_CLEAR_FLAG) != 0 || (scope != SCOPE_LOCAL && scope != SCOPE_GLOBAL && scope != SCOPE_SELF))
            break;
        const bool indexed = (reference & VM_REF_NO_INDEX) == 0;
        in.slot = PlainSlot(reference | VM_REF_NO_INDEX);
        const uint8_t where = scope == SCOPE_GLOBAL ? FAST_GLOBAL_STORE : scope == SCOPE_SELF ? FAST_SELF_STORE : 0;
        in.kind = static_cast<uint8_t>(second | where);
        if (in.slot < 0) break;
        if (indexed && second == VM_VARIABLE) in.op = FAST_POP_ELEMENT;
        else if (!indexed && prepared == DoPopLocalFast) in.op = FAST_POP_LOCAL;
        else if (!indexed && (second == VM_VARIABLE || second == VM_INT32 || second == VM_DOUBLE)) in.op = FAST_POP_VAR;
        break;
    }
    case VM_OP_CONV:
        if (prepared == DoConvIntToReal) in.op = FAST_CONV_INT_REAL;
        else if (VM_Variant(word) == 0 && first == VM_VARIABLE && second == VM_INT32) in.op = FAST_CONV_REAL_INT;
        else if (VM_Variant(word) == 0 && first == VM_VARIABLE && second == VM_BOOL) in.op = FAST_CONV_REAL_BOOL;
        break;
    case VM_OP_ADD:
    case VM_OP_SUB:
    case VM_OP_MUL:
    case VM_OP_DIV:
    case VM_OP_MOD:
    case VM_OP_AND:
    case VM_OP_OR:
    case VM_OP_XOR:
        if (VM_Variant(word) != 0) break;
        in.kind = static_cast<uint8_t>(BinaryOperator(handler));
        if (first == VM_INT32 && second == VM_INT32) {
            if (in.kind <= FAST_MUL) in.op = FAST_INT_BINARY;
        } else if (RealReadable(first) && RealReadable(second) && (first == VM_VARIABLE || second == VM_VARIABLE)) {
            in.op = FAST_REAL_BINARY;
        }
        break;
    case VM_OP_SET:
        in.kind = static_cast<uint8_t>(VM_Variant(word));
        if (in.kind >= 1 && in.kind <= 6 && RealReadable(first) && RealReadable(second) &&
            !(first == VM_INT32 && second == VM_INT32))
            in.op = FAST_REAL_SET;
        break;
    case VM_OP_BRANCH:
    case VM_OP_BRANCH_TRUE:
    case VM_OP_BRANCH_FALSE:
        in.op = handler == VM_OP_BRANCH ? FAST_BRANCH : handler == VM_OP_BRANCH_TRUE ? FAST_BRANCH_TRUE : FAST_BRANCH_FALSE;
        in.target = offsetMap[(at + VM_BranchOffset(word) * 4) / 4];
        break;
    case VM_OP_CALL:
        if (prepared == DoCallScriptFast) {
            in.op = FAST_CALL_SCRIPT;
            in.slot = OperandWord(buffer, at) - ROUTINE_ID_SCRIPT_BASE;
        } else if (prepared == DoCallBuiltinFast) {
            in.op = FAST_CALL_BUILTIN;
            in.slot = OperandWord(buffer, at);
        }
        break;
    case VM_OP_RET:
        if (((word >> 16) & 0xFF) == VM_VARIABLE) in.op = FAST_RET_VALUE;
        break;
    case VM_OP_EXIT:
        // An exit ends its routine as running off its end does: a call
        // returns a real 0, the run's first routine ends the run.
        in.op = FAST_END;
        break;
    case VM_OP_POPZ:
        if (word < VM_BREAK_WORD && first == VM_VARIABLE) in.op = FAST_POPZ_VALUE;
        break;
    default: break;
    }
    in.plain = in.op;
    return in;
}

// A constant pushed as int32 or double: its value and slot type.
bool ConstantOf(const VMInstruction& in, double& value, int& type)
{
    if (in.op != FAST_PUSH4 && in.op != FAST_PUSH8) return false;
    const int handler = VM_HandlerOf(in.word);
    const int first = VM_FirstType(in.word);
    if (handler == VM_OP_PUSH_IMMEDIATE || first == VM_IMMEDIATE || first == VM_INT32) {
        value = static_cast<int32_t>(in.constant.bits);
        type = VM_INT32;
        return true;
    }
    if (first == VM_DOUBLE) {
        value = in.constant.real;
        type = VM_DOUBLE;
        return true;
    }
    return false;
}

// The slot type a push record leaves for an operation to read as a real: a
// value (a local, an argument, or a global when the push is not the run's
// first record, whose fields a global's push keeps its cell in), an int32 or
// a double constant; -1 for anything else.
int PushedType(const VMInstruction& in, bool first)
{
    if (in.plain == FAST_PUSH_LOCAL || in.plain == FAST_PUSH_ARGUMENT) return VM_VARIABLE;
    if (in.plain == FAST_PUSH_GLOBAL || in.plain == FAST_PUSH_SELF) return first ? -1 : VM_VARIABLE;
    double value = 0;
    int type = 0;
    return ConstantOf(in, value, type) ? type : -1;
}

// Whether a fused operation reads its left operand, of the slot type, from
// the stack beneath its own pushes: a value or a double.
bool OnStackReal(int type) { return type == VM_VARIABLE || type == VM_DOUBLE; }

bool PushesValue(const VMInstruction& in) { return in.plain == FAST_PUSH_LOCAL || in.plain == FAST_PUSH_ARGUMENT; }

// Whether an operation record (a real binary operation or comparison) takes
// its top operand of type `right` and its deeper one of type `left`.
bool Takes(const VMInstruction& in, uint8_t op, int right, int left)
{
    return in.plain == op && VM_FirstType(in.word) == right && VM_SecondType(in.word) == left;
}

// Whether a push record gives an index from a variable: a local, a global,
// a variable of the running instance or an argument of the running call.
bool PushesIndexVariable(const VMInstruction& in)
{
    return in.plain == FAST_PUSH_LOCAL || in.plain == FAST_PUSH_GLOBAL || in.plain == FAST_PUSH_SELF ||
           in.plain == FAST_PUSH_ARGUMENT;
}

// The records of an index before its array access: a variable (a local, a
// global, the running instance's or an argument) pushed and converted (2), a
// value converted or an int32 constant (1); 0 when no index starts at `in`.
int32_t IndexLength(const VMInstruction& in, const VMInstruction& next)
{
    if (PushesIndexVariable(in) && next.plain == FAST_CONV_REAL_INT) return 2;
    return in.plain == FAST_CONV_REAL_INT || (in.plain == FAST_PUSH4 && PushedType(in, true) == VM_INT32) ? 1 : 0;
}

// The records of an indexed store run starting at `in` (a variable's or a
// constant's index, the store); 0 when none starts there. An index converted
// from the value on the stack is left out: a run that follows another
// operation would take that operation's result as its index.
int32_t StoreRunLength(const VMInstruction& in, const VMInstruction& next, const VMInstruction& afterNext)
{
    if (in.plain == FAST_CONV_REAL_INT) return 0;
    const int32_t indexLength = IndexLength(in, next);
    if (indexLength == 0) return 0;
    return (indexLength == 1 ? next : afterNext).plain == FAST_POP_ELEMENT ? indexLength + 1 : 0;
}

// The shape of a push a fused run reads (VMOperandShape), -1 for any other
// push; `value` is a constant's real value.
int ShapeOf(const VMInstruction& in, double& value)
{
    if (in.plain == FAST_PUSH_LOCAL) return SHAPE_LOCAL;
    if (in.plain == FAST_PUSH_ARGUMENT) return SHAPE_ARGUMENT;
    int type = 0;
    return ConstantOf(in, value, type) ? SHAPE_CONSTANT : -1;
}

// The operation of two pushes for their shapes: `shaped` (the family's first,
// LL) offset by the shapes, a constant's real value kept in the other push's
// record; `other` for a global, or for two constants.
uint8_t ShapedOperands(VMInstruction& first, VMInstruction& second, VMFastOp other, VMFastOp shaped)
{
    double firstValue = 0, secondValue = 0;
    const int left = ShapeOf(first, firstValue), right = ShapeOf(second, secondValue);
    if (left < 0 || right < 0 || (left == SHAPE_CONSTANT && right == SHAPE_CONSTANT)) return other;
    if (left == SHAPE_CONSTANT) second.constant.real = firstValue;
    if (right == SHAPE_CONSTANT) first.constant.real = secondValue;
    return static_cast<uint8_t>(shaped + VM_OperandShapes(left, right));
}

// The operation of a push (a local's, an argument's or a constant's) and the
// value on the stack for the push's shape: `shaped` (the family's first, of
// a local) offset by the shape.
uint8_t PushShape(const VMInstruction& in, VMFastOp shaped)
{
    double value = 0;
    return static_cast<uint8_t>(shaped + ShapeOf(in, value));
}

bool Branches(const VMInstruction& in) { return in.plain == FAST_BRANCH_TRUE || in.plain == FAST_BRANCH_FALSE; }

// The taken mask of a comparison record followed by a branch record.
uint8_t TakenMask(const VMInstruction& compare, const VMInstruction& branch)
{
    uint8_t mask = 0;
    for (int sign = -1; sign <= 1; ++sign)
        if (VM_ComparesTrue(compare.kind, sign) == (branch.plain == FAST_BRANCH_TRUE)) mask |= 1 << (sign + 1);
    return mask;
}

// Whether the record at `index` starts a run of two pushes and their
// operation or comparison (with its branch).
bool StartsTwoPushRun(const VMInstruction* all, int32_t count, int32_t index)
{
    if (index + 4 > count) return false;
    const int left = PushedType(all[index], false), right = PushedType(all[index + 1], false);
    if (left < 0 || right < 0) return false;
    return Takes(all[index + 2], FAST_REAL_BINARY, right, left) ||
           (Takes(all[index + 2], FAST_REAL_SET, right, left) && Branches(all[index + 3]));
}

// Whether the record at `index` starts a run of a variable's push (a
// local's, an argument's, a global's or the running instance's), a constant
// converted to a value and their operation (FAST_*_CONST_VALUE_OPERATE).
bool StartsVariableConstantRun(const VMInstruction* all, int32_t count, int32_t index)
{
    if (index + 4 > count || PushedType(all[index], false) != VM_VARIABLE) return false;
    const int constant = PushedType(all[index + 1], false);
    const uint32_t conversion = all[index + 2].word, operation = all[index + 3].word;
    return (constant == VM_INT32 || constant == VM_DOUBLE) && VM_HandlerOf(conversion) == VM_OP_CONV &&
           VM_Variant(conversion) == 0 && VM_FirstType(conversion) == constant &&
           VM_SecondType(conversion) == VM_VARIABLE && all[index + 3].plain == FAST_REAL_BINARY &&
           VM_FirstType(operation) == VM_VARIABLE && VM_SecondType(operation) == VM_VARIABLE;
}

// Keeps the real value of each int32 or double constant converted to a value
// at once in its conversion record's `constant` (which a conversion does not
// use otherwise): the runs that take the converted constant read it there.
void KeepConvertedConstants(VMInstruction* all, int32_t count)
{
    for (int32_t i = 1; i < count; ++i) {
        double value = 0;
        int type = 0;
        const uint32_t conversion = all[i].word;
        if (ConstantOf(all[i - 1], value, type) && VM_HandlerOf(conversion) == VM_OP_CONV &&
            VM_Variant(conversion) == 0 && VM_FirstType(conversion) == type &&
            VM_SecondType(conversion) == VM_VARIABLE)
            all[i].constant.real = value;
    }
}

// The operation of a branch back to a loop's test (FAST_BRANCH_TEST_*) for
// the branch record at `index`, whose test, fused already, lies before it; 0
// for any other branch.
uint8_t BranchTestOf(const VMInstruction* all, int32_t index)
{
    const VMInstruction& branch = all[index];
    if (branch.plain != FAST_BRANCH || branch.target >= index) return 0;
    switch (all[branch.target].op) {
    case FAST_TWO_COMPARE_BRANCH_LL: return FAST_BRANCH_TEST_LL;
    case FAST_TWO_COMPARE_BRANCH_LA: return FAST_BRANCH_TEST_LA;
    case FAST_TWO_COMPARE_BRANCH_LK: return FAST_BRANCH_TEST_LK;
    default: return 0;
    }
}

// Fuses the common runs into the record of their first instruction. Each
// record keeps its own operation in `plain`, and the records after it are
// looked at by their own operations, so runs may overlap.
void Fuse(VMInstruction* all, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        VMInstruction& in = all[i];
        auto at = [&](int32_t k) -> VMInstruction& { return all[i + k < count ? i + k : count]; };
        if (const uint8_t test = BranchTestOf(all, i)) {
            in.op = test;
            continue;
        }
        const int first = PushedType(in, true), second = PushedType(at(1), false);
        // Two pushes' runs may start with a global's or an instance
        // variable's push too, whose record keeps what finds its cell in its
        // `target`: such a run takes no store,
        // and its branch's target is read from the branch's record.
        const bool global = in.plain == FAST_PUSH_GLOBAL || in.plain == FAST_PUSH_SELF;
        const int leading = PushedType(in, false);
        if (leading >= 0 && second >= 0 && Takes(at(2), FAST_REAL_BINARY, second, leading)) {
            in.op = ShapedOperands(in, at(1), FAST_TWO_OPERATE, FAST_TWO_OPERATE_LL);
            in.count = 3;
            if (at(3).plain == FAST_POP_LOCAL && !global) {
                in.count = 4;
                in.target = at(3).slot;
            }
            continue;
        }
        if (leading >= 0 && second >= 0 && Takes(at(2), FAST_REAL_SET, second, leading) && Branches(at(3))) {
            in.op = ShapedOperands(in, at(1), FAST_TWO_COMPARE_BRANCH, FAST_TWO_COMPARE_BRANCH_LL);
            in.kind = TakenMask(at(2), at(3));
            if (!global) in.target = at(3).target;
            in.count = 4;
            continue;
        }
        const bool leftOnStack = OnStackReal(VM_SecondType(at(1).word));
        if (first >= 0 && leftOnStack && at(1).plain == FAST_REAL_BINARY && VM_FirstType(at(1).word) == first) {
            in.op = PushShape(in, FAST_PUSH_OPERATE_L);
            in.count = 2;
            if (at(2).plain == FAST_POP_LOCAL) {
                in.count = 3;
                in.target = at(2).slot;
            }
            continue;
        }
        if (first >= 0 && leftOnStack && at(1).plain == FAST_REAL_SET && VM_FirstType(at(1).word) == first &&
            Branches(at(2))) {
            in.op = PushShape(in, FAST_PUSH_COMPARE_BRANCH_L);
            in.kind = TakenMask(at(1), at(2));
            in.target = at(2).target;
            in.count = 3;
            continue;
        }
        if (in.plain == FAST_REAL_SET && Branches(at(1))) {
            in.op = FAST_SET_BRANCH; // reads the comparison's kind and the branch from the records
            in.count = 2;
            continue;
        }
        const bool toValue = VM_HandlerOf(at(1).word) == VM_OP_CONV && VM_Variant(at(1).word) == 0 &&
                             VM_SecondType(at(1).word) == VM_VARIABLE && VM_FirstType(at(1).word) == first;
        // A constant converted to a value, then an operation of two values
        // (stored into a local at once, mostly), after a local's push or not.
        const auto valueOperation = [&](int32_t k) {
            return at(k).plain == FAST_REAL_BINARY && VM_FirstType(at(k).word) == VM_VARIABLE &&
                   OnStackReal(VM_SecondType(at(k).word));
        };
        if (StartsVariableConstantRun(all, count, i)) {
            in.op = in.plain == FAST_PUSH_LOCAL ? FAST_LOCAL_CONST_VALUE_OPERATE : FAST_VARIABLE_CONST_VALUE_OPERATE;
            in.count = at(4).plain == FAST_POP_LOCAL ? 5 : 4;
            continue;
        }
        if ((first == VM_INT32 || first == VM_DOUBLE) && toValue && valueOperation(2)) {
            in.op = FAST_CONST_VALUE_OPERATE;
            in.count = 3;
            if (at(3).plain == FAST_POP_LOCAL) {
                in.count = 4;
                in.target = at(3).slot;
            }
            continue;
        }
        if ((first == VM_INT32 || first == VM_DOUBLE) && toValue && at(2).plain == FAST_POP_LOCAL) {
            in.op = FAST_CONSTANT_STORE;
            in.count = 3;
            continue;
        }
        if ((first == VM_INT32 || first == VM_DOUBLE) && toValue) {
            // Mostly stored at once into an element, at an index a variable or a constant gives.
            const int32_t indexLength = at(2).plain == FAST_CONV_REAL_INT ? 0 : IndexLength(at(2), at(3));
            const bool stored = indexLength > 0 && at(2 + indexLength).plain == FAST_POP_ELEMENT;
            in.op = stored ? FAST_REAL_INDEX_STORE : FAST_PUSH_REAL;
            in.count = static_cast<uint8_t>(stored ? 3 + indexLength : 2);
            continue;
        }
        // An index from a local or a global (pushed and converted), a value
        // converted, or an int32 constant, then the element's read (stored
        // into a local or another element at once, mostly) or store.
        if (const int32_t accessAt = IndexLength(in, at(1))) {
            const uint8_t access = at(accessAt).plain;
            if (access == FAST_POP_ELEMENT) {
                in.op = FAST_INDEX_STORE;
                in.count = static_cast<uint8_t>(accessAt + 1);
                continue;
            }
            if (access == FAST_PUSH_GLOBAL_AT || access == FAST_PUSH_LOCAL_AT || access == FAST_PUSH_SELF_AT) {
                // The element stored into a local, tested and branched on,
                // or the right operand of the value beneath it.
                const VMInstruction& after = at(accessAt + 1);
                const int left = VM_SecondType(after.word);
                const int32_t storeLength = StoreRunLength(after, at(accessAt + 2), at(accessAt + 3));
                if (storeLength > 0) {
                    in.op = FAST_INDEX_COPY;
                    in.count = static_cast<uint8_t>(accessAt + 1 + storeLength);
                } else if (after.plain == FAST_POP_LOCAL) {
                    in.op = FAST_INDEX_READ_STORE;
                    in.count = static_cast<uint8_t>(accessAt + 2);
                } else if (after.plain == FAST_CONV_REAL_BOOL && Branches(at(accessAt + 2))) {
                    in.op = FAST_INDEX_BRANCH;
                    in.count = static_cast<uint8_t>(accessAt + 3);
                } else if (after.plain == FAST_REAL_BINARY && VM_FirstType(after.word) == VM_VARIABLE &&
                           (left == VM_VARIABLE || left == VM_DOUBLE)) {
                    in.op = FAST_INDEX_OPERATE;
                    in.count = static_cast<uint8_t>(accessAt + 2);
                } else {
                    in.op = FAST_INDEX_READ;
                    in.count = static_cast<uint8_t>(accessAt + 1);
                }
                continue;
            }
        }
        if (in.plain == FAST_CONV_REAL_BOOL && Branches(at(1))) {
            in.op = FAST_BOOL_BRANCH; // reads the branch from its record
            in.count = 2;
            continue;
        }
        if (in.plain == FAST_PUSH4 && first == VM_INT32 && at(1).plain == FAST_INT_BINARY) {
            in.op = FAST_INT_CONST_BINARY;
            in.kind = at(1).kind;
            in.count = 2;
            continue;
        }
        const bool stringAdded = VM_HandlerOf(in.word) == VM_OP_ADD && VM_Variant(in.word) == 0 &&
                                 VM_FirstType(in.word) == VM_STRING && VM_SecondType(in.word) == VM_VARIABLE;
        if (stringAdded && at(1).plain == FAST_POP_LOCAL) {
            in.op = FAST_APPEND_STORE;
            in.target = at(1).slot;
            in.count = 2;
            continue;
        }
        if (in.plain == FAST_REAL_BINARY && at(1).plain == FAST_POP_LOCAL) {
            in.op = FAST_REAL_BINARY_STORE;
            in.target = at(1).slot;
            in.count = 2;
            continue;
        }
        if (PushesValue(in)) {
            if (const int32_t storeLength = StoreRunLength(at(1), at(2), at(3))) {
                in.op = FAST_VALUE_INDEX_STORE;
                in.count = static_cast<uint8_t>(1 + storeLength);
                continue;
            }
        }
        // A local given a constant, a local's or an argument's value.
        if (at(1).plain == FAST_POP_VAR && first >= 0 && at(1).kind == first && !PushesValue(in)) {
            in.op = FAST_CONSTANT_STORE;
            in.count = 2;
            continue;
        }
        if (PushesValue(in) && at(1).plain == FAST_POP_LOCAL) {
            in.op = FAST_COPY_STORE;
            in.count = 2;
            continue;
        }
        const bool returned = at(1).plain == FAST_RET_VALUE;
        if (in.plain == FAST_REAL_BINARY && returned) {
            in.op = FAST_REAL_BINARY_RETURN;
            in.count = 2;
        } else if (PushesValue(in) && returned) {
            in.op = FAST_ARGUMENT_RETURN;
            in.count = 2;
        } else if (PushesValue(in) && at(1).plain == FAST_CALL_SCRIPT) {
            in.op = FAST_PUSH_CALL;
            in.count = 2;
        } else if (PushesValue(in) && PushesValue(at(1)) && IndexLength(at(1), at(2)) != 2 &&
                   !StartsTwoPushRun(all, count, i + 1) && !StartsVariableConstantRun(all, count, i + 1)) {
            // (A second push that starts an index or a run of two operands is left to its own run.)
            in.op = FAST_PUSH_TWO;
            in.count = 2;
        }
    }
}

// Whether the record leaves its run's result, a real value, on the stack
// for the record after its run: two pushes' or a push's operation not
// stored, an element operated on, or an operation of two reals alone.
bool PushesResult(const VMInstruction& in)
{
    const bool twoOperate = in.op == FAST_TWO_OPERATE || (in.op >= FAST_TWO_OPERATE_LL && in.op <= FAST_TWO_OPERATE_KA);
    const bool pushOperate = in.op >= FAST_PUSH_OPERATE_L && in.op <= FAST_PUSH_OPERATE_K;
    return (twoOperate && in.count == 3) || (pushOperate && in.count == 2) || in.op == FAST_INDEX_OPERATE ||
           in.op == FAST_REAL_BINARY || (in.op == FAST_CONST_VALUE_OPERATE && in.count == 3) ||
           ((in.op == FAST_LOCAL_CONST_VALUE_OPERATE || in.op == FAST_VARIABLE_CONST_VALUE_OPERATE) && in.count == 4);
}

// How the record `next`, the one after a run that leaves a real result,
// takes that result (its FAST_CHAIN_* bits); 0 when it takes it from the stack.
uint8_t ChainOf(const VMInstruction* next)
{
    if (next->op >= FAST_PUSH_OPERATE_L && next->op <= FAST_PUSH_OPERATE_K)
        return VM_SecondType(next[1].word) == VM_VARIABLE ? FAST_CHAIN | (next->op - FAST_PUSH_OPERATE_L) : 0;
    if (next->op >= FAST_PUSH_COMPARE_BRANCH_L && next->op <= FAST_PUSH_COMPARE_BRANCH_K)
        return VM_SecondType(next[1].word) == VM_VARIABLE
                   ? FAST_CHAIN | FAST_CHAIN_COMPARE | (next->op - FAST_PUSH_COMPARE_BRANCH_L)
                   : 0;
    if (next->op == FAST_CONST_VALUE_OPERATE)
        return VM_SecondType(next[2].word) == VM_VARIABLE ? FAST_CHAIN | FAST_CHAIN_CONVERTED : 0;
    const bool binary = next->op == FAST_REAL_BINARY || next->op == FAST_REAL_BINARY_STORE ||
                        next->op == FAST_REAL_BINARY_RETURN;
    if (binary && VM_FirstType(next->word) == VM_VARIABLE && OnStackReal(VM_SecondType(next->word)))
        return FAST_CHAIN_BINARY;
    if (next->plain != FAST_CONV_REAL_INT) return 0;
    switch (next->op) {
    case FAST_INDEX_READ: return FAST_CHAIN_INDEX | CHAINED_READ;
    case FAST_INDEX_OPERATE: return FAST_CHAIN_INDEX | CHAINED_OPERATE;
    case FAST_INDEX_STORE: return FAST_CHAIN_INDEX | CHAINED_STORE;
    case FAST_INDEX_BRANCH: return FAST_CHAIN_INDEX | CHAINED_BRANCH;
    case FAST_INDEX_READ_STORE: return FAST_CHAIN_INDEX | CHAINED_READ_STORE;
    case FAST_INDEX_COPY: return FAST_CHAIN_INDEX | CHAINED_COPY;
    default: return 0;
    }
}

// Marks each run whose result the next run takes (FAST_CHAIN_*), once every
// run is fused: in its `kind`, or a lone operation's `slot`.
void ChainResults(VMInstruction* all, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        VMInstruction& in = all[i];
        // The record after the next one is read too (the spare end record at most).
        if (!PushesResult(in) || i + in.count + 1 > count) continue;
        const uint8_t chain = ChainOf(all + i + in.count);
        if (in.op == FAST_REAL_BINARY) in.slot = chain;
        else in.kind = chain;
    }
}

// Whether the access record is `access` (a read or a store of an element;
// the read named by a local's) to an array in `place`.
bool Accesses(const VMInstruction& in, uint8_t access, uint8_t place)
{
    if (access == FAST_POP_ELEMENT) {
        const uint8_t where = place == PLACE_GLOBAL ? FAST_GLOBAL_STORE : place == PLACE_SELF ? FAST_SELF_STORE : 0;
        return in.plain == FAST_POP_ELEMENT && (in.kind & ~FAST_STORE_TYPE) == where;
    }
    const uint8_t read = place == PLACE_GLOBAL ? uint8_t{FAST_PUSH_GLOBAL_AT}
                         : place == PLACE_SELF    ? uint8_t{FAST_PUSH_SELF_AT}
                                                  : access;
    return in.plain == read;
}

// Whether the records from `at` are a local's push and its conversion to an
// index, then the access `access` (FAST_PUSH_LOCAL_AT or FAST_POP_ELEMENT)
// to an array in `place`.
bool LocalIndexedAccess(const VMInstruction* at, uint8_t access, uint8_t place = PLACE_LOCAL)
{
    return at[0].plain == FAST_PUSH_LOCAL && at[1].plain == FAST_CONV_REAL_INT && Accesses(at[2], access, place);
}

// Whether the records from `at` are a push of a variable (`push`: of the
// running instance, or an argument) and its conversion to an index, then the
// access `access` to an array in `place`.
bool VariableIndexedAccess(const VMInstruction* at, uint8_t push, uint8_t access, uint8_t place)
{
    return at[0].plain == push && at[1].plain == FAST_CONV_REAL_INT && Accesses(at[2], access, place);
}

// Whether the records from `at`, an element run's, are a constant's push
// (an element run's constant index is an int32's), then the access `access`
// to a local's array.
bool ConstantIndexedAccess(const VMInstruction* at, uint8_t access)
{
    return at[0].plain == FAST_PUSH4 && Accesses(at[1], access, PLACE_LOCAL);
}

// How far a family's AS form lies past its AG form.
constexpr int kArgumentIndexedForms = FAST_INDEX_READ_AS - FAST_INDEX_READ_AG;
static_assert(FAST_INDEX_STORE_AS - FAST_INDEX_STORE_AG == kArgumentIndexedForms &&
              FAST_INDEX_OPERATE_AS - FAST_INDEX_OPERATE_AG == kArgumentIndexedForms &&
              FAST_REAL_INDEX_STORE_AS - FAST_REAL_INDEX_STORE_AG == kArgumentIndexedForms &&
              FAST_INDEX_BRANCH_AS - FAST_INDEX_BRANCH_AG == kArgumentIndexedForms &&
              FAST_INDEX_READ_STORE_AS - FAST_INDEX_READ_STORE_AG == kArgumentIndexedForms);

// The forms of a family of element runs: a local's array at a local's index
// (L, followed by its K form, at a constant's, and its G form, a global's
// array at a local's index), the running instance's array at a local's
// index (S) and at one of its own variables (T), and a global's or the
// running instance's array at an argument's index (AG, followed by AS
// kArgumentIndexedForms forms on).
struct FixedIndexForms {
    uint8_t local, self, selfIndexed, argumentIndexed;
};

// The form of an element run whose `count` records from its index (`in`)
// end in `length` records past the index; 0 for any other.
uint8_t FixedIndexForm(const VMInstruction* in, int32_t count, uint8_t access, int32_t length, FixedIndexForms forms)
{
    // A constant's index takes one record, a variable's two (its push, its conversion).
    if (count == length + 1) return ConstantIndexedAccess(in, access) ? static_cast<uint8_t>(forms.local + 1) : 0;
    if (count != length + 2) return 0;
    if (LocalIndexedAccess(in, access)) return forms.local;
    if (LocalIndexedAccess(in, access, PLACE_GLOBAL)) return static_cast<uint8_t>(forms.local + 2);
    if (LocalIndexedAccess(in, access, PLACE_SELF)) return forms.self;
    if (VariableIndexedAccess(in, FAST_PUSH_SELF, access, PLACE_SELF)) return forms.selfIndexed;
    if (VariableIndexedAccess(in, FAST_PUSH_ARGUMENT, access, PLACE_GLOBAL)) return forms.argumentIndexed;
    if (VariableIndexedAccess(in, FAST_PUSH_ARGUMENT, access, PLACE_SELF))
        return static_cast<uint8_t>(forms.argumentIndexed + kArgumentIndexedForms);
    return 0;
}

// Gives the element runs whose indices and arrays are all locals' (or
// constants') their forms that find their records at fixed places.
void LocalElementRuns(VMInstruction* all, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        VMInstruction* in = all + i;
        if (i + in->count > count) continue;
        uint8_t form = 0;
        if (in->op == FAST_INDEX_READ)
            form = FixedIndexForm(in, in->count, FAST_PUSH_LOCAL_AT, 1,
                                  {FAST_INDEX_READ_L, FAST_INDEX_READ_S, FAST_INDEX_READ_T, FAST_INDEX_READ_AG});
        else if (in->op == FAST_INDEX_STORE)
            form = FixedIndexForm(in, in->count, FAST_POP_ELEMENT, 1,
                                  {FAST_INDEX_STORE_L, FAST_INDEX_STORE_S, FAST_INDEX_STORE_T, FAST_INDEX_STORE_AG});
        else if (in->op == FAST_INDEX_OPERATE)
            form = FixedIndexForm(in, in->count, FAST_PUSH_LOCAL_AT, 2,
                                  {FAST_INDEX_OPERATE_L, FAST_INDEX_OPERATE_S, FAST_INDEX_OPERATE_T,
                                   FAST_INDEX_OPERATE_AG});
        else if (in->op == FAST_INDEX_BRANCH)
            form = FixedIndexForm(in, in->count, FAST_PUSH_LOCAL_AT, 3,
                                  {FAST_INDEX_BRANCH_L, FAST_INDEX_BRANCH_S, FAST_INDEX_BRANCH_T, FAST_INDEX_BRANCH_AG});
        else if (in->op == FAST_INDEX_READ_STORE)
            form = FixedIndexForm(in, in->count, FAST_PUSH_LOCAL_AT, 2,
                                  {FAST_INDEX_READ_STORE_L, FAST_INDEX_READ_STORE_S, FAST_INDEX_READ_STORE_T,
                                   FAST_INDEX_READ_STORE_AG});
        if (form != 0) {
            in->op = form;
            continue;
        }
        if (in->op == FAST_REAL_INDEX_STORE) {
            // The constant's push and its conversion lie before the index.
            form = FixedIndexForm(in + 2, in->count - 2, FAST_POP_ELEMENT, 1,
                                  {FAST_REAL_INDEX_STORE_L, FAST_REAL_INDEX_STORE_S, FAST_REAL_INDEX_STORE_T,
                                   FAST_REAL_INDEX_STORE_AG});
            if (form != 0) in->op = form;
            continue;
        }
        if (in->op == FAST_INDEX_COPY && in->count == 6 && LocalIndexedAccess(in, FAST_PUSH_LOCAL_AT) &&
            LocalIndexedAccess(in + 3, FAST_POP_ELEMENT))
            in->op = FAST_INDEX_COPY_L;
        else if (in->op == FAST_VALUE_INDEX_STORE && in->count == 4 && LocalIndexedAccess(in + 1, FAST_POP_ELEMENT))
            in->op = FAST_VALUE_INDEX_STORE_L;
    }
}

// Gives a local's value plus or minus a constant, stored into a local (`i =
// i + 1`, the constant converted to a value or not), its own form: the first
// record keeps the constant, negated for a difference (x - c is x + (-c)
// exactly), in its `constant`, which a local's push does not use otherwise.
void LocalSteps(VMInstruction* all, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        VMInstruction* in = all + i;
        if (i + in->count > count) continue;
        // The operation's place, the constant and the local stored into, by form.
        int32_t operation = 0, target = 0;
        double constant = 0;
        if (in->op == FAST_LOCAL_CONST_VALUE_OPERATE && in->count == 5) {
            operation = 3;
            constant = in[2].constant.real; // kept by the constant's conversion
            target = in[4].slot;
        } else if (in->op == FAST_TWO_OPERATE_LK && in->count == 4) {
            operation = 2;
            constant = in->constant.real; // kept by the shaped run
            target = in->target;
        } else {
            continue;
        }
        const uint8_t kind = in[operation].kind;
        if (kind != FAST_ADD && kind != FAST_SUB) continue;
        in->constant.real = kind == FAST_SUB ? -constant : constant;
        in->target = target;
        in->op = in->count == 5 ? FAST_LOCAL_CONST_ADD : FAST_LOCAL_CONST_ADD_SHAPED;
    }
}

} // namespace

VMInstruction* VM_Decode(const VMBuffer& buffer, int32_t count)
{
    auto* all = static_cast<VMInstruction*>(
        MemoryManager::Alloc(sizeof(VMInstruction) * static_cast<size_t>(count + 1), kDecodeSource, __LINE__, true));
    int32_t index = 0;
    for (int32_t at = 0; at < buffer.size; ++index) {
        all[index] = DecodeOne(buffer, index, at, buffer.offsetMap);
        at += static_cast<int32_t>(VM_InstructionLength(buffer.WordAt(at)));
    }
    all[count] = VMInstruction{};
    all[count].op = all[count].plain = FAST_END;
    all[count].count = 1;
    all[count].at = buffer.size;
    if (g_vm.handlersOnly) {
        for (int32_t i = 0; i < count; ++i) all[i].op = all[i].plain = FAST_HANDLER;
        return all;
    }
    KeepConvertedConstants(all, count);
    Fuse(all, count);
    ChainResults(all, count);
    LocalElementRuns(all, count);
    LocalSteps(all, count);
    return all;
}

int32_t VM_DecodedLocalSlots(const VMInstruction* records, int32_t count)
{
    // Each record keeps its own instruction's operation, so the records of a
    // fused run name every local the run touches.
    int32_t slots = 0;
    for (int32_t i = 0; i < count; ++i) {
        const VMInstruction& in = records[i];
        bool local = false;
        switch (in.plain) {
        case FAST_PUSH_LOCAL:
        case FAST_PUSH_LOCAL_AT:
        case FAST_POP_LOCAL: local = true; break;
        case FAST_POP_VAR:
        case FAST_POP_ELEMENT: local = (in.kind & ~FAST_STORE_TYPE) == 0; break;
        default: break;
        }
        if (local) slots = std::max(slots, in.slot + 1);
    }
    return slots;
}

bool VM_FastOpTouchesLocals(int op)
{
    switch (op) {
    case FAST_HANDLER:
    case FAST_END:
    case FAST_PUSH8:
    case FAST_PUSH4:
    case FAST_PUSH_GLOBAL:
    case FAST_PUSH_GLOBAL_AT:
    case FAST_PUSH_SELF:
    case FAST_PUSH_SELF_AT:
    case FAST_PUSH_ARGUMENT:
    case FAST_POPZ_VALUE:
    case FAST_CONV_INT_REAL:
    case FAST_CONV_REAL_INT:
    case FAST_INT_BINARY:
    case FAST_REAL_SET:
    case FAST_BRANCH:
    case FAST_BRANCH_TRUE:
    case FAST_BRANCH_FALSE:
    case FAST_CALL_SCRIPT:
    case FAST_CALL_BUILTIN:
    case FAST_RET_VALUE:
    case FAST_CONV_REAL_BOOL:
    case FAST_INT_CONST_BINARY:
    case FAST_REAL_BINARY_RETURN:
    case FAST_SET_BRANCH:
    case FAST_PUSH_REAL:
    case FAST_BOOL_BRANCH:
    case FAST_TWO_COMPARE_BRANCH_AA:
    case FAST_TWO_COMPARE_BRANCH_AK:
    case FAST_TWO_COMPARE_BRANCH_KA:
    case FAST_PUSH_COMPARE_BRANCH_A:
    case FAST_PUSH_COMPARE_BRANCH_K: return false;
    default: return true;
    }
}
