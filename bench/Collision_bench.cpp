// The collision pass and the place query over 10,000 instances. A room holds
// 5,000 instances of obj_a, which has a collision event with obj_b, and 5,000
// of obj_b, 16 × 16 boxes scattered over 2,560 × 2,560 pixels, each moving
// by its own speed and wrapping at the edges. The side-by-side benchmark
// steps the same boxes through Box2D's dynamic tree in the same run (moving
// every proxy and querying every moved one for its A-B overlaps) and reports
// the paired ratios of our time to Box2D's, with the pair counts checked
// equal. place_meeting is measured with and without the collision index.
#include "BenchFixtures.h"

#include "Code/Code_Compiled.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Motion/Motion_Instance.h"
#include "Option/Option_RunnerOptions.h"
#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Room.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kInstances = 10000;
constexpr float kWorld = 2560;
constexpr int32_t kFirstId = 100001;
constexpr int kStepsPerSample = 20;

int64_t g_events = 0;

void CountingCollision(CInstance*, CInstance*)
{
    ++g_events;
}

const RoutineEntry kRoutines[] = {{"lwl_Object_obj_a_Collision_obj_b", CountingCollision, nullptr}};
NameRecord* kNoNames[] = {nullptr};

CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    *record = CompiledCodeLinkRecord{nullptr, 0, 0, 0, 1, kNoNames, kNoNames, kRoutines, &g_traceHead};
    return record;
}

struct Mover {
    float x, y, vx, vy;
};
std::vector<Mover> g_movers; // the starting places and speeds, shared by both sides

float Wrap(float v)
{
    return v < 0 ? v + kWorld : v >= kWorld ? v - kWorld : v;
}

void StartBenchGame()
{
    static bool started = false;
    if (started) return;
    started = true;
    BenchFixtures::InitTables(Fill);
    SpriteNameMap::Init();
    Sprite_RegisterModule();
    Collision_InstallHooks();
    Motion_InstallHooks();
    CSprite* box = Sprite_ByIndex(Sprite_AddNew());
    box->m_width = box->m_height = 16;
    box->m_xOrigin = box->m_yOrigin = 8;
    box->m_bbox = SpriteRect{0, 0, 15, 15};
    box->m_numFrames = 1;
    box->m_precise = false;
    g_RunnerOptions.flags |= OPTION_COLLISION_RTREE;

    uint32_t state = 2024;
    const auto next = [&state](float range) {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24) * range;
    };
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::ObjectSpec a, b;
    a.name = "obj_a";
    a.sprite = b.sprite = 0;
    a.events = {{4, 1, 0}};
    b.name = "obj_b";
    DataFile::Objt(w, {a, b});
    DataFile::RoomSpec room;
    room.name = "room_bench";
    room.width = room.height = int32_t(kWorld);
    for (int i = 0; i < kInstances; ++i) {
        const Mover m{std::floor(next(kWorld)), std::floor(next(kWorld)), next(4) - 2, next(4) - 2};
        g_movers.push_back(m);
        room.instances.push_back({int32_t(m.x), int32_t(m.y), i % 2, kFirstId + i});
    }
    DataFile::Room(w, {room});
    w.Strg();
    BenchFixtures::LoadFile(w);
    Run_Start();
}

// Our side: every instance moved by its speed, then the collision pass.
class EngineSide {
public:
    EngineSide()
    {
        for (int i = 0; i < kInstances; ++i) m_instances.push_back(InstanceMap::Find(kFirstId + i));
        Reset();
    }
    void Reset()
    {
        for (int i = 0; i < kInstances; ++i) m_instances[size_t(i)]->SetPosition(g_movers[size_t(i)].x, g_movers[size_t(i)].y);
        Collision_Pass();
    }
    int64_t Step()
    {
        for (int i = 0; i < kInstances; ++i) {
            CInstance* c = m_instances[size_t(i)];
            const Mover& m = g_movers[size_t(i)];
            c->SetPosition(Wrap(c->x + m.vx), Wrap(c->y + m.vy));
        }
        const int64_t before = g_events;
        Collision_Pass();
        return g_events - before;
    }

private:
    std::vector<CInstance*> m_instances;
};

// Box2D's side: the same boxes (the instances' integer boxes, edges
// inclusive) moved through the dynamic tree, every moved proxy queried.
class Box2DSide {
public:
    Box2DSide()
    {
        for (int i = 0; i < kInstances; ++i) {
            m_x.push_back(g_movers[size_t(i)].x);
            m_y.push_back(g_movers[size_t(i)].y);
            m_boxes.push_back(BoxAt(m_x.back(), m_y.back()));
            m_proxies.push_back(m_tree.CreateProxy(m_boxes.back(), reinterpret_cast<void*>(intptr_t(i))));
        }
    }
    void Reset()
    {
        for (int i = 0; i < kInstances; ++i) Move(i, g_movers[size_t(i)].x, g_movers[size_t(i)].y);
    }
    int64_t Step()
    {
        for (int i = 0; i < kInstances; ++i) Move(i, Wrap(m_x[size_t(i)] + g_movers[size_t(i)].vx), Wrap(m_y[size_t(i)] + g_movers[size_t(i)].vy));
        m_pairs = 0;
        for (m_query = 0; m_query < kInstances; ++m_query) m_tree.Query(this, m_boxes[size_t(m_query)]);
        return m_pairs;
    }
    bool QueryCallback(int32_t proxy)
    {
        const int other = int(reinterpret_cast<intptr_t>(m_tree.GetUserData(proxy)));
        // Every proxy moved: each pair is counted from its lower index.
        if (other <= m_query || (other % 2) == (m_query % 2)) return true;
        if (b2TestOverlap(m_boxes[size_t(other)], m_boxes[size_t(m_query)])) ++m_pairs;
        return true;
    }

private:
    static b2AABB BoxAt(float x, float y)
    {
        // The instance's box: left = trunc(x - 8), right = left + 15, likewise y.
        const float left = std::trunc(x - 8), top = std::trunc(y - 8);
        b2AABB box;
        box.lowerBound.Set(left, top);
        box.upperBound.Set(left + 15, top + 15);
        return box;
    }
    void Move(int i, float x, float y)
    {
        const b2Vec2 displacement(x - m_x[size_t(i)], y - m_y[size_t(i)]);
        m_x[size_t(i)] = x;
        m_y[size_t(i)] = y;
        m_boxes[size_t(i)] = BoxAt(x, y);
        m_tree.MoveProxy(m_proxies[size_t(i)], m_boxes[size_t(i)], displacement);
    }

    b2DynamicTree m_tree;
    std::vector<int32_t> m_proxies;
    std::vector<float> m_x, m_y;
    std::vector<b2AABB> m_boxes;
    int m_query = 0;
    int64_t m_pairs = 0;
};

template <class Side>
double SecondsFor(Side& side, int64_t& pairs)
{
    side.Reset();
    pairs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kStepsPerSample; ++s) pairs += side.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CollisionPass(benchmark::State& state)
{
    StartBenchGame();
    static EngineSide engine;
    int64_t pairs = 0;
    for (auto _ : state) pairs += engine.Step();
    state.counters["pairs_per_step"] = double(pairs) / double(state.iterations());
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMicrosecond);

void BM_Box2DDynamicTree(benchmark::State& state)
{
    StartBenchGame();
    static Box2DSide box2d;
    int64_t pairs = 0;
    for (auto _ : state) pairs += box2d.Step();
    state.counters["pairs_per_step"] = double(pairs) / double(state.iterations());
}
BENCHMARK(BM_Box2DDynamicTree)->Unit(benchmark::kMicrosecond);

// Seven pairs of samples, each of 20 steps from the same start on each side,
// taken alternately after one warm-up pair; the ratio is ours over Box2D's.
void BM_CollisionPassBesideBox2D(benchmark::State& state)
{
    StartBenchGame();
    static EngineSide engine;
    static Box2DSide box2d;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (int pair = 0; pair <= 7; ++pair) {
            int64_t ourPairs = 0, theirPairs = 0;
            const double ours = SecondsFor(engine, ourPairs);
            const double theirs = SecondsFor(box2d, theirPairs);
            if (ourPairs != theirPairs) {
                state.SkipWithError("the two sides found different pairs");
                return;
            }
            if (pair > 0) ratios.push_back(ours / theirs);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_CollisionPassBesideBox2D)->Iterations(1)->Unit(benchmark::kMillisecond);

// place_meeting against obj_b from random places; argument 1 with the index.
void BM_PlaceMeeting(benchmark::State& state)
{
    StartBenchGame();
    if (state.range(0) == 0) g_RunnerOptions.flags &= ~uint32_t(OPTION_COLLISION_RTREE);
    CInstance* self = InstanceMap::Find(kFirstId);
    uint32_t seed = 7;
    int64_t meetings = 0;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const float x = float(seed >> 20) * (kWorld / 4096), y = float((seed >> 8) & 4095) * (kWorld / 4096);
        meetings += Command_PlaceMeeting(self, 1, x, y) ? 1 : 0;
    }
    g_RunnerOptions.flags |= OPTION_COLLISION_RTREE;
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["met"] = double(meetings) / double(state.iterations());
}
BENCHMARK(BM_PlaceMeeting)->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
