// Values that are not finite or lie past single precision (NaN, infinity,
// 1e39) never reach the world: the phy_* setters, the physics built-ins and
// the gravity refuse them with a line on the runner's log, and a pile of
// boxes ends exactly where it ends without them. A huge update speed is
// refused instead of stalling the step.
#include "Physics/PhysicsRoom.h"

#include <limits>

namespace BadInputTests {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// A bad value handed to the middle box of three: a phy_* variable set to
// args[0], or a built-in called with args; its log line names it.
struct BadInput {
    const char* label;
    bool variable;
    const char* name;
    std::vector<double> args;
};

class PhysicsBadInput : public PhysicsRoom, public ::testing::WithParamInterface<BadInput> {
protected:
    // Three 16 x 16 boxes stacked on a floor, run for a second after `hand`;
    // the boxes' final places.
    std::vector<float> Pile(const std::function<void(CInstance*)>& hand)
    {
        StartWorld({Object("obj_box", {{EVENT_COLLISION, 0, 0}, {EVENT_COLLISION, 1, 1}}), Object("obj_floor", {})},
                   {{100, 150, 0, 100001}, {100, 166, 0, 100002}, {100, 182, 0, 100003}, {100, 200, 1, 100004}});
        for (int id : {100001, 100002, 100003}) BindBox(I(id), 8, 8, 1);
        BindBox(I(100004), 100, 10, 0);
        Steps(2);
        if (hand) hand(I(100002));
        Steps(60);
        std::vector<float> places;
        for (int id : {100001, 100002, 100003}) {
            places.push_back(float(I(id)->x));
            places.push_back(float(I(id)->y));
            places.push_back(float(I(id)->image_angle));
        }
        return places;
    }
};

void PrintTo(const BadInput& c, std::ostream* out)
{
    *out << c.label;
}

TEST_P(PhysicsBadInput, TheValueIsRefusedWithALogLineAndThePileEndsAsWithoutIt)
{
    const std::vector<float> untouched = Pile(nullptr);
    TearDown();
    SetUp();
    LogCapture log;
    const BadInput& bad = GetParam();
    const std::vector<float> handed = Pile([&bad](CInstance* box) {
        if (bad.variable) {
            Set(bad.name, bad.args[0], box);
            return;
        }
        std::vector<RValue> values;
        for (double a : bad.args) values.push_back(Num(a));
        Call(bad.name, values, box);
    });
    ASSERT_EQ(handed.size(), untouched.size());
    for (size_t i = 0; i < handed.size(); ++i) {
        EXPECT_TRUE(std::isfinite(handed[i])) << i;
        EXPECT_FLOAT_EQ(handed[i], untouched[i]) << i;
    }
    EXPECT_NE(log.console.text.find(bad.name), std::string::npos) << log.console.text;
}

BadInput Setter(const char* label, const char* variable, double value)
{
    return {label, true, variable, {value}};
}

BadInput Builtin(const char* label, const char* routine, std::vector<double> args)
{
    return {label, false, routine, std::move(args)};
}

INSTANTIATE_TEST_SUITE_P(
    Refused, PhysicsBadInput,
    ::testing::Values(Setter("velocity x infinite", "phy_linear_velocity_x", kInf),
                      Setter("velocity y NaN", "phy_linear_velocity_y", kNaN),
                      Setter("velocity x past float range", "phy_linear_velocity_x", 1e39),
                      Setter("speed x overflowing once in metres a second", "phy_speed_x", 1e38),
                      Setter("rotation NaN", "phy_rotation", kNaN),
                      Setter("angular velocity infinite", "phy_angular_velocity", -kInf),
                      Setter("position x past float range", "phy_position_x", 1e39),
                      Setter("linear damping NaN", "phy_linear_damping", kNaN),
                      Builtin("impulse past float range", "physics_apply_impulse", {100, 166, 1e39, 0}),
                      Builtin("impulse NaN", "physics_apply_impulse", {100, 166, 0, kNaN}),
                      Builtin("force infinite", "physics_apply_force", {100, 166, kInf, 0}),
                      Builtin("local impulse at a point past float range", "physics_apply_local_impulse",
                              {1e39, 0, 1, 0}),
                      Builtin("torque past float range", "physics_apply_torque", {-1e39}),
                      Builtin("angular impulse NaN", "physics_apply_angular_impulse", {kNaN}),
                      Builtin("mass past float range", "physics_mass_properties", {1e39, 0, 0, 1}),
                      Builtin("gravity past float range", "physics_world_gravity", {0, 1e39}),
                      Builtin("gravity NaN", "physics_world_gravity", {kNaN, 10})));

TEST_F(PhysicsBadInput, AFixtureGivenADensityPastFloatRangeKeepsItsOwn)
{
    StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}});
    LogCapture log;
    PhysicsFixture* f = BoxFixture(8, 8, 2);
    CallReal("physics_fixture_set_density", {Num(f->m_id), Num(1e39)});
    CallReal("physics_fixture_set_friction", {Num(f->m_id), Num(kNaN)});
    EXPECT_FLOAT_EQ(f->m_definition.density, 2);
    EXPECT_FLOAT_EQ(f->m_definition.friction, 0.2f);
    EXPECT_NE(log.console.text.find("physics_fixture_set_density: argument 1"), std::string::npos)
        << log.console.text;
    // A refused creation answers its preset.
    EXPECT_EQ(CallReal("physics_fixture_bind_ext", {Num(f->m_id), Num(100001), Num(kInf), Num(0)}), -1);
    EXPECT_EQ(Body(I(100001)), nullptr);
}

TEST_F(PhysicsBadInput, AHugeUpdateSpeedIsRefusedAndTheStepGoesOn)
{
    StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}});
    LogCapture log;
    CallReal("physics_world_update_speed", {Num(1000000000)});
    EXPECT_EQ(World()->m_updateSpeed, 60);
    EXPECT_NE(log.console.text.find("physics_world_update_speed: 1000000000 steps a second is more than 10000"),
              std::string::npos)
        << log.console.text;
    // The largest speed allowed runs its steps: at 10,000 steps a second a
    // 60-step room advances a box by 1/60 s of fall a step, as at 60.
    CallReal("physics_world_update_speed", {Num(10000)});
    EXPECT_EQ(World()->m_updateSpeed, 10000);
    BindBox(I(100001), 8, 8, 1);
    Steps(1);
    const float v = Body(I(100001))->m_body->GetLinearVelocity().y;
    EXPECT_NEAR(v, 10.0f / 60.0f, 1e-4f);
}

} // namespace BadInputTests
