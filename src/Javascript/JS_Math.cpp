/*
 * Builds the script's Math object and holds the native routines behind it. Each routine that takes
 * arguments converts them through NumberArg, computes on plain doubles and stores the answer
 * through SetResultReal; when a conversion fails it returns at once and leaves the result as it
 * was. One-argument functions share the Unary template, and max and min share Extreme.
 * JS_SetupMath needs g_globalObject to exist, as it hangs the finished object there.
 */
#include "Javascript/JS_Math.h"

#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using JSNativeRoutine = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Argument i as a number; false after a TypeError "NoMessage" or while an
// exception raised by the conversion unwinds.
bool NumberArg(RValue* args, int i, double* out)
{
    // The number is handed out before the code is checked, so `out` means something only when the
    // answer is true.
    RValue number;
    ValueMakeUndefined(number);
    const int code = F_JS_ToNumber(number, args[i]);
    *out = number.val;
    ValueFree(number);
    if (code == JS_REFUSED) JS_RaiseTypeError("NoMessage");
    return code == JS_DONE && !JS_Unwinding();
}

void SetResultReal(RValue& result, double value)
{
    ValueRelease(result);
    ValueMakeReal(result, value);
}

// The nearest 32-bit integer, ties to even; NaN and values outside the
// 32-bit range give -2147483648.
double Round(double x)
{
    // Written as a negated range test because comparisons with NaN are false, which sends NaN the
    // same way as the values out of range.
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) return -2147483648.0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Adding 0.0 turns the -0.0 that
    // -0.4 rounds to into 0.0.
    return std::nearbyint(x) + 0.0;
}

// Adapts a plain double function to the native calling form. Without an argument the function
// receives NaN; further arguments are not converted.
template <double (*Function)(double)>
void Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x = NAN;
    if (argc > 0 && !NumberArg(args, 0, &x)) return;
    SetResultReal(result, Function(x));
}

// The std functions are overloaded, so these wrappers give Unary one exact signature to take as
// its template argument.
double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

void Atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double y = NAN, x = NAN;
    // With fewer than two arguments neither is converted and the result is NaN.
    if (argc >= 2 && (!NumberArg(args, 0, &y) || !NumberArg(args, 1, &x))) return;
    SetResultReal(result, argc >= 2 ? std::atan2(y, x) : NAN);
}

// max and min: a NaN sticks; of equal values the earlier stays.
template <bool Greater>
void Extreme(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The start value loses to every finite number and is also the answer without arguments: max()
    // is -Infinity and min() is Infinity.
    double best = Greater ? -INFINITY : INFINITY;
    for (int i = 0; i < argc; ++i) {
        double x = 0;
        if (!NumberArg(args, i, &x)) return;
        // The loop goes on after a NaN so that the later arguments are still converted and can
        // still raise their errors.
        if (std::isnan(best)) continue;
        if (std::isnan(x) || (Greater ? x > best : x < best)) best = x;
    }
    SetResultReal(result, best);
}

// Tells Power whether a negative base keeps its sign. fabs makes -3 count as odd, since fmod would
// otherwise give -1.
bool IsOddInteger(double y)
{
    return std::isfinite(y) && y == std::trunc(y) && std::fmod(std::fabs(y), 2.0) == 1.0;
}

double Power(double x, double y)
{
    if (std::isnan(y)) return NAN;
    // Has to come before the NaN test of x, because a zero exponent gives 1 even for a NaN base.
    if (y == 0) return 1;
    if (std::isnan(x)) return NAN;
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        // A base of 1 or -1 with an infinite exponent gives NaN here, where std::pow would give 1.
        if (a == 1) return NAN;
        // Infinity when base and exponent pull the same way: for 0.5 and -Infinity both
        // comparisons are false, hence equal.
        return (a > 1) == (y > 0) ? INFINITY : 0.0;
    }
    if (x == INFINITY) return y > 0 ? INFINITY : 0.0;
    if (x == -INFINITY) return y > 0 ? (IsOddInteger(y) ? -INFINITY : INFINITY) : (IsOddInteger(y) ? -0.0 : 0.0);
    if (x == 0) {
        // x == 0 holds for -0.0 too, so the sign bit separates them: 0 to the power -3 is
        // Infinity, -0 to the power -3 is -Infinity.
        if (!std::signbit(x)) return y > 0 ? 0.0 : INFINITY;
        return y < 0 ? (IsOddInteger(y) ? -INFINITY : INFINITY) : (IsOddInteger(y) ? -0.0 : 0.0);
    }
    if (x < 0 && y != std::trunc(y)) return NAN;
    return std::pow(x, y);
}

void Pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double x = NAN, y = NAN;
    // The exponent is converted before the base, an order that shows when both conversions have
    // effects or raise errors.
    if (argc >= 2 && (!NumberArg(args, 1, &y) || !NumberArg(args, 0, &x))) return;
    SetResultReal(result, argc >= 2 ? Power(x, y) : NAN);
}

void Random(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Seeded once, at the first call, and shared by every later one. The distribution includes 0
    // and excludes 1.
    static std::mt19937_64 generator{std::random_device{}()};
    SetResultReal(result, std::uniform_real_distribution<double>(0.0, 1.0)(generator));
}

} // namespace

void JS_SetupMath()
{
    KWObjectBase* math = JS_NewPlainObject();
    RValue v;
    ValueMakeString(v, "Math");
    JS_SetInternal(math, "[[Class]]", v);
    ValueFree(v);
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"E", M_E},         {"LN10", M_LN10}, {"LN2", M_LN2},           {"LOG2E", M_LOG2E},
        {"LOG10E", M_LOG10E}, {"PI", M_PI},   {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2},
    };
    for (const auto& constant : constants) {
        ValueMakeReal(v, constant.value);
        JS_SetInternal(math, constant.name, v);
    }
    const struct {
        const char* name;
        JSNativeRoutine routine;
    } functions[] = {
        {"abs", Unary<Abs>},     {"acos", Unary<Acos>}, {"asin", Unary<Asin>},   {"atan", Unary<Atan>},
        {"atan2", Atan2},        {"ceil", Unary<Ceil>}, {"cos", Unary<Cos>},     {"exp", Unary<Exp>},
        {"floor", Unary<Floor>}, {"log", Unary<Log>},   {"max", Extreme<true>},  {"min", Extreme<false>},
        {"pow", Pow},            {"random", Random},    {"round", Unary<Round>}, {"sin", Unary<Sin>},
        {"sqrt", Unary<Sqrt>},   {"tan", Unary<Tan>},
    };
    for (const auto& function : functions) JS_AddMethod(math, function.name, function.routine, 0, 0);
    // The global object gets Math last, when its constants and functions are in place.
    ValueMakeObjectPointer(v, math);
    JS_SetInternal(g_globalObject, "Math", v);
}
