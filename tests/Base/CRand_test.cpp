#include "Base/CRand.h"

#include <gtest/gtest.h>

namespace {

// The C runtime's sequence for seed 1, which is also its state before the
// first seeding.
const int kSeedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(CRand, UnseededStartsAsSeedOne)
{
    for (int expected : kSeedOne) EXPECT_EQ(CRand_Next(), expected);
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

} // namespace
