// The step's event dispatch: a room of 10,000 instances of one object with a
// step event (a compiled routine that only counts its calls). Reports event
// calls per second for the step-event phase alone and for a whole step with
// every phase, and the whole step inside the frame's profiler calls with the
// profiler off (0) and recording (1); bench/compare_profiler.sh pairs them.
#include "BenchFixtures.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Object.h"
#include "Debug/Debug_Profiler.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Motion/Motion_Instance.h"
#include "Networking/Networking_Main.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Module.h"
#include "Run/Run_Room.h"
#include "Run/Run_Step.h"
#include "Runner/Runner_DataChunks.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_State.h"
#include "Timeline/Timeline_Main.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kInstances = 10000;

int64_t g_calls = 0;

void CountingStep(CInstance*, CInstance*)
{
    ++g_calls;
}

const RoutineEntry kRoutines[] = {{"lwl_Object_obj_bench_Step_0", CountingStep, nullptr}};
NameRecord* kNoNames[] = {nullptr};

CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    *record = CompiledCodeLinkRecord{nullptr, 0, 0, 0, 1, kNoNames, kNoNames, kRoutines, &g_traceHead};
    return record;
}

// Loads a game of one object with a step event and one room of its instances,
// and starts play.
void StartBenchGame()
{
    static bool started = false;
    if (started) return;
    started = true;
    BenchFixtures::InitTables(Fill);
    Run_InitGlobals();
    // The step's calls into the modules above Run, as the start-up installs them.
    Motion_InstallHooks();
    Network_InstallHooks();
    Camera_InstallHooks();
    Draw_InstallHooks();

    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::ObjectSpec object;
    object.name = "obj_bench";
    object.events = {{3, 0, 0}};
    DataFile::Objt(w, {object});
    DataFile::RoomSpec room;
    room.name = "room_bench";
    for (int i = 0; i < kInstances; ++i) room.instances.push_back({i % 640, i / 640, 0, 100001 + i});
    DataFile::Room(w, {room});
    w.Strg();
    BenchFixtures::LoadFile(w);
    Run_Start();
}

void BM_StepEventPhase(benchmark::State& state)
{
    StartBenchGame();
    const int64_t before = g_calls;
    for (auto _ : state) HandleStep(0);
    if (g_calls - before != static_cast<int64_t>(state.iterations()) * kInstances)
        state.SkipWithError("not every instance got its step event");
    state.SetItemsProcessed(g_calls - before);
}
BENCHMARK(BM_StepEventPhase)->Unit(benchmark::kMicrosecond);

void BM_WholeStep(benchmark::State& state)
{
    StartBenchGame();
    const int64_t before = g_calls;
    for (auto _ : state) Run_DoStep();
    state.SetItemsProcessed(g_calls - before);
}
BENCHMARK(BM_WholeStep)->Unit(benchmark::kMicrosecond);

void BM_WholeStepProfiler(benchmark::State& state)
{
    StartBenchGame();
    Profiler_Init();
    g_profiler.Start(nullptr, 0);
    g_profiler.SetRecording(state.range(0) != 0);
    const int64_t before = g_calls;
    for (auto _ : state) {
        g_profiler.BeginFrame();
        const bool profiling = ProfilerOn;
        if (profiling) g_profiler.BeginStep();
        Run_DoStep();
        if (profiling) g_profiler.EndStep();
        Profiler_FinishFrame();
    }
    g_profiler.Free();
    state.SetItemsProcessed(g_calls - before);
}
BENCHMARK(BM_WholeStepProfiler)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
