/*
 * Calls two compiled game scripts directly with hand-built argument arrays and checks what they
 * write to the result. The scr_inc tests share a fixture that loads the game tables without a run,
 * and they also check the error report and the trace list the script leaves behind. The scr_ofb
 * test needs a live view, so it plays the game and makes its calls from a hook after the main
 * step, storing results to compare once the run has ended.
 */
#include "GameRun.h"

#include "Base/Error.h"
#include "Fixtures/GameTables.h"
#include "Game_Code.h"
#include "Run/Run_RoomRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace ScriptsTests {

using namespace Game;

// The game's scripts called as compiled code calls them, outside a run.
class GameScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTables::StartHeadless();
        // A fatal error ends the process; here it only leaves its report.
        g_processExit = [](int) {};
        LinkRecord_Load(CompiledCodeLinkRecord_Fill);
        LinkRecord_ResolveNames();
    }
    void TearDown() override
    {
        // The hook is global, so it is cleared here to keep it from reaching tests outside this
        // fixture.
        g_processExit = nullptr;
        GameTables::FreeCode();
        Error_Shutdown();
    }
    static std::string LastError() { return g_error.last; }

    // scr_inc(value, target, divisor, snap) into a fresh result.
    static double Inc(double value, double target, double divisor, double snap)
    {
        RValue v = Real(value), t = Real(target), d = Real(divisor), s = Real(snap);
        RValue* args[] = {&v, &t, &d, &s};
        Temp result;
        lwl_Script_scr_inc(nullptr, nullptr, &result, 4, args);
        return result.Real();
    }
};

TEST_F(GameScripts, IncMovesTowardTheTargetAndSnapsWithinTheThreshold)
{
    struct Case {
        double value, target, divisor, snap, expected;
    };
    // Outside the snap distance the value covers 1/divisor of the gap: 10 towards 20 with divisor
    // 2 gives 10 + 10 / 2 = 15. At a gap of exactly snap, as with 19 and 21, it lands on the
    // target.
    const Case cases[] = {
        {10, 20, 2, 1, 15},  {19, 20, 2, 1, 20},  {21, 20, 2, 1, 20}, {30, 20, 2, 1, 25},
        {100, 0, 8, 2, 87.5}, {2, 0, 8, 2, 0},     {2.1, 0, 8, 2, 2.1 - 2.1 / 8},
        // The bounds are compared with the math epsilon: just past the
        // threshold by less than it still snaps.
        {21 + 5e-11, 20, 2, 1, 20},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Inc(c.value, c.target, c.divisor, c.snap), c.expected)
            << c.value << " -> " << c.target << " / " << c.divisor << " within " << c.snap;
}

void CallingEvent(RValue* result, RValue** args)
{
    TraceFrame frame("lwl_Object_obj_probe_Step_0");
    frame.Line(12);
    lwl_Script_scr_inc(nullptr, nullptr, result, 4, args);
}

TEST_F(GameScripts, AnErrorInsideAScriptShowsTheScriptAndItsCaller)
{
    // The value passed is text, which the script's arithmetic cannot use, so the call fails while
    // both frames are still on the trace.
    RValue t = Real(5), d = Real(2), s = Real(1);
    Temp text;
    ValueSetString(text, "drill");
    RValue* args[] = {&text, &t, &d, &s};
    Temp result;
    CallingEvent(&result, args);
    const std::string report = LastError();
    EXPECT_NE(report.find("called from - lwl_Script_scr_inc (line 4)\n"
                          "called from - lwl_Object_obj_probe_Step_0 (line 12)\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(g_traceHead, nullptr);
    // The script's temporaries kept no reference to the argument.
    ValueFree(result);
    // The result is freed first because it could share the string; a count of 1 then means only
    // text holds it.
    EXPECT_EQ(text.pString->refCount, 1);
}

TEST_F(GameScripts, ALeaveFromTheSnapBranchRestoresTheTraceHead)
{
    // This frame lives on the stack, so the head must be cleared before the test returns.
    StackTraceFrame outer{nullptr, "outer", 1};
    g_traceHead = &outer;
    EXPECT_EQ(Inc(20, 20, 2, 1), 20);
    EXPECT_EQ(g_traceHead, &outer);
    g_traceHead = nullptr;
}

// scr_ofb against view 0 of the running game.
TEST(GameScriptsInARun, OfbTellsPointsInsideTheViewFromPointsOutside)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    struct Case {
        double dx, dy; // from the view's corner
        double expected; // -1: the result is left as given
    };
    // Points exactly on an edge, such as dx 0 or 640, count as neither inside nor outside, so the
    // initial -1 survives.
    const Case cases[] = {{320, 240, 1}, {-1, 240, 0}, {641, 240, 0}, {320, -1, 0}, {320, 481, 0},
                          {1, 1, 1},     {639, 479, 1}, {0, 240, -1}, {640, 240, -1}, {320, 480, -1}};
    std::vector<double> seen;
    GameRun::afterMainStep = [&](CInstance* self) {
        const double vx = BuiltinReal(self, var::view_xview, 0), vy = BuiltinReal(self, var::view_yview, 0);
        for (const Case& c : cases) {
            RValue x = Real(vx + c.dx), y = Real(vy + c.dy);
            RValue* args[] = {&x, &y};
            Temp result(-1);
            lwl_Script_scr_ofb(self, self, &result, 2, args);
            seen.push_back(result.Real());
        }
        // Ending after one step keeps seen at one entry per case, which the size check relies on.
        RoomRequestCode = ROOM_REQUEST_END_GAME;
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(GameRun::Run({}), 0);
    testing::internal::GetCapturedStdout();
    // The hook captures locals by reference and must not outlive them.
    GameRun::afterMainStep = nullptr;
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].expected) << cases[i].dx << ", " << cases[i].dy;
}

} // namespace ScriptsTests
