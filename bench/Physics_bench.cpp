// Physics: 2,000 boxes settling in a container. A room's physics world (0.1
// metres a pixel, gravity 10 m/s², 60 steps a second, 10 iterations) holds
// 2,000 dynamic boxes of 16 × 16 pixels (density 1, friction 0.2) stacked
// in 50 rows of 40 over a static floor between two static walls; the boxes
// have a collision event with each other and with the container, so every
// solved contact becomes a collision event. A step is the world's whole
// update: the Box2D step, the write-back of every instance's position and
// angle, and the contacts performed as events. The first steps run untimed
// as a warm-up; the clock then runs over the next steps of the settling.
// Prints the steps a second; bench/compare_love_physics.sh runs the same
// scene with LOVE's love.physics (bench/love_physics/main.lua), which reads
// every body's position and angle and counts contacts in a post-solve
// callback each step.
//
// Options: --steps N (timed steps), --warmup N.
#include "BenchFixtures.h"
#include "LoveScene.h"

#include "Code/Code_Compiled.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Function/Function_Physics.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_Main.h"
#include "Physics/Physics_Seam.h"
#include "Physics/Physics_World.h"
#include "Platform/Platform_Timing.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Instance.h"
#include "Run/Run_InstanceMap.h"
#include "Run/Run_Room.h"

#include <cstdio>

namespace {

constexpr int kColumns = 40, kRows = 50, kBoxes = kColumns * kRows;
constexpr int32_t kFirstBox = 100001;
constexpr float kScale = 0.1f;

int64_t g_events = 0;

void CountingCollision(CInstance*, CInstance*)
{
    ++g_events;
}

const RoutineEntry kRoutines[] = {{"lwl_Object_obj_box_Collision", CountingCollision, nullptr}};
NameRecord* kNoNames[] = {nullptr};

CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    *record = CompiledCodeLinkRecord{nullptr, 0, 0, 0, 1, kNoNames, kNoNames, kRoutines, &g_traceHead};
    return record;
}

// The scene's layout in pixels, shared with the LOVE scene: box centres on
// a 20-pixel grid, every other row shifted by 4 pixels; the floor's and the
// walls' centres and half sizes.
struct Wall {
    float x, y, halfWidth, halfHeight;
};
const Wall kWalls[] = {{420, 1210, 440, 10}, {0, 650, 10, 570}, {840, 650, 10, 570}};

float BoxX(int i)
{
    return 30.0f + float(i % kColumns) * 20.0f + float((i / kColumns) % 2) * 4.0f;
}

float BoxY(int i)
{
    return 1190.0f - float(i / kColumns) * 20.0f;
}

void StartScene()
{
    BenchFixtures::InitTables(Fill);
    Physics_RegisterModule();
    Physics_RegisterBuiltins();
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::ObjectSpec box, wall;
    box.name = "obj_box";
    box.events = {{4, 0, 0}, {4, 1, 0}};
    wall.name = "obj_wall";
    DataFile::Objt(w, {box, wall});
    DataFile::RoomSpec room;
    room.name = "room_bench";
    room.width = 860;
    room.height = 1240;
    room.speed = 60;
    room.usesPhysics = true;
    room.gravityX = 0;
    room.gravityY = 10;
    room.pixelsToMetres = kScale;
    for (int i = 0; i < kBoxes; ++i) room.instances.push_back({int32_t(BoxX(i)), int32_t(BoxY(i)), 0, kFirstBox + i});
    for (int i = 0; i < 3; ++i)
        room.instances.push_back({int32_t(kWalls[i].x), int32_t(kWalls[i].y), 1, kFirstBox + kBoxes + i});
    DataFile::Room(w, {room});
    w.Strg();
    BenchFixtures::LoadFile(w);
    Run_Start();

    auto* world = static_cast<PhysicsWorld*>(g_currentRoom.room->m_physicsWorld);
    PhysicsFixture* boxFixture = PhysicsFixture_Create();
    boxFixture->SetBoxShape(8 * kScale, 8 * kScale);
    boxFixture->m_definition.density = 1;
    for (int i = 0; i < kBoxes; ++i) world->BindFixture(boxFixture, InstanceMap::Find(kFirstBox + i), 0, 0);
    for (int i = 0; i < 3; ++i) {
        PhysicsFixture* wallFixture = PhysicsFixture_Create();
        wallFixture->SetBoxShape(kWalls[i].halfWidth * kScale, kWalls[i].halfHeight * kScale);
        world->BindFixture(wallFixture, InstanceMap::Find(kFirstBox + kBoxes + i), 0, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = LoveScene::Option(argc, argv, "--steps", 300);
    const int warmup = LoveScene::Option(argc, argv, "--warmup", 30);
    StartScene();
    void* world = g_currentRoom.room->m_physicsWorld;
    for (int i = 0; i < warmup; ++i) PhysicsWorldUpdate(world, 60, false);
    g_events = 0;
    const int64_t start = Timing_Microseconds();
    for (int i = 0; i < steps; ++i) PhysicsWorldUpdate(world, 60, false);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;
    const CInstance* top = InstanceMap::Find(kFirstBox + kBoxes - 1);
    std::printf("loomwright: %d steps of %d boxes in %.3f s (%lld collision events, top box at y %.1f), %.1f fps\n",
                steps, kBoxes, seconds, static_cast<long long>(g_events), double(top->y), double(steps) / seconds);
    return 0;
}
