// The C runtime's small random generator (srand/rand) with the arithmetic the
// games were made against on every platform: a 32-bit linear congruential
// step giving 15-bit values. The script generator is Random.h's; this one
// backs only what calls for the C runtime's rand.
#pragma once

#include <cstdint>

constexpr int CRAND_MAX = 32767;

// srand: the next value follows from this seed (1 until the first call).
void CRand_Seed(uint32_t seed);
// rand: a value in [0, CRAND_MAX].
int CRand_Next();
