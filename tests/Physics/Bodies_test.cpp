// Bodies: impulses, forces and torques move dynamic bodies only, materials
// per fixture id, fixture removal, the overlap test, and a body released in
// the world it belongs to whichever room is being run.
#include "Physics/PhysicsRoom.h"

namespace BodiesTests {

// Pushes Box2D bodies through the physics built-ins and compares the resulting velocities with
// ones worked out by hand. The tests on this fixture begin with StartBoxes, act on an instance,
// then read the Box2D body through B or the runner's wrapper through Body. Impulses show at once,
// while forces and torques show only after Run_DoStep has advanced the world by 1/60 s.
// PhysicsRestitution builds a world with gravity instead. Later tests free worlds and instances in
// either order.
class PhysicsBodies : public PhysicsRoom {
protected:
    // Without gravity: a dynamic box (100001, 16 x 16 pixels, density 1, so
    // 2.56 kg) and a static one (100002) far apart.
    void StartBoxes()
    {
        StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}, {400, 100, 0, 100002}}, 60, 0);
        // Sizes are half extents. At a tenth of a metre a pixel the box is 1.6 m wide, and 1.6 x
        // 1.6 x 1 gives the 2.56 kg. Density 0 makes the other box static.
        BindBox(I(100001), 8, 8, 1);
        BindBox(I(100002), 8, 8, 0);
    }

    static b2Body* B(int32_t id) { return Body(I(id))->m_body; }
};

TEST_F(PhysicsBodies, AnImpulseChangesTheVelocityByItOverTheMass)
{
    StartBoxes();
    const float mass = B(100001)->GetMass();
    EXPECT_NEAR(mass, 2.56f, 1e-5f);
    // Through the centre: no spin; in pixels for the point, unscaled impulse.
    EXPECT_EQ(CallReal("physics_apply_impulse", {Num(100), Num(100), Num(5.12), Num(0)}, I(100001)), 0);
    EXPECT_NEAR(B(100001)->GetLinearVelocity().x, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(B(100001)->GetAngularVelocity(), 0);
    // Off the centre it also spins the body.
    CallReal("physics_apply_impulse", {Num(100), Num(108), Num(1), Num(0)}, I(100001));
    // The point lies 0.8 m below the centre, so a push of 1 to the right gives an angular impulse
    // of 0 x 0 - 0.8 x 1 = -0.8.
    EXPECT_LT(B(100001)->GetAngularVelocity(), 0);
    // A static body ignores it.
    CallReal("physics_apply_impulse", {Num(400), Num(100), Num(5), Num(0)}, I(100002));
    EXPECT_FLOAT_EQ(B(100002)->GetLinearVelocity().x, 0);
}

TEST_F(PhysicsBodies, AForceActsForOneStepAndIsThenCleared)
{
    StartBoxes();
    // 2.56 x 60 acting for 1/60 s is an impulse of 2.56, which brings 2.56 kg to a speed of 1. The
    // second step must add nothing.
    CallReal("physics_apply_force", {Num(100), Num(100), Num(0), Num(2.56 * 60)}, I(100001));
    Run_DoStep();
    EXPECT_NEAR(B(100001)->GetLinearVelocity().y, 1.0f, 1e-4f);
    Run_DoStep();
    EXPECT_NEAR(B(100001)->GetLinearVelocity().y, 1.0f, 1e-4f);
}

TEST_F(PhysicsBodies, LocalPushesAreTurnedWithTheBody)
{
    StartBoxes();
    // A quarter turn points the body's own x axis along the world's y, so local pushes along x
    // show up as y velocity.
    B(100001)->SetTransform(B(100001)->GetPosition(), 3.1415927f / 2);
    CallReal("physics_apply_local_impulse", {Num(0), Num(0), Num(2.56), Num(0)}, I(100001));
    EXPECT_NEAR(B(100001)->GetLinearVelocity().x, 0, 1e-5f);
    EXPECT_NEAR(B(100001)->GetLinearVelocity().y, 1.0f, 1e-5f);
    CallReal("physics_apply_local_force", {Num(0), Num(0), Num(2.56 * 60), Num(0)}, I(100001));
    Run_DoStep();
    EXPECT_NEAR(B(100001)->GetLinearVelocity().y, 2.0f, 1e-4f);
}

TEST_F(PhysicsBodies, TorqueAndAngularImpulseTurnDynamicBodiesOnly)
{
    StartBoxes();
    // An angular impulse equal to the inertia gives exactly 1 radian a second, and 60 times that
    // as a torque adds another 1 over one step.
    const float inertia = B(100001)->GetInertia();
    CallReal("physics_apply_angular_impulse", {Num(inertia)}, I(100001));
    EXPECT_NEAR(B(100001)->GetAngularVelocity(), 1.0f, 1e-5f);
    CallReal("physics_apply_torque", {Num(inertia * 60)}, I(100001));
    Run_DoStep();
    EXPECT_NEAR(B(100001)->GetAngularVelocity(), 2.0f, 1e-4f);
    CallReal("physics_apply_torque", {Num(100)}, I(100002));
    CallReal("physics_apply_angular_impulse", {Num(100)}, I(100002));
    EXPECT_FLOAT_EQ(B(100002)->GetAngularVelocity(), 0);
}

TEST_F(PhysicsBodies, MassPropertiesReplaceTheComputedMass)
{
    StartBoxes();
    CallReal("physics_mass_properties", {Num(4), Num(0), Num(0), Num(10)}, I(100001));
    EXPECT_FLOAT_EQ(B(100001)->GetMass(), 4);
    CallReal("physics_apply_impulse", {Num(100), Num(100), Num(4), Num(0)}, I(100001));
    EXPECT_NEAR(B(100001)->GetLinearVelocity().x, 1.0f, 1e-5f);
    // An inertia below what the centre's offset needs is refused, not asserted.
    CallReal("physics_mass_properties", {Num(4), Num(100), Num(0), Num(1)}, I(100001));
    // Box2D takes the inertia about the body's origin and subtracts mass times the squared offset
    // of the centre. With mass 4, half a metre already uses up an inertia of 1, so the old mass
    // and centre have to stay.
    EXPECT_FLOAT_EQ(B(100001)->GetMass(), 4);
    EXPECT_NEAR(B(100001)->GetLocalCenter().x, 0, 1e-6f);
}

TEST_F(PhysicsBodies, MaterialsArePerFixtureIdAndDensityChangesTheMass)
{
    StartBoxes();
    CInstance* box = I(100001);
    EXPECT_FLOAT_EQ(CallReal("physics_get_friction", {Num(0)}, box), 0.2f);
    CallReal("physics_set_friction", {Num(0), Num(0.9)}, box);
    CallReal("physics_set_restitution", {Num(0), Num(0.5)}, box);
    CallReal("physics_set_density", {Num(0), Num(2)}, box);
    EXPECT_FLOAT_EQ(CallReal("physics_get_friction", {Num(0)}, box), 0.9f);
    EXPECT_FLOAT_EQ(CallReal("physics_get_restitution", {Num(0)}, box), 0.5f);
    EXPECT_FLOAT_EQ(CallReal("physics_get_density", {Num(0)}, box), 2);
    // Box2D does not update a body's mass when a fixture's density is set, so the doubled mass
    // shows that it was recomputed as well.
    EXPECT_NEAR(B(100001)->GetMass(), 5.12f, 1e-5f);
    // An id the body never handed out reads 0; an instance without a body -1.
    EXPECT_EQ(CallReal("physics_get_friction", {Num(7)}, box), 0);
    CInstance plain(0, 0, 100003, 0, false);
    EXPECT_EQ(CallReal("physics_get_friction", {Num(0)}, &plain), -1);
    EXPECT_NE(LastError().find("The instance does not have an associated physics representation"),
              std::string::npos);
}

class PhysicsRestitution : public PhysicsBodies, public ::testing::WithParamInterface<float> {};

TEST_P(PhysicsRestitution, RestitutionDecidesWhetherABoxBouncesOffTheFloor)
{
    StartWorld({Object("obj_box", {{EVENT_COLLISION, 1, 0}}), Object("obj_floor", {})},
               {{100, 100, 0, 100001}, {100, 200, 1, 100002}});
    PhysicsFixture* f = BoxFixture(8, 8, 1);
    // Set before binding, so that the bound fixture starts with it. The floor's value can stay as
    // it is, because Box2D by default uses the larger restitution of the two.
    f->m_definition.restitution = GetParam();
    World()->BindFixture(f, I(100001), 0, 0);
    BindBox(I(100002), 100, 10, 0);
    float highest = 0;
    for (int i = 0; i < 120; ++i) {
        Run_DoStep();
        // The box rests at y 182: the floor's top is at 190 and the box reaches 8 below its
        // centre. Heights count only once a collision has been logged, or the 82 pixels it starts
        // above that would pass for a bounce.
        if (!LoopGame::Of(EVENT_COLLISION).empty()) highest = std::max(highest, 182 - I(100001)->y);
    }
    if (GetParam() > 0) EXPECT_GT(highest, 20) << "bounced";
    else EXPECT_LT(highest, 1) << "stayed";
}

INSTANTIATE_TEST_SUITE_P(Materials, PhysicsRestitution, ::testing::Values(0.0f, 0.8f));

TEST_F(PhysicsBodies, SettingAVelocityOnAStaticBodyMakesItKinematic)
{
    StartBoxes();
    Body(I(100002))->SetLinearVelocity(0, 0);
    EXPECT_EQ(B(100002)->GetType(), b2_staticBody);
    // A static body cannot move in Box2D, so a velocity other than zero needs the change of type.
    Body(I(100002))->SetLinearVelocity(1, 0);
    EXPECT_EQ(B(100002)->GetType(), b2_kinematicBody);
    Run_DoStep();
    // 1 metre a second for 1/60 s is about 0.0167 m, or 0.167 pixels.
    EXPECT_NEAR(I(100002)->x, 400 + 1 / 60.0f / kScale, 1e-3f);
}

TEST_F(PhysicsBodies, RemovingAFixtureKeepsItsIdTaken)
{
    StartBoxes();
    BindBox(I(100001), 2, 2, 1);
    EXPECT_EQ(CallReal("physics_remove_fixture", {Num(100001), Num(0)}), 1);
    EXPECT_EQ(CallReal("physics_remove_fixture", {Num(100001), Num(0)}), 0);
    // Ids 0 and 1 were handed out before. Although 0 is free again the new fixture gets 2, so an
    // old id does not come to mean another fixture.
    EXPECT_EQ(BindBox(I(100001), 2, 2, 1), 2);
    EXPECT_EQ(CallReal("physics_remove_fixture", {Num(100077), Num(1)}), -1);
    EXPECT_NE(LastError().find("  is not valid."), std::string::npos);
    // Every instance of the object: the last one's answer (100002 has no id 1).
    EXPECT_EQ(CallReal("physics_remove_fixture", {Num(0), Num(1)}), 0);
    // The 0 above hides that the first instance did lose its fixture.
    EXPECT_EQ(Body(I(100001))->FixtureById(1), nullptr);
}

TEST_F(PhysicsBodies, TheOverlapTestPlacesTheCallersFixturesAndTriesTheTargets)
{
    StartBoxes();
    CInstance* box = I(100001);
    // At the static box's place it overlaps it; at its own place only itself.
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(400), Num(100), Num(45), Num(100002)}, box), 1);
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(200), Num(100), Num(0), Num(100002)}, box), 0);
    // Trying other places has not moved the real body: it still spans x 92 to 108, which the box
    // placed at 110 overlaps from 102.
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(110), Num(100), Num(0), Num(-1)}, box), 1);
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(200), Num(100), Num(0), Num(-3)}, box), 0);
    // At 395 the box spans 387 to 403 and reaches the static one, which starts at 392.
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(395), Num(100), Num(0), Num(-3)}, box), 1);
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(395), Num(100), Num(0), Num(0)}, box), 1);
    EXPECT_EQ(CallReal("physics_test_overlap", {Num(395), Num(100), Num(0), Num(100055)}, box), 0);
    EXPECT_NE(LastError().find("physics_test_overlap:   is not valid."), std::string::npos);
}

TEST_F(PhysicsBodies, ABodyIsDestroyedInItsOwnWorldWhenItsInstanceLeftTheRoom)
{
    StartBoxes();
    // The instance and its body live in a world that is not the current
    // room's (it left that room with its body).
    auto* away = new PhysicsWorld(kScale, 60);
    auto* traveller = new CInstance(0, 0, 100050, 0, true);
    away->BindFixture(BoxFixture(4, 4, 1), traveller, 0, 0);
    ASSERT_EQ(away->World()->GetBodyCount(), 1);
    const int32_t here = World()->World()->GetBodyCount();
    delete traveller;
    EXPECT_EQ(away->World()->GetBodyCount(), 0);
    EXPECT_EQ(World()->World()->GetBodyCount(), here);
    delete away;
}

TEST_F(PhysicsBodies, AWorldFreedBeforeItsInstancesLeavesThemWithoutABody)
{
    StartBoxes();
    auto* away = new PhysicsWorld(kScale, 60);
    CInstance traveller(0, 0, 100050, 0, false);
    away->BindFixture(BoxFixture(4, 4, 1), &traveller, 0, 0);
    delete away;
    // The traveller is destroyed after the world, at the end of the scope, so a pointer left in
    // place would lead to a body already freed.
    EXPECT_EQ(traveller.m_physicsBody, nullptr);
}

TEST_F(PhysicsBodies, BodyBuiltinsReportAMissingBodyOrWorld)
{
    StartBoxes();
    CInstance* plain = new CInstance(0, 0, 100060, 0, false);
    for (const char* routine : {"physics_apply_force", "physics_apply_impulse", "physics_apply_local_force",
                                "physics_apply_local_impulse", "physics_mass_properties", "physics_test_overlap"}) {
        // Without clearing, one routine could pass on the message left by the one before.
        g_error.last.clear();
        EXPECT_EQ(CallReal(routine, {Num(0), Num(0), Num(0), Num(0)}, plain), 0) << routine;
        EXPECT_NE(LastError().find("The instance does not have an associated physics representation"),
                  std::string::npos)
            << routine;
    }
    delete plain;
    // With a body but no world only the torque still acts.
    PhysicsWorld* world = World();
    // Only the room's pointer is taken away. The world itself lives on and has to be put back
    // before Run_DoStep, or the torque would have no step to act in.
    g_currentRoom.room->m_physicsWorld = nullptr;
    g_error.last.clear();
    CallReal("physics_apply_impulse", {Num(0), Num(0), Num(5), Num(0)}, I(100001));
    EXPECT_NE(LastError().find("The current room does not have a physics world representation"), std::string::npos);
    CallReal("physics_apply_torque", {Num(B(100001)->GetInertia() * 60)}, I(100001));
    g_currentRoom.room->m_physicsWorld = world;
    Run_DoStep();
    EXPECT_NEAR(B(100001)->GetAngularVelocity(), 1.0f, 1e-4f);
    // Had the impulse been applied, this would be 5 / 2.56, about 1.95.
    EXPECT_FLOAT_EQ(B(100001)->GetLinearVelocity().x, 0);
}

} // namespace BodiesTests
