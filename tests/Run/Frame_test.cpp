/*
 * Drives single frames against a test clock and checks the wait, the step and the frame counters.
 * Tests set LoopClock::now relative to the end of the previous frame, call Run_Frame, then read
 * g_FrameTimers. Sleeps are recorded and can trigger a hook, which lets a test act in the middle
 * of a wait.
 */
#include "Run/LoopFixture.h"

#include <cstdlib>

namespace FrameTests {

constexpr int32_t FIRST_ID = 100001;
constexpr int32_t STEP = 0;

TEST(FrameWait, SlotLessTheTimeUsedWithinZeroAndOneSecond)
{
    struct Case {
        int32_t rate;
        int64_t elapsed, wait;
    };
    // At rate 30 a slot is 1000000 / 30 = 33333 microseconds, less 10000 used leaves 23333. An
    // overrun gives 0, and a negative time at rate 1 is held to one second.
    const Case cases[] = {
        {30, 10000, 23333}, {30, 50000, 0}, {60, 0, 16666}, {1, 0, 1000000}, {1, -500000, 1000000}, {60, 16667, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Run_FrameWait(c.rate, c.elapsed), c.wait) << c.rate << " " << c.elapsed;
}

class Frame : public LoopFixture {
protected:
    void StartWithSpeed(int32_t speed)
    {
        DataFile::RoomSpec room = RoomWith({{0, 0, 0, FIRST_ID}});
        room.speed = speed;
        StartGame({Object("obj_a", {{3, 0, STEP}})}, {room});
        LoopGame::calls.clear();
    }
    // Runs a frame that starts `used` microseconds after the previous one ended.
    static int64_t WaitAfter(int64_t used)
    {
        // Counting from the previous frame's end keeps the result independent of how long the
        // start took.
        LoopClock::now = g_FrameTimers.previousFrameEnd + used;
        Run_Frame();
        return g_FrameTimers.lastWait;
    }
};

TEST_F(Frame, WaitFollowsTheRoomSpeed)
{
    StartWithSpeed(30);
    EXPECT_NEAR(static_cast<double>(WaitAfter(10000)), 23333, 5);
    EXPECT_EQ(WaitAfter(50000), 0);
    EXPECT_EQ(LoopGame::calls.size(), 2u) << "each frame steps once";
}

TEST_F(Frame, RoomSpeedZeroBecomesOneInTheRoom)
{
    StartWithSpeed(0);
    EXPECT_NEAR(static_cast<double>(WaitAfter(0)), 1000000, 5);
    EXPECT_EQ(g_currentRoom.room->m_speed, 1);
    // Run_Frame returns the rate it used, here the corrected speed.
    EXPECT_EQ(Run_Frame(), 1);
}

TEST_F(Frame, NewerGamesWaitOnlyWithAGameClockRate)
{
    StartWithSpeed(30);
    g_NewBehaviour = true;
    g_GameClock.SetFPS(0);
    EXPECT_EQ(WaitAfter(1000), 0);
    // A slot of 20000 less 1000 used gives 19000; the room's speed of 30 would have given 32333.
    g_GameClock.SetFPS(50);
    EXPECT_NEAR(static_cast<double>(WaitAfter(1000)), 19000, 5);
    EXPECT_EQ(Run_Frame(), 50);
}

TEST_F(Frame, ClosingTheWindowDuringTheWaitEndsBeforeTheStep)
{
    StartWithSpeed(30);
    LoopClock::onSleep = [] { RunState = 0; };
    // The return value is 60 here, not the room's 30.
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_TRUE(LoopGame::calls.empty());
}

TEST_F(Frame, WithoutWaitingEnabledTheFrameDoesNotSleep)
{
    StartWithSpeed(30);
    DebugFrameWait = false;
    Run_Frame();
    // The flag is global, so it is put back for the tests that follow.
    DebugFrameWait = true;
    EXPECT_TRUE(LoopClock::sleeps.empty());
    EXPECT_EQ(LoopGame::calls.size(), 1u);
}

TEST_F(Frame, PausedFrameCountsButDoesNotStep)
{
    StartWithSpeed(30);
    g_RunGlobals.paused = true;
    const int32_t counted = g_FrameTimers.framesThisSecond;
    Run_Frame();
    EXPECT_TRUE(LoopGame::calls.empty());
    EXPECT_EQ(g_FrameTimers.framesThisSecond, counted + 1);
}

TEST_F(Frame, FramesPerSecondOfTheLastWholeSecond)
{
    StartWithSpeed(30);
    LoopClock::now = 5000000; // a whole second after the loop started
    Run_Frame();
    // From the frame at the jump to the one a second later lie 30 frame intervals, hence the 30
    // expected.
    for (int i = 0; i < 29; ++i) Run_Frame();
    LoopClock::now += 1000000;
    Run_Frame();
    EXPECT_EQ(g_FrameTimers.framesPerSecond, 30);
}

TEST_F(Frame, ClockGoingBackIsTakenAsNoTimeUsed)
{
    StartWithSpeed(30);
    // Subtracting the negative time would give 433333, below the one-second cap, so the cap could
    // not hide it.
    LoopClock::now = g_FrameTimers.previousFrameEnd - 400000;
    Run_Frame();
    EXPECT_NEAR(static_cast<double>(g_FrameTimers.lastWait), 33333, 5);
}

} // namespace FrameTests
