// The three-way value comparison shared by the data structures and the
// variable lists' keys.
#pragma once

#include "Code/RValue.h"

// -1, 0 or 1 by the pair of kinds; reals and bools (and reals against int32)
// are equal within the precision, every other pair compares exactly.
int ValueCompare(const RValue& a, const RValue& b, double precision);
