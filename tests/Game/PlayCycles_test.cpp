// Play cycles from recorded input, as a player goes round: the title menu,
// a run given up with Delete, a retry with Space given up too, Esc back to
// the title. Every play field gives its lists and grids back when it ends,
// the title's field too, so the data-structure pools hold the same number
// of structures at every return to the title.
#include "WholeGame.h"

#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace PlayCyclesTests {

using namespace Game;
using namespace WholeGame;

constexpr int KEY_DELETE = 46;
constexpr int CYCLE = 300, CYCLES = 6;
// Code indices of obj_constant's game start, obj_main's create and its user
// event 1 (the field's teardown).
constexpr int32_t GAME_START = 6, FIELD_CREATE = 13, FIELD_TEARDOWN = 27;

// One cycle from the title, starting at `at`: EASY, the tutorial skipped,
// the ship given up at once, "Aw, you failed!", a retry given up as well,
// then Esc.
void Cycle(Script& script, int at)
{
    script.Press(at + 2, {KEY_DOWN});
    script.Press(at + 4, {KEY_ENTER});
    script.Press(at + 6, {KEY_ENTER});
    script.Press(at + 20, {KEY_SPACE});
    script.Press(at + 40, {KEY_DELETE});
    script.Press(at + 130, {KEY_SPACE});
    script.Press(at + 170, {KEY_DELETE});
    script.Press(at + 250, {KEY_ESCAPE});
    script.At(at + CYCLE - 1);
}

template <class T>
int Live(const DsPool<T>& pool)
{
    int live = 0;
    for (int32_t i = 0; i < pool.used; ++i) live += pool.Get(i) != nullptr;
    return live;
}

struct Count {
    int lists, grids, listSlots, gridSlots;
};

TEST(PlayCycles, EveryReturnToTheTitleFindsThePoolsAsTheFirstTitleLeftThem)
{
    Script script;
    for (int c = 0; c < CYCLES; ++c) Cycle(script, c * CYCLE);
    static std::vector<Count> atTheTitle; // at the first step of every cycle
    static int starts, fields, teardowns, wrecks, lastStep;
    atTheTitle.clear();
    starts = fields = teardowns = wrecks = 0;
    lastStep = -1;
    GameRun::after[4] = [](CInstance*) {
        PinTheWorld();
        g_RunGlobals.automaticDraw = false;
    };
    GameRun::after[GAME_START] = [](CInstance*) { ++starts; };
    GameRun::after[FIELD_CREATE] = [](CInstance*) { ++fields; };
    GameRun::after[FIELD_TEARDOWN] = [](CInstance*) { ++teardowns; };
    GameRun::afterMainStep = [](CInstance* self) {
        const int step = GameRun::StepNumber();
        if (step == lastStep) return;
        lastStep = step;
        if (Slot(self, slot::ded_show) == 1 && GameRun::StepNumber() % CYCLE == 130) ++wrecks;
        if (step % CYCLE == 1 && Slot(self, slot::intro) == 1)
            atTheTitle.push_back({Live(g_DsListPool), Live(g_DsGridPool), g_DsListPool.used, g_DsGridPool.used});
    };
    std::string log;
    EXPECT_EQ(GameRun::Play(script.steps, &log), 0) << log;
    g_RunGlobals.automaticDraw = true;

    // The cycles went round as meant: a wreck to retry from and to leave,
    // three fields made in each (the run, the retry, the next title).
    EXPECT_EQ(starts, 1 + CYCLES) << "Esc restarts the game";
    EXPECT_EQ(wrecks, CYCLES) << "each run was given up before Space";
    EXPECT_EQ(fields, 1 + 3 * CYCLES);
    EXPECT_EQ(teardowns, fields - 1) << "every field but the title's on screen gave its structures back";
    ASSERT_EQ(atTheTitle.size(), size_t(CYCLES));
    for (size_t c = 1; c < atTheTitle.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(atTheTitle[c].lists, atTheTitle[0].lists);
        EXPECT_EQ(atTheTitle[c].grids, atTheTitle[0].grids);
        // Freed indexes are handed out again: the pools do not grow either.
        EXPECT_EQ(atTheTitle[c].listSlots, atTheTitle[0].listSlots);
        EXPECT_EQ(atTheTitle[c].gridSlots, atTheTitle[0].gridSlots);
    }
    EXPECT_EQ(atTheTitle[0].grids, 5) << "the title's field";
}

} // namespace PlayCyclesTests
