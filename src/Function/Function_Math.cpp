// Mathematics built-ins: type tests, random numbers, rounding, powers and
// logarithms, single-precision trigonometry, statistics, conversions, plane
// geometry and the comparison tolerance; and the group's registration table.
#include "Function/Function_Math.h"

#include "Base/Error.h"
#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "Function/Function_MathGroup.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Pi as a single-precision number, the base of every degree conversion.
constexpr double kPiF = static_cast<double>(3.14159265358979323846f);
// Results of the single-precision routines smaller than this are 0.
constexpr float kSnapLimit = 1e-5f;
// A lengthdir result this close to a whole number becomes that number.
constexpr double kLengthDirSnap = static_cast<double>(0.0001f);

// The narrowing is spelled out because the formulas below work in double and must be rounded to
// single at fixed points; moving a rounding can change the last digits of a result.
float Single(double d) { return static_cast<float>(d); }

// The snap rule of the single-precision routines.
void SetSnapped(RValue& result, float y) { ValueMakeReal(result, std::fabs(y) < kSnapLimit ? 0.0 : y); }

// kPiF is a double, so the product and the division run in double and only the final value is
// rounded. 180 degrees therefore gives exactly the single-precision pi.
float DegreesToRadians(float degrees) { return Single(degrees * kPiF / 180.0); }
float RadiansToDegrees(float radians) { return Single(radians * 180.0 / kPiF); }

// ---------------------------------------------------------------------------
// Type tests.

template <uint32_t Kind>
BUILTIN_ROUTINE(F_IsKind)
{
    // The kind tag is compared as it stands, with no conversion: a VALUE_INT64 value gives 0 for
    // is_real although it holds a number. The answer is itself a real, 1 or 0.
    ValueMakeReal(result, args[0].kind == Kind ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Random numbers.

uint64_t RandomBelowMagnitude(uint64_t magnitude)
{
    // Both draws are made in this order on each call, even for a magnitude of 0, so changing their
    // number or order would change the sequence a given seed produces. The second draw keeps 31
    // bits and supplies bits 32 to 62.
    const uint64_t low = Random_Next();
    const uint64_t high = Random_Next() & 0x7FFFFFFFu;
    const uint64_t v = low | (high << 32);
    // The remainder brings the value below the magnitude; the test keeps a magnitude of 0 from
    // dividing by zero.
    return magnitude != 0 ? v % magnitude : 0;
}

BUILTIN_ROUTINE(F_Random) { ValueMakeReal(result, RandomUpTo(GetArgReal(args, 0))); }

BUILTIN_ROUTINE(F_RandomRange)
{
    // The bounds may come in either order: random_range(10, 4) gives low 4 and high 10, so the
    // draw is multiplied by 6 and moved up by 4.
    const double a = GetArgReal(args, 0), b = GetArgReal(args, 1);
    const double low = std::min(a, b), high = std::max(a, b);
    ValueMakeReal(result, Random_Real(1.0) * (high - low) + low);
}

BUILTIN_ROUTINE(F_IRandom)
{
    // n + 1 and n - 1 in wrapping 64-bit arithmetic.
    const int64_t n = GetArgInt64(args, 0);
    // Moving the bound one away from zero makes n itself a possible result. An n of 5 gives bound
    // 6 and results 0 to 5; an n of -5 gives bound -6 and results 0 to -5; an n of 0 gives bound 1
    // and so 0.
    const uint64_t bound = n >= 0 ? static_cast<uint64_t>(n) + 1 : static_cast<uint64_t>(n) - 1;
    // The result is stored as a real, so whole numbers beyond 2^53 in size can be rounded.
    ValueMakeReal(result, static_cast<double>(Math_RandomBelow(static_cast<int64_t>(bound))));
}

BUILTIN_ROUTINE(F_IRandomRange)
{
    // The bounds may be given in either order and both can be returned: 7 and 3 give low 3 and
    // range 5, and a remainder of 0 to 4 is added to 3.
    const int64_t a = GetArgInt64(args, 0), b = GetArgInt64(args, 1);
    const int64_t low = std::min(a, b), high = std::max(a, b);
    // The width is taken in unsigned arithmetic because high - low can exceed the signed 64-bit
    // range when the bounds lie far apart; signed overflow would be undefined. The addition of low
    // below is unsigned for the same reason.
    const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
    const uint64_t r = RandomBelowMagnitude(range);
    ValueMakeReal(result, static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(low) + r)));
}

BUILTIN_ROUTINE(F_RandomUseOldVersion)
{
    // Only a number above 0 switches the old version on; 0 and negative numbers switch it off.
    Random_SetOldVersion(GetArgInt32(args, 0) > 0);
    ValueMakeReal(result, 0.0);
}

BUILTIN_ROUTINE(F_RandomSetSeed)
{
    // The argument is read as unsigned 32-bit and then reinterpreted, so seeds from 2147483648 to
    // 4294967295 keep their bit pattern as negative int32_t values.
    Random_Seed(static_cast<int32_t>(GetArgUint32(args, 0)));
    ValueMakeReal(result, 0.0);
}

// The unsigned cast mirrors random_set_seed: a stored seed of -1 is reported as 4294967295, not as
// a negative number.
BUILTIN_ROUTINE(F_RandomGetSeed) { ValueMakeReal(result, static_cast<uint32_t>(Random_GetSeed())); }

BUILTIN_ROUTINE(F_Randomize)
{
    // The 64-bit time sum is folded to 32 bits so that both halves affect the seed: the halves are
    // added, then XORed with the low half rotated by 16 bits. With high 1 and low 0x00020003,
    // 0x00020004 XOR 0x00030002 gives 0x00010006.
    const uint64_t t = static_cast<uint64_t>(Timing_Microseconds()) + static_cast<uint64_t>(Timing_RawStartCount());
    const uint32_t low = static_cast<uint32_t>(t), high = static_cast<uint32_t>(t >> 32);
    const uint32_t seed = (high + low) ^ ((low << 16) | (low >> 16));
    Random_Seed(static_cast<int32_t>(seed));
    // The seed is handed back as an unsigned number, so a script can keep it and pass it to
    // random_set_seed later.
    ValueMakeReal(result, seed);
}

// ---------------------------------------------------------------------------
// Rounding, powers and logarithms.

template <double (*Fn)(double)>
BUILTIN_ROUTINE(F_Unary)
{
    // Each function passed as Fn gets its own routine. D_Unary is instantiated with the same Fn in
    // the table, so both paths compute the same result for a real argument.
    ValueMakeReal(result, Fn(GetArgReal(args, 0)));
}

double Round(double x)
{
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(x); // round half to even in the default mode
    // A result outside the signed 32-bit range becomes -2147483648. NaN takes the same path
    // because it fails both comparisons. Floor and Ceil have no such limit.
    return r >= -2147483648.0 && r <= 2147483647.0 ? r : -2147483648.0;
}
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Sign(double x) { return x > 0 ? 1.0 : x == 0 ? 0.0 : -1.0; }
// The fraction keeps the sign of x, since trunc rounds toward zero: -2.25 gives -0.25.
double Frac(double x) { return x - std::trunc(x); }
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
// No error is reported outside the domain, unlike sqrt: 0 gives negative infinity and a negative
// number gives NaN.
double Ln(double x) { return std::log(x); }
// This is a quotient of two rounded logarithms, so its last digits can differ from those of
// std::log2.
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }

// Direct entries of the functions of one real: they take a real argument
// (the common case, read with no frame or routine around it) and leave every
// other kind, and every case that reports an error, to the routine.
template <double (*Fn)(double)>
bool D_Unary(RValue& result, int argc, RValue** args)
{
    // Returning false leaves the result untouched, which lets the ordinary routine start afresh
    // with the same arguments.
    if (argc < 1 || args[0]->kind != VALUE_REAL) return false;
    // The number is read out before the result is written, so the calculation holds even if both
    // refer to the same value.
    const double x = args[0]->val;
    ValueMakeReal(result, Fn(x));
    return true;
}

bool D_Sqrt(RValue& result, int argc, RValue** args)
{
    // Written as a negated >= so that NaN is turned away along with negative numbers; F_Sqrt then
    // reports the error.
    if (argc < 1 || args[0]->kind != VALUE_REAL || !(args[0]->val >= 0)) return false;
    const double x = args[0]->val;
    ValueMakeReal(result, std::sqrt(x));
    return true;
}

BUILTIN_ROUTINE(F_Sqrt)
{
    const double x = GetArgReal(args, 0);
    // NaN fails x >= 0 and is reported like a negative number. The result is set to 0 after the
    // report, so it is defined if execution continues.
    if (!(x >= 0)) {
        Error_ReportRuntime("Cannot apply sqrt to negative number.", false);
        ValueMakeReal(result, 0.0);
        return;
    }
    ValueMakeReal(result, std::sqrt(x));
}

BUILTIN_ROUTINE(F_Power) { ValueMakeReal(result, std::pow(GetArgReal(args, 0), GetArgReal(args, 1))); }
// The base is the first argument: logn(2, 8) divides log(8) by log(2), giving 3 up to rounding.
BUILTIN_ROUTINE(F_LogN) { ValueMakeReal(result, std::log(GetArgReal(args, 1)) / std::log(GetArgReal(args, 0))); }

// ---------------------------------------------------------------------------
// Trigonometry in single precision.

// The C library's single-precision functions.
float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Atan(float x) { return std::atan(x); }

// The argument is narrowed to single first, converted to radians for the degree variants, and the
// result is snapped last. The snap hides the error of a rounded pi: dsin(180) computes about
// -8.7e-8 and returns 0.
template <float (*Fn)(float), bool Degrees>
BUILTIN_ROUTINE(F_Trig)
{
    float x = GetArgFloat(args, 0);
    if (Degrees) x = DegreesToRadians(x);
    SetSnapped(result, Fn(x));
}

template <float (*Fn)(float), bool Degrees>
bool D_Trig(RValue& result, int argc, RValue** args)
{
    if (argc < 1 || args[0]->kind != VALUE_REAL) return false;
    // The pointer to the one argument serves as an array of length one, which is enough because
    // F_Trig reads argument 0 only. The two null pointers fill parameters that F_Trig does not
    // use.
    F_Trig<Fn, Degrees>(result, nullptr, nullptr, argc, *args);
    return true;
}

// Here the conversion applies to the output, and the snap follows it. In the degree variants the
// 1e-5 limit is therefore measured in degrees.
template <float (*Fn)(float), bool Degrees>
BUILTIN_ROUTINE(F_ArcTrig)
{
    const float x = GetArgFloat(args, 0);
    float y = Fn(x);
    if (Degrees) y = RadiansToDegrees(y);
    SetSnapped(result, y);
}

// arcsin and arccos take values in [-1, 1] only.
template <float (*Fn)(float), bool Degrees>
BUILTIN_ROUTINE(F_ArcTrigChecked)
{
    const float x = GetArgFloat(args, 0);
    // Both ends of the range are accepted, and the negated form rejects NaN as well.
    if (!(x >= -1.0f && x <= 1.0f)) {
        // The message depends on Fn alone, so the degree variants report under the names arcsin
        // and arccos too.
        Error_ReportRuntime(Fn == Asin ? "Error in function arcsin()." : "Error in function arccos().", false);
        ValueMakeReal(result, 0.0);
        return;
    }
    F_ArcTrig<Fn, Degrees>(result, nullptr, nullptr, argc, args);
}

template <bool Degrees>
BUILTIN_ROUTINE(F_ArcTan2)
{
    // The vertical part comes first, as in std::atan2: darctan2(1, 0) is 90. The signs of both
    // arguments choose the quadrant, giving results from -180 to 180 degrees.
    float y = std::atan2(GetArgFloat(args, 0), GetArgFloat(args, 1));
    if (Degrees) y = RadiansToDegrees(y);
    SetSnapped(result, y);
}

// The arithmetic stays in double and nothing is snapped, but pi is the single-precision one, so
// 180 gives about 3.14159274.
BUILTIN_ROUTINE(F_DegToRad) { ValueMakeReal(result, GetArgReal(args, 0) * kPiF / 180.0); }
BUILTIN_ROUTINE(F_RadToDeg) { ValueMakeReal(result, GetArgReal(args, 0) * 180.0 / kPiF); }

// ---------------------------------------------------------------------------
// Statistics and interpolation.

// A copy of the value whose real is smallest (Less) or largest; the first wins ties.
template <bool Less, class ValueAt>
void PickExtreme(RValue& result, int count, ValueAt valueAt)
{
    // With no values there is nothing to copy, and the result is a real 0.
    if (count <= 0) {
        ValueSetReal(result, 0.0);
        return;
    }
    int best = 0;
    // Reals are used for the comparison only; the winner is copied later with its own kind. A
    // later NaN cannot win because comparisons with it are false, but a NaN in first place stays
    // the best for the same reason.
    double bestReal = ValueToReal(valueAt(0));
    for (int i = 1; i < count; ++i) {
        const double r = ValueToReal(valueAt(i));
        if (Less ? r < bestReal : r > bestReal) {
            best = i;
            bestReal = r;
        }
    }
    // The copy must be made before the result is freed: the result may be one of the compared
    // values, and freeing it first could destroy the winner.
    RValue copy;
    ValueCopy(copy, valueAt(best));
    ValueFree(result);
    result = copy;
}

template <bool Less>
BUILTIN_ROUTINE(F_MinMax)
{
    // The accessor hides how the values are stored: here they lie in one array, while Math_Min
    // supplies an array of pointers.
    PickExtreme<Less>(result, argc, [args](int i) -> RValue& { return args[i]; });
}

BUILTIN_ROUTINE(F_Mean)
{
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += GetArgReal(args, i);
    ValueMakeReal(result, argc > 0 ? sum / argc : 0.0);
}

BUILTIN_ROUTINE(F_Median)
{
    if (argc <= 0) {
        ValueMakeReal(result, 0.0);
        return;
    }
    // Sorting works on a separate array of reals, so the caller's arguments keep their order.
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = GetArgReal(args, i);
    // A stable merge sort stays within the array even when NaNs make the order inconsistent.
    std::stable_sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values without averaging: 1, 2, 3,
    // 4 gives index 2 and so 3.
    ValueMakeReal(result, values[static_cast<size_t>(argc / 2)]);
}

BUILTIN_ROUTINE(F_Choose)
{
    if (argc <= 0) {
        ValueMakeReal(result, 0.0);
        return;
    }
    // The chosen argument is copied as a whole value, so the result keeps its kind instead of
    // becoming a real.
    ValueCopy(result, args[Random_Int(argc)]);
}

BUILTIN_ROUTINE(F_Clamp)
{
    const double value = GetArgReal(args, 0), low = GetArgReal(args, 1), high = GetArgReal(args, 2);
    // The lower bound is applied first and the upper bound last, so the upper one wins when they
    // are reversed: value 5 with low 8 and high 3 becomes 8, then 3.
    const double e = value >= low ? value : low;
    ValueMakeReal(result, e < high ? e : high);
}

BUILTIN_ROUTINE(F_Lerp)
{
    const double a = GetArgReal(args, 0), b = GetArgReal(args, 1), t = GetArgReal(args, 2);
    // t is not limited to 0 to 1, so values outside it extrapolate: from 10 to 20 with t 1.5 gives
    // 25.
    ValueMakeReal(result, a + t * (b - a));
}

// ---------------------------------------------------------------------------
// Conversions.

BUILTIN_ROUTINE(F_Real) { ValueMakeReal(result, ValueToReal(args[0])); }
BUILTIN_ROUTINE(F_Int64) { ValueMakeInt64(result, ValueToInt64(args[0])); }
BUILTIN_ROUTINE(F_Ptr) { ValueMakePointer(result, reinterpret_cast<void*>(ValueToPointer(args[0]))); }

// ---------------------------------------------------------------------------
// Geometry and dot products.

float LengthOf(double sumOfSquares) { return Single(std::sqrt(Single(sumOfSquares))); }

BUILTIN_ROUTINE(F_PointDistance)
{
    // The differences are rounded to single, the squares are summed in double, and LengthOf rounds
    // to single both before and after the root. The start point is arguments 0 and 1, the end
    // point 2 and 3.
    const float dx = GetArgFloat(args, 2) - GetArgFloat(args, 0);
    const float dy = GetArgFloat(args, 3) - GetArgFloat(args, 1);
    ValueMakeReal(result, LengthOf(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

BUILTIN_ROUTINE(F_PointDistance3D)
{
    // All three coordinates of the first point come before those of the second, hence the offset
    // of 3.
    const float dx = GetArgFloat(args, 3) - GetArgFloat(args, 0);
    const float dy = GetArgFloat(args, 4) - GetArgFloat(args, 1);
    const float dz = GetArgFloat(args, 5) - GetArgFloat(args, 2);
    ValueMakeReal(result, LengthOf(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                   static_cast<double>(dz) * dz));
}

BUILTIN_ROUTINE(F_PointDirection)
{
    ValueMakeReal(result, Math_PointDirection(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2),
                                              GetArgFloat(args, 3)));
}

BUILTIN_ROUTINE(F_LengthDirX) { ValueMakeReal(result, Math_LengthDirX(GetArgFloat(args, 0), GetArgFloat(args, 1))); }
BUILTIN_ROUTINE(F_LengthDirY) { ValueMakeReal(result, Math_LengthDirY(GetArgFloat(args, 0), GetArgFloat(args, 1))); }

template <int Dimensions>
BUILTIN_ROUTINE(F_DotProduct)
{
    double dot = 0;
    // The first vector fills the first half of the arguments and the second vector the other half.
    // For two dimensions the sum is args 0 * 2 + args 1 * 3.
    for (int i = 0; i < Dimensions; ++i) dot += GetArgReal(args, i) * GetArgReal(args, i + Dimensions);
    ValueMakeReal(result, dot);
}

template <int Dimensions>
BUILTIN_ROUTINE(F_DotProductNormalised)
{
    double dot = 0, squaresA = 0, squaresB = 0;
    for (int i = 0; i < Dimensions; ++i) {
        // Components are read in single precision here, whereas F_DotProduct reads them as
        // doubles; the sums still build up in double.
        const double a = GetArgFloat(args, i), b = GetArgFloat(args, i + Dimensions);
        dot += a * b;
        squaresA += a * a;
        squaresB += b * b;
    }
    // Dividing by both lengths leaves the cosine of the angle between the vectors: (3, 4) and (4,
    // 3) give 24 / (5 * 5) = 0.96.
    ValueMakeReal(result, dot / (static_cast<double>(LengthOf(squaresA)) * LengthOf(squaresB)));
}

BUILTIN_ROUTINE(F_AngleDifference)
{
    const float d = GetArgFloat(args, 0) - GetArgFloat(args, 1);
    // The remainder lies between -360 and 360, so adding 540 makes it positive and the second fmod
    // returns 0 up to 360. Taking away 180 gives a signed turn from -180 up to, but not including,
    // 180. Angles 10 and 350 give -340, then 200, then 20.
    const float e = std::fmod(d, 360.0f);
    const float g = std::fmod(e + 540.0f, 360.0f);
    ValueMakeReal(result, g - 180.0f);
}

// ---------------------------------------------------------------------------
// Comparison tolerance.

BUILTIN_ROUTINE(F_MathSetEpsilon)
{
    const double x = GetArgReal(args, 0);
    // A value outside 0 to 1, with 1 itself excluded, or a NaN leaves the tolerance as it was.
    // Zero is replaced by 1e-11, so this routine never stores a tolerance of 0. The result is not
    // written.
    if (x >= 0 && x < 1) MathEpsilon = x == 0 ? 1e-11 : x;
}

BUILTIN_ROUTINE(F_MathGetEpsilon) { ValueMakeReal(result, MathEpsilon); }

// Each row gives the script name, the routine and its argument count, where -1 admits a varying
// number. A fifth entry is the direct path tried for real arguments and must be built from the
// same function as the routine. min3 and max3 share the min and max routines, which follow argc.
const BuiltinTableEntry kMathBuiltins[] = {
    {"is_bool", F_IsKind<VALUE_BOOL>, 1, false},
    {"is_real", F_IsKind<VALUE_REAL>, 1, false},
    {"is_string", F_IsKind<VALUE_STRING>, 1, false},
    {"is_array", F_IsKind<VALUE_ARRAY>, 1, false},
    {"is_undefined", F_IsKind<VALUE_UNDEFINED>, 1, false},
    {"is_int32", F_IsKind<VALUE_INT32>, 1, false},
    {"is_int64", F_IsKind<VALUE_INT64>, 1, false},
    {"is_ptr", F_IsKind<VALUE_PTR>, 1, false},
    {"is_vec3", F_IsKind<VALUE_VEC3>, 1, false},
    {"is_vec4", F_IsKind<VALUE_VEC4>, 1, false},
    {"is_matrix", F_IsKind<VALUE_MATRIX>, 1, false},
    {"array_length_1d", F_ArrayLength1D, 1, false},
    {"array_length_2d", F_ArrayLength2D, 2, false},
    {"array_height_2d", F_ArrayHeight2D, 1, false},
    {"array_get", F_ArrayGet, 2, false},
    {"array_set", F_ArraySet, 3, false},
    {"array_set_pre", F_ArraySetPre, 3, false},
    {"array_set_post", F_ArraySetPost, 3, false},
    {"array_get_2D", F_ArrayGet2D, 3, false},
    {"array_set_2D", F_ArraySet2D, 4, false},
    {"array_set_2D_pre", F_ArraySet2DPre, 4, false},
    {"array_set_2D_post", F_ArraySet2DPost, 4, false},
    {"random", F_Random, 1, false},
    {"random_range", F_RandomRange, 2, false},
    {"irandom", F_IRandom, 1, false},
    {"irandom_range", F_IRandomRange, 2, false},
    {"random_use_old_version", F_RandomUseOldVersion, 1, false},
    {"random_set_seed", F_RandomSetSeed, 1, false},
    {"random_get_seed", F_RandomGetSeed, 0, false},
    {"randomize", F_Randomize, 0, false},
    {"abs", F_Unary<Math_Abs>, 1, false, D_Unary<Math_Abs>},
    {"round", F_Unary<Round>, 1, false, D_Unary<Round>},
    {"floor", F_Unary<Floor>, 1, false, D_Unary<Floor>},
    {"ceil", F_Unary<Ceil>, 1, false, D_Unary<Ceil>},
    {"sign", F_Unary<Sign>, 1, false, D_Unary<Sign>},
    {"frac", F_Unary<Frac>, 1, false, D_Unary<Frac>},
    {"sqrt", F_Sqrt, 1, false, D_Sqrt},
    {"sqr", F_Unary<Sqr>, 1, false, D_Unary<Sqr>},
    {"exp", F_Unary<Exp>, 1, false, D_Unary<Exp>},
    {"ln", F_Unary<Ln>, 1, false, D_Unary<Ln>},
    {"log2", F_Unary<Log2>, 1, false, D_Unary<Log2>},
    {"log10", F_Unary<Log10>, 1, false, D_Unary<Log10>},
    {"sin", F_Trig<Sin, false>, 1, false, D_Trig<Sin, false>},
    {"cos", F_Trig<Cos, false>, 1, false, D_Trig<Cos, false>},
    {"tan", F_Trig<Tan, false>, 1, false, D_Trig<Tan, false>},
    {"arcsin", F_ArcTrigChecked<Asin, false>, 1, false},
    {"arccos", F_ArcTrigChecked<Acos, false>, 1, false},
    {"arctan", F_ArcTrig<Atan, false>, 1, false},
    {"arctan2", F_ArcTan2<false>, 2, false},
    {"dsin", F_Trig<Sin, true>, 1, false, D_Trig<Sin, true>},
    {"dcos", F_Trig<Cos, true>, 1, false, D_Trig<Cos, true>},
    {"dtan", F_Trig<Tan, true>, 1, false, D_Trig<Tan, true>},
    {"darcsin", F_ArcTrigChecked<Asin, true>, 1, false},
    {"darccos", F_ArcTrigChecked<Acos, true>, 1, false},
    {"darctan", F_ArcTrig<Atan, true>, 1, false},
    {"darctan2", F_ArcTan2<true>, 2, false},
    {"degtorad", F_DegToRad, 1, false},
    {"radtodeg", F_RadToDeg, 1, false},
    {"power", F_Power, 2, false},
    {"logn", F_LogN, 2, false},
    {"min", F_MinMax<true>, -1, false},
    {"max", F_MinMax<false>, -1, false},
    {"min3", F_MinMax<true>, 3, false},
    {"max3", F_MinMax<false>, 3, false},
    {"mean", F_Mean, -1, false},
    {"median", F_Median, -1, false},
    {"choose", F_Choose, -1, false},
    {"clamp", F_Clamp, 3, true},
    {"lerp", F_Lerp, 3, true},
    {"real", F_Real, 1, false},
    {"string", F_String, 1, false},
    {"int64", F_Int64, 1, false},
    {"ptr", F_Ptr, 1, false},
    {"string_format", F_StringFormat, 3, false},
    {"chr", F_Chr, 1, false},
    {"ansi_char", F_AnsiChar, 1, false},
    {"ord", F_Ord, 1, false},
    {"string_length", F_StringLength, 1, false},
    {"string_pos", F_StringPos, 2, false},
    {"string_copy", F_StringCopy, 3, false},
    {"string_char_at", F_StringCharAt, 2, false},
    {"string_ord_at", F_StringOrdAt, 2, false},
    {"string_byte_length", F_StringByteLength, 1, false},
    {"string_byte_at", F_StringByteAt, 2, false},
    {"string_set_byte_at", F_StringSetByteAt, 3, false},
    {"string_delete", F_StringDelete, 3, false},
    {"string_insert", F_StringInsert, 3, false},
    {"string_lower", F_StringLower, 1, false},
    {"string_upper", F_StringUpper, 1, false},
    {"string_repeat", F_StringRepeat, 2, false},
    {"string_letters", F_StringLetters, 1, false},
    {"string_digits", F_StringDigits, 1, false},
    {"string_lettersdigits", F_StringLettersDigits, 1, false},
    {"string_replace", F_StringReplace, 3, false},
    {"string_replace_all", F_StringReplaceAll, 3, false},
    {"string_count", F_StringCount, 2, false},
    {"point_distance", F_PointDistance, 4, false},
    {"point_direction", F_PointDirection, 4, false},
    {"lengthdir_x", F_LengthDirX, 2, false},
    {"lengthdir_y", F_LengthDirY, 2, false},
    {"point_distance_3d", F_PointDistance3D, 6, false},
    {"dot_product", F_DotProduct<2>, 4, false},
    {"dot_product_normalised", F_DotProductNormalised<2>, 4, false},
    {"dot_product_3d", F_DotProduct<3>, 6, false},
    {"dot_product_3d_normalised", F_DotProductNormalised<3>, 6, false},
    {"math_set_epsilon", F_MathSetEpsilon, 1, false},
    {"math_get_epsilon", F_MathGetEpsilon, 0, false},
    {"angle_difference", F_AngleDifference, 2, false},
};
// Adding or removing a row must be matched here, so a row lost by accident stops the build.
static_assert(std::size(kMathBuiltins) == 108);

} // namespace

void InitMathFunctions()
{
    Builtin_RegisterTable(kMathBuiltins);
}

// The scaling follows a draw with bound 1.0, so a negative x mirrors the range to the other side
// of zero.
double RandomUpTo(double x) { return Random_Real(1.0) * x; }

// This has external linkage, unlike the one-argument helpers above, and the table uses it as a
// template argument before this definition; its declaration must therefore come first.
double Math_Abs(double x) { return std::fabs(x); }

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    // Vertical lines are answered directly, giving exactly 90 or 270, and two equal points give 0
    // by rule. Y grows downward, so a positive dy points down, which is 270.
    if (dx == 0.0f) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    const float a = RadiansToDegrees(std::atan2(dy, dx));
    // atan2 measures clockwise on a y-down plane, while directions run anticlockwise, so the angle
    // is mirrored. An offset of (1, -1) gives -45 and so 45; (1, 1) gives 45 and so 315.
    return a <= 0 ? -a : 360.0f - a;
}

namespace {

// A lengthdir value within the snap limit of a whole number becomes it.
float SnapToWhole(float v)
{
    double whole;
    // modf cuts toward zero and the fraction keeps the sign of v, hence the fabs. 3.00005 becomes
    // 3, while 2.99995 has the fraction 0.99995 and is returned unchanged.
    const double fraction = std::modf(v, &whole);
    return std::fabs(Single(fraction)) < kLengthDirSnap ? static_cast<float>(whole) : v;
}

} // namespace

float Math_LengthDirX(float length, float direction)
{
    const float r = DegreesToRadians(direction);
    // The snap removes the residue of a rounded pi: length 10 at direction 90 computes about
    // -4.4e-7, which becomes 0.
    return SnapToWhole(std::cos(r) * length);
}

float Math_LengthDirY(float length, float direction)
{
    const float r = DegreesToRadians(direction);
    // The sign is turned because y grows downward: length 10 at direction 90 points up and gives
    // -10. This agrees with Math_PointDirection, which returns 90 for a negative dy.
    return SnapToWhole(-(std::sin(r) * length));
}

RValue* Math_Min(RValue* result, int count, RValue** values)
{
    // The values come as separate pointers, and the result may be one of them because PickExtreme
    // copies the winner before freeing the result.
    PickExtreme<true>(*result, count, [values](int i) -> RValue& { return *values[i]; });
    return result;
}

RValue* Math_Choose(RValue* result, int count, RValue** values)
{
    if (count <= 0) {
        ValueSetReal(*result, 0.0);
        return result;
    }
    RValue copy;
    // The copy comes before the free, since the result may itself be the chosen value. The final
    // assignment hands the copy's contents to the result.
    ValueCopy(copy, *values[Random_Int(count)]);
    ValueFree(*result);
    *result = copy;
    return result;
}

int64_t Math_RandomBelow(int64_t m)
{
    // The magnitude is formed in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart; 0 minus its unsigned form gives 2^63 as wanted.
    const uint64_t magnitude = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    const uint64_t r = RandomBelowMagnitude(magnitude);
    // The sign of m is put back on the remainder: an m of 6 gives 0 to 5, an m of -6 gives 0 to
    // -5, and 0 gives 0. The remainder is below 2^63 at most, so the cast and the negation cannot
    // overflow.
    return m > 0 ? static_cast<int64_t>(r) : -static_cast<int64_t>(r);
}
