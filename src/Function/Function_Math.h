// The mathematics, string and array built-ins ("Math.." group) and the direct
// forms that compiled game code calls without the built-in table.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

// Registers the group's built-ins, in their fixed order.
void InitMathFunctions();

// Direct forms: plain numbers in and out, each behaving as the built-in named
// in its comment.
double RandomUpTo(double x);                                              // random
double Math_Abs(double x);                                                // abs
float Math_PointDirection(float x1, float y1, float x2, float y2);        // point_direction
float Math_LengthDirX(float length, float direction);                     // lengthdir_x
float Math_LengthDirY(float length, float direction);                     // lengthdir_y
RValue* Math_Min(RValue* result, int count, RValue** values);             // min
RValue* Math_Choose(RValue* result, int count, RValue** values);          // choose

// A random integer with 63 random bits, reduced modulo |m| and given the sign
// of m; 0 for m = 0.
int64_t Math_RandomBelow(int64_t m);

// The value's text as the `string` built-in makes it, in a new memory-manager
// block the caller frees.
char* Math_ValueToNewText(RValue& value);
