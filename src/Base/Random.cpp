/*
 * Draws from one shared generator of 16 words and a moving index. Seeding refills the words and
 * rewinds the index but leaves the temper mask, so the chosen version survives a new seed.
 */
#include "Base/Random.h"

namespace {

constexpr uint32_t kTemperMask = 0xDA442D24u;
constexpr uint32_t kOldTemperMask = 0xDA442D20u;

constexpr void FillState(RandomGenerator& g, int32_t seed)
{
    g.lastSeed = seed;
    int32_t x = seed;
    for (uint32_t& word : g.state) {
        // Wrapping 32-bit product, then an arithmetic shift of the signed value.
        auto product = static_cast<int32_t>(static_cast<uint32_t>(x) * 214013u + 2531011u);
        // The sign bits brought in by the shift stay, except the top one. Seed 0 gives 2531011 >>
        // 16 = 38 as the first word.
        x = (product >> 16) & 0x7FFFFFFF;
        word = static_cast<uint32_t>(x);
    }
    g.index = 0;
}

constexpr RandomGenerator SeededWithZero()
{
    RandomGenerator g{};
    g.temperMask = kTemperMask;
    FillState(g, 0);
    return g;
}

} // namespace

RandomGenerator g_random = SeededWithZero();

int32_t Random_Seed(int32_t seed)
{
    FillState(g_random, seed);
    return seed;
}

int32_t Random_GetSeed() { return g_random.lastSeed; }

uint32_t Random_Next()
{
    uint32_t* s = g_random.state;
    uint32_t i = g_random.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & g_random.temperMask);
    // Steps the index back by one, with 0 wrapping to 15.
    i = (i + 15) & 15;
    s[i] = s[i] ^ b ^ d ^ (s[i] << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return s[i];
}

double Random_Real(double x) { return x * static_cast<double>(Random_Next()) / 4294967296.0; }

int64_t Random_Int(int64_t n)
{
    // Negating as unsigned also handles the lowest int64_t; -5 and 5 both give 0 to 4.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // Drawn before the zero test, so n = 0 still advances the sequence.
    uint32_t next = Random_Next();
    if (magnitude == 0) return 0;
    return static_cast<int64_t>(next % magnitude);
}

void Random_SetOldVersion(bool on) { g_random.temperMask = on ? kOldTemperMask : kTemperMask; }
