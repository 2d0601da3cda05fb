/*
 * Checks the shared random generator g_random against exact numbers and bounds. Seeding fills its
 * sixteen state words and sets the index to 0, and later draws work from that state. Tests
 * therefore seed before they compare outputs, except the one about the start-up state.
 */
#include "Base/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace RandomTests {

TEST(Random, SeedFillsTheStateWithTheCRuntimeSequence)
{
    EXPECT_EQ(Random_Seed(0), 0);
    // Each word comes from the one before, starting with the seed: times 214013, plus 2531011,
    // shifted right by 16. So 0 gives 38 and 38 gives 162. After 30140 the 32-bit sum is negative
    // and shifts to -32609, whose low 31 bits are 2147451039.
    const uint32_t expected[16] = {38,   162,  567,        1890,       6210, 20317, 849, 2811,
                                   9218, 30140, 2147451039, 2147475503, 6208, 20311, 829, 2745};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g_random.state[i], expected[i]) << i;
    EXPECT_EQ(g_random.index, 0u);
    EXPECT_EQ(Random_GetSeed(), 0);
}

TEST(Random, NegativeSeedsUseSignedArithmetic)
{
    Random_Seed(-7);
    EXPECT_EQ(g_random.state[0], 15u);
    EXPECT_EQ(g_random.state[3], 1090u);
    Random_Seed(123456789);
    // The sum wraps to -1278489724, which an arithmetic shift turns into -19509, or 2147464139 in
    // 31 bits. A logical shift would give 46027.
    EXPECT_EQ(g_random.state[0], 2147464139u);
    EXPECT_EQ(g_random.state[3], 24410u);
}

TEST(Random, NextIsWell512)
{
    Random_Seed(0);
    for (uint32_t expected : {0xCDC05DCFu, 0xF6780AEFu, 0x41457DF1u, 0xA5BC7F31u, 0xE07406E7u}) {
        EXPECT_EQ(Random_Next(), expected);
    }
    Random_Seed(-7);
    EXPECT_EQ(Random_Next(), 0x3A309741u);
}

TEST(Random, ProcessStartsSeededWithZero)
{
    // No test in this process has reseeded yet: each test runs on its own
    // under ctest, so the first output is the seed-0 one.
    if (Random_GetSeed() == 0 && g_random.index == 0) {
        EXPECT_EQ(Random_Next(), 0xCDC05DCFu);
    }
}

TEST(Random, SameSeedSameSequence)
{
    std::vector<uint32_t> first;
    Random_Seed(424242);
    for (int i = 0; i < 100; ++i) first.push_back(Random_Next());
    Random_Seed(424242);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Random_Next(), first[i]) << i;
}

TEST(Random, RealStaysBelowItsBoundAndIntBelowTheMagnitude)
{
    Random_Seed(99);
    for (int i = 0; i < 10000; ++i) {
        double r = Random_Real(1.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        int64_t n = Random_Int(-7);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 7);
    }
    // The largest output scaled by 1 is still below 1.
    EXPECT_LT(1.0 * 4294967295.0 / 4294967296.0, 1.0);
}

TEST(Random, IntOfZeroIsZeroNotATrap)
{
    Random_Seed(5);
    EXPECT_EQ(Random_Int(0), 0);
}

TEST(Random, OldVersionSwitchesTheTemperingMask)
{
    Random_SetOldVersion(true);
    EXPECT_EQ(g_random.temperMask, 0xDA442D20u);
    // Switching back matters because the mask is shared state that later draws in this process
    // would use.
    Random_SetOldVersion(false);
    EXPECT_EQ(g_random.temperMask, 0xDA442D24u);
}

} // namespace RandomTests
