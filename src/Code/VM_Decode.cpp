// Decoding a code buffer for the fast loop: one record per instruction, then
// a pass that fuses the common runs (argument or local against a constant,
// compare-and-branch, increment of a local, an operation stored at once).
#include "Code/VM_Decode.h"

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operand.h"
#include "Platform/MemoryManager.h"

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
        char name[16];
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
            else if (indexed && scope == SCOPE_GLOBAL) in.op = FAST_PUSH_GLOBAL_AT;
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
    case VM_OP_POP:
        if (prepared == DoPopLocalFast) {
            in.slot = PlainSlot(static_cast<uint32_t>(OperandWord(buffer, at)));
            if (in.slot >= 0) in.op = FAST_POP_LOCAL;
        }
        break;
    case VM_OP_CONV:
        if (prepared == DoConvIntToReal) in.op = FAST_CONV_INT_REAL;
        else if (VM_Variant(word) == 0 && first == VM_VARIABLE && second == VM_INT32) in.op = FAST_CONV_REAL_INT;
        break;
    case VM_OP_ADD:
    case VM_OP_SUB:
    case VM_OP_MUL:
    case VM_OP_DIV:
        if (VM_Variant(word) != 0) break;
        in.kind = static_cast<uint8_t>(BinaryOperator(handler));
        if (first == VM_INT32 && second == VM_INT32) {
            if (handler != VM_OP_DIV) in.op = FAST_INT_BINARY;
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

// An operator whose top operand has `right` and whose deeper operand is a value.
int BinaryAgainst(const VMInstruction& in, int right)
{
    if (VM_Variant(in.word) != 0 || VM_FirstType(in.word) != right || VM_SecondType(in.word) != VM_VARIABLE) return -1;
    return BinaryOperator(VM_HandlerOf(in.word));
}

// The index of a two-part array access from locals at `i`: push the row,
// as int32, times an int32 constant, push the column, as int32, added.
bool IsTwoPartIndex(const VMInstruction* all, int32_t i, int32_t count)
{
    if (i + 7 > count) return false;
    double value = 0;
    int type = 0;
    return all[i].op == FAST_PUSH_LOCAL && all[i + 1].op == FAST_CONV_REAL_INT && all[i + 2].op == FAST_PUSH4 &&
           ConstantOf(all[i + 2], value, type) && type == VM_INT32 && all[i + 3].op == FAST_INT_BINARY &&
           all[i + 3].kind == FAST_MUL && all[i + 4].op == FAST_PUSH_LOCAL && all[i + 5].op == FAST_CONV_REAL_INT &&
           all[i + 6].op == FAST_INT_BINARY && all[i + 6].kind == FAST_ADD;
}

void Fuse(VMInstruction* all, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        VMInstruction& in = all[i];
        auto next = [&](int32_t k) -> const VMInstruction* { return i + k < count ? &all[i + k] : nullptr; };
        const bool local = in.op == FAST_PUSH_LOCAL;
        double value = 0;
        int type = 0;
        if ((local || in.op == FAST_PUSH_ARGUMENT) && next(1) != nullptr && ConstantOf(*next(1), value, type)) {
            const VMInstruction* third = next(2);
            const VMInstruction* fourth = next(3);
            if (third != nullptr && VM_HandlerOf(third->word) == VM_OP_SET && third->op == FAST_REAL_SET &&
                VM_FirstType(third->word) == type && VM_SecondType(third->word) == VM_VARIABLE && fourth != nullptr &&
                (fourth->op == FAST_BRANCH_TRUE || fourth->op == FAST_BRANCH_FALSE)) {
                in.op = FAST_SOURCE_CONST_BRANCH;
                in.kind = 0;
                for (int sign = -1; sign <= 1; ++sign)
                    if (VM_ComparesTrue(third->kind, sign) == (fourth->op == FAST_BRANCH_TRUE)) in.kind |= 1 << (sign + 1);
                in.target = fourth->target;
                in.constant.real = value;
                in.count = 4;
                continue;
            }
            const int op = third != nullptr ? BinaryAgainst(*third, type) : -1;
            if (op >= 0 && local && fourth != nullptr && fourth->op == FAST_POP_LOCAL) {
                in.op = FAST_LOCAL_CONST_STORE;
                in.kind = static_cast<uint8_t>(op);
                in.target = fourth->slot;
                in.constant.real = value;
                in.count = 4;
                continue;
            }
            if (op >= 0) {
                in.op = FAST_SOURCE_CONST_BINARY;
                in.kind = static_cast<uint8_t>(op);
                in.constant.real = value;
                in.count = 3;
                continue;
            }
        }
        if (IsTwoPartIndex(all, i, count)) {
            in.op = FAST_LOCAL_INDEX2;
            in.target = all[i + 4].slot;
            in.constant.bits = all[i + 2].constant.bits;
            in.count = 7;
            continue;
        }
        if (local && next(1) != nullptr && next(1)->op == FAST_CONV_REAL_INT) {
            in.op = FAST_LOCAL_INT;
            in.count = 2;
            continue;
        }
        if (in.op == FAST_PUSH4 && ConstantOf(in, value, type) && type == VM_INT32 && next(1) != nullptr &&
            next(1)->op == FAST_INT_BINARY) {
            in.op = FAST_INT_CONST_BINARY;
            in.kind = next(1)->kind;
            in.count = 2;
            continue;
        }
        const bool stringAdded = VM_HandlerOf(in.word) == VM_OP_ADD && VM_Variant(in.word) == 0 &&
                                 VM_FirstType(in.word) == VM_STRING && VM_SecondType(in.word) == VM_VARIABLE;
        if (stringAdded && next(1) != nullptr && next(1)->op == FAST_POP_LOCAL) {
            in.op = FAST_APPEND_STORE;
            in.target = next(1)->slot;
            in.count = 2;
            continue;
        }
        if (in.op == FAST_REAL_BINARY && next(1) != nullptr && next(1)->op == FAST_POP_LOCAL) {
            in.op = FAST_REAL_BINARY_STORE;
            in.target = next(1)->slot;
            in.count = 2;
            continue;
        }
        const bool returned = next(1) != nullptr && next(1)->op == FAST_RET_VALUE;
        if (in.op == FAST_REAL_BINARY && returned) {
            in.op = FAST_REAL_BINARY_RETURN;
            in.count = 2;
        } else if (in.op == FAST_PUSH_ARGUMENT && returned) {
            in.op = FAST_ARGUMENT_RETURN;
            in.count = 2;
        } else if ((local || in.op == FAST_PUSH_ARGUMENT) && next(1) != nullptr &&
                   (next(1)->op == FAST_PUSH_LOCAL || next(1)->op == FAST_PUSH_ARGUMENT) &&
                   !IsTwoPartIndex(all, i + 1, count)) {
            in.op = FAST_PUSH_TWO;
            in.count = 2;
        }
    }
}

// A second pass over the fused records: a push or an operation that feeds a
// script call, the read-operate-store of an array element summed into a local,
// a loop's step and test, two pushes whose operation is returned. The new
// operation keeps its first record's fields and reads the rest from the
// records it covers.
void FuseAgain(VMInstruction* all, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        VMInstruction& in = all[i];
        auto opAt = [&](int32_t k) { return i + k < count ? all[i + k].op : static_cast<uint8_t>(FAST_END); };
        const bool pushesOne = in.op == FAST_PUSH_LOCAL || in.op == FAST_PUSH_ARGUMENT;
        if (in.op == FAST_PUSH_TWO && opAt(2) == FAST_REAL_BINARY_RETURN &&
            VM_FirstType(all[i + 2].word) == VM_VARIABLE && VM_SecondType(all[i + 2].word) == VM_VARIABLE) {
            in.op = FAST_TWO_BINARY_RETURN;
            in.count = 4;
        } else if (in.op == FAST_PUSH_TWO && opAt(2) == FAST_CALL_SCRIPT) {
            in.op = FAST_PUSH_TWO_CALL;
            in.count = 3;
        } else if (pushesOne && opAt(1) == FAST_CALL_SCRIPT) {
            in.op = FAST_PUSH_CALL;
            in.count = 2;
        } else if (in.op == FAST_SOURCE_CONST_BINARY && opAt(3) == FAST_CALL_SCRIPT) {
            in.op = FAST_SOURCE_CONST_BINARY_CALL;
            in.count = 4;
        } else if (in.op == FAST_PUSH_LOCAL && opAt(1) == FAST_LOCAL_INDEX2 && opAt(8) == FAST_PUSH_GLOBAL_AT &&
                   opAt(9) == FAST_REAL_BINARY_STORE && VM_FirstType(all[i + 9].word) == VM_VARIABLE &&
                   VM_SecondType(all[i + 9].word) == VM_VARIABLE) {
            in.op = FAST_LOCAL_ELEMENT_STORE;
            in.count = 11;
        } else if (in.op == FAST_LOCAL_CONST_STORE && opAt(4) == FAST_SOURCE_CONST_BRANCH &&
                   all[i + 4].plain == FAST_PUSH_LOCAL) {
            in.op = FAST_LOCAL_STEP_BRANCH;
            in.count = 8;
        }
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
    Fuse(all, count);
    FuseAgain(all, count);
    return all;
}
