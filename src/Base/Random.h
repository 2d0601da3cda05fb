// The runtime's one pseudo-random generator: WELL512 with the engine's seeding.
#pragma once

#include <cstdint>

struct RandomGenerator {
    uint32_t state[16];
    uint32_t index;
    int32_t lastSeed;
    uint32_t temperMask;
};

extern RandomGenerator g_random;

// Fills the state from the seed with the C runtime's linear congruential step
// (32-bit signed arithmetic) and returns the seed.
int32_t Random_Seed(int32_t seed);
int32_t Random_GetSeed();
uint32_t Random_Next();
// x times the next output over 2^32: in [0, x) for positive x.
double Random_Real(double x);
// The next output modulo |n|; 0 for n = 0.
int64_t Random_Int(int64_t n);
// The old-version tempering mask (0xDA442D20) or the current one (0xDA442D24).
void Random_SetOldVersion(bool on);
