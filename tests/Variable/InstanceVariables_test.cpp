/*
 * Drives the built-in instance variables by name through the fixture's Set and Real helpers, then
 * checks both the value read back and the instance's own fields. Most tests share one instance,
 * placed in a freshly started game. Where a variable depends on sprites, layers or bounding boxes,
 * the test puts a small lambda into the global service or hook tables before the access that needs
 * it. The conversion of physics values is tested apart from any game, on a body state filled in by
 * hand.
 */
#include "Variable/BuiltinFixture.h"

#include "Variable/Variable_InstancePhysics.h"
#include "Motion/Motion_Instance.h"

#include <cmath>

namespace InstanceVariablesTests {

constexpr int32_t FIRST_ID = 100001;

// Before each test, starts a game whose room holds a single instance of obj_a at (10, 20), and
// keeps that instance in self.
class InstanceVariables : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        StartGame({Object("obj_a", {})}, {RoomWith({{10, 20, 0, FIRST_ID}})});
        self = InstanceMap::Find(FIRST_ID);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use self
        // without a null check.
        ASSERT_NE(self, nullptr);
    }

    CInstance* self = nullptr;
};

// Halves round to the even neighbour: 0.5 reads 0, 2.5 reads 2 and 3.5 reads 4. The flags differ
// on negatives: visible takes -1 as true, while timeline_running takes it as false.
TEST_F(InstanceVariables, FlagsFromTheRoundedSingle)
{
    struct Case {
        const char* name;
        double assigned, reads;
    } cases[] = {
        {"visible", -1, 1}, {"visible", 0.4, 0}, {"visible", 0.6, 1}, {"solid", 2.5, 1},
        {"persistent", 0.5, 0}, {"timeline_running", -1, 0}, {"timeline_running", 1.5, 1},
        {"timeline_loop", 0.5, 0}, {"path_endaction", 2.5, 2}, {"mask_index", 3.5, 4}, {"timeline_index", -0.5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Set(c.name, c.assigned, self)) << c.name << " = " << c.assigned;
        EXPECT_EQ(Real(c.name, self), c.reads) << c.name << " = " << c.assigned;
    }
}

TEST_F(InstanceVariables, DepthChangeQueuesTheInstanceOnlyWhenTheDepthChanges)
{
    // The queue is global, so it is emptied first to make the counts below start from zero.
    PointerList_Clear(g_DepthChangeQueue);
    EXPECT_TRUE(Set("depth", self->depth, self));
    EXPECT_EQ(g_DepthChangeQueue.count, 0) << "the same depth re-sorts nothing";
    // A lambda without captures can reach a static local but not an automatic one. The separate
    // reset matters when the test is repeated in one process, as the initialiser runs only once.
    static int layerCalls = 0;
    layerCalls = 0;
    g_builtinServices.layerInstanceDepthChanged = [](RoomObject*, CInstance*) { ++layerCalls; };
    EXPECT_TRUE(Set("depth", -50, self));
    EXPECT_EQ(self->depth, -50.0f);
    EXPECT_EQ(g_DepthChangeQueue.count, 1);
    EXPECT_EQ(layerCalls, 1);
    // The depth is already -50, so this write must not reach the layer service again.
    Set("depth", -50, self);
    EXPECT_EQ(layerCalls, 1);
}

// image_single reads -1 while image_speed is 1 and the frame once the speed is 0. Writing frame 2
// sets the index and stops the animation; writing -1 sets the speed back to 1.
TEST_F(InstanceVariables, ImageSingle)
{
    self->image_speed = 1;
    self->image_index = 3;
    EXPECT_EQ(Real("image_single", self), -1.0) << "animating";
    Set("image_single", 2, self);
    EXPECT_EQ(self->image_index, 2.0f);
    EXPECT_EQ(self->image_speed, 0.0f);
    EXPECT_EQ(Real("image_single", self), 2.0);
    Set("image_single", -1, self);
    EXPECT_EQ(self->image_speed, 1.0f);
    EXPECT_EQ(self->image_index, 2.0f) << "the frame stays";
}

// The valid subscripts are 0 to 11. Writing 7.5 at 12 lands in alarm 0 as 8, and reading at -3
// finds that same 8, while 11 still has a slot of its own.
TEST_F(InstanceVariables, AlarmSubscriptOutsideTheTwelveAddressesAlarmZero)
{
    EXPECT_TRUE(Set("alarm", 7.5, self, 12));
    EXPECT_EQ(self->GetAlarm(0), 8);
    Set("alarm", 4, self, 11);
    EXPECT_EQ(Real("alarm", self, 11), 4.0);
    EXPECT_EQ(Real("alarm", self, -3), 8.0);
}

TEST_F(InstanceVariables, SpriteMeasuresScaleWithTheImage)
{
    EXPECT_EQ(Real("sprite_width", self), 0.0) << "no sprite";
    // Knows only sprite 2, sized 16 by 8 with its origin at (4, 2); other indices report failure.
    g_builtinServices.spriteSize = [](int32_t s, int32_t* w, int32_t* h, int32_t* xo, int32_t* yo) {
        if (s != 2) return false;
        *w = 16, *h = 8, *xo = 4, *yo = 2;
        return true;
    };
    self->sprite_index = 2;
    self->image_xscale = -2;
    self->image_yscale = 0.5f;
    // Sizes and offsets keep the sign of the scale: 16 * -2 = -32 and 4 * -2 = -8 across, 8 * 0.5
    // = 4 and 2 * 0.5 = 1 down.
    EXPECT_EQ(Real("sprite_width", self), -32.0);
    EXPECT_EQ(Real("sprite_height", self), 4.0);
    EXPECT_EQ(Real("sprite_xoffset", self), -8.0);
    EXPECT_EQ(Real("sprite_yoffset", self), 1.0);
    self->sprite_index = -1;
    EXPECT_EQ(Real("sprite_width", self), 0.0);
}

TEST_F(InstanceVariables, BoundingBoxIsRecomputedWhenDirty)
{
    // The hook has to clear the dirty flag itself, as a real computation would, so that the box
    // counts as current afterwards.
    g_instanceHooks.computeBoundingBox = [](CInstance* i) {
        i->bbox_left = static_cast<int32_t>(i->x) - 8;
        i->bbox_right = static_cast<int32_t>(i->x) + 7;
        i->m_bboxDirty = 0;
    };
    // Moving to 100 makes the stored box stale, so the next read must go through the hook: 100 + 7
    // = 107 and 100 - 8 = 92.
    Set("x", 100, self);
    EXPECT_EQ(Real("bbox_right", self), 107.0);
    EXPECT_EQ(Real("bbox_left", self), 92.0);
    g_instanceHooks.computeBoundingBox = nullptr;
}

TEST_F(InstanceVariables, PositionSetterMovesTheInstance)
{
    // Cleared first, so that a flag of 1 afterwards can only come from the setter.
    self->m_bboxDirty = 0;
    Set("y", 55.5, self);
    EXPECT_EQ(self->y, 55.5f);
    EXPECT_EQ(self->x, 10.0f);
    EXPECT_EQ(self->m_bboxDirty, 1) << "a move marks the box dirty";
}

// Writing a component updates speed and direction, and the reverse. Directions run
// counter-clockwise in degrees while y grows downwards, so vspeed 3 alone is 270 and (3, -3) is 45
// with a speed of sqrt(18).
TEST_F(InstanceVariables, SpeedAndDirectionStayCoupled)
{
    Set("hspeed", 0, self);
    Set("vspeed", 3, self);
    EXPECT_EQ(Real("direction", self), 270.0);
    EXPECT_EQ(Real("speed", self), 3.0);
    Set("hspeed", 3, self);
    Set("vspeed", -3, self);
    EXPECT_EQ(Real("direction", self), 45.0);
    EXPECT_FLOAT_EQ(static_cast<float>(Real("speed", self)), 4.2426405f);
    Set("speed", 2, self);
    Set("direction", 90, self);
    // The cosine of 90 degrees is not exactly zero in floating point, so this exact comparison
    // holds only if tiny components are snapped to 0.
    EXPECT_EQ(Real("hspeed", self), 0.0) << "snapped";
    EXPECT_EQ(Real("vspeed", self), -2.0);
    Set("direction", -90, self);
    EXPECT_EQ(Real("direction", self), 270.0);
    // Directions wrap into one turn: 725 - 2 * 360 = 5, just as -90 became 270 above.
    Set("direction", 725, self);
    EXPECT_FLOAT_EQ(self->direction, 5.0f);
}

TEST_F(InstanceVariables, PathPositionIsClamped)
{
    Set("path_position", 1.5, self);
    EXPECT_EQ(Real("path_position", self), 1.0);
    Set("path_positionprevious", -0.5, self);
    EXPECT_EQ(Real("path_positionprevious", self), 0.0);
    // Unlike the two positions, which are held within 0 to 1, the speed may be negative.
    Set("path_speed", -4, self);
    EXPECT_EQ(Real("path_speed", self), -4.0);
}

// Layers stand behind the layer variable: one layer of id 7 here.
namespace FakeLayers {
// Its address serves as the opaque layer pointer, and its value is the id that the layerId service
// reads back through that pointer.
int layer7 = 7;
}

TEST_F(InstanceVariables, LayerOfAnIdThatNamesNoLayerReadsMinusOne)
{
    g_builtinServices.layerFindById = [](RoomObject*, int32_t id) -> void* {
        return id == 7 ? &FakeLayers::layer7 : nullptr;
    };
    g_builtinServices.layerId = [](void* layer) { return *static_cast<int*>(layer); };
    g_roomHooks.layerCreateInstanceElement = [](RoomObject*, void*, CInstance* i) { i->m_onLayer = 1; };
    EXPECT_TRUE(Set("layer", 7.9, self));
    EXPECT_EQ(Real("layer", self), 7.0) << "truncated toward zero, then found";
    // The write succeeds although no layer has id 8. Only the read looks the layer up, and so
    // gives -1 while the field holds 8.
    EXPECT_TRUE(Set("layer", 8, self));
    EXPECT_EQ(Real("layer", self), -1.0);
    EXPECT_EQ(self->layer, 8) << "the id is kept";
    g_roomHooks.layerCreateInstanceElement = nullptr;
}

TEST_F(InstanceVariables, GlobalValuesAmongTheInstanceVariables)
{
    // These reads pass no instance and still succeed, unlike x in the next test.
    EXPECT_EQ(Real("async_load"), -1.0);
    EXPECT_EQ(Real("iap_data"), -1.0);
    EXPECT_EQ(Real("webgl_enabled"), 1.0);
    g_StepDelta = 16667;
    EXPECT_EQ(Real("delta_time"), 16667.0);
}

TEST_F(InstanceVariables, NoInstanceFailsTheAccess)
{
    EXPECT_TRUE(std::isnan(Real("x")));
    EXPECT_FALSE(Set("x", 1));
}

// Physics variables read the body in pixels and degrees; without a body the
// access fails and leaves the value alone.
TEST_F(InstanceVariables, PhysicsVariablesFailWithoutABody)
{
    RValue v;
    // 42 is a marker: a failed read must return false and leave the caller's value untouched.
    ValueMakeReal(v, 42);
    EXPECT_FALSE(Variable_GetByIndex(self, Id("phy_rotation"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(v.val, 42.0);
    EXPECT_FALSE(Set("phy_position_x", 3, self));
    EXPECT_FALSE(Variable_GetByIndex(self, Id("phy_collision_points"), ARRAY_INDEX_NONE, &v)) << "no world";
    EXPECT_FALSE(BuiltinVariable_Get(Id("phy_mass"))->settable);
    EXPECT_TRUE(BuiltinVariable_Get(Id("phy_active"))->settable);
}

// Lengths are divided by the scale, and per-step speeds also by the steps per second: 3 / 0.1 / 30
// = 1. LinearVelocityY stays per second, giving 4 / 0.1 = 40.
TEST(PhysicsVariableRead, ConvertsWorldUnitsAndRadians)
{
    PhysicsBodyState b;
    b.linearVelocityX = 3.0f;
    b.linearVelocityY = 4.0f;
    b.x = 5.0f;
    b.angle = static_cast<float>(M_PI / 2);
    b.mass = 2.0f;
    b.inertia = 1.0f;
    b.localCentreX = 1.0f;
    b.localCentreY = 2.0f;
    b.type = PHYSICS_BODY_KINEMATIC;
    using W = PhysicsVariable;
    EXPECT_NEAR(PhysicsVariable_Read(W::SpeedX, b, 0.1f, 30.0), 1.0, 1e-6) << "3 units/s at scale 0.1, 30 steps";
    EXPECT_NEAR(PhysicsVariable_Read(W::LinearVelocityY, b, 0.1f, 30.0), 40.0, 1e-5);
    EXPECT_NEAR(PhysicsVariable_Read(W::PositionX, b, 0.5f, 30.0), 10.0, 1e-6);
    EXPECT_NEAR(PhysicsVariable_Read(W::Rotation, b, 1.0f, 30.0), 90.0, 1e-4);
    EXPECT_NEAR(PhysicsVariable_Read(W::Speed, b, 0.1f, 30.0), 5.0 / 3.0, 1e-6);
    // The inertia is moved from the centre of mass to the body's origin by adding mass times
    // squared distance: 1 + 2 * (1 + 4) = 11.
    EXPECT_EQ(PhysicsVariable_Read(W::Inertia, b, 1.0f, 30.0), 1.0 + 2.0 * 5.0);
    EXPECT_EQ(PhysicsVariable_Read(W::Kinematic, b, 1.0f, 30.0), 1.0);
    EXPECT_EQ(PhysicsVariable_Read(W::Dynamic, b, 1.0f, 30.0), 0.0);
    EXPECT_EQ(PhysicsVariable_Read(W::Sleeping, b, 1.0f, 30.0), 1.0);
}

} // namespace InstanceVariablesTests
