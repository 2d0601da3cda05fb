// The operands of the fast loop's fused runs: the arithmetic they apply,
// the reals their pushes give (of locals, arguments, globals and constants,
// by shape or chained to the run before), the indices and elements of
// indexed runs, and a string appended in place.
#pragma once

#include "Code/VM_FastAccess.h"
#include "Code/VM_Operand.h"

#include <cmath>
#include <cstdint>

namespace VMFast {

// The operations past the four arithmetic ones.
[[gnu::noinline]] inline double ApplyOther(uint8_t op, double x, double y)
{
    switch (op) {
    case FAST_MOD: return VM_RealMod(x, y);
    // Reals combine bitwise as 64-bit integers (truncated).
    case FAST_AND: return static_cast<double>(RealToInt64(x) & RealToInt64(y));
    case FAST_OR: return static_cast<double>(RealToInt64(x) | RealToInt64(y));
    default: return static_cast<double>(RealToInt64(x) ^ RealToInt64(y));
    }
}

// The operation's result in `out`; false, with nothing computed, when it has
// none: a remainder by (nearly) zero is the handler's error. The test sits
// on the remainder's path alone, so the four arithmetic ones pay nothing for it.
[[gnu::always_inline]] inline bool Apply(uint8_t op, double x, double y, double& out)
{
    if (VM_LIKELY(op == FAST_ADD)) {
        out = x + y;
        return true;
    }
    switch (op) {
    case FAST_SUB: out = x - y; return true;
    case FAST_MUL: out = x * y; return true;
    case FAST_DIV: out = x / y; return true;
    default:
        if (op == FAST_MOD && std::fabs(y) < VM_REMAINDER_ZERO) return false;
        out = ApplyOther(op, x, y);
        return true;
    }
}

inline int32_t ApplyInt(uint8_t op, int32_t left, int32_t right)
{
    const auto x = static_cast<uint32_t>(left), y = static_cast<uint32_t>(right);
    switch (op) {
    case FAST_ADD: return static_cast<int32_t>(x + y);
    case FAST_SUB: return static_cast<int32_t>(x - y);
    default: return static_cast<int32_t>(x * y);
    }
}

// The operands of a binary instruction as reals: `y` from the slot on top,
// `x` from the one beneath; `bytes` is what both take. Two values (the common
// case) are read without looking up their slot types. False when either is
// not a real.
inline bool ReadRealPair(uint32_t word, const uint8_t* top, double& x, double& y, int& bytes)
{
    constexpr uint32_t kTwoValues = (uint32_t{VM_VARIABLE} << 16) | (uint32_t{VM_VARIABLE} << 20);
    if (VM_LIKELY((word & 0x00FF0000u) == kTwoValues)) {
        if (((Get<uint32_t>(top + 12) | Get<uint32_t>(top + 28)) & VALUE_KIND_MASK) != VALUE_REAL) return false;
        y = Get<double>(top);
        x = Get<double>(top + 16);
        bytes = 32;
        return true;
    }
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const int rightSize = VM_SlotSize(rightType);
    if (!VM_ReadRealFast(rightType, top, y) || !VM_ReadRealFast(leftType, top + rightSize, x)) return false;
    bytes = rightSize + VM_SlotSize(leftType);
    return true;
}

// The argument's value when the running call has it, else undefined.
inline const RValue* Argument(int32_t n)
{
    return n < g_argumentCount ? g_argumentBase + n : nullptr;
}

// What an argument the running call lacks reads as.
inline const RValue kUndefined = [] {
    RValue v;
    ValueMakeUndefined(v);
    return v;
}();

// The value such a push reads: the local's cell, the argument, or undefined
// for an argument the call lacks.
[[gnu::always_inline]] inline const RValue* PushSource(RValue* locals, const VMInstruction& in)
{
    if (in.plain == FAST_PUSH_LOCAL) return LocalCell(locals, in.slot);
    return in.slot < g_argumentCount ? g_argumentBase + in.slot : &kUndefined;
}

// The value such a push copies when the fast path may copy it.
[[gnu::always_inline]] inline const RValue* PushedValue(RValue* locals, const VMInstruction& in)
{
    const RValue* value = PushSource(locals, in);
    return Copyable(*value) ? value : nullptr;
}

// Pushes a copy of the value such a push reads (a local or an argument): an
// array without owner gets the variable as owner, as every read of it gives
// it (an argument's slot gives it up when the call lets it go).
[[gnu::always_inline]] inline uint8_t* PushRead(uint8_t* top, const RValue* value)
{
    return PushVariable(top, *value);
}

// The pushes of the record at `in` and the next one, when both may run here:
// the new top, or null. Two reals, the common case, are copied with one test
// of their kinds.
[[gnu::always_inline]] inline uint8_t* PushTwo(RValue* locals, const VMInstruction* in, uint8_t* top)
{
    const RValue* first = PushSource(locals, in[0]);
    const RValue* second = PushSource(locals, in[1]);
    if (VM_LIKELY(((first->kind | second->kind) & VALUE_KIND_MASK) == VALUE_REAL)) {
        top -= 32;
        Put(top + 16, *first);
        Put(top, *second);
        return top;
    }
    if (!Copyable(*first) || !Copyable(*second)) return nullptr;
    top = PushRead(top, first);
    return PushRead(top, second);
}

// The real a local holds; false when it holds none.
[[gnu::always_inline]] inline bool LocalReal(RValue* locals, const VMInstruction& in, double& out)
{
    const RValue* cell = LocalCell(locals, in.slot);
    if (!IsReal(*cell)) return false;
    out = cell->val;
    return true;
}

// The real a push record gives a fused operation: a local, an argument or a
// global holding a real, or the record's int32 or double constant; false
// when the value pushed is no real.
[[gnu::always_inline]] inline bool PushedReal(RValue* locals, VMInstruction& in, double& out)
{
    // Locals first: they are most of the operands, and a test of them alone
    // is cheaper than a jump through a table; then globals, the other
    // operands a run starts with; the running instance's are left last.
    if (VM_LIKELY(in.plain == FAST_PUSH_LOCAL)) return LocalReal(locals, in, out);
    const RValue* cell;
    if (in.plain == FAST_PUSH_GLOBAL) {
        cell = GlobalCell(&in);
    } else {
        switch (in.plain) {
        case FAST_PUSH_ARGUMENT: cell = Argument(in.slot); break;
        case FAST_PUSH4: out = static_cast<int32_t>(in.constant.bits); return true;
        case FAST_PUSH8: out = in.constant.real; return true;
        default: cell = SelfCell(g_vm.current, &in); break;
        }
    }
    if (cell == nullptr || !IsReal(*cell)) return false;
    out = cell->val;
    return true;
}

// The int32 or double constant of a push record.
inline double PushedConstant(const VMInstruction& in)
{
    return in.plain == FAST_PUSH4 ? static_cast<int32_t>(in.constant.bits) : in.constant.real;
}

// The real a push of the shape (VMOperandShape) gives a fused run: a local's
// or an argument's, false when it holds none; a constant's value, kept in
// the `constant` of the run's other push record.
template <int shape>
[[gnu::always_inline]] inline bool ShapedReal(RValue* locals, const VMInstruction& push, const VMInstruction& other,
                                              double& out)
{
    if constexpr (shape == SHAPE_LOCAL) {
        return LocalReal(locals, push, out);
    } else if constexpr (shape == SHAPE_ARGUMENT) {
        if (push.slot >= g_argumentCount || !IsReal(g_argumentBase[push.slot])) return false;
        out = g_argumentBase[push.slot].val;
        return true;
    } else {
        out = other.constant.real;
        return true;
    }
}

// Whether a shaped run's push record (of a local, an argument or a constant)
// may run here: a constant, or a value the fast paths copy.
[[gnu::always_inline]] inline bool ShapedPushable(RValue* locals, const VMInstruction& in)
{
    return in.plain == FAST_PUSH4 || in.plain == FAST_PUSH8 || PushedValue(locals, in) != nullptr;
}

// Runs such a push record as its own record would; the new top.
[[gnu::always_inline]] inline uint8_t* PushShaped(RValue* locals, const VMInstruction& in, uint8_t* top)
{
    switch (in.plain) {
    case FAST_PUSH4:
        top -= 4;
        Put(top, static_cast<int32_t>(in.constant.bits));
        return top;
    case FAST_PUSH8:
        top -= 8;
        Put(top, in.constant.bits);
        return top;
    default: return PushRead(top, PushSource(locals, in));
    }
}

// The reals of a fused run's two pushes of the shapes given.
template <int left, int right>
[[gnu::always_inline]] inline bool ShapedReals(RValue* locals, const VMInstruction* in, double& x, double& y)
{
    return ShapedReal<left>(locals, in[0], in[1], x) && ShapedReal<right>(locals, in[1], in[0], y);
}

// The real the push of a run chained to the one before it (FAST_CHAIN, the
// `kind` of that run, holds the push's shape, or FAST_CHAIN_CONVERTED for a
// constant's push that is converted) gives; false when its local or argument
// holds none.
[[gnu::always_inline]] inline bool ChainedReal(RValue* locals, uint8_t chain, const VMInstruction& push, double& out)
{
    const int shape = chain & FAST_CHAIN_SHAPE;
    if (shape == SHAPE_LOCAL) return LocalReal(locals, push, out);
    if (shape == SHAPE_ARGUMENT) return ShapedReal<SHAPE_ARGUMENT>(locals, push, push, out);
    out = PushedConstant(push);
    return true;
}

// The deeper operand of an operation, on top of the stack, as a real: a
// double slot, or a value holding a real (false for any other value); `bytes`
// is what it takes.
inline bool StackReal(const uint8_t* top, int type, double& out, int& bytes)
{
    out = Get<double>(top);
    bytes = type == VM_DOUBLE ? 8 : 16;
    return type == VM_DOUBLE || (Get<uint32_t>(top + 12) & VALUE_KIND_MASK) == VALUE_REAL;
}

// The index the first record of an indexed run gives: a local, a global, a
// variable of the running instance or an argument holding a real, the real value on top of the stack (`popped`
// is its 16 bytes), or an int32 constant; each converted as the run's
// conversion would. False when the variable or the value holds no real (an
// argument the call lacks among them).
[[gnu::always_inline]] inline bool RunIndex(RValue* locals, VMInstruction& in, const uint8_t* top,
                                            int32_t& index, int& popped)
{
    popped = 0;
    const RValue* source = nullptr;
    if (VM_LIKELY(in.plain == FAST_PUSH_LOCAL)) {
        source = LocalCell(locals, in.slot);
    } else {
        switch (in.plain) {
        case FAST_PUSH4: index = static_cast<int32_t>(in.constant.bits); return true;
        case FAST_CONV_REAL_INT:
            if ((Get<uint32_t>(top + 12) & VALUE_KIND_MASK) != VALUE_REAL) return false;
            index = RealToInt32(Get<double>(top));
            popped = 16;
            return true;
        case FAST_PUSH_ARGUMENT: source = Argument(in.slot); break;
        case FAST_PUSH_SELF: source = SelfCell(g_vm.current, &in); break;
        default: source = GlobalCell(&in); break;
        }
    }
    if (source == nullptr || !IsReal(*source)) return false;
    index = RealToInt32(source->val);
    return true;
}

// The index a local's push gives a run (converted as the run's conversion
// would); false when the local holds no real.
[[gnu::always_inline]] inline bool LocalIndex(RValue* locals, const VMInstruction& push, int32_t& index)
{
    const RValue* cell = LocalCell(locals, push.slot);
    if (!IsReal(*cell)) return false;
    index = RealToInt32(cell->val);
    return true;
}

// The index of an element run at the index a local holds (its push, then
// its conversion), an int32 constant gives (its push), or a variable of the
// running instance or an argument holds (its push, then its conversion), by
// `source` (VMIndexSource); false when the variable holds no real (or the
// call has no such argument).
template <int source>
[[gnu::always_inline]] inline bool FixedIndex(const VMState* state, RValue* locals, VMInstruction& first,
                                              int32_t& index)
{
    if constexpr (source == INDEX_CONSTANT) {
        index = static_cast<int32_t>(first.constant.bits);
        return true;
    } else if constexpr (source == INDEX_SELF || source == INDEX_ARGUMENT) {
        const RValue* cell = source == INDEX_SELF ? SelfCell(state, &first) : Argument(first.slot);
        if (cell == nullptr || !IsReal(*cell)) return false;
        index = RealToInt32(cell->val);
        return true;
    } else {
        return LocalIndex(locals, first, index);
    }
}

// Whether a branch on a real taken as a bool (true above 0.5) is taken.
inline bool BoolBranchTaken(double value, const VMInstruction& branch)
{
    return (value > 0.5) == (branch.plain == FAST_BRANCH_TRUE);
}

// The cell of the array a run's access record reads or stores, in `place`
// (VMArrayPlace).
template <int place>
[[gnu::always_inline]] inline RValue* ArrayCell(const VMState* state, RValue* locals, VMInstruction& access)
{
    if constexpr (place == PLACE_GLOBAL) return GlobalCell(&access);
    else if constexpr (place == PLACE_SELF) return SelfCell(state, &access);
    else return LocalCell(locals, access.slot);
}

// The cell of the array an element read record (a local's, a global's or
// the running instance's) reads.
[[gnu::always_inline]] inline RValue* AccessCell(const VMState* state, RValue* locals, VMInstruction* access)
{
    if (access->plain == FAST_PUSH_GLOBAL_AT) return GlobalCell(access);
    return VM_LIKELY(access->plain == FAST_PUSH_LOCAL_AT) ? LocalCell(locals, access->slot) : SelfCell(state, access);
}

// `local = local + text` where the local's string has no holder but the
// local and the copy of it on the stack: the text goes onto the end of the
// local's record (grown geometrically) instead of into a new record. The
// record on the stack is the left operand of an add whose right one (on top)
// is a string slot or a value; the local's cell is `stored`. The new top, or
// null, with nothing changed, in any other case.
[[gnu::noinline]] inline uint8_t* AppendInPlace(RValue* stored, const VMInstruction& in, uint8_t* top)
{
    const int rightType = VM_FirstType(in.word);
    if (rightType != VM_STRING && rightType != VM_VARIABLE) return nullptr;
    const int rightSize = VM_SlotSize(rightType);
    const auto left = Get<RValue>(top + rightSize);
    if (ValueKind(left) != VALUE_STRING || left.pString == nullptr || left.pString->refCount != 2) return nullptr;
    if (stored == nullptr || ValueKind(*stored) != VALUE_STRING || stored->pString != left.pString) return nullptr;
    RValue right;
    const StringRecord* text = nullptr;
    if (rightType == VM_STRING) {
        text = VM_StringPeek(Get<uint32_t>(top));
    } else {
        right = Get<RValue>(top);
        if (ValueKind(right) != VALUE_STRING) return nullptr;
        text = right.pString;
    }
    const int32_t length = text != nullptr && text->text != nullptr ? text->length : 0;
    if (!StringRecordAppend(left.pString, length > 0 ? text->text : nullptr, length)) return nullptr;
    if (rightType == VM_STRING) StringRecordRelease(VM_StringTake(Get<uint32_t>(top)));
    else ValueRelease(right);
    --left.pString->refCount; // the stack's copy is gone
    *stored = VM_StringValue(left.pString);
    return top + rightSize + 16;
}

} // namespace VMFast
