/*
 * Tests timelines, lists of moments ordered by time, from loading and editing them to stepping an
 * instance along them. The stepping tests load timelines, make an instance with Runner and let
 * Steps call TimeLine_StepInstance, which reports each moment it runs to Record. Record logs the
 * moment's time in s_ran, and Steps collects that log step by step. The log and the move setting
 * are shared by the whole file because Record is a plain function, so SetUp resets them before
 * each test.
 */
#include "Fixtures/GameDataFixture.h"

#include <string>
#include <utility>

namespace TimelineTests {

using DataFile::TimelineSpec;

std::vector<int32_t> s_ran;          // times of the moments run, in order
float s_moveTo = -1;                 // a moment at time 5 moves the position here
// No test changes this, so SetUp leaves it alone.
int32_t s_moveAt = 5;

// Passed to the stepping code to run a moment. It gets the moment's index and logs its time
// instead of running its code. With s_moveTo at 0 or more it also writes the position in the
// middle of a step, as a moment's script can.
void Record(CInstance* self, int32_t timeline, int32_t moment)
{
    const CTimeLine* t = TimeLine_Get(timeline);
    s_ran.push_back(t->GetMomentTime(moment));
    if (s_moveTo >= 0 && t->GetMomentTime(moment) == s_moveAt) self->timeline_position = s_moveTo;
}

class Timelines : public GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        s_ran.clear();
        s_moveTo = -1;
    }
    // False when the data file is refused. Tests assert on it, since the timelines they fetch next
    // would be null.
    bool LoadTimelines(const std::vector<TimelineSpec>& timelines)
    {
        DataFile::Writer w = Game();
        DataFile::Tmln(w, timelines);
        w.Strg();
        return Load(w);
    }
    // An instance running timeline 0 from `position` at `speed`.
    CInstance* Runner(float position, float speed, bool loop)
    {
        CInstance* i = EmptyRoom()->AddInstance(0, 0, -1);
        i->timeline_index = 0;
        i->timeline_position = position;
        i->timeline_speed = speed;
        i->timeline_loop = loop;
        i->timeline_running = 1;
        return i;
    }
    // Runs `steps` steps; the times run in each step.
    static std::vector<std::vector<int32_t>> Steps(CInstance* i, int steps)
    {
        std::vector<std::vector<int32_t>> perStep;
        for (int s = 0; s < steps; ++s) {
            // Cleared before each step, so an empty inner list means that the step ran no moment.
            s_ran.clear();
            TimeLine_StepInstance(i, Record);
            perStep.push_back(s_ran);
        }
        return perStep;
    }
};

// The times 0, 5 and 10 are what the expected indices and runs below are built on.
const TimelineSpec THREE_MOMENTS{true, "tl_three", {{0, 2}, {5, 2}, {10, 2}}};

TEST_F(Timelines, ReadFromTheChunk)
{
    // An absent timeline still takes up its index: the count is 3, index 1 doesn't exist and
    // "tl_empty" is found at 2.
    TimelineSpec gap;
    gap.present = false;
    ASSERT_TRUE(LoadTimelines({THREE_MOMENTS, gap, {true, "tl_empty", {}}}));
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_EQ(TimeLine_Get(1), nullptr);
    EXPECT_EQ(TimeLine_Get(3), nullptr);
    EXPECT_STREQ(TimeLine_GetName(0), "tl_three");
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_empty"), 2);
    EXPECT_EQ(TimeLine_Find("tl_none"), -1);
    const CTimeLine* t = TimeLine_Get(0);
    ASSERT_EQ(t->GetMomentCount(), 3);
    EXPECT_EQ(t->GetMomentTime(2), 10);
    // A moment index out of range gives 0, which is also a valid time, so callers have to check
    // the count.
    EXPECT_EQ(t->GetMomentTime(3), 0);
    EXPECT_EQ(t->GetMomentEvent(-1), 0u);
    ASSERT_NE(t->GetMomentEventUnit(1), nullptr);
    EXPECT_TRUE(t->GetMomentEventUnit(1)->HasCode());
    EXPECT_TRUE(TimeLine_Prepare());

    // A moment's code runs on an instance.
    CInstance* i = EmptyRoom()->AddInstance(0, 0, -1);
    // The loaded code sets the instance's varHp to 100, which proves that it ran.
    EXPECT_TRUE(t->GetMomentEventUnit(0)->Execute(i, i));
    EXPECT_EQ(Slot(i, TestGame::varHp), 100.0);
}

TEST_F(Timelines, DamagedChunksAreRefused)
{
    DataFile::Writer w = Game();
    // As little-endian numbers these bytes are 1 and 0x00FFFFF0. The load has to return false
    // rather than follow them.
    w.Raw("TMLN", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x00});
    EXPECT_FALSE(Load(w));
}

// FirstMomentFrom gives the first index whose time is at or after the given one, or the count if
// there is none. LastMomentUpTo gives the last index at or before it, or -1. Time 2.5 lies between
// 0 and 5, so they give 1 and 0; time 11 gives 3 and 2.
TEST_F(Timelines, MomentSearches)
{
    ASSERT_TRUE(LoadTimelines({THREE_MOMENTS, {true, "tl_empty", {}}}));
    const CTimeLine* t = TimeLine_Get(0);
    struct Case {
        double time;
        int32_t firstFrom, lastUpTo, exact;
    };
    for (const Case c : {Case{-1, 0, -1, -1}, Case{0, 0, 0, 0}, Case{2.5, 1, 0, -1}, Case{5, 1, 1, 1},
                         Case{9.99, 2, 1, -1}, Case{10, 2, 2, 2}, Case{11, 3, 2, -1}}) {
        EXPECT_EQ(t->FirstMomentFrom(c.time), c.firstFrom) << c.time;
        EXPECT_EQ(t->LastMomentUpTo(c.time), c.lastUpTo) << c.time;
        // FindMoment takes a whole time, so 2.5 and 9.99 are left out. Cut to 9, for instance, the
        // second would be another question.
        if (c.time == int32_t(c.time)) {
            EXPECT_EQ(t->FindMoment(int32_t(c.time)), c.exact) << c.time;
        }
    }
    const CTimeLine* empty = TimeLine_Get(1);
    // With no moments the count is 0, so 0 means "none" here.
    EXPECT_EQ(empty->FirstMomentFrom(0), 0);
    EXPECT_EQ(empty->LastMomentUpTo(100), -1);
}

TEST_F(Timelines, AddingAndClearingMoments)
{
    EXPECT_EQ(TimeLine_Add(), 0);
    EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline0");
    CTimeLine* t = TimeLine_Get(0);
    // Moments are kept in order of time whatever the order of adding: 5, 1, 9 become 1, 5, 9. The
    // second one for time 5 is dropped and script 3 stays.
    t->AddScript(5, 3);
    t->AddScript(1, 4);
    t->AddScript(9, 7);
    t->AddScript(5, 8); // a moment already has time 5
    ASSERT_EQ(t->GetMomentCount(), 3);
    EXPECT_EQ(t->GetMomentTime(0), 1);
    EXPECT_EQ(t->GetMomentTime(1), 5);
    EXPECT_TRUE(CTimeLine::IsScriptEntry(t->GetMomentEvent(1)));
    EXPECT_EQ(CTimeLine::ScriptOfEntry(t->GetMomentEvent(1)), 3);
    // A script entry holds its script in the event value, so it has no event unit. Code that runs
    // moments must test IsScriptEntry before it uses the unit.
    EXPECT_EQ(t->GetMomentEventUnit(1), nullptr);
    t->ClearMoment(5);
    // No moment has time 6, so nothing changes.
    t->ClearMoment(6);
    ASSERT_EQ(t->GetMomentCount(), 2);
    EXPECT_EQ(t->GetMomentTime(0), 1);
    EXPECT_EQ(t->GetMomentTime(1), 9);
    t->Clear();
    EXPECT_EQ(t->GetMomentCount(), 0);
}

TEST_F(Timelines, DeletingKeepsTheOtherIndices)
{
    ASSERT_TRUE(LoadTimelines({THREE_MOMENTS, THREE_MOMENTS, {true, "tl_last", {{1, 2}}}}));
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_GetName(2), "tl_last");
    EXPECT_EQ(TimeLine_Get(2)->GetMomentCount(), 1);
    EXPECT_FALSE(TimeLine_Delete(1)) << "the caller reports a missing timeline";
    // A new timeline goes to the end, at 3, and doesn't fill the hole at 1, so an old index can't
    // come to mean another timeline.
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_TRUE(TimeLine_Delete(3));
}

// A step runs the moments from the old position, included, to the new one, excluded. Forwards at
// speed 1, the moment at 5 runs in the sixth step, from 5 to 6, not in the one that arrives at 5.
// Backwards works the same way from the other side. When looping, a step past the last moment goes
// on from 0, and one below 0 goes on from the last moment's time, 10.
TEST_F(Timelines, SteppingRunsTheMomentsPassedOver)
{
    ASSERT_TRUE(LoadTimelines({THREE_MOMENTS}));
    using Runs = std::vector<std::vector<int32_t>>;
    struct Case {
        const char* name;
        float position, speed;
        bool loop;
        int steps;
        Runs runs;
        float end;
    };
    const Case cases[] = {
        {"forwards", 0, 1, false, 12,
         {{0}, {}, {}, {}, {}, {5}, {}, {}, {}, {}, {10}, {}}, 12},
        {"forwards in uneven steps", 0, 2.5f, false, 5, {{0}, {}, {5}, {}, {10}}, 12.5f},
        {"forwards, looping", 9, 1, true, 4, {{}, {10}, {0}, {}}, 2},
        {"backwards", 10, -1, false, 12,
         {{10}, {}, {}, {}, {}, {5}, {}, {}, {}, {}, {0}, {}}, -2},
        {"backwards in uneven steps", 10, -2.5f, false, 5, {{10}, {}, {5}, {}, {0}}, -2.5f},
        {"backwards, looping", 1, -1, true, 3, {{}, {0}, {10}}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = Runner(c.position, c.speed, c.loop);
        EXPECT_EQ(Steps(i, c.steps), c.runs);
        EXPECT_FLOAT_EQ(i->timeline_position, c.end);
    }
}

TEST_F(Timelines, SpeedZeroRunsWhatAScriptJumpedOver)
{
    ASSERT_TRUE(LoadTimelines({THREE_MOMENTS}));
    CInstance* i = Runner(0, 0, false);
    i->timeline_position = 6; // set by a script; the previous position is 0
    // The first step runs what lies from 0 up to 6 and then makes 6 the previous position, so the
    // second step finds nothing left.
    EXPECT_EQ(Steps(i, 2), (std::vector<std::vector<int32_t>>{{0, 5}, {}}));
    EXPECT_EQ(i->timeline_position, 6.0f);
    EXPECT_EQ(i->m_timelinePrevious, 6.0f);
}

TEST_F(Timelines, AMomentThatMovesThePositionKeepsIt)
{
    ASSERT_TRUE(LoadTimelines({THREE_MOMENTS}));
    // The step would end at 6, but the moment at 5 sets the position to 2. The step must not
    // overwrite that, or a script couldn't jump within its timeline. The previous position holds
    // 5, where the step began.
    CInstance* i = Runner(5, 1, false);
    s_moveTo = 2;
    Steps(i, 1);
    EXPECT_EQ(i->timeline_position, 2.0f);
    EXPECT_EQ(i->m_timelinePrevious, 5.0f);
}

TEST_F(Timelines, NothingRunsWithoutATimelineOrMoments)
{
    ASSERT_TRUE(LoadTimelines({{true, "tl_empty", {}}}));
    CInstance* i = Runner(0, 1, false);
    Steps(i, 1);
    // Without moments the position stays put even at speed 1. Index 4 names no timeline and is
    // passed over in the same way.
    EXPECT_EQ(i->timeline_position, 0.0f);
    i->timeline_index = 4;
    Steps(i, 1);
    EXPECT_EQ(i->timeline_position, 0.0f);
}

} // namespace TimelineTests
