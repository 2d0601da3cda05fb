/*
 * Checks how sleeps are planned and carried out, how the game clock advances, and how environment
 * variables are handed back. Most tests use a fake clock that the fixture installs as time source,
 * sleep function and message pump. Unless a test moves it by hand, that clock advances just when
 * the tested code sleeps or pumps, so exact microsecond counts can be asserted. The fake's state
 * is static and shared, so it is rewound before each test, and the hooks are cleared after it.
 */
#include "Platform/GameClock.h"
#include "Platform/Platform_Environment.h"
#include "Platform/Platform_Timing.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace TimingTests {

// A clock that only moves when the code under test sleeps or pumps.
struct FakeTime {
    static inline int64_t now = 0;
    static inline int64_t slept = 0;
    static inline int pumps = 0;
    // Microseconds one pump adds to the clock. A sleep that merely polls ends because of this
    // step, and a negative value makes time run back.
    static inline int64_t pumpStep = 100;
    static int64_t Now() { return now; }
    static void Sleep(int64_t microseconds)
    {
        slept += microseconds;
        now += microseconds;
    }
    static void Pump()
    {
        ++pumps;
        now += pumpStep;
    }
};

class TimingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A start other than zero tells a timestamp taken from the clock apart from one that was
        // reset to 0.
        FakeTime::now = 1000000;
        FakeTime::slept = 0;
        FakeTime::pumps = 0;
        FakeTime::pumpStep = 100;
        Timing_SetClockSource(FakeTime::Now, FakeTime::Sleep);
        Timing_SetMessagePump(FakeTime::Pump);
        Timing_SetSleepMargin(10);
    }
    void TearDown() override
    {
        Timing_SetClockSource(nullptr, nullptr);
        Timing_SetMessagePump(nullptr);
        Timing_SetSleepMargin(10);
    }
};

TEST_F(TimingTest, SleepPlanCapsAtThreeSecondsAndKeepsTheMargin)
{
    struct Case {
        int64_t asked;
        int margin;
        int64_t wait;
        int64_t bulk;
    };
    // The bulk is the capped wait in whole milliseconds less the margin, and not below 0: 5000000
    // is cut to 3000000, giving 3000 - 10 = 2990, while 10999 gives 10 - 10 = 0 and 11000 gives 1.
    for (Case c : {Case{5000000, 10, 3000000, 2990}, Case{3000000, 10, 3000000, 2990}, Case{5000, 10, 5000, 0},
                   Case{10000, 10, 10000, 0}, Case{10999, 10, 10999, 0}, Case{11000, 10, 11000, 1},
                   Case{16666, 0, 16666, 16}, Case{0, 10, 0, 0}, Case{-5, 10, 0, 0}}) {
        Timing_SetSleepMargin(c.margin);
        TimingSleepPlan plan = Timing_PlanSleep(c.asked);
        EXPECT_EQ(plan.wait, c.wait) << c.asked;
        EXPECT_EQ(plan.bulkMilliseconds, c.bulk) << c.asked;
    }
}

TEST_F(TimingTest, LongSleepsEndAfterThreeSeconds)
{
    Timing_Sleep(5000000);
    EXPECT_EQ(FakeTime::slept, 2990000);
    EXPECT_GE(FakeTime::now - 1000000, 3000000);
    // Sleeping covers 2990000, so the last 10000 microseconds must come from pumps of 100 each;
    // the bound allows one pump of overshoot.
    EXPECT_LT(FakeTime::now - 1000000, 3000000 + FakeTime::pumpStep + 1);
    EXPECT_GT(FakeTime::pumps, 0);
}

TEST_F(TimingTest, ShortSleepsOnlyPumpAndPoll)
{
    Timing_Sleep(5000);
    EXPECT_EQ(FakeTime::slept, 0);
    // 5000 microseconds lie within the margin, so nothing is slept and 5000 / 100 = 50 pumps pass
    // the time.
    EXPECT_EQ(FakeTime::pumps, 50);
    EXPECT_EQ(FakeTime::now, 1005000);
    Timing_Sleep(0);
    Timing_Sleep(-100);
    EXPECT_EQ(FakeTime::pumps, 50);
}

TEST_F(TimingTest, SleepEndsWhenTheClockGoesBack)
{
    // The first pump puts the clock 50 microseconds before the start. Waiting for the end time
    // would then loop forever, so the sleep must give up.
    FakeTime::pumpStep = -50;
    Timing_Sleep(5000);
    EXPECT_EQ(FakeTime::pumps, 1);
}

TEST(Timing, RealClockMovesForwardAndSleepsAtLeastTheTime)
{
    Timing_Init();
    int64_t before = Timing_Microseconds();
    EXPECT_GE(before, 0);
    Timing_Sleep(3000);
    int64_t after = Timing_Microseconds();
    EXPECT_GE(after - before, 3000);
    EXPECT_LT(after - before, 1000000);
    EXPECT_NE(Timing_RawStartCount(), 0);
}

TEST_F(TimingTest, FixedRateClockStepsByWholeMicroseconds)
{
    GameClock clock;
    clock.SetFPS(60);
    EXPECT_EQ(clock.m_lastTimestamp, 1000000);
    for (int i = 0; i < 60; ++i) {
        FakeTime::now += 12345; // real time does not matter
        clock.Tick();
    }
    // 1000000 / 60 is cut to 16666, so 60 ticks add 999960 microseconds, 40 short of a second.
    EXPECT_EQ(clock.m_lastTimestamp, 1000000 + 60 * 16666);
    EXPECT_EQ(clock.m_accumulated, 60 * 16666);
    EXPECT_EQ(clock.m_lastDelta, 16666);
    EXPECT_EQ(clock.GetFPS(), 60);
}

TEST_F(TimingTest, FreeClockFollowsRealTime)
{
    GameClock clock;
    clock.Reset();
    EXPECT_EQ(clock.m_lastTimestamp, 0);
    EXPECT_EQ(clock.GetFPS(), 30);
    clock.Tick(); // the first delta runs from 0
    FakeTime::now += 20000;
    clock.Tick();
    EXPECT_EQ(clock.m_lastDelta, 20000);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 50);
}

TEST_F(TimingTest, PausedClockKeepsItsAccumulatedTime)
{
    GameClock clock;
    clock.SetFPS(50);
    clock.Tick();
    clock.m_paused = 1;
    clock.Tick();
    clock.Tick();
    EXPECT_EQ(clock.m_accumulated, 20000);
    // Paused ticks still move the timestamp, so it counts all three steps while the accumulated
    // time counts one.
    EXPECT_EQ(clock.m_lastTimestamp, 1000000 + 3 * 20000);
    clock.Reset();
    EXPECT_EQ(clock.m_paused, 0);
    EXPECT_EQ(clock.m_accumulated, 0);
}

TEST(Environment, VariablesComeBackAsOwnedCopies)
{
    setenv("LW_CORE_TEST_VARIABLE", "deep drill", 1);
    char* value = Environment_GetVariable("LW_CORE_TEST_VARIABLE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "deep drill");
    // The copy belongs to the caller and goes back through the memory manager.
    MemoryManager::Free(value);
    unsetenv("LW_CORE_TEST_VARIABLE");
    EXPECT_EQ(Environment_GetVariable("LW_CORE_TEST_VARIABLE"), nullptr);
    EXPECT_EQ(Environment_GetVariable(""), nullptr);
}

} // namespace TimingTests
