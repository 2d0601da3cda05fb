// The achievement cache file over its seed corpus and mutations of them
// (see Fixtures/ReaderFuzz.h); the libFuzzer target AchievementCache runs
// the same entry. It may not crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "PlatformServices_FuzzRead.h"

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

std::vector<Bytes> AchievementCacheSeeds()
{
    return {AchievementCache_Encode({{1, "a", 5}, {2, "bc", 7}}),
            AchievementCache_Encode({{3, "first score", 0x40490fdb}, {7, "", 0xffffffff}, {1, "x", 0}})};
}

class PlatformReaderFuzz : public testing::TestWithParam<ReaderFuzz::Case> {};

TEST_P(PlatformReaderFuzz, SurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run(GetParam().name, GetParam().read, GetParam().make, GetParam().rounds);
}

INSTANTIATE_TEST_SUITE_P(Readers, PlatformReaderFuzz,
                         testing::Values(ReaderFuzz::Case{"AchievementCache", FuzzPlatform::AchievementCache,
                                                          AchievementCacheSeeds, 300}),
                         ReaderFuzz::CaseName);

} // namespace ReaderFuzzTests
