/*
 * Converts values between kinds and compares them by ECMAScript's rules. An object is first
 * reduced to a primitive by calling its own valueOf and toString methods; the string, number and
 * comparison routines then go on with that primitive. Since such calls can run script, results
 * come back as a code beside an out value: JS_UNWINDING is passed up as it is, while JS_REFUSED is
 * turned into a TypeError by the comparisons. Values are owned by hand, so each temporary must be
 * freed or handed on, on the failing paths too.
 */
#include "Javascript/JS_Convert.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_TextNumber.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_NumberText.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_String.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <utf8proc.h>

namespace {

// Number temporaries start as NaN, so a conversion that fails or leaves its out value alone reads
// as "not a number" rather than as stale data.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// The default branch also serves a bool, whose truth is held in val as 0 or 1. A 64-bit integer
// beyond 2^53 is rounded to the nearest double.
double NumberOf(const RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return static_cast<double>(v.v64);
    default: return v.val;
    }
}

const char* TextOf(const RValue& v)
{
    const char* text = ValueStringText(v);
    return text != nullptr ? text : "";
}

// One UTF-8 code point; a malformed byte reads as itself.
int32_t NextCodePoint(const char*& p)
{
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(p), -1, &cp);
    // Stepping one byte on an error keeps the walk moving. Callers test for the terminator first,
    // since this would step past it.
    if (n <= 0) return static_cast<unsigned char>(*p++);
    p += n;
    return cp;
}

// Converts `value` in place through `convert`; a refusal raises `message`.
int ConvertForCompare(int (*convert)(RValue&, RValue&), RValue& value, const char* message)
{
    // The result is built apart from the operand, because the conversion still reads `value` while
    // it writes its out value. On failure `value` is left as it was and its owner can still free
    // it.
    RValue converted;
    ValueMakeUndefined(converted);
    const int code = convert(converted, value);
    if (code != JS_DONE) {
        ValueFree(converted);
        // A TypeError is raised for a refusal alone; when unwinding, a called method has already
        // thrown and a second error would cover the first.
        if (code == JS_REFUSED) JS_RaiseTypeError(message);
        return code;
    }
    ValueRelease(value);
    // A plain hand-over: `value` now owns what `converted` held, so `converted` is not freed here.
    value = converted;
    return JS_DONE;
}

// Fixes the hint, so that to-primitive has the two-argument shape ConvertForCompare calls through.
int ToPrimitiveNumber(RValue& out, RValue& value)
{
    return F_JS_ToPrimitive(out, value, JS_HINT_NUMBER);
}

int EqualityOfCopies(double& out, RValue& a, RValue& b);

} // namespace

bool Real_IsNonFinite(double value)
{
    return !std::isfinite(value);
}

// A primitive is copied as it is and the hint matters for objects alone. `out` is released before
// `value` is copied, so the two must be different values.
int F_JS_ToPrimitive(RValue& out, RValue& value, int hint)
{
    if (JS_IsPrimitive(value)) {
        ValueRelease(out);
        JS_CopyValue(out, value);
        return JS_DONE;
    }
    if (JS_IsObject(value)) return JS_Object_DefaultValue(value.pObj, out, hint);
    Error_Raise("unhandled type for F_JS_ToPrimitive");
    return JS_REFUSED;
}

// Tries two methods in turn and takes the first primitive one of them returns. A method that is
// not callable, or returns an object, passes the turn to the next; when both fail, the answer is
// JS_REFUSED and `out` keeps its old value.
int JS_Object_DefaultValue(KWObjectBase* object, RValue& out, int hint)
{
    bool stringFirst = hint == JS_HINT_STRING;
    // A hint outside the known codes, such as JS_HINT_NONE, reads as a number hint except for a
    // Date, which prefers its text. So a Date calls toString first there, and other objects
    // valueOf.
    if (hint != JS_HINT_STRING && hint != JS_HINT_NUMBER && hint != 7 && hint != 10) stringFirst = JS_HasClass(object, "Date");
    const char* order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        RValue method;
        ValueMakeUndefined(method);
        if (JS_Object_Get(object, method, name) == JS_UNWINDING) {
            ValueFree(method);
            return JS_UNWINDING;
        }
        const bool callable = JS_IsObject(method) && JS_Object_IsCallable(method.pObj);
        if (!callable) {
            ValueFree(method);
            continue;
        }
        RValue result;
        ValueMakeUndefined(result);
        const int code = JS_Call(object, result, method.pObj, 0, nullptr);
        ValueFree(method);
        if (code == JS_UNWINDING) {
            ValueFree(result);
            return JS_UNWINDING;
        }
        if (JS_IsPrimitive(result)) {
            // `out` is released as late as this, once a primitive is in hand, and then takes over
            // `result` without a copy; freeing `result` as well would release the value twice.
            ValueRelease(out);
            out = result;
            return JS_DONE;
        }
        ValueFree(result);
    }
    return JS_REFUSED;
}

int F_JS_ToString(RValue& out, RValue& value)
{
    // `out` is cleared before `value` is read, so they must not be the same value. If an object
    // then refuses or throws, `out` stays unset.
    ValueRelease(out);
    JS_MakeUnset(out);
    const uint32_t kind = ValueKind(value);
    if (IsNumberKind(kind)) {
        const double d = NumberOf(value);
        char text[256];
        // The special cases come before the formatter. Minus zero also equals 0 and so reads "0",
        // without a sign.
        if (std::isnan(d)) ValueMakeString(out, "NaN");
        else if (std::isinf(d)) ValueMakeString(out, d < 0 ? "-Infinity" : "Infinity");
        else if (d == 0) ValueMakeString(out, "0");
        else ValueMakeString(out, JS_FormatDouble(text, d, 0, sizeof text) != nullptr ? text : "NaN");
        return JS_DONE;
    }
    switch (kind) {
    case VALUE_STRING: JS_CopyValue(out, value); return JS_DONE;
    case VALUE_UNDEFINED: ValueMakeString(out, "undefined"); return JS_DONE;
    case VALUE_NULL: ValueMakeString(out, "null"); return JS_DONE;
    case VALUE_BOOL: ValueMakeString(out, value.val != 0 ? "true" : "false"); return JS_DONE;
    case VALUE_OBJECT: {
        RValue primitive;
        ValueMakeUndefined(primitive);
        int code = F_JS_ToPrimitive(primitive, value, JS_HINT_STRING);
        // Goes one level deep: the value passed on is a primitive, so the object case is not met
        // again.
        if (code == JS_DONE) code = F_JS_ToString(out, primitive);
        ValueFree(primitive);
        return code;
    }
    default: ValueMakeString(out, "[[unknown]]"); return JS_DONE;
    }
}

// Null gives 0, undefined gives NaN, and a bool gives 0 or 1. `out` is written in the last step,
// after the number has been taken from `value`.
int F_JS_ToNumber(RValue& out, RValue& value)
{
    const uint32_t kind = ValueKind(value);
    double number = 0;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64: number = NumberOf(value); break;
    case VALUE_NULL: number = 0; break;
    case VALUE_UNDEFINED: number = kNaN; break;
    case VALUE_STRING: number = Text_ToScriptNumber(ValueStringText(value)); break;
    case VALUE_OBJECT: {
        RValue primitive;
        ValueMakeUndefined(primitive);
        int code = F_JS_ToPrimitive(primitive, value, JS_HINT_NUMBER);
        if (code == JS_DONE) code = F_JS_ToNumber(out, primitive);
        ValueFree(primitive);
        return code;
    }
    // An unhandled kind answers JS_DONE without touching `out`. Callers therefore fill `out` with
    // a number beforehand and read that back.
    default: return JS_DONE;
    }
    ValueRelease(out);
    ValueMakeReal(out, number);
    return JS_DONE;
}

double JS_ToInteger(RValue& value)
{
    RValue number;
    ValueMakeReal(number, kNaN);
    // The code is ignored on purpose of the result: a failed conversion leaves the NaN set above,
    // which becomes 0 below.
    F_JS_ToNumber(number, value);
    const double x = ValueKind(number) == VALUE_REAL ? number.val : kNaN;
    ValueFree(number);
    if (std::isnan(x)) return 0;
    if (std::isinf(x) || x == 0) return x;
    // Rounds the magnitude down and puts the sign back, which cuts toward zero: -3.7 becomes 3.7,
    // then 3, then -3. A plain floor would give -4.
    return std::copysign(std::floor(std::fabs(x)), x);
}

int F_JS_ToUint32(RValue& out, RValue& value)
{
    RValue number;
    ValueMakeReal(number, kNaN);
    const int code = F_JS_ToNumber(number, value);
    if (code != JS_DONE) {
        ValueFree(number);
        return code;
    }
    const double x = number.val;
    double result = 0;
    // Casting a double outside the range of int64_t is undefined in C++, so the bounds are tested
    // first and such values give 0. Within range the low 32 bits are kept: -1 becomes 4294967295,
    // and 4294967297 becomes 1.
    if (std::isfinite(x) && x != 0 && x > -9223372036854775808.0 && x < 9223372036854775808.0)
        result = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x)));
    ValueRelease(out);
    ValueMakeReal(out, result);
    return JS_DONE;
}

int F_JS_ToInt32(RValue& out, RValue& value)
{
    const int code = F_JS_ToUint32(out, value);
    // The upper half of the unsigned range stands for the negatives: 4294967295 becomes -1 and
    // 2147483648 becomes -2147483648, while 2147483647 stays.
    if (code == JS_DONE && out.val >= 2147483648.0) out.val -= 4294967296.0;
    return code;
}

// No conversion takes place, so no script runs. Text is false only when empty, which makes "0"
// true, and an object is true even when it wraps false.
bool JS_ToBoolean(const RValue& value)
{
    switch (ValueKind(value)) {
    case VALUE_REAL: return value.val != 0 && !std::isnan(value.val);
    case VALUE_INT32: return value.v32 != 0;
    case VALUE_INT64: return value.v64 != 0;
    case VALUE_STRING: return *TextOf(value) != '\0';
    case VALUE_OBJECT: return true;
    case VALUE_BOOL: return value.val != 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    default: Error_Raise("unhandled type (%d) for JS_ToBoolean", static_cast<int>(ValueKind(value))); return false;
    }
}

KWObjectBase* JS_NewWrapperObject(const char* className, KWObjectBase* prototype, const RValue& primitive)
{
    KWObjectBase* object = JS_NewPlainObject();
    JS_SetPrototype(object, prototype);
    RValue v;
    ValueMakeString(v, className);
    JS_SetInternal(object, "[[Class]]", v);
    ValueFree(v);
    JS_SetInternal(object, "[[PrimitiveValue]]", primitive);
    return object;
}

// An object comes back as itself, not as a copy, while numbers, strings and bools get a new
// wrapper object. Undefined and null are refused with `out` untouched, and raising the TypeError
// is left to the caller.
int F_JS_ToObject(RValue& out, RValue& value)
{
    const uint32_t kind = ValueKind(value);
    KWObjectBase* object = nullptr;
    if (IsNumberKind(kind)) {
        RValue number;
        // The integer kinds are stored as a real, so a Number wrapper holds one kind whatever it
        // was made from.
        ValueMakeReal(number, NumberOf(value));
        object = JS_NewWrapperObject("Number", g_jsPrototypes.number, number);
    } else if (kind == VALUE_STRING) {
        object = JS_NewStringObject(ValueStringText(value) != nullptr ? ValueStringText(value) : "");
    } else if (kind == VALUE_BOOL) {
        RValue truth;
        ValueMakeBool(truth, value.val != 0);
        object = JS_NewWrapperObject("Boolean", g_jsPrototypes.boolean, truth);
    } else if (JS_IsObject(value)) {
        object = value.pObj;
    } else if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        return JS_REFUSED;
    } else {
        Error_Raise("unhandled type (%d) for F_JS_ToObject", static_cast<int>(kind));
        return JS_REFUSED;
    }
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
    return JS_DONE;
}

// `out` is written for an object alone. Numbers and strings leave a console message, undefined and
// null are refused silently, and other kinds, bool among them, raise an error.
int JS_ToObjectNoWrap(RValue& out, RValue& value)
{
    const uint32_t kind = ValueKind(value);
    if (JS_IsObject(value)) {
        ValueRelease(out);
        out = value;
        return JS_DONE;
    }
    if (IsNumberKind(kind)) {
        g_runnerConsole->Output("should be converting this to a Boolean or Number but they don't exist yet");
    } else if (kind == VALUE_STRING) {
        g_runnerConsole->Output("should be converting this to a String but they don't exist yet");
    } else if (kind != VALUE_UNDEFINED && kind != VALUE_NULL) {
        Error_Raise("unhandled type for F_JS_ToObject");
    }
    return JS_REFUSED;
}

const char* JS_Typeof(const RValue& value)
{
    const uint32_t kind = ValueKind(value);
    if (IsNumberKind(kind)) return "number";
    switch (kind) {
    case VALUE_STRING: return "string";
    case VALUE_UNDEFINED:
    case VALUE_UNSET: return "undefined";
    // The pointer is tested before the callable check, so an object value with a null pointer
    // reads as "object".
    case VALUE_OBJECT: return value.pObj != nullptr && JS_Object_IsCallable(value.pObj) ? "function" : "object";
    case VALUE_NULL: return "object";
    case VALUE_BOOL: return "boolean";
    default: return "[[unknown]]";
    }
}

// No conversion happens here: values of different kinds are unequal, so a real 1 does not equal
// the text "1". NaN does not equal itself, as the doubles are compared with ==.
bool JS_StrictEqualityCompare(const RValue& a, const RValue& b)
{
    const uint32_t kind = ValueKind(a);
    if (kind != ValueKind(b)) return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: return a.val == b.val;
    // Two integers of one kind compare by value.
    case VALUE_INT32: return a.v32 == b.v32;
    case VALUE_INT64: return a.v64 == b.v64;
    case VALUE_STRING: return std::strcmp(TextOf(a), TextOf(b)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_OBJECT: return a.pObj == b.pObj;
    // Two unset values end here and are unequal, so an absent Array element is not matched by a
    // search.
    default: return false;
    }
}

namespace {

// The comparison of values this side owns (conversions replace them).
int EqualityOfCopies(double& out, RValue& a, RValue& b)
{
    // Each round converts one operand and calls itself again until the kinds agree or no rule
    // fits. For true == "1", the bool becomes 1, then the text becomes 1, and two reals compare
    // equal.
    const uint32_t ka = ValueKind(a), kb = ValueKind(b);
    if (ka == kb) {
        out = JS_StrictEqualityCompare(a, b) ? 1.0 : 0.0;
        return JS_DONE;
    }
    int code = JS_DONE;
    const bool aNull = ka == VALUE_UNDEFINED || ka == VALUE_NULL, bNull = kb == VALUE_UNDEFINED || kb == VALUE_NULL;
    if (ka == VALUE_REAL && kb == VALUE_STRING) {
        code = ConvertForCompare(F_JS_ToNumber, b, "Failed to convert right-hand-side of == to a number.");
    } else if (ka == VALUE_STRING && kb == VALUE_REAL) {
        code = ConvertForCompare(F_JS_ToNumber, a, "Failed to convert left-hand-side of == to a number.");
    } else if (aNull && bNull) {
        out = 1.0;
        return JS_DONE;
    } else if (ka == VALUE_BOOL) {
        code = ConvertForCompare(F_JS_ToNumber, a, "Failed to convert left-hand-side of == to a number.");
    } else if (kb == VALUE_BOOL) {
        code = ConvertForCompare(F_JS_ToNumber, b, "Failed to convert right-hand-side of == to a number.");
    } else if ((ka == VALUE_REAL || ka == VALUE_STRING) && kb == VALUE_OBJECT) {
        code = ConvertForCompare(ToPrimitiveNumber, b, "Failed to convert right-hand-side of == to a primitive.");
    } else if (ka == VALUE_OBJECT && (kb == VALUE_REAL || kb == VALUE_STRING)) {
        code = ConvertForCompare(ToPrimitiveNumber, a, "Failed to convert left-hand-side of == to a primitive.");
    } else {
        // Pairs without a rule are unequal and not an error. For null == false, the bool becomes 0
        // first, and null against 0 then ends here.
        out = 0.0;
        return JS_DONE;
    }
    if (code != JS_DONE) return code;
    return EqualityOfCopies(out, a, b);
}

} // namespace

int JS_EqualityCompare(double& out, RValue& a, RValue& b)
{
    // The conversions replace their operands in place, so they work on copies and the caller's
    // values keep their kinds. Both copies are freed whatever the code is.
    RValue x, y;
    JS_CopyValue(x, a);
    JS_CopyValue(y, b);
    const int code = EqualityOfCopies(out, x, y);
    ValueFree(x);
    ValueFree(y);
    return code;
}

int JS_RelationalCompare(RValue& out, RValue& x, RValue& y, bool leftFirst)
{
    RValue px, py;
    ValueMakeUndefined(px);
    ValueMakeUndefined(py);
    // `leftFirst` decides which operand's methods run first, not the direction of the comparison,
    // which stays x < y. The pairs are swapped as a whole, so px still belongs to x and py to y.
    RValue* order[2][2] = {{&x, &px}, {&y, &py}};
    if (!leftFirst) std::swap(order[0], order[1]);
    int code = JS_DONE;
    for (auto& pair : order) {
        code = F_JS_ToPrimitive(*pair[1], *pair[0], JS_HINT_NUMBER);
        if (code != JS_DONE) break;
    }
    if (code == JS_REFUSED) JS_RaiseTypeError("Comparison failed to convert left argument to primitive value.");
    if (code == JS_DONE) {
        ValueRelease(out);
        // Text order applies when both sides are strings: "10" < "9" is true, as '1' comes before
        // '9'. With one number, as in "10" < 9, both become numbers and the answer is false.
        if (ValueKind(px) == VALUE_STRING && ValueKind(py) == VALUE_STRING) {
            const char* a = TextOf(px);
            const char* b = TextOf(py);
            bool less = false;
            for (;;) {
                if (*b == '\0') break; // y is a prefix of x: false
                if (*a == '\0') {
                    less = true; // x is a proper prefix of y
                    break;
                }
                const int32_t ca = NextCodePoint(a), cb = NextCodePoint(b);
                if (ca != cb) {
                    less = ca < cb;
                    break;
                }
            }
            ValueMakeReal(out, less ? 1.0 : 0.0);
        } else {
            RValue nx, ny;
            ValueMakeReal(nx, kNaN);
            ValueMakeReal(ny, kNaN);
            code = F_JS_ToNumber(nx, px);
            if (code == JS_DONE) code = F_JS_ToNumber(ny, py);
            if (code == JS_DONE) {
                // NaN on either side has no order. Undefined lets the caller tell this from a
                // plain false, which matters when it negates the answer to get >=.
                if (std::isnan(nx.val) || std::isnan(ny.val)) ValueMakeUndefined(out);
                else ValueMakeReal(out, nx.val < ny.val ? 1.0 : 0.0);
            }
        }
    }
    // Both were made undefined at the start, so the one a failure left unconverted can be freed as
    // well.
    ValueFree(px);
    ValueFree(py);
    return code;
}

// The result is a wrapper object and not a bool, so JS_ToBoolean finds it true even when it holds
// false. JS_BooleanCall gives the bare bool instead.
void JS_NewBooleanObject(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue truth;
    ValueMakeBool(truth, argc > 0 && JS_ToBoolean(args[0]));
    KWObjectBase* object = JS_NewWrapperObject("Boolean", g_jsPrototypes.boolean, truth);
    // Slot 0: an object whose "constructor" is the new Boolean object.
    KWObjectBase* holder = JS_NewPlainObject();
    RValue link;
    ValueMakeObjectPointer(link, object);
    link.flags = JS_ATTRIBUTES_HIDDEN;
    JS_Object_DefineOwnProperty(holder, "constructor", link, false);
    RValue* slot = object->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, holder);
    slot->flags = JS_ATTRIBUTES_HIDDEN;
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
}

void JS_BooleanCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    ValueMakeBool(result, argc > 0 && JS_ToBoolean(args[0]));
}

namespace {

// A missing argument and a failed conversion both give NaN, so isNaN() is true and isFinite() is
// false. Null converts to 0 and counts as finite.
double NumberArgument(int argc, RValue* args)
{
    RValue number;
    ValueMakeReal(number, kNaN);
    if (argc > 0) F_JS_ToNumber(number, args[0]);
    const double x = ValueKind(number) == VALUE_REAL ? number.val : kNaN;
    ValueFree(number);
    return x;
}

} // namespace

void JS_IsNaNBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const double x = NumberArgument(argc, args);
    ValueRelease(result);
    ValueMakeBool(result, std::isnan(x));
}

void JS_IsFiniteBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const double x = NumberArgument(argc, args);
    ValueRelease(result);
    ValueMakeBool(result, !Real_IsNonFinite(x));
}
