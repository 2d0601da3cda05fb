// Release, assignment and the arithmetic operators of RValue.
#include "Code/RValue.h"

#include "Base/Error.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

double MathEpsilon = 1e-10;

namespace {

const char* const kValueSource = "Files/Code/Code_Main";

// Drops the payload of v as if it were held by `holder` (the owner test of
// arrays compares against the holder's address).
void ReleaseAs(RValue& v, const RValue* holder)
{
    // Only the payload pointer is nulled; kind and flags stay. A second release of the same value
    // therefore finds null and drops nothing. A pointer without the owned flag is left in place.
    switch (ValueKind(v)) {
    case VALUE_STRING:
        if (v.pString) StringRecordDrop(v.pString);
        v.pString = nullptr;
        break;
    case VALUE_ARRAY:
        if (v.pArray) ArrayRecordDrop(v.pArray, holder);
        v.pArray = nullptr;
        break;
    case VALUE_PTR:
        if ((v.flags & VALUE_FLAG_OWNED) && v.ptr) {
            delete static_cast<ValueOwnedObject*>(v.ptr);
            v.ptr = nullptr;
        }
        break;
    default:
        break;
    }
}

enum class Op { Add, Sub, Mul, Div };

// Spelling used in type errors. Plain and compound operators share ApplyInPlace, so a failing
// ValueAdd is reported as "+=" too.
const char* OpText(Op op)
{
    switch (op) {
    case Op::Add: return "+=";
    case Op::Sub: return "-=";
    case Op::Mul: return "*=";
    case Op::Div: return "/=";
    }
    return "";
}

// Conversions of an operand: an array operand is made writable to read its
// first element, as the conversions do everywhere.
double OperandReal(const RValue& v) { return ValueToReal(const_cast<RValue&>(v)); }
int32_t OperandInt32(const RValue& v) { return ValueToInt32(const_cast<RValue&>(v)); }
int64_t OperandInt64(const RValue& v) { return ValueToInt64(const_cast<RValue&>(v)); }

double ApplyReal(Op op, double a, double b)
{
    switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
    }
    return a;
}

// Integer arithmetic wraps in two's complement. Division truncates toward
// zero; a zero divisor is reported and gives 0, the smallest integer divided
// by -1 wraps to itself.
template <class S, class U>
S ApplyInt(Op op, S a, S b)
{
    // The detour through the unsigned type U avoids signed overflow, which is undefined in C++:
    // with int32, 2147483647 + 1 becomes 2147483648 unsigned and then -2147483648.
    switch (op) {
    case Op::Add: return static_cast<S>(static_cast<U>(a) + static_cast<U>(b));
    case Op::Sub: return static_cast<S>(static_cast<U>(a) - static_cast<U>(b));
    case Op::Mul: return static_cast<S>(static_cast<U>(a) * static_cast<U>(b));
    case Op::Div:
        if (b == 0) {
            Error_Raise("DoDiv :: Divide by zero");
            return 0;
        }
        // Negation replaces the division because the smallest integer divided by -1 does not fit
        // the type and can trap on the processor; 7 / -1 is computed as 0 - 7.
        if (b == -1) return static_cast<S>(U(0) - static_cast<U>(a));
        return a / b;
    }
    return a;
}

bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// Step 2 of the general operators, applied in place to `target` (a copy of
// the left operand); kinds with no defined result raise the type error.
void ApplyInPlace(Op op, RValue& target, const RValue& right)
{
    // The left operand's kind picks the arithmetic and is kept, while the right operand is
    // converted to match: int32 7 divided by real 2 gives int32 3, real 7 divided by int32 2 gives
    // 3.5. A bool counts in doubles and stays a bool, so true + true holds 2.
    switch (ValueKind(target)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        target.val = ApplyReal(op, target.val, OperandReal(right));
        return;
    case VALUE_INT32:
        target.v32 = ApplyInt<int32_t, uint32_t>(op, target.v32, OperandInt32(right));
        return;
    case VALUE_INT64:
        target.v64 = ApplyInt<int64_t, uint64_t>(op, target.v64, OperandInt64(right));
        return;
    case VALUE_STRING:
        if (op != Op::Add) break;
        if (ValueKind(right) == VALUE_STRING) {
            // The joined text is built before the release because the target's own text is part of
            // it, and `right` may be the same value, as in ValueAddAssign(a, a). Only pString is
            // stored afterwards, so the kind must still be string by then.
            StringRecord* record = StringRecordTake(StringConcat(ValueStringText(target), ValueStringText(right)));
            ValueRelease(target);
            target.pString = record;
            return;
        }
        if (IsNumberKind(ValueKind(right))) {
            Error_Raise("unable to add a number to string");
            return;
        }
        break;
    default:
        break;
    }
    // Reached by strings with an operator other than +, by a string plus something neither string
    // nor number, and by left kinds without arithmetic. The target is still unchanged here.
    ValueTypeError(OpText(op), target, right);
}

void BinaryOp(Op op, RValue& result, const RValue& a, const RValue& b)
{
    // Two reals: the common case, with no temporary.
    if (ValueKind(a) == VALUE_REAL && ValueKind(b) == VALUE_REAL) {
        // Computed before result is touched, since result may be the same object as a or b.
        // Copying a then supplies the kind and flags.
        const double d = ApplyReal(op, a.val, b.val);
        ValueRelease(result);
        result = a;
        result.val = d;
        return;
    }
    // Working on a copy leaves both operands intact until the outcome is known, so result may
    // alias either of them. The copy's own hold on a string or array is dropped last.
    RValue tmp;
    ValueCopy(tmp, a);
    ApplyInPlace(op, tmp, b);
    ValueAssign(result, tmp);
    ValueRelease(tmp);
}

void BinaryOpReal(Op op, RValue& result, const RValue& v, double x)
{
    RValue number;
    ValueMakeReal(number, x);
    BinaryOp(op, result, v, number);
}

// value + number without a type error: other kinds give an unchanged copy.
template <class AddInt32, class AddInt64>
void AddNumber(RValue& result, const RValue& v, double asReal, AddInt32 add32, AddInt64 add64)
{
    RValue tmp;
    ValueCopy(tmp, v);
    switch (ValueKind(tmp)) {
    case VALUE_REAL:
    case VALUE_BOOL: tmp.val += asReal; break;
    case VALUE_INT32: tmp.v32 = add32(tmp.v32); break;
    case VALUE_INT64: tmp.v64 = add64(tmp.v64); break;
    case VALUE_STRING: Error_Raise("unable to add a number to string"); break;
    default: break;
    }
    ValueAssign(result, tmp);
    ValueRelease(tmp);
}

int32_t WrapAdd32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int64_t WrapAdd64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

void StepValue(RValue& result, RValue& v, int delta, const char* opText)
{
    // Storing the old value before the step makes this the postfix form: v = 5 with delta 1 leaves
    // result 5 and v 6. A kind that cannot be stepped is reported with v on both sides, as there
    // is no second operand.
    ValueAssign(result, v);
    switch (ValueKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: v.val += delta; break;
    case VALUE_INT32: v.v32 = WrapAdd32(v.v32, delta); break;
    case VALUE_INT64: v.v64 = WrapAdd64(v.v64, delta); break;
    default: ValueTypeError(opText, v, v); break;
    }
}

} // namespace

void ValueReleaseSlow(RValue& v) { ReleaseAs(v, &v); }

void ValueAssignSlow(RValue& dst, const RValue& src)
{
    const uint32_t kind = ValueKind(src);
    // Also true when a string or array is assigned to itself, and when both payloads are null.
    const bool sameRecord = ValueKind(dst) == kind &&
                            ((kind == VALUE_STRING && dst.pString == src.pString) ||
                             (kind == VALUE_ARRAY && dst.pArray == src.pArray));
    if (sameRecord) {
        // Release-then-copy of one record leaves the count as it was.
        if (kind == VALUE_ARRAY && dst.pArray && dst.pArray->owner == nullptr) dst.pArray->owner = &dst;
        dst.flags = src.flags;
        dst.kind = src.kind;
        return;
    }
    // Copy first: the source may live inside what the target lets go of.
    RValue old = dst;
    // Example: dst holds the last reference to an array and src is one of its elements; releasing
    // dst first would destroy src before it is read. `old` took no extra reference, so it carries
    // the hold dst had.
    ValueCopy(dst, src);
    // The holder passed is dst, not `old`: the owner test compares addresses, and that of the
    // local copy would not match.
    ReleaseAs(old, &dst);
}

void ValueAdd(RValue& result, const RValue& a, const RValue& b) { BinaryOp(Op::Add, result, a, b); }
void ValueSub(RValue& result, const RValue& a, const RValue& b) { BinaryOp(Op::Sub, result, a, b); }
void ValueMul(RValue& result, const RValue& a, const RValue& b) { BinaryOp(Op::Mul, result, a, b); }
void ValueDiv(RValue& result, const RValue& a, const RValue& b) { BinaryOp(Op::Div, result, a, b); }
void ValueAddAssign(RValue& a, const RValue& b) { ApplyInPlace(Op::Add, a, b); }

void ValuePostInc(RValue& result, RValue& v) { StepValue(result, v, 1, "++"); }
void ValuePostDec(RValue& result, RValue& v) { StepValue(result, v, -1, "--"); }

void ValueAddInt(RValue& result, const RValue& v, int32_t n)
{
    AddNumber(result, v, static_cast<double>(n), [n](int32_t a) { return WrapAdd32(a, n); },
              [n](int64_t a) { return WrapAdd64(a, n); });
}

void ValueAddReal(RValue& result, const RValue& v, double x)
{
    // x is converted before the addition, so int32 and int64 values keep integer arithmetic and
    // wrap instead of turning real.
    AddNumber(result, v, x, [x](int32_t a) { return WrapAdd32(a, RealToInt32(x)); },
              [x](int64_t a) { return WrapAdd64(a, RealToInt64(x)); });
}

void ValueAddFloat(RValue& result, const RValue& v, float x) { ValueAddReal(result, v, static_cast<double>(x)); }
// This and the three functions below raise a type error for kinds without arithmetic, whereas
// ValueAddInt and ValueAddReal copy such kinds unchanged.
void ValueSubInt(RValue& result, const RValue& v, int32_t n) { BinaryOpReal(Op::Sub, result, v, n); }
void ValueMulInt(RValue& result, const RValue& v, int32_t n) { BinaryOpReal(Op::Mul, result, v, n); }
void ValueSubReal(RValue& result, const RValue& v, double x) { BinaryOpReal(Op::Sub, result, v, x); }
void ValueDivReal(RValue& result, const RValue& v, double x) { BinaryOpReal(Op::Div, result, v, x); }

// With the number on the left the result is real whatever v's kind: 5 plus int32 2 gives real 7. v
// is converted before result is written, so both may be one object.
void IntAddValue(RValue& result, int32_t n, const RValue& v) { ValueSetReal(result, n + OperandReal(v)); }
void RealAddValue(RValue& result, double x, const RValue& v) { ValueSetReal(result, x + OperandReal(v)); }
void IntSubValue(RValue& result, int32_t n, const RValue& v) { ValueSetReal(result, n - OperandReal(v)); }
void IntMulValue(RValue& result, int32_t n, const RValue& v) { ValueSetReal(result, n * OperandReal(v)); }

void ValueTypeError(const char* op, const RValue& left, const RValue& right)
{
    ValueTextBuffer leftText, rightText;
    ValueTextBuffer_Init(leftText, 256);
    ValueTextBuffer_Init(rightText, 256);
    ValueToText(const_cast<RValue&>(left), leftText);
    ValueToText(const_cast<RValue&>(right), rightText);
    const int leftKind = static_cast<int>(ValueKind(left));
    const int rightKind = static_cast<int>(ValueKind(right));
    // Format into locals first: raising may end the process.
    char message[1024];
    // snprintf stops at 1023 characters plus the zero, so long operand texts are cut rather than
    // overrunning the array.
    std::snprintf(message, sizeof message, "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, leftText.text,
                  leftKind, rightText.text, rightKind);
    ValueTextBuffer_Free(leftText);
    ValueTextBuffer_Free(rightText);
    // The message goes through "%s" because operand texts may contain percent signs, which would
    // otherwise be read as format directives.
    Error_Raise("%s", message);
}

void* ValueAlloc(size_t size, int line) { return MemoryManager::Alloc(size, kValueSource, line, false); }
void* ValueAllocCleared(size_t size, int line) { return MemoryManager::Alloc(size, kValueSource, line, true); }
void* ValueRealloc(void* block, size_t size, int line) { return MemoryManager::Realloc(block, size, kValueSource, line); }
void ValueMemFree(void* block) { MemoryManager::Free(block); }
