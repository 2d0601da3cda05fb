// The world's step: a falling box lands on a static floor at the step the
// integration gives, the sub-steps the update speed and the room speed make,
// the write-back of position and angle, and the steps that do nothing, or
// everything but the simulation.
#include "Physics/PhysicsRoom.h"

#include "Motion/Motion_Instance.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace WorldTests {

constexpr float kPi = 3.1415927f;

class PhysicsWorldStep : public PhysicsRoom {
protected:
    // A box (object 0, instance 100001, 16 x 16 pixels at (100, 100)) that
    // has a collision event with the floor (object 1, instance 100002,
    // 200 x 20 pixels centred at (100, 200)).
    void StartBoxOverFloor(int32_t speed = 60, float gy = 10)
    {
        StartWorld({Object("obj_box", {{EVENT_COLLISION, 1, 0}}), Object("obj_floor", {})},
                   {{100, 100, 0, 100001}, {100, 200, 1, 100002}}, speed, gy);
        BindBox(I(100001), 8, 8, 1);
        BindBox(I(100002), 100, 10, 0);
    }
};

TEST_F(PhysicsWorldStep, AFallingBoxLandsOnTheFloorAtTheStepItsFallGives)
{
    StartBoxOverFloor();
    // Box2D's integration, one step of 1/60 s a game step: the velocity
    // first, then the position. The first contact is solved in the step that
    // starts with the gap within the two polygons' skins, or in the step
    // whose motion would carry the box to within the linear slop of the
    // floor (its continuous collision stops the box there).
    const float dt = 1.0f / 60, floorTop = 19.0f;
    float bottom = 10.8f, v = 0;
    int expected = 0;
    for (int step = 1; step < 200 && expected == 0; ++step) {
        const float gapBefore = floorTop - bottom;
        v += 10 * dt;
        bottom += v * dt;
        if (gapBefore <= 2 * b2_polygonRadius || floorTop - bottom <= b2_linearSlop) expected = step;
    }
    ASSERT_GT(expected, 1);

    int step = 0, landedAt = 0;
    LoopGame::actions[0] = [&](CInstance*, CInstance*) {
        if (landedAt == 0) landedAt = step;
    };
    for (step = 1; step <= expected + 60; ++step) Run_DoStep();
    EXPECT_EQ(landedAt, expected);
    // At rest on the floor's top (190), within Box2D's allowed overlap.
    EXPECT_NEAR(I(100001)->y, 182.0f, 0.2f);
    EXPECT_FLOAT_EQ(I(100002)->y, 200.0f);
}

struct SubStepCase {
    int32_t updateSpeed, roomSpeed;
    std::vector<float> steps; // seconds
};

class PhysicsSubSteps : public PhysicsWorldStep, public ::testing::WithParamInterface<SubStepCase> {};

TEST_P(PhysicsSubSteps, TheUpdateSpeedOverTheRoomSpeedGivesTheSteps)
{
    const SubStepCase& c = GetParam();
    StartBoxOverFloor(c.roomSpeed);
    World()->m_updateSpeed = c.updateSpeed;
    const float before = Body(I(100001))->m_body->GetPosition().y;
    Run_DoStep();
    float v = 0, fallen = 0;
    for (float h : c.steps) {
        v += 10 * h;
        fallen += v * h;
    }
    EXPECT_NEAR(Body(I(100001))->m_body->GetPosition().y - before, fallen, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PhysicsSubSteps,
                         ::testing::Values(SubStepCase{60, 30, {1.0f / 60, 1.0f / 60}},
                                           SubStepCase{30, 60, {1.0f / 60}},
                                           SubStepCase{45, 30, {1.0f / 45, 0.5f / 45}},
                                           SubStepCase{60, 60, {1.0f / 60}}));

TEST_F(PhysicsWorldStep, WriteBackPlacesTheInstanceAtTheBodyPlusItsRotatedOffset)
{
    StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}}, 60, 0);
    CInstance* box = I(100001);
    box->SetImageAngle(90);
    PhysicsFixture* f = BoxFixture(8, 8, 1);
    ASSERT_EQ(World()->BindFixture(f, box, 10, 0), 0);
    b2Body* body = Body(box)->m_body;
    // The body's angle is -90 degrees and its origin 10 pixels below.
    EXPECT_FLOAT_EQ(body->GetAngle(), -kPi / 2);
    EXPECT_NEAR(body->GetPosition().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, 11.0f, 1e-5f);

    Body(box)->SetAngularVelocity(-90); // degrees a second
    Run_DoStep();
    const float theta = body->GetAngle();
    EXPECT_NEAR(theta, -kPi / 2 - kPi / 2 / 60, 1e-5f);
    EXPECT_FLOAT_EQ(box->image_angle, -theta * 180.0f / kPi);
    EXPECT_NEAR(box->x, body->GetPosition().x / kScale + std::cos(theta) * 10, 1e-3f);
    EXPECT_NEAR(box->y, body->GetPosition().y / kScale + std::sin(theta) * 10, 1e-3f);
    EXPECT_EQ(box->m_bboxDirty, 1);
}

TEST_F(PhysicsWorldStep, ARoomSpeedOfZeroMovesNothingAndWritesNothingBack)
{
    StartBoxOverFloor();
    CInstance* box = I(100001);
    Body(box)->m_body->SetTransform(b2Vec2(10, 18.1f), 0); // touching the floor
    World()->Update(0, false);
    EXPECT_FLOAT_EQ(box->y, 100.0f);
    EXPECT_FLOAT_EQ(Body(box)->m_body->GetPosition().y, 18.1f);
    EXPECT_TRUE(LoopGame::Of(EVENT_COLLISION).empty());
}

TEST_F(PhysicsWorldStep, AnUpdateSpeedOfZeroStillClearsForcesWritesBackAndPerformsContacts)
{
    StartBoxOverFloor();
    CInstance* box = I(100001);
    PhysicsBody* body = Body(box);
    // Touching the floor, with a contact gathered by a step of Box2D's own.
    body->m_body->SetTransform(b2Vec2(10, 18.19f), 0);
    World()->World()->Step(1.0f / 60, 10, 10);
    ASSERT_EQ(World()->Contacts().Count(), 1);
    body->m_body->SetTransform(b2Vec2(10, 5), 0);
    body->m_body->SetLinearVelocity(b2Vec2(0, 0));
    body->ApplyForce(10, 5, 0, -1000);

    World()->m_updateSpeed = 0;
    Run_DoStep();
    EXPECT_FLOAT_EQ(body->m_body->GetPosition().y, 5.0f); // not stepped
    EXPECT_FLOAT_EQ(box->y, 50.0f);                      // written back
    EXPECT_EQ(LoopGame::Of(EVENT_COLLISION).size(), 1u);  // performed
    EXPECT_EQ(World()->Contacts().Count(), 0);

    // The force was cleared: the next step falls under gravity alone.
    World()->m_updateSpeed = 60;
    Run_DoStep();
    EXPECT_NEAR(body->m_body->GetLinearVelocity().y, 10.0f / 60, 1e-5f);
}

TEST_F(PhysicsWorldStep, KinematicBodiesFollowTheirInstancesPathsAndDynamicOnesDoNot)
{
    // obj_mover (routine 2 at the end of its path) for both; no gravity.
    StartWorld({Object("obj_mover", {{EVENT_OTHER, 8, 2}})}, {{0, 100, 0, 100001}, {0, 300, 0, 100002}}, 60, 0);
    const int32_t line = Path_Add();
    Path_Get(line)->SetClosed(false);
    Path_Get(line)->AddPoint(0, 0, 100);
    Path_Get(line)->AddPoint(30, 0, 100);
    PhysicsFixture* kinematic = BoxFixture(4, 4, 0);
    kinematic->m_kinematic = true;
    World()->BindFixture(kinematic, I(100001), 0, 0);
    BindBox(I(100002), 4, 4, 1);
    for (int32_t id : {100001, 100002}) InstanceMotion_StartPath(I(id), line, 10, 1, 0, true, 0);
    Steps(2);
    // The path moved both instances 20 pixels; only the kinematic body went
    // along, and the write-back put the dynamic one's instance back on its body.
    EXPECT_NEAR(Body(I(100001))->m_body->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(I(100001)->x, 20, 1e-3f);
    EXPECT_NEAR(Body(I(100002))->m_body->GetPosition().x, 0, 1e-5f);
    EXPECT_NEAR(I(100002)->x, 0, 1e-3f);
    Steps(2);
    EXPECT_EQ(LoopGame::Of(EVENT_OTHER, 8).size(), 2u); // both reached the end
    Path_FreeAll();
}

TEST_F(PhysicsWorldStep, APausedWorldStillFollowsPathsButDoesNotStep)
{
    StartBoxOverFloor();
    World()->m_paused = true;
    const float before = Body(I(100001))->m_body->GetPosition().y;
    Steps(3);
    EXPECT_FLOAT_EQ(Body(I(100001))->m_body->GetPosition().y, before);
    EXPECT_FLOAT_EQ(I(100001)->y, 100.0f);
}

TEST_F(PhysicsWorldStep, NonZeroGravityWakesEveryDynamicBodyAndZeroGravityNone)
{
    StartBoxOverFloor();
    b2Body* box = Body(I(100001))->m_body;
    box->SetAwake(false);
    World()->SetGravity(0, 0);
    EXPECT_FALSE(box->IsAwake());
    World()->SetGravity(0, 5);
    EXPECT_TRUE(box->IsAwake());
    EXPECT_FALSE(Body(I(100002))->m_body->IsAwake()); // static bodies sleep
}

TEST_F(PhysicsWorldStep, CreatingTheWorldAgainChangesOnlyItsScaleAndSpeed)
{
    StartBoxOverFloor(30);
    PhysicsWorld* world = World();
    world->SetGravity(0, 5);
    world->m_updateSpeed = 45;
    EXPECT_EQ(CallReal("physics_world_create", {Num(0.05)}), 0);
    ASSERT_EQ(World(), world);
    EXPECT_FLOAT_EQ(world->m_scale, 0.05f);
    EXPECT_EQ(world->m_updateSpeed, 30); // the room's speed
    EXPECT_FLOAT_EQ(world->World()->GetGravity().y, 5);
    EXPECT_EQ(world->World()->GetBodyCount(), 2);
    // The bodies keep their places in metres: the instances move to the new
    // pixel places at the next write-back.
    Run_DoStep();
    EXPECT_NEAR(I(100002)->y, 20.0f / 0.05f, 1e-2f);
    CallReal("physics_world_update_speed", {Num(120)});
    CallReal("physics_world_update_iterations", {Num(4)});
    CallReal("physics_world_gravity", {Num(1), Num(2)});
    CallReal("physics_pause_enable", {Num(1)});
    EXPECT_EQ(world->m_updateSpeed, 120);
    EXPECT_EQ(world->m_iterations, 4);
    EXPECT_FLOAT_EQ(world->World()->GetGravity().x, 1);
    EXPECT_TRUE(world->m_paused);
}

TEST_F(PhysicsWorldStep, WorldBuiltinsReportAMissingRoomOrWorld)
{
    StartWorld({Object("obj_box", {})}, {});
    delete World();
    g_currentRoom.room->m_physicsWorld = nullptr;
    const char* noWorld = "The current room does not have a physics world representation";
    for (const auto& [routine, args, report] :
         {std::tuple{"physics_world_gravity", 2, noWorld}, std::tuple{"physics_world_update_speed", 1, noWorld},
          std::tuple{"physics_world_update_iterations", 1, noWorld},
          std::tuple{"physics_pause_enable", 1,
                     "physics_pause_enable() The current room does not have a physics world representation"}}) {
        g_error.last.clear();
        std::vector<RValue> values;
        for (int i = 0; i < args; ++i) values.push_back(Num(1));
        EXPECT_EQ(CallReal(routine, values), 0) << routine;
        EXPECT_NE(LastError().find(report), std::string::npos) << routine << ": " << LastError();
    }
    // Made anew for the room.
    CallReal("physics_world_create", {Num(0.5)});
    ASSERT_NE(World(), nullptr);
    EXPECT_FLOAT_EQ(World()->m_scale, 0.5f);
    EXPECT_FLOAT_EQ(World()->World()->GetGravity().y, 10);
    // Without a room nothing is made.
    RoomObject* room = g_currentRoom.room;
    g_currentRoom.room = nullptr;
    g_error.last.clear();
    CallReal("physics_world_create", {Num(0.5)});
    EXPECT_NE(LastError().find("No room is available to create a physics world for"), std::string::npos);
    CallReal("physics_world_gravity", {Num(0), Num(1)});
    EXPECT_NE(LastError().find("No room is available to create a physics world for"), std::string::npos);
    g_currentRoom.room = room;
}

TEST_F(PhysicsWorldStep, ACopiedWorldKeepsItsSettingsButNoBodiesOrCategories)
{
    StartBoxOverFloor();
    World()->m_iterations = 4;
    World()->SetGravity(1, 2);
    const PhysicsWorld copy(*World());
    EXPECT_EQ(copy.m_iterations, 4);
    EXPECT_EQ(copy.m_updateSpeed, World()->m_updateSpeed);
    EXPECT_FLOAT_EQ(copy.m_scale, kScale);
    EXPECT_FLOAT_EQ(copy.World()->GetGravity().y, 2.0f);
    EXPECT_EQ(copy.World()->GetBodyCount(), 0);
    EXPECT_EQ(copy.m_slots[0].objectIndex, -1);
    EXPECT_FALSE(copy.m_paused);
}

} // namespace WorldTests
