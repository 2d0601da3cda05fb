// Arithmetic, logic, conversion and comparison instructions (typed forms).
// Each operand is read from its slot by the type the word names; a variable
// is reduced to the basic type its kind stands for; the result takes the
// slot of its type, or a 16-byte value when an operand was a variable.
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Stack.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using VMSlot::Get;
using VMSlot::Push;

namespace {

enum Basic { kError = -1, kDouble = VM_DOUBLE, kFloat = VM_FLOAT, kInt32 = VM_INT32, kInt64 = VM_INT64, kBool = VM_BOOL, kString = VM_STRING, kUndefined = 100 };

struct Operand {
    int type = kError;
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    const StringRecord* s = nullptr;
    bool fromValue = false;
    RValue value{}; // the variable read, released after the operation
    uint32_t handle = 0;
};

const char* Text(const Operand& o) { return o.s != nullptr && o.s->text != nullptr ? o.s->text : ""; }

// Reads the slot at `at`; reports a variable of a kind the operator cannot use.
Operand Read(int type, const uint8_t* at, const char* handler, int side, VMState* state)
{
    Operand o;
    switch (type) {
    case VM_DOUBLE: o.type = kDouble; o.d = Get<double>(at); break;
    case VM_FLOAT: o.type = kFloat; o.d = Get<float>(at); break;
    case VM_INT32: o.type = kInt32; o.i = Get<int32_t>(at); break;
    case VM_INT64: o.type = kInt64; o.l = Get<int64_t>(at); break;
    case VM_BOOL: o.type = kBool; o.d = Get<int32_t>(at) != 0 ? 1.0 : 0.0; break;
    case VM_STRING: o.type = kString; o.handle = Get<uint32_t>(at); o.s = VM_StringPeek(o.handle); break;
    case VM_VARIABLE: {
        o.fromValue = true;
        o.value = Get<RValue>(at);
        const RValue& v = o.value;
        switch (ValueKind(v)) {
        case VALUE_REAL:
        case VALUE_BOOL: o.type = kDouble; o.d = v.val; break;
        case VALUE_STRING: o.type = kString; o.s = v.pString; break;
        case VALUE_INT32: o.type = kInt32; o.i = v.v32; break;
        case VALUE_INT64: o.type = kInt64; o.l = v.v64; break;
        case VALUE_UNDEFINED: o.type = kUndefined; break;
        case VALUE_ARRAY: VMError(state, "%s :%d: illegal array use", handler, side); break;
        case VALUE_PTR: VMError(state, "%s :%d: illegal pointer use", handler, side); break;
        default: VMError(state, "%s :%d: Malformed variable", handler, side); break;
        }
        break;
    }
    default: break;
    }
    return o;
}

void Release(Operand& o)
{
    if (o.fromValue) ValueFree(o.value);
    else if (o.type == kString) StringRecordRelease(VM_StringTake(o.handle));
}

bool IsInteger(int t) { return t == kInt32 || t == kInt64; }
bool IsNumber(int t) { return t == kDouble || IsInteger(t); }
double AsDouble(const Operand& o)
{
    return o.type == kInt32 ? o.i : o.type == kInt64 ? static_cast<double>(o.l) : o.d;
}
int64_t AsInt64(const Operand& o) { return o.type == kInt32 ? o.i : o.type == kInt64 ? o.l : RealToInt64(o.d); }

// A result of one basic type, pushed in its slot or as a value.
struct Result {
    int type = kError;
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    StringRecord* s = nullptr;
};

uint8_t* PushResult(uint8_t* top, const Result& r, bool asValue)
{
    if (asValue) {
        RValue v;
        switch (r.type) {
        case kDouble: ValueMakeReal(v, r.d); break;
        case kInt32: ValueMakeInt32(v, r.i); break;
        case kInt64: ValueMakeInt64(v, r.l); break;
        case kBool: ValueMakeBool(v, r.i != 0); break;
        case kString: v.v64 = 0; v.flags = 0; v.kind = VALUE_STRING; v.pString = r.s; break;
        default: ValueMakeUndefined(v); break;
        }
        return Push(top, v);
    }
    switch (r.type) {
    case kDouble: return Push(top, r.d);
    case kInt64: return Push(top, r.l);
    case kString: return Push(top, VM_StringHandle(r.s));
    default: return Push(top, r.i);
    }
}

// The common numeric rule: double with anything numeric is double, int32
// pairs stay int32 (wrapping), int64 with an integer is int64.
int NumericType(const Operand& a, const Operand& b)
{
    if (!IsNumber(a.type) || !IsNumber(b.type)) return kError;
    if (a.type == kDouble || b.type == kDouble) return kDouble;
    return a.type == kInt64 || b.type == kInt64 ? kInt64 : kInt32;
}

enum class Arith { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

struct ArithInfo {
    const char* handler;
    const char* unsupported;
};

const ArithInfo& InfoOf(Arith op)
{
    static const ArithInfo kInfo[] = {
        {"DoAdd", "DoAdd :: Execution Error"}, {"DoSub", "DoSub:: Execution Error"},
        {"DoMul", "DoMul :: Execution Error"}, {"DoDiv", "DoDiv :: Execution Error"},
        {"DoRem", "DoRem :: Execution Error"}, {"DoMod", "DoMod :: Execution Error"},
        {"DoAnd", "DoAnd :: Execution Error"}, {"DoOr", "DoOr :: Execution Error"},
        {"DoXor", "DoXor :: Execution Error"}, {"DoShl", "DoShl :: Execution Error"},
        {"DoShr", "DoShr :: Execution Error"},
    };
    return kInfo[static_cast<int>(op)];
}

template <class T>
T Shift(T value, int64_t count, bool left)
{
    using U = std::make_unsigned_t<T>;
    constexpr int bits = sizeof(T) * 8;
    if (count < 0 || count >= bits) return left ? 0 : (value < 0 ? -1 : 0);
    return left ? static_cast<T>(static_cast<U>(value) << count) : static_cast<T>(value >> count);
}

// Computes `left op right`; false (after reporting) when the pair is not supported.
bool Compute(Arith op, const Operand& a, const Operand& b, uint32_t word, Result& r, VMState* state)
{
    const char* name = InfoOf(op).handler;
    if (op == Arith::Add && a.type == kString && b.type == kString) {
        r.type = kString;
        const std::string joined = std::string(Text(a)) + Text(b);
        r.s = StringRecordFromText(joined.c_str());
        return true;
    }
    if (op == Arith::Mul && IsNumber(a.type) && b.type == kString && b.fromValue) {
        r.type = kString;
        std::string repeated;
        for (int32_t n = RealToInt32(AsDouble(a)); n > 0; --n) repeated += Text(b);
        r.s = StringRecordFromText(repeated.c_str());
        return true;
    }
    if ((a.type == kString || b.type == kString) && op != Arith::Add && op != Arith::Mul) {
        VMError(state, "%s :: Execution Engine - Cannot operate on string type", name);
        return false;
    }
    if ((op == Arith::And || op == Arith::Or || op == Arith::Xor) && a.type == kBool && b.type == kBool) {
        const bool x = a.d == 1.0, y = b.d == 1.0;
        r.type = kInt32;
        r.i = op == Arith::And ? (x && y) : op == Arith::Or ? (x || y) : ((a.d != 0) != (b.d != 0));
        return true;
    }
    const int type = NumericType(a, b);
    if (type == kError) {
        VMError(state, "%s", InfoOf(op).unsupported);
        return false;
    }
    r.type = type;
    const bool isDouble = type == kDouble;
    const double x = AsDouble(a), y = AsDouble(b);
    const int64_t p = AsInt64(a), q = AsInt64(b);
    auto integer = [&](int64_t value) {
        if (type == kInt32) r.i = static_cast<int32_t>(value);
        else r.l = value;
    };
    switch (op) {
    case Arith::Add: isDouble ? void(r.d = x + y) : integer(static_cast<int64_t>(static_cast<uint64_t>(p) + static_cast<uint64_t>(q))); break;
    case Arith::Sub: isDouble ? void(r.d = x - y) : integer(static_cast<int64_t>(static_cast<uint64_t>(p) - static_cast<uint64_t>(q))); break;
    case Arith::Mul: isDouble ? void(r.d = x * y) : integer(static_cast<int64_t>(static_cast<uint64_t>(p) * static_cast<uint64_t>(q))); break;
    case Arith::Div:
        if (isDouble) {
            r.d = x / y;
        } else if (q == 0) {
            VMError(state, "DoDiv :: Divide by zero");
            return false;
        } else {
            integer(q == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(p)) : p / q);
        }
        break;
    case Arith::Rem: {
        const int64_t divisor = isDouble ? RealToInt64(y) : q;
        if (divisor == 0) {
            VMError(state, "DoRem :: Divide by zero");
            return false;
        }
        const int64_t dividend = isDouble ? RealToInt64(x) : p;
        const int64_t quotient = divisor == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(dividend)) : dividend / divisor;
        if (isDouble) r.d = static_cast<double>(quotient);
        else integer(quotient);
        break;
    }
    case Arith::Mod:
        if (isDouble ? std::fabs(y) < 1e-10 : q == 0) {
            VMError(state, "DoMod :: Divide by zero");
            return false;
        }
        if (isDouble) r.d = std::fmod(x, y);
        else integer(q == -1 ? 0 : p % q);
        break;
    case Arith::And:
    case Arith::Or:
    case Arith::Xor: {
        const int64_t u = isDouble ? RealToInt64(x) : p, v = isDouble ? RealToInt64(y) : q;
        const int64_t bits = op == Arith::And ? (u & v) : op == Arith::Or ? (u | v) : (u ^ v);
        if (isDouble) r.d = static_cast<double>(bits);
        else integer(bits);
        break;
    }
    case Arith::Shl:
    case Arith::Shr: {
        const bool left = op == Arith::Shl;
        const int64_t count = b.type == kDouble ? RealToInt64(y) : q;
        if (a.type == kInt32 && !isDouble) {
            int32_t shifted = Shift<int32_t>(a.i, count & 31, left);
            if (!left && (word & 0x8000)) shifted &= 0x7FFFFFFF;
            r.i = shifted;
            r.type = kInt32;
        } else if (a.type == kInt32 && b.type == kDouble && !left) {
            int32_t shifted = Shift<int32_t>(a.i, count & 31, false);
            if (word & 0x8000) shifted &= 0x7FFFFFFF;
            r.d = static_cast<double>(static_cast<uint32_t>(shifted));
        } else {
            int64_t shifted = Shift<int64_t>(isDouble ? RealToInt64(x) : p, count, left);
            if (!left && (word & 0x8000)) shifted &= INT64_MAX;
            if (isDouble) r.d = static_cast<double>(shifted);
            else integer(shifted);
        }
        break;
    }
    }
    return true;
}

uint8_t* Binary(Arith op, uint32_t word, uint8_t* top, VMState* state)
{
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const char* name = InfoOf(op).handler;
    Operand right = Read(rightType, top, name, 1, state);
    Operand left = Read(leftType, top + VM_SlotSize(rightType), name, 2, state);
    top += VM_SlotSize(rightType) + VM_SlotSize(leftType);
    Result r;
    const bool ok = !state->stopped && Compute(op, left, right, word, r, state);
    Release(right);
    Release(left);
    if (!ok) return top;
    return PushResult(top, r, left.fromValue || right.fromValue);
}

// Comparison of two operands by kind 1..6 (less, less-or-equal, equal,
// not-equal, greater-or-equal, greater).
bool Compare(int kind, const Operand& a, const Operand& b)
{
    int sign = 0;
    bool comparable = true;
    if (a.type == kString && b.type == kString) {
        const char* x = Text(a);
        const char* y = Text(b);
        const int c = std::strcmp(x, y);
        sign = c < 0 ? -1 : c > 0 ? 1 : 0;
        if (a.s == nullptr && b.s != nullptr && *y) sign = 1;
        if (b.s == nullptr && a.s != nullptr && *x) sign = 1;
    } else if (a.type == kUndefined && b.type == kUndefined) {
        sign = 0;
    } else if ((IsNumber(a.type) || a.type == kBool) && (IsNumber(b.type) || b.type == kBool)) {
        double d;
        if (IsInteger(a.type) && IsInteger(b.type)) {
            d = a.type == kInt32 && b.type == kInt32 ? static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(a.i) - static_cast<uint32_t>(b.i)))
                                                      : static_cast<double>(AsInt64(a) - AsInt64(b));
        } else {
            d = AsDouble(a) - AsDouble(b);
            if (a.type == kBool || b.type == kBool) d = std::trunc(d);
        }
        const double e = MathEpsilon;
        sign = d < -e ? -1 : d > e ? 1 : 0;
    } else {
        comparable = false;
    }
    if (!comparable) return kind == 4;
    switch (kind) {
    case 1: return sign < 0;
    case 2: return sign <= 0;
    case 3: return sign == 0;
    case 4: return sign != 0;
    case 5: return sign >= 0;
    case 6: return sign > 0;
    default: return false;
    }
}

} // namespace

VM_HANDLER(DoMul) { (void)operand; return Binary(Arith::Mul, word, top, state); }
VM_HANDLER(DoDiv) { (void)operand; return Binary(Arith::Div, word, top, state); }
VM_HANDLER(DoRem) { (void)operand; return Binary(Arith::Rem, word, top, state); }
VM_HANDLER(DoMod) { (void)operand; return Binary(Arith::Mod, word, top, state); }
VM_HANDLER(DoAdd) { (void)operand; return Binary(Arith::Add, word, top, state); }
VM_HANDLER(DoSub) { (void)operand; return Binary(Arith::Sub, word, top, state); }
VM_HANDLER(DoAnd) { (void)operand; return Binary(Arith::And, word, top, state); }
VM_HANDLER(DoOr) { (void)operand; return Binary(Arith::Or, word, top, state); }
VM_HANDLER(DoXor) { (void)operand; return Binary(Arith::Xor, word, top, state); }
VM_HANDLER(DoShl) { (void)operand; return Binary(Arith::Shl, word, top, state); }
VM_HANDLER(DoShr) { (void)operand; return Binary(Arith::Shr, word, top, state); }

VM_HANDLER(DoSet)
{
    (void)operand;
    const int rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    Operand right = Read(rightType, top, "DoSet", 1, state);
    Operand left = Read(leftType, top + VM_SlotSize(rightType), "DoSet", 2, state);
    top += VM_SlotSize(rightType) + VM_SlotSize(leftType);
    const int32_t result = !state->stopped && Compare(VM_Variant(word), left, right) ? 1 : 0;
    Release(right);
    Release(left);
    return Push(top, result);
}

VM_HANDLER(DoNeg)
{
    (void)operand;
    const int type = VM_FirstType(word);
    Operand o = Read(type, top, "DoNeg", 1, state);
    if (state->stopped) return top;
    if (o.type == kString || o.type == kUndefined) {
        VMError(state, o.type == kString ? "DoNeg :: Execution Engine - Cannot operate on string type" : "DoNeg :1: undefined value");
        return top;
    }
    top += VM_SlotSize(type);
    Result r;
    r.type = o.type == kBool ? kDouble : o.type;
    r.d = -o.d;
    r.i = static_cast<int32_t>(0u - static_cast<uint32_t>(o.i));
    r.l = static_cast<int64_t>(0 - static_cast<uint64_t>(o.l));
    if (type == VM_FLOAT) return Push(top, static_cast<float>(-o.d));
    if (type == VM_BOOL) return Push(top, o.d != 0 ? -1 : 0);
    return PushResult(top, r, o.fromValue);
}

VM_HANDLER(DoNot)
{
    (void)operand;
    const int type = VM_FirstType(word);
    Operand o = Read(type, top, "DoNot", 1, state);
    if (state->stopped) return top;
    if (o.type == kString || o.type == kUndefined) {
        VMError(state, o.type == kString ? "DoNot :: Execution Engine - Cannot operate on string type" : "DoNot :: Malformed variable");
        return top;
    }
    top += VM_SlotSize(type);
    if (type == VM_BOOL) return Push(top, static_cast<int32_t>(o.d == 0));
    if (type == VM_FLOAT) return Push(top, static_cast<float>(~RealToInt32(o.d)));
    Result r;
    r.type = o.type;
    r.d = static_cast<double>(~RealToInt64(o.d));
    r.i = ~o.i;
    r.l = ~o.l;
    return PushResult(top, r, o.fromValue);
}

VM_HANDLER(DoConvIntToReal)
{
    (void)word;
    (void)operand;
    (void)state;
    RValue v;
    ValueMakeReal(v, Get<int32_t>(top));
    return Push(top + 4, v);
}

VM_HANDLER(DoConv)
{
    (void)operand;
    const int from = VM_FirstType(word), to = VM_SecondType(word);
    RValue source;
    ValueMakeUndefined(source);
    Operand o;
    if (from == VM_VARIABLE) {
        source = Get<RValue>(top);
        if (ValueKind(source) == VALUE_UNSET) {
            VMError(state, "DoConv :1: Could not find variable");
            return top;
        }
    } else {
        o = Read(from, top, "DoConv", 1, state);
    }
    top += VM_SlotSize(from);
    if (to == VM_VARIABLE) {
        // To a value: numbers become reals (int64 stays int64), bools bools, strings keep their record.
        RValue v;
        switch (from) {
        case VM_INT64: ValueMakeInt64(v, o.l); break;
        case VM_BOOL: ValueMakeBool(v, o.d != 0); break;
        case VM_STRING:
            v.v64 = 0;
            v.flags = 0;
            v.kind = VALUE_STRING;
            v.pString = VM_StringTake(o.handle);
            break;
        case VM_VARIABLE: v = source; break;
        default: ValueMakeReal(v, o.type == kInt32 ? o.i : o.d); break;
        }
        return Push(top, v);
    }
    // A variable source converts through the argument getters.
    RValue* value = &source;
    Result r;
    switch (to) {
    case VM_DOUBLE:
        r.type = kDouble;
        r.d = from == VM_VARIABLE ? GetArgReal(value, 0)
              : o.type == kString ? std::atof(Text(o))
              : from == VM_FLOAT  ? std::trunc(o.d)
                                  : AsDouble(o);
        break;
    case VM_FLOAT: {
        const float f = static_cast<float>(from == VM_VARIABLE ? GetArgFloat(value, 0)
                                           : o.type == kString ? std::atof(Text(o))
                                                               : AsDouble(o));
        ValueFree(source);
        Release(o);
        return Push(top, f);
    }
    case VM_INT32:
        r.type = kInt32;
        r.i = from == VM_VARIABLE ? GetArgInt32(value, 0)
              : o.type == kString ? std::atoi(Text(o))
              : o.type == kInt64  ? static_cast<int32_t>(o.l)
              : o.type == kInt32  ? o.i
                                  : RealToInt32(o.d);
        break;
    case VM_INT64:
        r.type = kInt64;
        r.l = from == VM_VARIABLE ? GetArgInt64(value, 0)
              : o.type == kString ? static_cast<int32_t>(std::atol(Text(o)))
                                  : AsInt64(o);
        break;
    case VM_BOOL:
        r.type = kInt32;
        if (from == VM_VARIABLE) r.i = GetArgBool(value, 0);
        else if (o.type == kString) r.i = std::strcmp(Text(o), "true") == 0;
        else if (from == VM_BOOL) r.i = o.d != 0;
        else if (IsInteger(o.type)) r.i = AsInt64(o) > 0;
        else r.i = o.d > 0.5;
        break;
    case VM_STRING: {
        char text[64];
        if (from == VM_VARIABLE) {
            ValueTextBuffer buffer;
            ValueTextBuffer_Init(buffer, 64);
            ValueToText(source, buffer);
            r.s = StringRecordFromText(buffer.text);
            ValueTextBuffer_Free(buffer);
        } else if (o.type == kString) {
            r.s = StringRecordFromText(Text(o));
        } else {
            if (from == VM_BOOL) std::snprintf(text, sizeof text, "%s", o.d != 0 ? "true" : "false");
            else if (o.type == kInt32) std::snprintf(text, sizeof text, "%d", o.i);
            else if (o.type == kInt64) std::snprintf(text, sizeof text, "%" PRId64, o.l);
            else std::snprintf(text, sizeof text, "%g", o.d);
            r.s = StringRecordFromText(text);
        }
        r.type = kString;
        break;
    }
    default:
        VMError(state, "DoConv :: Execution Error");
        return top;
    }
    ValueFree(source);
    Release(o);
    return PushResult(top, r, false);
}
