/*
 * Provides the script's Number and Boolean: constructors, prototypes and the native members that
 * turn their values into text. A member takes the object it was called on through This, checks its
 * class, reads the wrapped "[[PrimitiveValue]]" and writes the answer into `result`; on an error
 * it raises and returns with `result` unchanged. The setup functions build a prototype, record it
 * in g_jsPrototypes and tie it to its constructor and to the global object. They need
 * g_jsPrototypes.object and g_globalObject to be there already.
 */
#include "Javascript/JS_Number.h"

#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_NumberText.h"
#include "Javascript/JS_Object.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Native routines receive the script's `this` typed as CInstance*, though here it is an object of
// the runtime.
KWObjectBase* This(CInstance* self)
{
    return reinterpret_cast<KWObjectBase*>(self);
}

// The this object's "[[PrimitiveValue]]" when its own class is the one
// asked for; null after a TypeError with the message otherwise.
const RValue* PrimitiveOf(CInstance* self, const char* className, const char* message)
{
    KWObjectBase* object = This(self);
    // The class is checked before the value is looked up, so another kind of wrapper is refused
    // although it may have a primitive value too.
    const RValue* primitive = object != nullptr && JS_HasClass(object, className) ? JS_OwnValue(object, "[[PrimitiveValue]]") : nullptr;
    if (primitive == nullptr) JS_RaiseTypeError(message);
    return primitive;
}

// Reads the field that matches the kind; the integer kinds keep their number outside `val`.
double NumberOf(const RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return static_cast<double>(v.v64);
    default: return v.val;
    }
}

// Releases the result before reading `text`, so `text` must not point into the result's own
// string.
void SetResultText(RValue& result, const char* text)
{
    ValueRelease(result);
    ValueMakeString(result, text);
}

void SetResultNumberText(RValue& result, double x)
{
    RValue number;
    ValueMakeReal(number, x);
    RValue text;
    ValueMakeUndefined(text);
    // The text is made before the old result is released and is then handed over, which is why the
    // local is not freed.
    F_JS_ToString(text, number);
    ValueRelease(result);
    result = text;
}

void BooleanToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    if (object == nullptr || !JS_HasClass(object, "Boolean")) {
        JS_RaiseTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    const RValue* primitive = JS_OwnValue(object, "[[PrimitiveValue]]");
    // The text "unknown-bool" stands for a Boolean object without a primitive value; valueOf
    // leaves its result alone in that case.
    SetResultText(result, primitive == nullptr ? "unknown-bool" : NumberOf(*primitive) != 0 ? "true" : "false");
}

void BooleanValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    if (object == nullptr || !JS_HasClass(object, "Boolean")) {
        JS_RaiseTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    if (const RValue* primitive = JS_OwnValue(object, "[[PrimitiveValue]]")) {
        ValueRelease(result);
        ValueMakeBool(result, NumberOf(*primitive) != 0);
    }
}

void NumberCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue number;
    // The answer of Number() without an argument is this 0.
    ValueMakeReal(number, 0);
    if (argc > 0) {
        const int code = F_JS_ToNumber(number, args[0]);
        if (code == JS_REFUSED) JS_RaiseTypeError("Could not convert to a number");
        // Covers a refusal, whose TypeError has just been raised, and any other failure; `result`
        // keeps its old value.
        if (code != JS_DONE) return;
    }
    ValueRelease(result);
    ValueMakeReal(result, number.val);
}

void NumberConstruct(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue number;
    ValueMakeReal(number, 0);
    // The conversion comes first, so no object is made and `out` stays as it was when it fails.
    if (argc > 0 && F_JS_ToNumber(number, args[0]) != JS_DONE) return;
    KWObjectBase* object = JS_NewWrapperObject("Number", g_jsPrototypes.number, number);
    RValue v;
    ValueMakeReal(v, 1);
    JS_SetInternal(object, "[[Extensible]]", v);
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
}

void NumberToString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue* primitive = PrimitiveOf(self, "Number", "Cannot use Number.prototype.toString on an object which is not of type Number.");
    if (primitive == nullptr) return;
    const double x = NumberOf(*primitive);
    const double radix = argc == 1 && ValueKind(args[0]) != VALUE_UNDEFINED ? JS_ToInteger(args[0]) : 10;
    // Radix 10 uses the runtime's general number text. An infinity has to leave here as well,
    // because the digit writers below work on a finite whole part and fraction.
    if (radix == 10 || std::isinf(x)) {
        SetResultNumberText(result, x);
        return;
    }
    if (radix < 2 || radix > 36) {
        JS_RaiseRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    if (std::isnan(x)) {
        SetResultText(result, "NaN");
        return;
    }
    // Large enough for radix 2, the longest case: the greatest double has 1024 binary digits
    // before the point, and such large values have no fraction.
    char text[1280];
    char* end = text;
    // -0 is not below 0, so it is written without a sign.
    if (x < 0) *end++ = '-';
    const double magnitude = std::fabs(x), whole = std::floor(magnitude);
    // The writer answers where the digits end, or null, and then the decimal text is used instead.
    // The size passed leaves out the sign already written. For -5.5 in radix 2 the parts are "-",
    // "101", "." and "1".
    end = JS_IntegerDigitsInRadix(whole, static_cast<int>(radix), end, sizeof text - static_cast<size_t>(end - text));
    if (end == nullptr) {
        SetResultNumberText(result, x);
        return;
    }
    if (magnitude > whole) {
        *end++ = '.';
        // The point has overwritten whatever followed the whole digits, so this call must end the
        // text itself; SetResultText reads up to a terminator.
        JS_FractionDigitsInRadix(magnitude - whole, static_cast<int>(radix), end, sizeof text - static_cast<size_t>(end - text));
    }
    SetResultText(result, text);
}

void NumberToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    if (const RValue* primitive = PrimitiveOf(self, "Number", "NoMessage")) SetResultNumberText(result, NumberOf(*primitive));
}

void NumberValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    if (const RValue* primitive = PrimitiveOf(self, "Number", "NoMessage")) {
        ValueRelease(result);
        ValueMakeReal(result, NumberOf(*primitive));
    }
}

// The digit count argument of the printf members; false after the RangeError.
bool DigitCount(int argc, RValue* args, double fallback, double low, const char* message, double* count)
{
    *count = argc > 0 && ValueKind(args[0]) != VALUE_UNDEFINED ? JS_ToInteger(args[0]) : fallback;
    // Written so that a NaN count fails as well. The limit of 20 also keeps the printf texts well
    // within their 256 bytes.
    if (*count >= low && *count <= 20) return true;
    JS_RaiseRangeError(message);
    return false;
}

// The printf members refuse a this that is no Number (they have no value to
// format) instead of reading a missing one.
const RValue* FormattedValue(CInstance* self, const char* member)
{
    // The joined message lives only until the end of this statement, so PrimitiveOf must be done
    // with it when it returns.
    return PrimitiveOf(self, "Number", (std::string("Number.prototype.") + member + " called on an object which is not of type Number").c_str());
}

void ToFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue* primitive = FormattedValue(self, "toFixed");
    double digits = 0;
    // The object is checked before the digit count is converted, so a wrong `this` gives the
    // TypeError and not the RangeError.
    if (primitive == nullptr || !DigitCount(argc, args, 0, 0, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", &digits)) return;
    const double x = NumberOf(*primitive);
    if (std::isnan(x)) return SetResultText(result, "NaN");
    // Sends large values and both infinities to the general text. What remains needs at most 21
    // whole digits, a sign, a point and 20 decimals.
    if (std::fabs(x) >= 1e21) return SetResultNumberText(result, x);
    char text[256];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(digits), x);
    SetResultText(result, text);
}

void ToExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue* primitive = FormattedValue(self, "toExponential");
    double digits = 0;
    if (primitive == nullptr ||
        !DigitCount(argc, args, 5, 0, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", &digits))
        return;
    const double x = NumberOf(*primitive);
    if (std::isnan(x)) return SetResultText(result, "NaN");
    char text[256];
    // printf writes at least two exponent digits, so 5 with one fraction digit gives 5.0e+00.
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(digits), x);
    SetResultText(result, text);
}

void ToPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue* primitive = FormattedValue(self, "toPrecision");
    if (primitive == nullptr) return;
    const double x = NumberOf(*primitive);
    // Without a precision the value gets the general number text, and DigitCount is not asked, as
    // its lower limit of 1 would refuse the fallback of 0.
    if (argc == 0 || ValueKind(args[0]) == VALUE_UNDEFINED) {
        if (std::isnan(x)) return SetResultText(result, "NaN");
        return SetResultNumberText(result, x);
    }
    double precision = 0;
    if (!DigitCount(argc, args, 0, 1, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20", &precision)) return;
    if (std::isnan(x)) return SetResultText(result, "NaN");
    char text[256];
    const int p = static_cast<int>(precision);
    // %g drops trailing zeros, so the text can be shorter than the precision asked for.
    const int length = std::snprintf(text, sizeof text, "%.*g", p, x);
    // Puts zeros back for a short whole number: 5 with precision 3 first gives "5", length 1, and
    // is printed again with 3 - 1 = 2 decimals as "5.00".
    if (p > length && std::string(text).find('.') == std::string::npos)
        std::snprintf(text, sizeof text, "%.*f", p - length, x);
    SetResultText(result, text);
}

// One row of a prototype's member table; NewPrototype passes the four fields to JS_AddMethod
// unchanged.
struct Member {
    const char* name;
    JSNativeRoutine routine;
    double length;
    uint32_t flags;
};

// The prototype is itself a wrapper of its class with a primitive value, so the members also work
// when called on it directly: Number.prototype.valueOf() gives 0.
KWObjectBase* NewPrototype(const char* className, const RValue& primitive, const Member* members, size_t count)
{
    KWObjectBase* prototype = JS_NewWrapperObject(className, g_jsPrototypes.object, primitive);
    RValue v;
    ValueMakeReal(v, 1);
    JS_SetInternal(prototype, "[[Extensible]]", v);
    for (size_t i = 0; i < count; ++i) JS_AddMethod(prototype, members[i].name, members[i].routine, members[i].length, members[i].flags);
    return prototype;
}

// Ties both ways: the constructor's fixed slot leads to the prototype, and the prototype's
// "constructor" leads back. Only then does the constructor become reachable by its global name.
void LinkConstructor(KWObjectBase* constructor, KWObjectBase* prototype, const char* globalName)
{
    // The slot is overwritten without a release, so the constructor must be new and its slot must
    // own nothing yet.
    RValue* slot = constructor->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, prototype);
    slot->flags = JS_ATTRIBUTES_HIDDEN;
    RValue v;
    ValueMakeObjectPointer(v, constructor);
    JS_SetInternal(prototype, "constructor", v);
    JS_SetInternal(g_globalObject, globalName, v);
}

} // namespace

void JS_SetupBoolean()
{
    static constexpr Member members[] = {{"toString", BooleanToString, 0, 0}, {"valueOf", BooleanValueOf, 0, 0}};
    RValue no;
    ValueMakeReal(no, 0);
    KWObjectBase* prototype = NewPrototype("Boolean", no, members, std::size(members));
    // Recorded here for wrappers made later, as NumberConstruct does with g_jsPrototypes.number.
    g_jsPrototypes.boolean = prototype;
    LinkConstructor(JS_NewNativeFunction(JS_BooleanCall, 0, JS_NewBooleanObject), prototype, "Boolean");
}

void JS_SetupNumber()
{
    static constexpr Member members[] = {
        {"toString", NumberToString, 0, 6},   {"toLocaleString", NumberToLocaleString, 0, 6},
        {"valueOf", NumberValueOf, 0, 6},     {"toFixed", ToFixed, 1, 6},
        {"toExponential", ToExponential, 1, 6}, {"toPrecision", ToPrecision, 1, 6},
    };
    RValue zero;
    ValueMakeReal(zero, 0);
    KWObjectBase* prototype = NewPrototype("Number", zero, members, std::size(members));
    g_jsPrototypes.number = prototype;
    KWObjectBase* constructor = JS_NewNativeFunction(NumberCall, 0, NumberConstruct);
    // These belong to the constructor, not to the prototype. MIN_VALUE is spelled out because
    // DBL_MIN is the smallest normal double, while this is the smallest one above 0.
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"MAX_VALUE", DBL_MAX}, {"MIN_VALUE", 4.9406564584124654e-324}, {"NaN", NAN},
        {"NEGATIVE_INFINITY", -INFINITY}, {"POSITIVE_INFINITY", INFINITY},
    };
    RValue v;
    for (const auto& constant : constants) {
        ValueMakeReal(v, constant.value);
        JS_SetInternal(constructor, constant.name, v);
    }
    // Number skips Function.prototype: call and apply are not found on it.
    JS_SetPrototype(constructor, g_jsPrototypes.object);
    // Comes last, so that scripts find Number under its global name with its constants and
    // prototype chain already set.
    LinkConstructor(constructor, prototype, "Number");
}
