#include "Base/CRand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace CRandTests {

// The C runtime's sequence for seed 1, which is also its state before the
// first seeding.
const int kSeedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

// Only a fresh process has never seeded: the child run starts the program anew
// and prints its first values.
TEST(CRand, UnseededStartsAsSeedOne)
{
    std::string seedOne;
    for (int value : kSeedOne) seedOne += std::to_string(value) + " ";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (size_t i = 0; i < std::size(kSeedOne); ++i) std::fprintf(stderr, "%d ", CRand_Next());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^" + seedOne + "$");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(CRand, SeedRestartsTheSequence)
{
    for (int i = 0; i < 5; ++i) CRand_Next();
    CRand_Seed(1);
    for (int expected : kSeedOne) EXPECT_EQ(CRand_Next(), expected);
    // The step wraps in 32 bits: 0xFFFFFFFF * 214013 + 2531011 = 2316998, >> 16 = 35.
    CRand_Seed(0xFFFFFFFFu);
    EXPECT_EQ(CRand_Next(), 35);
}

} // namespace CRandTests
