// Objects, rooms and instances: starting a room of N instances (copy and
// instantiation), removing half of them as destroyed, depth-ordered insertion,
// instance lookups by id, the inherited event search with the collision
// fallback, and rebuilding the per-event object lists.
#include "BenchFixtures.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Object.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Main.h"
#include "Run/Run_Module.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_Header.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kObjects = 200;   // a chain of 10 levels repeated
constexpr int kChain = 10;
constexpr int kInstances = 10000;

void Nothing(CInstance*, CInstance*) {}
const RoutineEntry kRoutines[] = {{"lwl_Object_obj_bench_Step_0", Nothing, nullptr}};
NameRecord* kNoNames[] = {nullptr};

CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    *record = CompiledCodeLinkRecord{nullptr, 0, 0, 4, 1, kNoNames, kNoNames, kRoutines, &g_traceHead};
    return record;
}

// 200 objects in chains of 10 (each the parent of the next), the chain heads
// with step and collision events; one room of 10,000 instances over them.
void LoadBenchGame()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    BenchFixtures::InitTables(Fill);

    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {0};
    w.Gen8(header);
    std::vector<DataFile::ObjectSpec> objects(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        objects[i].name = "obj_" + std::to_string(i);
        objects[i].depth = (i * 37) % 100;
        if (i % kChain != 0) objects[i].parent = i - 1;
        else objects[i].events = {{3, 0, 0}, {4, (i + kChain) % kObjects, 0}};
    }
    DataFile::Objt(w, objects);
    DataFile::RoomSpec room;
    for (int i = 0; i < kInstances; ++i) room.instances.push_back({i % 640, i / 640, i % kObjects, 100001 + i});
    DataFile::Room(w, {room});
    w.Strg();
    BenchFixtures::LoadFile(w);
}

void BM_RoomStart(benchmark::State& state)
{
    LoadBenchGame();
    for (auto _ : state) {
        RoomObject live;
        live.CopyFrom(Room_Get(0), true);
        benchmark::DoNotOptimize(live.m_active.count);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RoomStart)->Unit(benchmark::kMillisecond);

void BM_RemoveHalfDestroyed(benchmark::State& state)
{
    LoadBenchGame();
    std::unique_ptr<RoomObject> live;
    for (auto _ : state) {
        state.PauseTiming();
        live = std::make_unique<RoomObject>();
        live->CopyFrom(Room_Get(0), true);
        int n = 0;
        for (CInstance* i = live->m_active.head; i != nullptr; i = i->m_next) {
            if (n++ % 2 != 0) continue;
            i->m_markedForDeletion = 1;
            ++g_DestroyedCount;
        }
        state.ResumeTiming();
        live->RemoveDestroyed();
    }
    state.SetItemsProcessed(state.iterations() * kInstances / 2);
}
BENCHMARK(BM_RemoveHalfDestroyed)->Unit(benchmark::kMillisecond);

// Inserting instances of random depths into a list of `range(0)` instances.
void BM_InsertByDepth(benchmark::State& state)
{
    LoadBenchGame();
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(7);
    std::vector<CInstance*> instances;
    for (int i = 0; i < count; ++i) {
        instances.push_back(new CInstance(0, 0, i, 0, false));
        instances.back()->depth = static_cast<float>(random() % 200);
    }
    for (auto _ : state) {
        InstanceList list;
        for (CInstance* i : instances) InstanceList_InsertByDepth(list, i);
        benchmark::DoNotOptimize(list.head);
    }
    state.SetItemsProcessed(state.iterations() * count);
    for (CInstance* i : instances) delete i;
}
BENCHMARK(BM_InsertByDepth)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_InstanceMapFind(benchmark::State& state)
{
    LoadBenchGame();
    RoomObject live;
    live.CopyFrom(Room_Get(0), true);
    int32_t id = 100001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(InstanceMap::Find(id));
        id = id == 100000 + kInstances ? 100001 : id + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceMapFind);

// The deepest object of a chain looking up its head's step event, and a
// collision event found through the other object's ancestors.
void BM_FindInheritedEvent(benchmark::State& state)
{
    LoadBenchGame();
    const ObjectRecord* deepest = Object_Get(kChain - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Object_FindEvent(deepest, 3, 0));
        benchmark::DoNotOptimize(Object_FindEvent(deepest, 4, 2 * kChain - 1));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FindInheritedEvent);

void BM_BuildEventLists(benchmark::State& state)
{
    LoadBenchGame();
    for (auto _ : state) ObjectLists_Build();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BuildEventLists)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
