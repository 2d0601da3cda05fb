// Arithmetic, logic and comparison instructions (typed forms). Each operand
// is read from its slot by the type the word names; a variable is reduced to
// the basic type its kind stands for; the result takes the slot of its type,
// or a 16-byte value when an operand was a variable. A non-zero variant
// field selects the object-runtime form.
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_ObjectOperators.h"
#include "Code/VM_Operand.h"

#include <cmath>
#include <cstring>
#include <type_traits>

using VMSlot::Get;
using VMSlot::Push;
using VMSlot::PushReal;

namespace {

// A result of one basic type, pushed in its slot or as a value.
struct Result {
    // PushResult reads only the field that this type selects, so code may fill the others freely,
    // as DoNeg and DoNot do.
    int type = BASIC_NONE;
    double d = 0;
    int64_t l = 0; // int32 and int64 results
    // A string result carries one reference, which passes to the slot or value pushed; nobody else
    // releases it.
    StringRecord* s = nullptr;
};

// Pushes a result either as a 16-byte value or in the native slot of its type. The slot width
// therefore depends on `asValue`, which the callers set when an operand came from a variable.
uint8_t* PushResult(uint8_t* top, const Result& r, bool asValue)
{
    if (asValue) {
        RValue v;
        switch (r.type) {
        case BASIC_DOUBLE: ValueMakeReal(v, r.d); break;
        case BASIC_INT32: ValueMakeInt32(v, static_cast<int32_t>(r.l)); break;
        case BASIC_INT64: ValueMakeInt64(v, r.l); break;
        case BASIC_STRING: v = VM_StringValue(r.s); break;
        // A type with no value form here becomes undefined.
        default: ValueMakeUndefined(v); break;
        }
        return Push(top, v);
    }
    switch (r.type) {
    case BASIC_DOUBLE: return Push(top, r.d);
    case BASIC_INT64: return Push(top, r.l);
    case BASIC_STRING: return Push(top, VM_StringHandle(r.s));
    // The int32 slot is also the fallback. Int32 results are kept widened in `l`, so the cast only
    // drops copies of the sign.
    default: return Push(top, static_cast<int32_t>(r.l));
    }
}

// Turns the kind of the variable already copied into `o.value` into a basic type and payload, or
// sets a problem. The payload is borrowed from `o.value`, which stays the owner until
// VM_ReleaseOperand.
void Reduce(VMOperand& o, VMReduction reduction)
{
    const RValue& v = o.value;
    const bool converting = reduction == VMReduction::Conversion;
    const bool comparing = reduction == VMReduction::Comparison;
    switch (ValueKind(v)) {
    case VALUE_REAL:
    // A bool held in a variable becomes a double here, so BASIC_BOOL in arithmetic and comparison
    // means a native bool slot. Code that must tell them apart has to look at the kind of
    // `o.value`, as DoNeg does.
    case VALUE_BOOL: o.type = BASIC_DOUBLE; o.d = v.val; return;
    case VALUE_STRING: o.type = BASIC_STRING; o.s = v.pString; return;
    case VALUE_INT32: o.type = BASIC_INT32; o.l = v.v32; return;
    case VALUE_INT64: o.type = BASIC_INT64; o.l = v.v64; return;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        // A conversion reads them as a bool of their payload (false).
        if (converting) {
            o.type = BASIC_BOOL;
            o.d = v.v32 != 0 ? 1 : 0;
        } else if (comparing && ValueKind(v) == VALUE_UNDEFINED) {
            // Only undefined gets this type. A null in a comparison falls to the branch below and
            // is reported as malformed.
            o.type = BASIC_UNDEFINED;
        } else {
            o.problem = ValueKind(v) == VALUE_UNDEFINED ? VMOperandProblem::Undefined : VMOperandProblem::Malformed;
        }
        // Leaves before the last line of the function, which would otherwise overwrite the bool
        // type just chosen for a conversion.
        return;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
        // A comparison compares their identity.
        if (comparing) {
            // The payload bits are taken as an int64, so two references to the same object differ
            // by 0 and count as equal.
            o.type = BASIC_INT64;
            o.l = v.v64;
            return;
        }
        o.problem = ValueKind(v) == VALUE_ARRAY ? VMOperandProblem::Array
                    : ValueKind(v) == VALUE_PTR ? VMOperandProblem::Pointer
                                                : VMOperandProblem::Malformed;
        break;
    case VALUE_UNSET: o.problem = converting ? VMOperandProblem::Unset : VMOperandProblem::Malformed; break;
    default: o.problem = VMOperandProblem::Malformed; break;
    }
    // A conversion gets a usable type even though a problem is recorded; the type and the problem
    // are both set for the caller to choose between.
    if (converting) o.type = BASIC_OTHER;
}

// A string operand of a handler that refuses strings; inside a variable the
// side (1 right, 2 left) replaces the "::".
void ReportString(VMState* state, int handler, const VMOperand& operand, int side)
{
    if (operand.fromValue && handler != VM_OP_NOT)
        VMError(state, "%s :%d: Execution Engine - Cannot operate on string type", VM_HandlerName(handler), side);
    else
        VMError(state, "%s :: Execution Engine - Cannot operate on string type", VM_HandlerName(handler));
}

// Unsupported operand pairs and those whose operators refuse strings.
bool RefuseString(VMState* state, int handler, const VMOperand& left, const VMOperand& right)
{
    // The left operand is named first when both are strings, whereas Binary reports operand
    // problems from the right side first. The order decides which message the user sees.
    if (left.type == BASIC_STRING) ReportString(state, handler, left, 2);
    else if (right.type == BASIC_STRING) ReportString(state, handler, right, 1);
    else return false;
    return true;
}

// A unary operand that is a string or cannot be used: reported and released.
bool RefuseUnary(VMState* state, int handler, VMOperand& o)
{
    // On true the operand is already released and the caller must push nothing and not touch it
    // again. On false it is a number or bool that the caller still holds.
    if (o.problem == VMOperandProblem::None && o.type != BASIC_STRING) return false;
    if (o.type == BASIC_STRING) ReportString(state, handler, o, 1);
    else VM_ReportOperand(state, handler, 1, o.problem);
    VM_ReleaseOperand(o);
    return true;
}

template <class T>
T Shift(T value, int64_t count, bool left)
{
    using U = std::make_unsigned_t<T>;
    // The shift goes through the unsigned type on the left, so bits leaving the top are simply
    // lost, and stays signed on the right, so the sign is copied in.
    constexpr int bits = sizeof(T) * 8;
    // Shifting by the full width or a negative count is undefined in C++. Such a count gives 0
    // even for a negative value moved right: -8 by 64 is 0, not -1.
    if (count < 0 || count >= bits) return 0;
    return left ? static_cast<T>(static_cast<U>(value) << count) : static_cast<T>(value >> count);
}

// Sums, differences and products are formed in unsigned arithmetic, where overflow is defined, and
// brought back to signed here.
int64_t Wrapped(uint64_t value) { return static_cast<int64_t>(value); }
// Quotient and remainder without the trap of the smallest integer by -1.
int64_t Quotient(int64_t p, int64_t q) { return q == -1 ? Wrapped(0 - static_cast<uint64_t>(p)) : p / q; }
// Like Quotient, this needs a divisor that is not zero; Compute tests that before calling either.
// Negating the smallest int64 in Quotient wraps back to itself.
int64_t Remainder(int64_t p, int64_t q) { return q == -1 ? 0 : p % q; }

// The common numeric rule: double with anything numeric is double, int32
// pairs stay int32 (wrapping), int64 with an integer is int64.
int NumericType(const VMOperand& a, const VMOperand& b)
{
    // Bools, floats and strings have no common numeric type, so a float slot in a binary operator
    // ends as an unsupported pair.
    if (!VM_IsNumber(a.type) || !VM_IsNumber(b.type)) return BASIC_NONE;
    if (a.type == BASIC_DOUBLE || b.type == BASIC_DOUBLE) return BASIC_DOUBLE;
    return a.type == BASIC_INT64 || b.type == BASIC_INT64 ? BASIC_INT64 : BASIC_INT32;
}

bool IsLogic(int handler) { return handler == VM_OP_AND || handler == VM_OP_OR || handler == VM_OP_XOR; }

// `type` is the common type of both operands, but the width of the shift also depends on the left
// one. Counts are taken modulo 32 for 32-bit shifts and used as they are for 64-bit ones.
bool ComputeShift(int handler, const VMOperand& a, const VMOperand& b, int type, uint32_t word, Result& r)
{
    const bool left = handler == VM_OP_SHL;
    // Only the top bit is cleared after a sign-keeping shift; the other copied sign bits stay. An
    // int32 -8 shifted by 4 is -1, which then becomes 2147483647.
    const bool clearSign = !left && (word & 0x8000) != 0;
    const int64_t count = b.type == BASIC_DOUBLE ? RealToInt64(b.d) : b.l;
    if (type == BASIC_INT32) {
        // The mask keeps the count in 0 to 31, so Shift's range test never applies: 1 shifted left
        // by 40 uses 8 and gives 256.
        int32_t shifted = Shift<int32_t>(static_cast<int32_t>(a.l), count & 31, left);
        if (clearSign) shifted &= INT32_MAX;
        r.l = shifted;
    } else if (a.type == BASIC_INT32 && b.type == BASIC_DOUBLE && !left) {
        // The 32-bit result read as unsigned.
        int32_t shifted = Shift<int32_t>(static_cast<int32_t>(a.l), count & 31, false);
        if (clearSign) shifted &= INT32_MAX;
        // An int32 -1 shifted right by the real 0 stays -1 in 32 bits and is pushed as
        // 4294967295.0. Converting the signed number directly would give -1.0.
        r.d = static_cast<double>(static_cast<uint32_t>(shifted));
    } else {
        // An int32 shifted left by a real count also lands here, widened to 64 bits, so 1 by 40.0
        // gives 1099511627776.0 where two int32s give 256. Counts outside 0 to 63 give 0.
        int64_t shifted = Shift<int64_t>(VM_OperandInt64(a), count, left);
        if (clearSign) shifted &= INT64_MAX;
        if (type == BASIC_DOUBLE) r.d = static_cast<double>(shifted);
        else r.l = shifted;
    }
    return true;
}

// A new record holding `left`'s text then `right`'s (a missing record or
// text counts as empty), sized and copied once.
StringRecord* Concat(const StringRecord* left, const StringRecord* right)
{
    // The stored length decides how much is copied, not a search for the terminator.
    const int32_t la = left != nullptr && left->text != nullptr ? left->length : 0;
    const int32_t lb = right != nullptr && right->text != nullptr ? right->length : 0;
    // The caller receives the new record's reference. The terminator is written at index la + lb,
    // so the allocation has to leave room for one byte beyond the count passed.
    StringRecord* sum = StringRecordAlloc(la + lb);
    if (la > 0) std::memcpy(sum->text, left->text, static_cast<size_t>(la));
    if (lb > 0) std::memcpy(sum->text + la, right->text, static_cast<size_t>(lb));
    sum->text[la + lb] = '\0';
    return sum;
}

// Computes `left op right`; false (after reporting) when it cannot.
bool Compute(int handler, const VMOperand& a, const VMOperand& b, uint32_t word, Result& r, VMState* state)
{
    // Addition joins two strings only. A string beside a number passes the later tests, finds no
    // common numeric type and is reported as unsupported.
    if (handler == VM_OP_ADD && a.type == BASIC_STRING && b.type == BASIC_STRING) {
        r.type = BASIC_STRING;
        r.s = Concat(a.s, b.s);
        return true;
    }
    // A number on the left of a string repeats it: 3 and "ab" give "ababab". This needs the string
    // to be in a variable on the right; a native string slot, or the operands swapped, is
    // unsupported.
    if (handler == VM_OP_MUL && (a.type == BASIC_DOUBLE || a.type == BASIC_INT32) && b.type == BASIC_STRING &&
        b.fromValue) {
        const char* text = VM_OperandText(b);
        const size_t length = std::strlen(text);
        const int32_t count = RealToInt32(VM_OperandReal(a));
        r.type = BASIC_STRING;
        // A zero or negative count allocates an empty record and the copy loop does not run, so
        // the result is an empty string and not an error.
        r.s = StringRecordAlloc(count > 0 ? static_cast<int32_t>(length * static_cast<size_t>(count)) : 0);
        for (int32_t n = 0; n < count; ++n) std::memcpy(r.s->text + length * static_cast<size_t>(n), text, length);
        r.s->text[r.s->length] = '\0';
        return true;
    }
    // Addition and multiplication skip the string message because they accept some string pairs;
    // their remaining ones get the general execution error below.
    if (handler != VM_OP_ADD && handler != VM_OP_MUL && RefuseString(state, handler, a, b)) return false;
    if (IsLogic(handler) && a.type == BASIC_BOOL && b.type == BASIC_BOOL) {
        // Both are native bool slots here. The answer is an int32 of 0 or 1, not a bool.
        const bool x = a.d == 1.0, y = b.d == 1.0;
        r.type = BASIC_INT32;
        r.l = handler == VM_OP_AND ? (x && y) : handler == VM_OP_OR ? (x || y) : ((a.d != 0) != (b.d != 0));
        return true;
    }
    // These are working copies whose type may be changed below. They borrow what `a` and `b` hold
    // and must not be released; Binary releases the originals.
    VMOperand x = a, y = b;
    // A bool beside a real held in a variable counts as 1 when it equals 1, else 0.
    if (IsLogic(handler)) {
        // Without this change a bool has no numeric type and the pair would be refused. It covers
        // just a real from a variable; a bool beside a native double or an int32 stays
        // unsupported.
        if (x.type == BASIC_BOOL && y.fromValue && y.type == BASIC_DOUBLE) x.type = BASIC_DOUBLE, x.d = x.d == 1.0;
        if (y.type == BASIC_BOOL && x.fromValue && x.type == BASIC_DOUBLE) y.type = BASIC_DOUBLE, y.d = y.d == 1.0;
    }
    const int type = NumericType(x, y);
    if (type == BASIC_NONE) {
        VM_ReportUnsupported(state, handler);
        return false;
    }
    r.type = type;
    const bool real = type == BASIC_DOUBLE;
    // Both readings are prepared up front: `u` and `v` serve real results, `p` and `q` integer
    // ones. The bitwise operators use `p` and `q` even for reals.
    const double u = VM_OperandReal(x), v = VM_OperandReal(y);
    const int64_t p = VM_OperandInt64(x), q = VM_OperandInt64(y);
    // The work is done in 64 bits and an int32 pair is narrowed afterwards: 2147483647 + 1 is
    // 2147483648, stored as -2147483648.
    auto integer = [&](int64_t value) { r.l = type == BASIC_INT32 ? static_cast<int32_t>(value) : value; };
    switch (handler) {
    case VM_OP_ADD: real ? void(r.d = u + v) : integer(Wrapped(static_cast<uint64_t>(p) + static_cast<uint64_t>(q))); break;
    case VM_OP_SUB: real ? void(r.d = u - v) : integer(Wrapped(static_cast<uint64_t>(p) - static_cast<uint64_t>(q))); break;
    case VM_OP_MUL: real ? void(r.d = u * v) : integer(Wrapped(static_cast<uint64_t>(p) * static_cast<uint64_t>(q))); break;
    case VM_OP_DIV:
        if (real) {
            // A real division by zero is no error: it gives an infinity or NaN, the same as
            // DoDiv's fast path. Only the integer division below stops on zero.
            r.d = u / v;
        } else if (q == 0) {
            VMError(state, "DoDiv :: Divide by zero");
            return false;
        } else {
            integer(Quotient(p, q));
        }
        break;
    case VM_OP_REM: {
        // The integer quotient; reals are truncated first.
        const int64_t divisor = real ? RealToInt64(v) : q;
        // The test follows the truncation, so a real divisor of 0.5 is a division by zero here.
        // With 7.9 and 2.5 the quotient is 7 / 2, pushed as 3.0.
        if (divisor == 0) {
            VMError(state, "DoRem :: Divide by zero");
            return false;
        }
        const int64_t quotient = Quotient(real ? RealToInt64(u) : p, divisor);
        if (real) r.d = static_cast<double>(quotient);
        else integer(quotient);
        break;
    }
    case VM_OP_MOD:
        // A real divisor is refused when it is merely close to zero, an integer only when it is
        // exactly zero.
        if (real ? std::fabs(v) < VM_REMAINDER_ZERO : q == 0) {
            VMError(state, "DoMod :: Divide by zero");
            return false;
        }
        if (real) r.d = VM_RealMod(u, v);
        else integer(Remainder(p, q));
        break;
    case VM_OP_AND:
    case VM_OP_OR:
    case VM_OP_XOR: {
        const int64_t bits = handler == VM_OP_AND ? (p & q) : handler == VM_OP_OR ? (p | q) : (p ^ q);
        // The bits are combined as int64 and turned back into a real: 6.0 and 3.0 under "and" give
        // 2.0.
        if (real) r.d = static_cast<double>(bits);
        else integer(bits);
        break;
    }
    case VM_OP_SHL:
    case VM_OP_SHR: return ComputeShift(handler, x, y, type, word, r);
    default: VM_ReportUnsupported(state, handler); return false;
    }
    return true;
}

// Two native int32s: an int32 (wrapping).
template <class Op>
inline bool BinaryInt32Fast(uint32_t word, uint8_t*& top, Op op)
{
    // Both type fields are tested in one comparison of the byte that packs them. On false `top` is
    // unchanged, so the handler can try its next path.
    if (((word >> 16) & 0xFF) != (VM_INT32 << 4 | VM_INT32)) return false;
    // The right operand is on top and the left lies 4 bytes above it in memory. Unsigned
    // arithmetic makes overflow wrap instead of being undefined.
    const auto right = static_cast<uint32_t>(Get<int32_t>(top)), left = static_cast<uint32_t>(Get<int32_t>(top + 4));
    top = Push(top + 8, static_cast<int32_t>(op(left, right)));
    return true;
}

// Two reals, each a variable holding a real or a native double or int32,
// not both int32s: the result is a real value when either is a variable,
// else a native double.
template <class Op>
inline bool BinaryRealFast(uint32_t word, uint8_t*& top, Op op)
{
    // Fails without moving `top` when either operand is not a real it can read, including a
    // variable that holds an int32 or a string.
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    double x, y;
    const int rightSize = VM_SlotSize(rightType);
    if (!VM_ReadRealFast(rightType, top, y) || !VM_ReadRealFast(leftType, top + rightSize, x)) return false;
    const bool anyVariable = rightType == VM_VARIABLE || leftType == VM_VARIABLE;
    // Two native int32s must keep an integer result, so they are left to BinaryInt32Fast or to
    // Compute.
    if (!anyVariable && rightType == VM_INT32 && leftType == VM_INT32) return false;
    // The slots are dropped without a release: a variable gets this far only if it holds a real,
    // which owns nothing.
    top += rightSize + VM_SlotSize(leftType);
    const double result = op(x, y);
    top = anyVariable ? PushReal(top, result) : Push(top, result);
    return true;
}

// The record of a string slot or of a variable holding a string; false for
// any other operand.
inline bool PeekString(int slotType, const uint8_t* at, const StringRecord*& record)
{
    // The record is only borrowed; the slot keeps its reference until ReleaseString. The record
    // may be null, which Concat treats as empty text.
    if (slotType == VM_STRING) {
        record = VM_StringPeek(Get<uint32_t>(at));
        return true;
    }
    if (slotType != VM_VARIABLE) return false;
    const RValue v = Get<RValue>(at);
    if (ValueKind(v) != VALUE_STRING) return false;
    record = v.pString;
    return true;
}

// Drops the reference a string operand's slot held.
inline void ReleaseString(int slotType, const uint8_t* at)
{
    // Call this once per operand, after PeekString has accepted it and its text is no longer
    // needed, since the record may be freed here.
    if (slotType == VM_STRING) {
        StringRecordRelease(VM_StringTake(Get<uint32_t>(at)));
        return;
    }
    RValue v = Get<RValue>(at);
    ValueFree(v);
}

// Two strings, each a string slot or a variable holding one: their
// concatenation, a value when either was a variable, else a string slot.
inline bool AddStringsFast(uint32_t word, uint8_t*& top)
{
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const int rightSize = VM_SlotSize(rightType);
    const StringRecord *right = nullptr, *left = nullptr;
    // Both operands are checked before anything is released, so a false return leaves the stack
    // whole for Binary.
    if (!PeekString(rightType, top, right) || !PeekString(leftType, top + rightSize, left)) return false;
    // The joined copy must be made first: the two releases below may free the texts that `right`
    // and `left` point to.
    StringRecord* sum = Concat(left, right);
    ReleaseString(rightType, top);
    ReleaseString(leftType, top + rightSize);
    top += rightSize + VM_SlotSize(leftType);
    if (rightType == VM_VARIABLE || leftType == VM_VARIABLE) top = Push(top, VM_StringValue(sum));
    else top = Push(top, VM_StringHandle(sum));
    return true;
}

// Comparison of two operands by kind 1..6 (less, less-or-equal, equal,
// not-equal, greater-or-equal, greater).
bool Compare(int kind, VMOperand a, VMOperand b)
{
    // A bool against a string compares with 1 when the string exists, else 0.
    if (a.type == BASIC_BOOL && b.type == BASIC_STRING) b.type = BASIC_INT32, b.l = b.s != nullptr;
    // The changes are made to parameters passed by value. If the caller's operand lost its string
    // type, VM_ReleaseOperand would no longer release a native string.
    if (b.type == BASIC_BOOL && a.type == BASIC_STRING) a.type = BASIC_INT32, a.l = a.s != nullptr;
    int sign = 0;
    if (a.type == BASIC_STRING && b.type == BASIC_STRING) {
        const char* x = VM_OperandText(a);
        const char* y = VM_OperandText(b);
        // Texts are ordered byte by byte up to their terminators, whatever length the records
        // store.
        const int c = std::strcmp(x, y);
        sign = c < 0 ? -1 : c > 0 ? 1 : 0;
        // A missing text against a non-empty one is greater, whichever side.
        if ((a.s == nullptr && *y) || (b.s == nullptr && *x)) sign = 1;
    } else if (a.type == BASIC_UNDEFINED && b.type == BASIC_UNDEFINED) {
        // Two undefined values thus satisfy equal, less-or-equal and greater-or-equal. Undefined
        // against anything else reaches the last branch.
        sign = 0;
    } else if ((VM_IsNumber(a.type) || a.type == BASIC_BOOL) && (VM_IsNumber(b.type) || b.type == BASIC_BOOL) &&
               !(a.type == BASIC_INT64 && b.type == BASIC_BOOL) && !(a.type == BASIC_BOOL && b.type == BASIC_INT64)) {
        // Integer pairs are subtracted as integers before the result becomes a double. With a bool
        // on either side the difference is truncated, so true against 1.5 gives -0.5, then 0, and
        // they compare equal.
        double d;
        if (a.type == BASIC_INT32 && b.type == BASIC_INT32)
            d = static_cast<int32_t>(static_cast<uint32_t>(a.l) - static_cast<uint32_t>(b.l));
        else if (VM_IsInteger(a.type) && VM_IsInteger(b.type))
            d = static_cast<double>(Wrapped(static_cast<uint64_t>(a.l) - static_cast<uint64_t>(b.l)));
        else if (a.type == BASIC_BOOL || b.type == BASIC_BOOL)
            d = std::trunc(VM_OperandReal(a) - VM_OperandReal(b));
        else
            d = VM_OperandReal(a) - VM_OperandReal(b);
        // Numbers whose difference lies within the math epsilon count as equal for the ordering
        // kinds too.
        sign = VM_EpsilonSign(d);
    } else {
        // A string against a number ends here, as does an int64 against a native bool.
        return kind == 4; // not comparable: only "not equal" holds
    }
    return VM_ComparesTrue(kind, sign);
}

// The general path behind the handlers' fast paths: it reads both operands, computes, releases
// both and pushes. With an error it returns the stack with the operands popped and nothing pushed.
uint8_t* Binary(int handler, uint32_t word, uint8_t* top, VMState* state)
{
    // The integer quotient has no object form, so its variant field is ignored and the typed path
    // is used.
    if (VM_Variant(word) != 0 && handler != VM_OP_REM) return VM_ObjectOperator(handler, word, top, state);
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    // The operands take over what their slots held, which is why `top` can move past them before
    // they are released.
    VMOperand right = VM_ReadOperand(rightType, top, VMReduction::Arithmetic);
    VMOperand left = VM_ReadOperand(leftType, top + VM_SlotSize(rightType), VMReduction::Arithmetic);
    top += VM_SlotSize(rightType) + VM_SlotSize(leftType);
    Result r;
    bool ok = false;
    if (right.problem != VMOperandProblem::None) VM_ReportOperand(state, handler, 1, right.problem);
    else if (left.problem != VMOperandProblem::None) VM_ReportOperand(state, handler, 2, left.problem);
    else ok = Compute(handler, left, right, word, r, state);
    // Both are released whether or not the computation worked. This must follow Compute, which
    // reads string text borrowed from them.
    VM_ReleaseOperand(right);
    VM_ReleaseOperand(left);
    if (!ok) return top;
    return PushResult(top, r, left.fromValue || right.fromValue);
}

} // namespace

const char* VM_HandlerName(int handler)
{
    // The order has to match the handler numbers from VM_OP_CONV to VM_OP_SET, because the number
    // minus VM_OP_CONV is the index.
    static const char* const kNames[] = {"DoConv", "DoMul", "DoDiv", "DoRem", "DoMod", "DoAdd", "DoSub", "DoAnd",
                                         "DoOr",   "DoXor", "DoNeg", "DoNot", "DoShl", "DoShr", "DoSet"};
    return handler >= VM_OP_CONV && handler <= VM_OP_SET ? kNames[handler - VM_OP_CONV] : "";
}

void VM_ReportUnsupported(VMState* state, int handler)
{
    // The subtraction's text has always lacked its space.
    if (handler == VM_OP_SUB) VMError(state, "DoSub:: Execution Error");
    else VMError(state, "%s :: Execution Error", VM_HandlerName(handler));
}

// Copies the slot without adding a reference, so the operand becomes the owner. Release it once
// with VM_ReleaseOperand and drop the slot; do not free the slot as well.
VMOperand VM_ReadOperand(int slotType, const uint8_t* at, VMReduction reduction)
{
    VMOperand o;
    switch (slotType) {
    case VM_DOUBLE: o.type = BASIC_DOUBLE; o.d = Get<double>(at); break;
    case VM_FLOAT: o.type = BASIC_FLOAT; o.d = Get<float>(at); break;
    case VM_INT32: o.type = BASIC_INT32; o.l = Get<int32_t>(at); break;
    case VM_INT64: o.type = BASIC_INT64; o.l = Get<int64_t>(at); break;
    // The slot's int32 may hold a non-zero number other than 1; it is normalised so later tests
    // can compare with 1.0.
    case VM_BOOL: o.type = BASIC_BOOL; o.d = Get<int32_t>(at) != 0 ? 1.0 : 0.0; break;
    case VM_STRING:
        o.type = BASIC_STRING;
        // The handle is kept because releasing a native string goes through it; the record from
        // the peek is only for reading.
        o.handle = Get<uint32_t>(at);
        o.s = VM_StringPeek(o.handle);
        break;
    case VM_VARIABLE:
        o.fromValue = true;
        o.value = Get<RValue>(at);
        Reduce(o, reduction);
        break;
    default: o.problem = VMOperandProblem::Malformed; break;
    }
    return o;
}

void VM_ReleaseOperand(VMOperand& o)
{
    // The source is tested before the type: a string from a variable also has BASIC_STRING but no
    // handle, and must be freed through its value.
    if (o.fromValue) ValueFree(o.value);
    else if (o.type == BASIC_STRING) StringRecordRelease(VM_StringTake(o.handle));
}

void VM_ReportOperand(VMState* state, int handler, int side, VMOperandProblem problem)
{
    // Indexed by VMOperandProblem, so the texts must stay in that enum's order.
    static const char* const kProblem[] = {"", "illegal array use", "illegal pointer use", "undefined value",
                                           "Could not find variable", "Malformed variable"};
    const char* what = kProblem[static_cast<int>(problem)];
    const char* name = VM_HandlerName(handler);
    if (handler == VM_OP_MUL) {
        // The multiplication words its errors alone and calls a left array malformed.
        if (problem == VMOperandProblem::Malformed || (problem == VMOperandProblem::Array && side == 2))
            what = "Variable is malformed";
        VMError(state, "%s", what);
    } else if (handler == VM_OP_NOT) {
        // Only the array problem keeps its own words here; an undefined value, for example, is
        // reported as malformed.
        VMError(state, "DoNot :: %s", problem == VMOperandProblem::Array ? what : "Malformed variable");
    } else if (handler == VM_OP_SHL && side == 1) {
        VMError(state, "DoShl :: %s", what);
    } else {
        VMError(state, "%s :%d: %s", name, side, what);
    }
}

VM_HANDLER(DoMul)
{
    (void)operand;
    // The variant is tested first because the object form must not take a fast path. A fast path
    // that declines leaves `top` alone, so they can be tried in turn and Binary can still read the
    // operands.
    if (VM_Variant(word) == 0 && (BinaryRealFast(word, top, [](double x, double y) { return x * y; }) ||
                                  BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x * y; })))
        return top;
    return Binary(VM_OP_MUL, word, top, state);
}
VM_HANDLER(DoDiv)
{
    (void)operand;
    // There is no int32 shortcut, as an integer divisor has to be tested for zero in Compute.
    if (VM_Variant(word) == 0 && BinaryRealFast(word, top, [](double x, double y) { return x / y; })) return top;
    return Binary(VM_OP_DIV, word, top, state);
}
VM_HANDLER(DoAdd)
{
    (void)operand;
    // The numeric paths come before the string one. A mixed pair is declined by all three and goes
    // to Binary for its error.
    if (VM_Variant(word) == 0 && (BinaryRealFast(word, top, [](double x, double y) { return x + y; }) ||
                                  BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x + y; }) ||
                                  AddStringsFast(word, top)))
        return top;
    return Binary(VM_OP_ADD, word, top, state);
}
VM_HANDLER(DoSub)
{
    (void)operand;
    if (VM_Variant(word) == 0 && (BinaryRealFast(word, top, [](double x, double y) { return x - y; }) ||
                                  BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x - y; })))
        return top;
    return Binary(VM_OP_SUB, word, top, state);
}
// Always takes the general path, where the truncated divisor is checked.
VM_HANDLER(DoRem) { (void)operand; return Binary(VM_OP_REM, word, top, state); }

// Whole operands (below 2^53, where every whole real is exact) take an
// integer remainder, 32-bit when both fit; fmod gives the same bits.
double VM_RealMod(double x, double y)
{
    // Works on magnitudes and puts the sign of `x` back at the end, so -7 by 3 gives -1 and -6 by
    // 3 gives -0.0, as fmod does.
    const double a = std::fabs(x), b = std::fabs(y);
    // The limits keep the casts in range and the integer divisor at 1 or more. Divisors below 1 go
    // to fmod.
    if (a < 0x1p32 && b >= 1.0 && b < 0x1p32) { // false for NaNs
        const auto whole = static_cast<uint32_t>(a), divisor = static_cast<uint32_t>(b);
        // Comparing back after the cast detects a fraction: 7.5 becomes 7, differs, and falls
        // through to fmod.
        if (whole == a && divisor == b) return std::copysign(static_cast<double>(whole % divisor), x);
    } else if (a < 0x1p53 && b >= 1.0 && b < 0x1p53) {
        const auto whole = static_cast<uint64_t>(a), divisor = static_cast<uint64_t>(b);
        if (whole == a && divisor == b) return std::copysign(static_cast<double>(whole % divisor), x);
    }
    return std::fmod(x, y);
}

// Goes through Binary so that the test for a divisor near zero comes before VM_RealMod.
VM_HANDLER(DoMod) { (void)operand; return Binary(VM_OP_MOD, word, top, state); }
VM_HANDLER(DoAnd)
{
    (void)operand;
    // Only int32 pairs are handled here. Bool pairs and reals need the truth-value and truncation
    // rules in Compute.
    if (VM_Variant(word) == 0 && BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x & y; })) return top;
    return Binary(VM_OP_AND, word, top, state);
}
VM_HANDLER(DoOr)
{
    (void)operand;
    if (VM_Variant(word) == 0 && BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x | y; })) return top;
    return Binary(VM_OP_OR, word, top, state);
}
VM_HANDLER(DoXor)
{
    (void)operand;
    if (VM_Variant(word) == 0 && BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x ^ y; })) return top;
    return Binary(VM_OP_XOR, word, top, state);
}
// Int32 shifts take the count modulo 32; a right shift keeps the sign, or
// clears it when the word asks.
VM_HANDLER(DoShl)
{
    (void)operand;
    // The mask gives the same result as ComputeShift: 1 by 33 is 2. Without it a count of 32 or
    // more would be undefined.
    if (VM_Variant(word) == 0 && BinaryInt32Fast(word, top, [](uint32_t x, uint32_t y) { return x << (y & 31); }))
        return top;
    return Binary(VM_OP_SHL, word, top, state);
}
VM_HANDLER(DoShr)
{
    (void)operand;
    // The mask removes just the top bit when the word asks, matching ComputeShift. The cast to a
    // signed type in the operation below is what keeps the sign during the shift.
    const uint32_t kept = (word & 0x8000) != 0 ? uint32_t{INT32_MAX} : UINT32_MAX;
    if (VM_Variant(word) == 0 && BinaryInt32Fast(word, top, [kept](uint32_t x, uint32_t y) {
            return static_cast<uint32_t>(static_cast<int32_t>(x) >> (y & 31)) & kept;
        }))
        return top;
    return Binary(VM_OP_SHR, word, top, state);
}

VM_HANDLER(DoSet)
{
    (void)operand;
    // For this handler the variant field holds the comparison kind, so a non-zero number does not
    // by itself select the object form.
    const int kind = VM_Variant(word);
    if (kind >= 7) return VM_ObjectOperator(VM_OP_SET, word, top, state);
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    double x, y;
    const int rightSize = VM_SlotSize(rightType);
    // Two int32s are left to Compare, which subtracts them as integers. For other reals the left
    // minus the right decides: 3 against 5 under kind 2 gives -2, sign -1, and pushes 1.
    if ((rightType != VM_INT32 || leftType != VM_INT32) && VM_ReadRealFast(rightType, top, y) &&
        VM_ReadRealFast(leftType, top + rightSize, x))
        return Push(top + rightSize + VM_SlotSize(leftType), static_cast<int32_t>(VM_ComparesTrue(kind, VM_EpsilonSign(x - y))));
    VMOperand right = VM_ReadOperand(rightType, top, VMReduction::Comparison);
    VMOperand left = VM_ReadOperand(leftType, top + rightSize, VMReduction::Comparison);
    top += rightSize + VM_SlotSize(leftType);
    bool result = false;
    if (right.problem != VMOperandProblem::None) VM_ReportOperand(state, VM_OP_SET, 1, right.problem);
    else if (left.problem != VMOperandProblem::None) VM_ReportOperand(state, VM_OP_SET, 2, left.problem);
    else result = Compare(kind, left, right);
    // Compare borrows the operands' string text, so they are released only after it has answered.
    VM_ReleaseOperand(right);
    VM_ReleaseOperand(left);
    // A stopped run gets no result pushed; both operands are already off the stack.
    if (state->stopped) return top;
    return Push(top, static_cast<int32_t>(result));
}

VM_HANDLER(DoNeg)
{
    (void)operand;
    if (VM_Variant(word) != 0) return VM_ObjectOperator(VM_OP_NEG, word, top, state);
    const int type = VM_FirstType(word);
    VMOperand o = VM_ReadOperand(type, top, VMReduction::Arithmetic);
    top += VM_SlotSize(type);
    // On refusal the operand has been released and its slot popped, so returning `top` is all that
    // is left to do.
    if (RefuseUnary(state, VM_OP_NEG, o)) return top;
    // Chosen by the slot type, not the reduced one, so a bool in a variable does not come here.
    // Floats and bools own nothing and need no release.
    switch (type) {
    case VM_FLOAT: return Push(top, static_cast<float>(-o.d));
    // A native true becomes the int32 -1, not a bool.
    case VM_BOOL: return Push(top, o.d != 0 ? -1 : 0);
    default: break;
    }
    // Reduce has turned this bool into a double, so the original kind must be looked up in the
    // value.
    if (o.fromValue && ValueKind(o.value) == VALUE_BOOL) {
        // A bool held in a variable stays a bool, its number negated (true
        // gives a bool of -1, still true).
        RValue negated;
        // Making the bool first sets its kind; only then is the number replaced.
        ValueMakeBool(negated, false);
        negated.val = -o.d;
        return Push(top, negated);
    }
    Result r;
    r.type = o.type;
    r.d = -o.d;
    // Negating through unsigned arithmetic lets the smallest integer wrap to itself: an int32
    // -2147483648 stays -2147483648.
    r.l = o.type == BASIC_INT32 ? static_cast<int32_t>(0u - static_cast<uint32_t>(o.l)) : Wrapped(0 - static_cast<uint64_t>(o.l));
    // No release is needed: strings were refused above and the remaining kinds are plain numbers.
    return PushResult(top, r, o.fromValue);
}

VM_HANDLER(DoNot)
{
    (void)operand;
    if (VM_Variant(word) != 0) return VM_ObjectOperator(VM_OP_NOT, word, top, state);
    const int type = VM_FirstType(word);
    VMOperand o = VM_ReadOperand(type, top, VMReduction::Arithmetic);
    top += VM_SlotSize(type);
    if (RefuseUnary(state, VM_OP_NOT, o)) return top;
    // A native bool gets a logical not, 0 or 1 as an int32. A bool in a variable was reduced to a
    // real and takes the bitwise path, so true gives -2.0.
    switch (type) {
    case VM_BOOL: return Push(top, static_cast<int32_t>(o.d == 0));
    case VM_FLOAT: return Push(top, static_cast<float>(~RealToInt32(o.d)));
    default: break;
    }
    Result r;
    r.type = o.type;
    // A real is inverted as an int64 and converted back: 5.0 gives -6.0. PushResult uses this or
    // the integer field below according to the type.
    r.d = static_cast<double>(~RealToInt64(o.d));
    r.l = o.type == BASIC_INT32 ? static_cast<int32_t>(~o.l) : ~o.l;
    return PushResult(top, r, o.fromValue);
}
