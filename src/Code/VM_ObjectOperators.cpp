// The object-runtime forms of the operators. Both operands are read as
// values; an unset operand raises a ReferenceError, a refused conversion a
// TypeError; after a raise (or while an exception unwinds) the operands are
// popped and nothing is pushed.
#include "Code/VM_ObjectOperators.h"

#include "Code/VM_Exec.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operand.h"
#include "Code/VM_Stack.h"

#include <cmath>
#include <cstring>
#include <string>

// Carries out one operator instruction on operands taken from the stack as values, with
// conversions and error raising left to the hooks in this one shared table. Control enters at
// VM_ObjectOperator, which pops the operands, tries a shortcut for two plain numbers, and
// otherwise hands over to the comparison, one-operand or two-operand path. Those paths fill a
// result and return whether it is valid, having raised through the same table when an operand was
// unset or refused. The table has to be filled before such code runs, because a null toNumber is
// taken to mean that there is no object runtime.
VMObjectHooks g_vmObjectHooks;

using VMSlot::Push;

namespace {

// A hook may also return a code that is neither of these. That counts as failure too, but no error
// is raised here for it.
enum : int { kDone = 0, kRefused = 1 };
// Primitive hints: 0 number, 1 string; the addition gives none.
enum : int { kHintNumber = 0, kHintDefault = 2 };

// The texts of one form: unset left and right operands, refused left and
// right conversions.
struct Texts {
    const char* unsetLeft;
    const char* unsetRight;
    const char* refusedLeft;
    const char* refusedRight;
};

// The same handler and word must reach this and Binary, since the texts depend on the
// instruction's form: the addition's variant and the right shift's 0x8000 bit. The addition's
// variant 1 takes the general set, whose refused texts serve once both operands are primitives.
Texts BinaryTexts(int handler, uint32_t word)
{
    const int variant = VM_Variant(word);
    switch (handler) {
    case VM_OP_ADD:
        if (variant == 2)
            return {"could not find variable before '+'", "could not find variable after '+'",
                    "Could not convert left-hand-side of add operator to a number # 2",
                    "Could not convert right-hand-side of add operator to a number # 2"};
        return {"could not find variable before '+' operator", "could not find variable after '+' operator",
                "Could not convert left-hand-side of add operator to a number",
                "Could not convert right-hand-side of add operator to a number"};
    case VM_OP_SUB:
        return {"could not find variable before '-'", "could not find variable after '-'",
                "Could not convert left-hand-side of subtraction operator to a number",
                "Could not convert right-hand-side of subtraction operator to a number"};
    case VM_OP_MUL:
    case VM_OP_DIV: {
        const char* unset = handler == VM_OP_MUL ? "could not find lhs variable on multiply" : "could not find lhs variable on div";
        return {unset, unset, "Could not convert left-hand-side of '*' operator to a number",
                "Could not convert right-hand-side of '*' operator to a number"};
    }
    case VM_OP_MOD:
        return {"could not find lhs variable on mod", "could not find lhs variable on mod",
                "Could not convert left-hand-side of '%' operator to a number",
                "Could not convert right-hand-side of '%' operator to a number"};
    case VM_OP_AND:
        return {"could not find variable before '&'", "could not find variable after '&'",
                "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"};
    case VM_OP_OR:
        return {"could not find variable before '|'", "could not find variable after '|'",
                "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
    case VM_OP_XOR:
        return {"could not find variable before '^'", "could not find variable after '^'",
                "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};
    case VM_OP_SHL:
        return {"could not find variable before '<<'", "could not find variable after '<<'",
                "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
    default: // VM_OP_SHR
        // The bit that makes the shift logical in Binary, so the text matches the conversion that
        // was refused.
        if (word & 0x8000)
            return {"could not find variable before '>>'", "could not find variable after '>>'",
                    "DoOr - could not convert lhs expr to a number #1", "DoOr - could not convert rhs expr to a number #1"};
        return {"could not find variable before '>>'", "could not find variable after '>>'",
                "DoOr - could not convert lhs expr to a number #2", "DoOr - could not convert rhs expr to a number #2"};
    }
}

// Runs a conversion; a refused one raises `refused`. True when it is done.
bool Convert(int (*hook)(RValue&, RValue&), RValue& out, RValue& value, const char* refused, VMState* state)
{
    // Gives `out` a defined kind before anything can fail, so a caller can inspect or free it even
    // when the hook is null or refuses.
    ValueMakeUndefined(out);
    // A missing hook counts as a refusal, so it ends in a TypeError and not in a call through
    // null.
    const int code = hook != nullptr ? hook(out, value) : kRefused;
    if (code == kRefused) VM_RaiseTypeError(state, refused);
    return code == kDone;
}

// The left operand is converted first, and a failure there leaves the right one unconverted, so at
// most one TypeError is raised here. The results are read through `val` alone, which relies on the
// hook leaving a real.
bool ToNumbers(RValue& left, RValue& right, const Texts& t, double& x, double& y, VMState* state)
{
    RValue a, b;
    if (!Convert(g_vmObjectHooks.toNumber, a, left, t.refusedLeft, state)) return false;
    if (!Convert(g_vmObjectHooks.toNumber, b, right, t.refusedRight, state)) return false;
    x = a.val;
    y = b.val;
    return true;
}

// As ToNumbers, with the caller choosing the signed or unsigned hook. The integers still travel as
// doubles, which hold both 32-bit ranges exactly.
bool ToIntegers(int (*hook)(RValue&, RValue&), RValue& left, RValue& right, const Texts& t, double& x, double& y,
                VMState* state)
{
    RValue a, b;
    if (!Convert(hook, a, left, t.refusedLeft, state) || !Convert(hook, b, right, t.refusedRight, state)) return false;
    x = a.val;
    y = b.val;
    return true;
}

// Variant 1 of the addition: texts join when either primitive is a string.
bool Add(RValue& left, RValue& right, const Texts& t, RValue& result, VMState* state)
{
    RValue a, b;
    // Both are freed at the end on every path, even when the left conversion fails and `b` is
    // never written, so they need a defined kind from the start.
    ValueMakeUndefined(a);
    ValueMakeUndefined(b);
    const auto primitive = [&](RValue& out, RValue& value, const char* refused) {
        const int code = g_vmObjectHooks.toPrimitive != nullptr ? g_vmObjectHooks.toPrimitive(out, value, kHintDefault) : kRefused;
        if (code == kRefused) VM_RaiseTypeError(state, refused);
        return code == kDone;
    };
    bool ok = primitive(a, left, "Could not convert left-hand-side of add operator to a primitive") &&
              primitive(b, right, "Could not convert right-hand-side of add operator to a primitive");
    // One string is enough to join: "1" and 2 give "12", while 1 and 2 go to the other branch and
    // give 3. The test must follow the primitive conversion, because an object may turn into a
    // string there.
    if (ok && (ValueKind(a) == VALUE_STRING || ValueKind(b) == VALUE_STRING)) {
        RValue x, y;
        ValueMakeUndefined(x);
        ValueMakeUndefined(y);
        ok = Convert(g_vmObjectHooks.toString, x, a, "Could not convert left-hand-side of add operator to a primitive", state) &&
             Convert(g_vmObjectHooks.toString, y, b, "Could not convert right-hand-side of add operator to a primitive", state);
        if (ok) {
            // A null text joins as an empty one, since std::string can't be built from a null
            // pointer.
            const std::string joined = std::string(ValueStringText(x) ? ValueStringText(x) : "") +
                                       (ValueStringText(y) ? ValueStringText(y) : "");
            ValueMakeString(result, joined.c_str());
        }
        ValueFree(x);
        ValueFree(y);
    } else if (ok) {
        double u = 0, v = 0;
        // Neither primitive is a string here, but the conversion to a number may still be refused,
        // so `ok` is taken from it again.
        ok = ToNumbers(a, b, t, u, v, state);
        if (ok) ValueMakeReal(result, u + v);
    }
    ValueFree(a);
    ValueFree(b);
    return ok;
}

// A zero divisor gives NaN here and no error, unlike the fast loop's Apply, which declines it. The
// result keeps the sign of x: -7 and 3 give -1, and a zero x comes back as it is, -0 included.
double Modulo(double x, double y)
{
    if (std::isnan(x) || std::isnan(y) || std::isinf(x) || y == 0) return NAN;
    if (std::isinf(y) || x == 0) return x;
    return std::fmod(x, y);
}

bool Binary(int handler, uint32_t word, RValue& left, RValue& right, RValue& result, VMState* state)
{
    const Texts t = BinaryTexts(handler, word);
    // The left operand is tested first, so its text is the one raised when both are unset. Both
    // tests come before any conversion hook runs.
    if (ValueKind(left) == VALUE_UNSET) {
        VM_RaiseReferenceError(state, t.unsetLeft);
        return false;
    }
    if (ValueKind(right) == VALUE_UNSET) {
        VM_RaiseReferenceError(state, t.unsetRight);
        return false;
    }
    // Has to branch off before ToNumbers, which would turn strings into numbers instead of joining
    // them.
    if (handler == VM_OP_ADD && VM_Variant(word) == 1) return Add(left, right, t, result, state);
    double x = 0, y = 0;
    const bool bitwise = handler == VM_OP_AND || handler == VM_OP_OR || handler == VM_OP_XOR || handler == VM_OP_SHL ||
                         handler == VM_OP_SHR;
    if (!bitwise) {
        if (!ToNumbers(left, right, t, x, y, state)) return false;
        switch (handler) {
        case VM_OP_ADD: ValueMakeReal(result, x + y); break;
        case VM_OP_SUB: ValueMakeReal(result, x - y); break;
        case VM_OP_MUL: ValueMakeReal(result, x * y); break;
        case VM_OP_DIV: ValueMakeReal(result, x / y); break;
        default: ValueMakeReal(result, Modulo(x, y)); break;
        }
        return true;
    }
    // Only this form reads its operands as unsigned; the left shift and the arithmetic right shift
    // use the signed hook.
    const bool logicalShift = handler == VM_OP_SHR && (word & 0x8000) != 0;
    if (!ToIntegers(logicalShift ? g_vmObjectHooks.toUint32 : g_vmObjectHooks.toInt32, left, right, t, x, y, state))
        return false;
    // The step through int64 is needed for toUint32: 4294967295 doesn't fit an int32, and
    // converting such a double directly is undefined in C++. Narrowed from int64 it becomes -1,
    // which has the same 32 bits.
    const auto a = static_cast<int32_t>(static_cast<int64_t>(x)), b = static_cast<int32_t>(static_cast<int64_t>(y));
    // Keeps the count in 0 to 31, as a C++ shift by 32 or more is undefined. A count of 33 shifts
    // by 1, and -1 shifts by 31.
    const int count = b & 31;
    double bits = 0;
    switch (handler) {
    case VM_OP_AND: bits = a & b; break;
    case VM_OP_OR: bits = a | b; break;
    case VM_OP_XOR: bits = a ^ b; break;
    // Shifted as unsigned so that bits may pass into or beyond the sign bit: 1 shifted by 31 gives
    // -2147483648.
    case VM_OP_SHL: bits = static_cast<int32_t>(static_cast<uint32_t>(a) << count); break;
    // With -8 and a count of 1, the logical form gives 2147483644 and the arithmetic one -4. Each
    // side is cast to double on its own; otherwise the conditional's common type would be unsigned
    // and -4 would turn into a large positive number.
    default: bits = logicalShift ? static_cast<double>(static_cast<uint32_t>(a) >> count) : static_cast<double>(a >> count); break;
    }
    ValueMakeReal(result, bits);
    return true;
}

// neg, not and conv of one operand; an int32 slot for the logical forms.
bool Unary(int handler, int variant, RValue& value, RValue& result, bool& intSlot, VMState* state)
{
    struct UnaryTexts {
        const char* unset;
        const char* refused;
    };
    UnaryTexts t;
    switch (handler) {
    case VM_OP_NEG:
        t = {variant == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2",
             "Unary - could not convert expr to a number"};
        break;
    case VM_OP_NOT:
        t = {variant == 1 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not",
             "Unary ~ could not convert expr to a number"};
        break;
    default: t = {"could not find lhs variable on conv", "DoConv - could not convert expr to a number"}; break;
    }
    if (ValueKind(value) == VALUE_UNSET) {
        VM_RaiseReferenceError(state, t.unset);
        return false;
    }
    RValue number;
    // Variant 1 means the logical form for not and conv, but for neg it means the negation itself,
    // which gives a real. Hence neg is excluded here.
    intSlot = variant == 1 && handler != VM_OP_NEG;
    if (intSlot) {
        // Taking a truth value raises nothing in this function. Without the hook every value
        // counts as false, so logical not gives 1.
        const bool truth = g_vmObjectHooks.toBoolean != nullptr && g_vmObjectHooks.toBoolean(value);
        ValueMakeReal(result, handler == VM_OP_NOT ? !truth : truth);
        return true;
    }
    if (handler == VM_OP_NOT) {
        if (!Convert(g_vmObjectHooks.toInt32, number, value, t.refused, state)) return false;
        // The complement is taken on the 32-bit integer and stored as a real: 5 gives -6.
        ValueMakeReal(result, ~static_cast<int32_t>(static_cast<int64_t>(number.val)));
        return true;
    }
    if (!Convert(g_vmObjectHooks.toNumber, number, value, t.refused, state)) return false;
    // Only neg's variant 1 changes the sign. Its other variant and conv give the converted number
    // as it is.
    ValueMakeReal(result, handler == VM_OP_NEG && variant == 1 ? -number.val : number.val);
    return true;
}

// Comparison kinds 7 to 15.
bool Compare(int kind, RValue& left, RValue& right, bool& truth, VMState* state)
{
    // This text stays in use for the relational kinds 7 to 10, which the switch below leaves
    // alone.
    const char* unsetLeft = "could not find lhs variable on assignment";
    const char* unsetRight = unsetLeft;
    switch (kind) {
    case 11: unsetLeft = "could not find variable before 'in'", unsetRight = "could not find variable after 'in'"; break;
    case 12:
    case 13: unsetLeft = "could not find variable before comparison", unsetRight = "could not find variable after comparison"; break;
    case 14: unsetLeft = "could not find variable before '==='", unsetRight = "could not find variable after '==='"; break;
    case 15: unsetLeft = "could not find variable before '!=='", unsetRight = "could not find variable after '!=='"; break;
    default: break;
    }
    if (ValueKind(left) == VALUE_UNSET || ValueKind(right) == VALUE_UNSET) {
        VM_RaiseReferenceError(state, ValueKind(left) == VALUE_UNSET ? unsetLeft : unsetRight);
        return false;
    }
    const VMObjectHooks& h = g_vmObjectHooks;
    switch (kind) {
    case 7:
    case 8:
    case 9:
    case 10: {
        // a < b, b < a, not b < a, not a < b; an undefined answer is false.
        const bool leftFirst = kind == 7 || kind == 10;
        // The hook answers "is the first argument less than the second", so kinds 8 and 9 pass the
        // operands swapped. The flag tells it whether the first argument is the left operand.
        RValue out;
        ValueMakeUndefined(out);
        if (h.relationalCompare == nullptr || h.relationalCompare(out, leftFirst ? left : right, leftFirst ? right : left, leftFirst) != kDone)
            return false;
        const bool defined = ValueKind(out) != VALUE_UNDEFINED;
        // Kinds 9 and 10 negate the answer: for 3 and 3, kind 9 asks whether 3 < 3, gets zero and
        // is true. An undefined answer must be tested apart, or the negation would make it true.
        truth = defined && (kind <= 8 ? out.val != 0 : out.val == 0);
        return true;
    }
    case 11: {
        // Tested before the left operand is converted, so a wrong right-hand side raises its own
        // error first. Past this point `pObj` may be read.
        if (ValueKind(right) != VALUE_OBJECT) {
            VM_RaiseTypeError(state, "right-hand side of in operator must be an object");
            return false;
        }
        RValue name;
        if (!Convert(h.toString, name, left, "could not convert left-hand side of in operator to a string", state)) return false;
        const char* text = ValueStringText(name);
        truth = h.hasProperty != nullptr && h.hasProperty(right.pObj, text != nullptr ? text : "");
        ValueFree(name);
        return true;
    }
    case 12:
    case 13: {
        // The hook's return value is its status code, and the answer comes back through this
        // double, where zero means unequal.
        double equal = 0;
        if (h.equalityCompare == nullptr || h.equalityCompare(equal, left, right) != kDone) return false;
        truth = kind == 12 ? equal != 0 : equal == 0;
        return true;
    }
    case 14:
    // Comparing with `kind == 14` flips the answer for kind 15. Without the hook the operands
    // count as not equal, so 14 is false and 15 true.
    case 15: truth = (h.strictEqualityCompare != nullptr && h.strictEqualityCompare(left, right)) == (kind == 14); return true;
    default: VMError(state, "DoSet :: Execution Error"); return false;
    }
}

// A real or 32-bit integer, which every conversion leaves as it is.
bool PlainNumber(const RValue& v, double& x)
{
    // `x` is written only on success. Other kinds, even those that would convert to a number, are
    // left to the hooks.
    if (ValueKind(v) == VALUE_REAL) x = v.val;
    else if (ValueKind(v) == VALUE_INT32) x = v.v32;
    else return false;
    return true;
}

// The arithmetic and the relational comparisons (kinds 7 to 10) of two
// plain numbers, worked out without the conversions, which would give the
// same: false for the other forms and operands.
bool PlainNumbers(int handler, uint32_t word, const RValue& left, const RValue& right, RValue& result, bool& intSlot)
{
    double x = 0, y = 0;
    // An unset operand is no plain number, so it falls through to the paths that raise for it.
    // Skipping that test here loses nothing.
    if (!PlainNumber(left, x) || !PlainNumber(right, y)) return false;
    switch (handler) {
    // Right for each variant of the addition, because with two numbers there is no string to join.
    case VM_OP_ADD: ValueMakeReal(result, x + y); return true;
    case VM_OP_SUB: ValueMakeReal(result, x - y); return true;
    case VM_OP_MUL: ValueMakeReal(result, x * y); return true;
    case VM_OP_DIV: ValueMakeReal(result, x / y); return true;
    case VM_OP_MOD: ValueMakeReal(result, Modulo(x, y)); return true;
    case VM_OP_SET: {
        const int kind = VM_Variant(word);
        // Equality, strict equality and 'in' go on to Compare.
        if (kind < 7 || kind > 10) return false;
        // a < b, b < a, not b < a, not a < b; NaN makes each false.
        const bool ordered = !std::isnan(x) && !std::isnan(y);
        // With a NaN operand both x < y and y < x are false, so the negated kinds 9 and 10 would
        // come out true. `ordered` in the next step stops that.
        const bool truth = kind == 7 ? x < y : kind == 8 ? y < x : kind == 9 ? !(y < x) : !(x < y);
        ValueMakeReal(result, ordered && truth);
        intSlot = true;
        return true;
    }
    // The bitwise operators and shifts go through the hooks even for plain numbers, since their
    // operands must first be brought to 32-bit integers.
    default: return false;
    }
}

void Raise(void (*hook)(const char*), VMState* state, const char* message)
{
    // Without a hook the message goes to VMError through "%s", never as the format itself: the
    // modulo texts contain a '%' that would be read as a conversion.
    if (hook != nullptr) hook(message);
    else VMError(state, "%s", message);
}

} // namespace

void VM_RaiseTypeError(VMState* state, const char* message)
{
    Raise(g_vmObjectHooks.raiseTypeError, state, message);
}

void VM_RaiseReferenceError(VMState* state, const char* message)
{
    Raise(g_vmObjectHooks.raiseReferenceError, state, message);
}

uint8_t* VM_ObjectOperator(int handler, uint32_t word, uint8_t* top, VMState* state)
{
    const bool unary = handler == VM_OP_NEG || handler == VM_OP_NOT || handler == VM_OP_CONV;
    const int rightType = VM_FirstType(word);
    // The right operand lies on top, so it is read first. A unary instruction has just this one,
    // and it is passed on as `right`.
    RValue right = VM_ValueFromSlot(rightType, top, true);
    top += VM_SlotSize(rightType);
    RValue left;
    // Stays undefined for a unary operator, so that the common ValueFree below has a defined value
    // to work on.
    ValueMakeUndefined(left);
    if (!unary) {
        const int leftType = VM_SecondType(word);
        left = VM_ValueFromSlot(leftType, top, true);
        top += VM_SlotSize(leftType);
    }
    RValue result;
    ValueMakeUndefined(result);
    bool ok = false, intSlot = false;
    // Comes before the plain-number shortcut, so without the runtime even 1 + 2 is reported and
    // pushes nothing. The operands are still popped and freed.
    if (g_vmObjectHooks.toNumber == nullptr) {
        // Code made for the object runtime, which this run does not have.
        VM_ReportUnsupported(state, handler);
    } else if (!unary && PlainNumbers(handler, word, left, right, result, intSlot)) {
        ok = true;
    } else if (handler == VM_OP_SET) {
        bool truth = false;
        ok = Compare(VM_Variant(word), left, right, truth, state);
        // Also set when Compare failed; the result is then dropped below, as `ok` is false.
        ValueMakeReal(result, truth);
        intSlot = true;
    } else if (unary) {
        ok = Unary(handler, VM_Variant(word), right, result, intSlot, state);
    } else {
        ok = Binary(handler, word, left, right, result, state);
    }
    // Freed only now, after the operator is done, because the hooks work on these values by
    // reference.
    ValueFree(left);
    ValueFree(right);
    if (!ok) {
        // `top` already lies past the operands, so returning it as it is pops them and pushes
        // nothing.
        ValueFree(result);
        return top;
    }
    // Truth values are carried as a real 0 or 1 until here and pushed as an int32, while other
    // results go as whole values. The two slots differ in size, so `intSlot` must match what the
    // following instructions read.
    return intSlot ? Push(top, static_cast<int32_t>(result.val != 0)) : Push(top, result);
}
