// deep-drill-squad's play field deep in the shaft: the whole runner with the
// game linked in, offscreen, each frame its step (every stage of obj_main's
// step) and its draw (both terrain layers, the lava backgrounds, the heads-up
// display) and the present. The ship rests in a pocket 3000 pixels down
// while the clock only moves when a frame waits, so no frame sleeps.
//
// The world is the same on every run; the picture of a step before the
// measured ones is saved as "playfield_deep.png" beside the program.
//
// Reports play-field steps per second over the measured frames (after the
// dive and a settling run; real time is 60 steps a second), and the time
// obj_main's step and draw events take per step (the draw event's time holds
// the batches the device renders when a texture changes; the rest of a frame
// is the runner's phases, the rest of the rendering and the present).
//
// Run with SDL_VIDEODRIVER=offscreen and ALSOFT_DRIVERS=null.
#include "Function/Function_Data_Structures.h"
#include "GameBench.h"
#include "Game_Code.h"
#include "Platform/Platform_Timing.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Game;
using namespace GameBench;

constexpr int32_t OBJ_MAIN_CREATE = 13, OBJ_MAIN_STEP = 26, OBJ_MAIN_DRAW = 29;
constexpr int SETTLE_STEPS = 30;
// The step whose picture is saved, before the measured steps begin.
constexpr int PICTURE_STEP = 20;
int g_measuredSteps = 1000;

struct Run {
    int step = 0; // play-mode steps of the field
    Clock::time_point start, end;
    Clock::duration inStep{}, inDraw{}; // in the game's routines, measured steps only
} g_run;

EventRoutine g_step, g_draw;

bool Measuring() { return g_run.step > SETTLE_STEPS && g_run.step <= SETTLE_STEPS + g_measuredSteps; }

// From the title straight into play; the ship dives, then rests in a pocket
// deep down, where the measured steps run.
void Step(CInstance* self, CInstance* other)
{
    if (!StepIntoPlay(self, other, g_step, g_run.step, Measuring, g_run.inStep)) return;
    if (g_run.step == 4) {
        SetSelf(self, slot::cha_x, 300);
        SetSelf(self, slot::cha_y, 3000);
        SetSelf(self, slot::cha_vspeed, 0);
        RValue empty;
        ValueMakeReal(empty, 0);
        const int32_t types = int32_t(SlotOf(self, slot::type_grid));
        for (int c = 14; c <= 24; ++c)
            for (int r = 182; r <= 193; ++r) DsGrid_Set(types, c, r, empty);
    }
    if (g_run.step == SETTLE_STEPS) g_run.start = Clock::now();
    if (g_run.step == SETTLE_STEPS + g_measuredSteps) {
        g_run.end = Clock::now();
        RoomRequestCode = ROOM_REQUEST_END_GAME;
    }
}

void Draw(CInstance* self, CInstance* other)
{
    Timed(g_draw, self, other, Measuring(), g_run.inDraw);
    if (g_run.step == PICTURE_STEP) SavePicture("playfield_deep.png");
}

void BM_PlayFieldDeepInTheShaft(benchmark::State& state)
{
    g_measuredSteps = int(state.range(0));
    for (auto _ : state) {
        g_run = {};
        Timing_SetClockSource(GameBench::Now, GameBench::Sleep);
        GameBench::g_standIns = {{OBJ_MAIN_CREATE, CreateInAPinnedWorld, &GameBench::g_gameCreate},
                                 {OBJ_MAIN_STEP, Step, &g_step},
                                 {OBJ_MAIN_DRAW, Draw, &g_draw}};
        {
            ProgramTablesScope tables;
            Runner_Main({"-noaudio"}, GameBench::FillWithStandIns);
        }
        Timing_SetClockSource(nullptr, nullptr);
        const double seconds = std::chrono::duration<double>(g_run.end - g_run.start).count();
        if (g_run.step < SETTLE_STEPS + g_measuredSteps || seconds <= 0) {
            state.SkipWithError("the run ended before the measured steps");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["steps_per_s"] = g_measuredSteps / seconds;
        state.counters["x_real_time"] = g_measuredSteps / seconds / 60;
        const auto perStep = [](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / g_measuredSteps;
        };
        state.counters["step_event_us"] = perStep(g_run.inStep);
        state.counters["draw_event_us"] = perStep(g_run.inDraw);
    }
}
BENCHMARK(BM_PlayFieldDeepInTheShaft)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
