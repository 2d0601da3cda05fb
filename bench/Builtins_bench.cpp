// The runner's built-in variables and commands: reading and writing
// instance variables through the variable access by id, counting and finding
// instances, deactivating and reactivating a region of a room of N instances,
// and the geometry tests.
#include "BenchFixtures.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Function/Function_Geometry.h"
#include "Function/Function_Instance.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Activation.h"
#include "Run/Run_Module.h"
#include "Run/Run_Step.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Variable/Variable_Global.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kInstances = 10000;

NameRecord* kNoNames[] = {nullptr};
const RoutineEntry kRoutines[] = {{"lwl_Object_obj_bench_Create_0", [](CInstance*, CInstance*) {}, nullptr}};

CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    *record = CompiledCodeLinkRecord{nullptr, 0, 0, 4, 1, kNoNames, kNoNames, kRoutines, &g_traceHead};
    return record;
}

std::unique_ptr<RoomObject> g_live;

// Two objects and one room of 10,000 instances on a 100 × 100 grid of 10-pixel
// steps, played as the current room; every built-in variable registered.
void LoadBenchGame()
{
    if (g_live) return;
    BenchFixtures::InitTables(Fill);
    BuiltinVariables_Init();

    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {0};
    header.lastInstanceId = 200000;
    w.Gen8(header);
    std::vector<DataFile::ObjectSpec> objects(2);
    objects[0].name = "obj_a";
    objects[1].name = "obj_b";
    DataFile::Objt(w, objects);
    DataFile::RoomSpec room;
    for (int i = 0; i < kInstances; ++i) room.instances.push_back({(i % 100) * 10, (i / 100) * 10, i % 2, 100001 + i});
    DataFile::Room(w, {room});
    w.Strg();
    BenchFixtures::LoadFile(w);
    g_live = std::make_unique<RoomObject>();
    g_live->CopyFrom(Room_Get(0), true);
    Run_SetCurrentRoom(g_live.get());
}

void BM_VariableReadX(benchmark::State& state)
{
    LoadBenchGame();
    CInstance* self = InstanceMap::Find(100001);
    const int32_t id = BuiltinVariable_Find("x");
    RValue v;
    ValueMakeUndefined(v);
    for (auto _ : state) {
        Variable_GetByIndex(self, id, ARRAY_INDEX_NONE, &v);
        benchmark::DoNotOptimize(v.val);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VariableReadX);

// hspeed recomputes direction and speed on every change.
void BM_VariableWriteHSpeed(benchmark::State& state)
{
    LoadBenchGame();
    CInstance* self = InstanceMap::Find(100001);
    const int32_t id = BuiltinVariable_Find("hspeed");
    RValue v;
    double h = 0;
    for (auto _ : state) {
        ValueMakeReal(v, h += 0.5);
        Variable_SetByIndex(self, id, ARRAY_INDEX_NONE, &v);
    }
    benchmark::DoNotOptimize(self->direction);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VariableWriteHSpeed);

void BM_InstanceNumberOfObject(benchmark::State& state)
{
    LoadBenchGame();
    for (auto _ : state) benchmark::DoNotOptimize(Command_InstanceCount(1));
    state.SetItemsProcessed(state.iterations() * kInstances / 2);
}
BENCHMARK(BM_InstanceNumberOfObject)->Unit(benchmark::kMicrosecond);

// Deactivates the instances outside a region holding `range(0)` % of them,
// applies the change, then activates everything again and applies that.
void BM_DeactivateRegionAndRestore(benchmark::State& state)
{
    LoadBenchGame();
    const float side = 1000.0f * static_cast<float>(state.range(0)) / 100.0f;
    for (auto _ : state) {
        Command_DeactivateRegion(nullptr, 0, 0, side, 1000, false, false);
        UpdateActiveLists();
        Command_ActivateAll();
        UpdateActiveLists();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_DeactivateRegionAndRestore)->Arg(90)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_RectangleInRectangle(benchmark::State& state)
{
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Geometry_RectangleInRectangle(x, 0, x + 10, 10, 5, 5, 20, 20));
        x = x > 30 ? 0 : x + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RectangleInRectangle);

} // namespace

BENCHMARK_MAIN();
