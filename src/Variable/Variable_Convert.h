// The conversions the built-in variable setters apply to an assigned value.
#pragma once

#include "Code/RValue.h"

#include <cmath>
#include <cstdint>

// Nearest integer, halves to even (the default rounding mode); NaN and values
// outside 32 bits give the smallest integer.
inline int32_t Variable_RoundToInt32(double d)
{
    return RealToInt32(std::nearbyint(d));
}

// "rounded": the value as a real, rounded.
inline int32_t Variable_Rounded(RValue& v)
{
    return Variable_RoundToInt32(ValueToReal(v));
}

// "rounded single": the value as a 32-bit float, rounded.
inline int32_t Variable_RoundedSingle(RValue& v)
{
    return Variable_RoundToInt32(static_cast<float>(ValueToReal(v)));
}

// A colour: the rounded value's low 32 bits (colours above 0x7FFFFFFF keep
// their alpha byte).
inline uint32_t Variable_RoundToColour(double d)
{
    return static_cast<uint32_t>(RealToInt64(std::nearbyint(d)));
}

// "flag": true when the rounded value is 1 or more.
inline bool Variable_Flag(RValue& v)
{
    return std::nearbyint(ValueToReal(v)) >= 1.0;
}

// "non-zero flag": true when the rounded single is not 0 (-1 is true).
inline bool Variable_NonZeroFlag(RValue& v)
{
    return std::nearbyint(static_cast<float>(ValueToReal(v))) != 0.0f;
}

inline float Variable_Float(RValue& v)
{
    return static_cast<float>(ValueToReal(v));
}

// An indexed variable's slot: a subscript outside 0 .. count - 1 (also the
// whole-value marker) addresses slot 0.
inline int32_t Variable_Slot(int32_t arrayIndex, int32_t count)
{
    return arrayIndex >= 0 && arrayIndex < count ? arrayIndex : 0;
}
