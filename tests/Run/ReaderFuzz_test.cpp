// Save games loaded into a running game and the high-score file, over their
// seed corpora and mutations of them (see Fixtures/ReaderFuzz.h). The
// libFuzzer targets GameSave and HighScore run the same entries. None may
// crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "Files_FuzzRead.h"
#include "GameSave_FuzzRead.h"
#include "Object/Object_Instance.h"
#include "Run/Run_Room.h"

#include <algorithm>
#include <cstring>

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

Bytes SaveNow()
{
    const int32_t index = Buffer_Create(1024, BUFFER_GROW, 1);
    GameSave_ToBuffer(index);
    IBuffer* saved = Buffer_ByIndex(index);
    const Bytes bytes(saved->m_pData, saved->m_pData + saved->m_Position);
    Buffer_Delete(index);
    return bytes;
}

// The fuzz game's own save, and one after its first instance moved and the
// score changed.
std::vector<Bytes> GameSaveSeeds()
{
    FuzzSave::Started();
    std::vector<Bytes> seeds = {SaveNow()};
    EXPECT_NE(g_currentRoom.room, nullptr);
    if (g_currentRoom.room != nullptr && g_currentRoom.room->m_active.head != nullptr)
        g_currentRoom.room->m_active.head->x = 300;
    g_RunGlobals.score = 99;
    seeds.push_back(SaveNow());
    return seeds;
}

Bytes HighScoreFile()
{
    const std::string path = testing::TempDir() + "reader_fuzz_hiscore.dat";
    HighScore_Save(path);
    HighScore_Clear();
    return ReaderFuzz::ReadFile(path);
}

std::vector<Bytes> HighScoreSeeds()
{
    HighScore_Clear();
    HighScore_Add("ace", 900);
    HighScore_Add("bee", 40);
    std::vector<Bytes> seeds = {HighScoreFile()};
    for (int place = 1; place <= 10; ++place) HighScore_Set(place, place % 2 ? "\xC3\xA9quipe longue" : "", 1000 - place);
    seeds.push_back(HighScoreFile());
    return seeds;
}

// The save with its step counter set: it follows the header's eight words,
// the three captions with lives, show lives, health and show health between
// them, and the cursor sprite.
Bytes WithStepCounter(Bytes save, int32_t steps)
{
    size_t at = 8 * 4;
    auto skipText = [&] { at = size_t(std::find(save.begin() + long(at), save.end(), 0) - save.begin()) + 1; };
    skipText();
    at += 2 * 4;
    skipText();
    at += 8 + 4;
    skipText();
    at += 4;
    std::memcpy(save.data() + at, &steps, 4);
    return save;
}

// The game a save is loaded into is running; the load comes at the start of
// the first frame's step and the game plays three steps in what was loaded;
// then its own save gives it back unchanged.
TEST(FuzzGame, PlaysStepsAfterTheLoadAndItsOwnSaveGivesItBack)
{
    ReaderFuzz::InOwnProcess([] {
        FuzzSave::Started();
        ASSERT_NE(g_currentRoom.room, nullptr);
        EXPECT_EQ(g_currentRoom.index, 1);
        const Bytes own = SaveNow();
        const Bytes later = WithStepCounter(own, 40);
        FuzzSave::Load(later.data(), later.size());
        EXPECT_EQ(FuzzSave::Started().stepsPlayed, 43);
        EXPECT_EQ(SaveNow(), own);
    });
}

class RunReaderFuzz : public testing::TestWithParam<ReaderFuzz::Case> {};

TEST_P(RunReaderFuzz, SurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run(GetParam().name, GetParam().read, GetParam().make, GetParam().rounds);
}

INSTANTIATE_TEST_SUITE_P(Readers, RunReaderFuzz,
                         testing::Values(ReaderFuzz::Case{"GameSave", FuzzSave::Load, GameSaveSeeds, 700},
                                         ReaderFuzz::Case{"HighScore", FuzzFiles::HighScore, HighScoreSeeds, 800}),
                         ReaderFuzz::CaseName);

} // namespace ReaderFuzzTests
