// deep-drill-squad's busiest scene: a chain of missile blasts in a block of
// dirt beside the ship, deep in the shaft, with no particle limit. The whole
// runner with the game linked in runs offscreen; a missile bursts in the
// block every 10 steps and the block is filled again every 400, so the
// particles (debris, smoke, grains) stay in the thousands. The clock moves
// only when a frame waits, so no frame sleeps.
//
// The world is pinned, so every run plays the same blasts; the pictures of
// two steps before the measured ones are saved beside the program as
// "blast_chain_250.png" and "blast_chain_399.png", to compare runs.
//
// BM_BlastChain reports steps per second (step plus draw plus present; real
// time is 60), the time of obj_main's step event and of its draw event per
// step, the device's draw calls and texture changes per step, and the live
// particles at the end. BM_BlastChainResidentMemory plays 100,000 steps with
// drawing off and reports the resident memory after the first 10,000 steps
// and at the end, and the most in between.
//
// Run with SDL_VIDEODRIVER=offscreen and ALSOFT_DRIVERS=null.
#include "Function/Function_Data_Structures.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "GameBench.h"
#include "Game_Code.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using namespace Game;
using namespace GameBench;

constexpr int32_t OBJ_CONSTANT_CREATE = 4, OBJ_MAIN_CREATE = 13, OBJ_MAIN_STEP = 26, OBJ_MAIN_DRAW = 29;
constexpr int SETTLE_STEPS = 400; // the chain is under way and the particles are many
constexpr int BLAST_EVERY = 10, REFILL_EVERY = 400;
// Steps whose pictures are saved, before the measured ones.
constexpr int PICTURE_STEPS[] = {250, 399};
// The ship rests in a pocket at (120, 3000); the dirt block lies to its right.
constexpr double SHIP_X = 120, SHIP_Y = 3000;
constexpr int BLOCK_LEFT = 16, BLOCK_RIGHT = 40, BLOCK_TOP = 176, BLOCK_BOTTOM = 200;

struct Run {
    int measured = 1000; // steps measured after settling
    bool draw = true;
    int step = 0; // play-mode steps of the field
    Clock::time_point start, end;
    Clock::duration inStep{}, inDraw{};
    int particles = 0;
    // Over the measured steps: the device's draw calls from the start of each
    // frame to the end of obj_main's draw event (the room's backgrounds and
    // the batches the event closed), and the texture changes, which break
    // batches.
    int64_t drawCalls = 0, textureChanges = 0, textureChangesAtStart = 0;
    long residentAfterWarmUp = 0, residentAtEnd = 0, residentMost = 0;
} g_run;

EventRoutine g_constantCreate, g_step, g_draw;

bool Measuring() { return g_run.step > SETTLE_STEPS && g_run.step <= SETTLE_STEPS + g_run.measured; }

// No particle limit; the cheat keeps the hull whole under the blasts.
void ConstantCreate(CInstance* self, CInstance* other)
{
    g_constantCreate(self, other);
    SetSelf(self, slot::p_l, 999999);
    SetSelf(self, slot::cheat, 1);
    g_RunGlobals.automaticDraw = g_run.draw;
}

void SetCells(CInstance* self, int32_t gridSlot, int c1, int r1, int c2, int r2, double value)
{
    RValue v;
    ValueMakeReal(v, value);
    const int32_t grid = int32_t(SlotOf(self, gridSlot));
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) DsGrid_Set(grid, c, r, v);
}

void AddMissile(CInstance* self, double x, double y)
{
    const double values[] = {0, x, y, 0, 0};
    const int32_t lists[] = {slot::missile_id, slot::missile_x, slot::missile_y, slot::missile_angle, slot::missile_image};
    for (int i = 0; i < 5; ++i) {
        RValue v;
        ValueMakeReal(v, values[i]);
        g_DsListPool.Get(int32_t(SlotOf(self, lists[i])))->Add(v);
    }
}

// From the title into play; after the dive the ship is parked by the block,
// which is refilled and blasted on schedule.
void Step(CInstance* self, CInstance* other)
{
    if (!StepIntoPlay(self, other, g_step, g_run.step, Measuring, g_run.inStep)) return;
    if (g_run.step >= 4) {
        SetSelf(self, slot::cha_x, SHIP_X);
        SetSelf(self, slot::cha_y, SHIP_Y);
        SetSelf(self, slot::cha_hspeed, 0);
        SetSelf(self, slot::cha_vspeed, 0);
    }
    if (g_run.step == 4) SetCells(self, slot::type_grid, 4, 180, 12, 195, 0);
    if (g_run.step % REFILL_EVERY == 4) {
        SetCells(self, slot::type_grid, BLOCK_LEFT, BLOCK_TOP, BLOCK_RIGHT, BLOCK_BOTTOM, 1);
        SetCells(self, slot::hp_grid, BLOCK_LEFT, BLOCK_TOP, BLOCK_RIGHT, BLOCK_BOTTOM, 1);
    }
    if (g_run.step > 4 && g_run.step % BLAST_EVERY == 0) {
        // A missile about to enter the block, at one of 40 places across it.
        const int place = (g_run.step / BLAST_EVERY) % 40;
        AddMissile(self, BLOCK_LEFT * 16 + (place % 8) * 48 - 8, BLOCK_TOP * 16 + 16 + (place / 8) * 72);
    }
    if (g_run.step == SETTLE_STEPS) {
        g_run.start = Clock::now();
        g_run.textureChangesAtStart = TextureStage_ChangeCount();
        g_run.residentAfterWarmUp = ResidentBytes();
    }
    if (!g_run.draw && g_run.step % 10000 == 0) {
        const long resident = ResidentBytes();
        if (g_run.step == 10000) g_run.residentAfterWarmUp = resident;
        g_run.residentMost = std::max(g_run.residentMost, resident);
    }
    if (g_run.step == SETTLE_STEPS + g_run.measured) {
        g_run.end = Clock::now();
        g_run.textureChanges = TextureStage_ChangeCount() - g_run.textureChangesAtStart;
        g_run.particles = g_DsListPool.Get(int32_t(SlotOf(self, slot::part_x)))->Size();
        g_run.residentAtEnd = ResidentBytes();
        RoomRequestCode = ROOM_REQUEST_END_GAME;
    }
}

void Draw(CInstance* self, CInstance* other)
{
    Timed(g_draw, self, other, Measuring(), g_run.inDraw);
    const int32_t frameDraws = Batch_TakeDrawCallCount();
    if (Measuring()) g_run.drawCalls += frameDraws;
    for (int at : PICTURE_STEPS)
        if (g_run.step == at) SavePicture("blast_chain_" + std::to_string(at) + ".png");
}

// Plays the scene; false when the game ended before the measured steps.
bool Play(int measured, bool draw)
{
    g_run = {};
    g_run.measured = measured;
    g_run.draw = draw;
    Timing_SetClockSource(GameBench::Now, GameBench::Sleep);
    GameBench::g_standIns = {{OBJ_CONSTANT_CREATE, ConstantCreate, &g_constantCreate},
                             {OBJ_MAIN_CREATE, CreateInAPinnedWorld, &GameBench::g_gameCreate},
                             {OBJ_MAIN_STEP, Step, &g_step},
                             {OBJ_MAIN_DRAW, Draw, &g_draw}};
    {
        ProgramTablesScope tables;
        Runner_Main({"-noaudio"}, GameBench::FillWithStandIns);
    }
    Timing_SetClockSource(nullptr, nullptr);
    g_RunGlobals.automaticDraw = true;
    return g_run.step >= SETTLE_STEPS + measured;
}

double PerStepMicroseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count() / g_run.measured;
}

void BM_BlastChain(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Play(int(state.range(0)), true)) {
            state.SkipWithError("the run ended before the measured steps");
            return;
        }
        const double seconds = std::chrono::duration<double>(g_run.end - g_run.start).count();
        state.SetIterationTime(seconds);
        state.counters["steps_per_s"] = g_run.measured / seconds;
        state.counters["x_real_time"] = g_run.measured / seconds / 60;
        state.counters["step_event_us"] = PerStepMicroseconds(g_run.inStep);
        state.counters["draw_event_us"] = PerStepMicroseconds(g_run.inDraw);
        state.counters["draw_calls"] = double(g_run.drawCalls) / g_run.measured;
        state.counters["texture_changes"] = double(g_run.textureChanges) / g_run.measured;
        state.counters["particles"] = g_run.particles;
    }
}
BENCHMARK(BM_BlastChain)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlastChainResidentMemory(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Play(int(state.range(0)) - SETTLE_STEPS, false)) {
            state.SkipWithError("the run ended before the measured steps");
            return;
        }
        const double seconds = std::chrono::duration<double>(g_run.end - g_run.start).count();
        state.SetIterationTime(seconds);
        state.counters["steps_per_s"] = g_run.measured / seconds;
        state.counters["step_event_us"] = PerStepMicroseconds(g_run.inStep);
        state.counters["rss_after_10k_MiB"] = double(g_run.residentAfterWarmUp) / (1 << 20);
        state.counters["rss_most_MiB"] = double(g_run.residentMost) / (1 << 20);
        state.counters["rss_end_MiB"] = double(g_run.residentAtEnd) / (1 << 20);
        state.counters["particles"] = g_run.particles;
    }
}
BENCHMARK(BM_BlastChainResidentMemory)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
