/*
 * Compares two values by testing their pair of kinds from the most specific rule to a fallback.
 * Pairs of reals and bools, and reals against int32, go through a tolerance; other integer pairs
 * are compared as integers, widened to 64 bits when either side is int64. Strings are compared
 * bytewise and pointers by address. The order of the tests matters, since later ones rely on
 * earlier pairs having returned.
 */
#include "Code/Code_ValueCompare.h"

#include <cmath>

namespace {

int Sign32(int32_t a, int32_t b)
{
    if (a == b) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0 ? -1 : 1;
}

int Sign64(int64_t a, int64_t b)
{
    if (a == b) return 0;
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)) < 0 ? -1 : 1;
}

int SignWithin(double d, double precision)
{
    // The bound is inclusive: with precision 0.5, a difference of -0.5 gives 0 and -0.75 gives -1.
    // A NaN difference gives 1.
    if (precision >= std::fabs(d)) return 0;
    return d < 0 ? -1 : 1;
}

bool IsRealOrBool(uint32_t k) { return k == VALUE_REAL || k == VALUE_BOOL; }

// An int32, real or bool widened to 64 bits (doubles truncated toward zero).
int64_t Widen64(const RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_INT32: return v.v32;
    case VALUE_INT64: return v.v64;
    default: return RealToInt64(v.val);
    }
}

int CompareText(const RValue& a, const RValue& b)
{
    if (a.pString == nullptr || b.pString == nullptr) return 1;
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.pString->text ? a.pString->text : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.pString->text ? b.pString->text : "");
    // Bytes are compared unsigned, so UTF-8 bytes from 0x80 up sort after ASCII. A prefix sorts
    // first: "ab" against "abc" gives -1.
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    if (*x == *y) return 0;
    return *x < *y ? -1 : 1;
}

} // namespace

int ValueCompare(const RValue& a, const RValue& b, double precision)
{
    const uint32_t ka = ValueKind(a);
    const uint32_t kb = ValueKind(b);
    if (IsRealOrBool(ka) && IsRealOrBool(kb)) return SignWithin(a.val - b.val, precision);
    if (ka == VALUE_REAL && kb == VALUE_INT32) {
        // The subtraction is done in float, so int32 16777217 and real 16777216 are equal at
        // precision 0.
        const float d = static_cast<float>(a.val) - static_cast<float>(b.v32);
        return SignWithin(d, precision);
    }
    if (ka == VALUE_INT32 && kb == VALUE_REAL) {
        const float d = static_cast<float>(a.v32) - static_cast<float>(b.val);
        return SignWithin(d, precision);
    }
    if (ka == VALUE_BOOL && kb == VALUE_INT32) return Sign32(RealToInt32(a.val), b.v32);
    if (ka == VALUE_INT32 && kb == VALUE_BOOL) return Sign32(a.v32, RealToInt32(b.val));
    if (ka == VALUE_INT32 && kb == VALUE_INT32) return Sign32(a.v32, b.v32);
    const bool aNumeric = ka == VALUE_INT32 || IsRealOrBool(ka);
    const bool bNumeric = kb == VALUE_INT32 || IsRealOrBool(kb);
    if (ka == VALUE_INT64 && (bNumeric || kb == VALUE_INT64)) return Sign64(a.v64, Widen64(b));
    if (kb == VALUE_INT64 && aNumeric) return Sign64(Widen64(a), b.v64);
    if (ka == VALUE_STRING && kb == VALUE_STRING) return CompareText(a, b);
    if (ka == VALUE_PTR && kb == VALUE_PTR) {
        if (a.ptr == b.ptr) return 0;
        return a.ptr < b.ptr ? 1 : -1;
    }
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    // Remaining pairs have no order of their own: a real on the left gives -1, any other left kind
    // gives 1.
    return ka == VALUE_REAL ? -1 : 1;
}
