// Joints through their built-ins: the value codes of each kind in script
// units, the rope that holds its maximum length, springs kept as frequency
// and damping ratio, gears only over revolute and prismatic joints, the
// reaction force of a hanging weight, and joints that go with their bodies
// or are deleted from the world they belong to.
#include "Physics/PhysicsRoom.h"

#include "Physics/Physics_Joint.h"

#include <algorithm>
#include <map>

namespace JointsTests {

constexpr double kPi = 3.14159265358979;

class PhysicsJoints : public PhysicsRoom {
protected:
    // Without gravity unless given: a static box (100001) at (100, 100), a
    // dynamic one (100002) at (200, 100), another dynamic one (100003) at
    // (100, 200), each 16 x 16 pixels.
    void StartThree(float gy = 0)
    {
        StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}, {200, 100, 0, 100002}, {100, 200, 0, 100003}}, 60,
                   gy);
        BindBox(I(100001), 8, 8, 0);
        BindBox(I(100002), 8, 8, 1);
        BindBox(I(100003), 8, 8, 1);
    }

    static std::vector<RValue> Nums(std::initializer_list<double> values)
    {
        std::vector<RValue> args;
        for (double v : values) args.push_back(Num(v));
        return args;
    }

    static double Get(double joint, int code) { return CallReal("physics_joint_get_value", Nums({joint, double(code)})); }
    static void Set(double joint, int code, double value)
    {
        CallReal("physics_joint_set_value", Nums({joint, double(code), value}));
    }

    static double Distance(double a = 100001, double b = 100002)
    {
        return CallReal("physics_joint_distance_create", Nums({a, b, 100, 100, 200, 100, 0}));
    }
    static double Revolute(double lower = -45, double upper = 45, double limit = 1)
    {
        return CallReal("physics_joint_revolute_create", Nums({100001, 100002, 150, 100, lower, upper, limit, 10, 2, 0, 0}));
    }

    static b2Body* B(int32_t id) { return Body(I(id))->m_body; }

    // The last report holds the text (any report at all for an empty one).
    static bool Reported(const std::string& text)
    {
        return text.empty() ? LastError().empty() : LastError().find(text) != std::string::npos;
    }
};

struct ValueCase {
    const char* kind;
    int code;
    double expected;
};

TEST_F(PhysicsJoints, EachKindAnswersItsValueCodesInScriptUnits)
{
    StartThree();
    const double distance = Distance();
    const double revolute = Revolute();
    const double weld = CallReal("physics_joint_weld_create", Nums({100001, 100003, 100, 150, 30, 4, 0.5, 0}));
    const double rope = CallReal("physics_joint_rope_create", Nums({100002, 100003, 200, 100, 100, 200, 250, 0}));
    const double prismatic =
        CallReal("physics_joint_prismatic_create", Nums({100001, 100003, 100, 150, 0, 1, -20, 40, 1, 7, 3, 0, 0}));
    const double pulley = CallReal("physics_joint_pulley_create",
                                   Nums({100002, 100003, 200, 0, 100, 0, 0, 0, 0, 0, 1, 0}));
    const double wheel = CallReal("physics_joint_wheel_create", Nums({100001, 100002, 200, 100, 0, 1, 1, 5, 2, 3, 0.7, 0}));
    const double friction = CallReal("physics_joint_friction_create", Nums({100002, 100003, 150, 150, 6, 8, 0}));
    const std::map<std::string, double> ids = {{"distance", distance}, {"revolute", revolute}, {"weld", weld},
                                               {"rope", rope},         {"prismatic", prismatic}, {"pulley", pulley},
                                               {"wheel", wheel},       {"friction", friction}};
    // Ids count up from one counter.
    EXPECT_EQ(distance + 1, revolute);
    EXPECT_EQ(friction, distance + 7);
    const ValueCase cases[] = {
        {"distance", JOINT_ANCHOR_1_X, 100}, {"distance", JOINT_ANCHOR_1_Y, 100},
        {"distance", JOINT_ANCHOR_2_X, 200}, {"distance", JOINT_ANCHOR_2_Y, 100},
        {"distance", JOINT_LENGTH_1, 100},   {"distance", JOINT_FREQUENCY, 0},
        {"distance", JOINT_DAMPING_RATIO, 0}, {"distance", JOINT_ANGLE, 0},
        {"revolute", JOINT_LOWER_ANGLE, -45}, {"revolute", JOINT_UPPER_ANGLE, 45},
        {"revolute", JOINT_LIMIT_ON, 1},      {"revolute", JOINT_MOTOR_SPEED, 2},
        {"revolute", JOINT_MAX_MOTOR_TORQUE, 10}, {"revolute", JOINT_ANGLE, 0},
        {"revolute", JOINT_LENGTH_1, 0},      {"weld", JOINT_ANGLE, -30 * kPi / 180},
        {"weld", JOINT_FREQUENCY, 4},         {"weld", JOINT_DAMPING_RATIO, 0.5},
        {"rope", JOINT_MAX_LENGTH, 250},      {"rope", JOINT_LENGTH_1, 0},
        {"prismatic", JOINT_MAX_MOTOR_FORCE, 7}, {"prismatic", JOINT_MOTOR_SPEED, 3},
        {"prismatic", JOINT_TRANSLATION, 0},  {"pulley", JOINT_LENGTH_1, 100},
        {"pulley", JOINT_LENGTH_2, 200},      {"wheel", JOINT_FREQUENCY, 3},
        {"wheel", JOINT_DAMPING_RATIO, 0.7},  {"wheel", JOINT_MAX_MOTOR_TORQUE, 5},
        {"wheel", JOINT_MOTOR_SPEED, 2},      {"friction", JOINT_MAX_FORCE, 6},
        {"friction", JOINT_MAX_TORQUE, 8},    {"friction", JOINT_MAX_MOTOR_FORCE, 0},
        {"friction", 25, 0},                  {"friction", -1, 0},
    };
    for (const ValueCase& c : cases)
        EXPECT_NEAR(Get(ids.at(c.kind), c.code), c.expected, 1e-3) << c.kind << " code " << c.code;
    for (const auto& [kind, id] : ids)
        EXPECT_EQ(PhysicsJoint_Find(int32_t(id))->m_joint->GetCollideConnected(), false) << kind;
}

struct SetCase {
    const char* kind;
    int code;
    double value, readBack;
};

TEST_F(PhysicsJoints, SetValueChangesWhatTheCodeNamesAndIgnoresTheRest)
{
    StartThree();
    const std::map<std::string, double> ids = {
        {"distance", Distance()},
        {"revolute", Revolute()},
        {"rope", CallReal("physics_joint_rope_create", Nums({100002, 100003, 200, 100, 100, 200, 250, 0}))},
        {"wheel", CallReal("physics_joint_wheel_create", Nums({100001, 100003, 100, 200, 0, 1, 0, 0, 0, 0, 0, 0}))},
        {"friction", CallReal("physics_joint_friction_create", Nums({100002, 100003, 150, 150, 6, 8, 0}))}};
    const SetCase cases[] = {
        // Lengths are set in metres and read back in pixels.
        {"distance", JOINT_LENGTH_1, 100, 1000},
        {"distance", JOINT_FREQUENCY, 2, 2},
        {"distance", JOINT_DAMPING_RATIO, 0.25, 0.25},
        {"revolute", JOINT_LOWER_ANGLE, 45, 45},
        {"revolute", JOINT_UPPER_ANGLE, 90, 90},
        {"revolute", JOINT_LOWER_ANGLE, 100, 45}, // above the upper limit: refused
        {"revolute", JOINT_LIMIT_ON, 0, 0},
        {"revolute", JOINT_MOTOR_SPEED, -3, -3},
        {"revolute", JOINT_MAX_MOTOR_TORQUE, 12, 12},
        {"revolute", JOINT_FREQUENCY, 5, 0},
        {"rope", JOINT_MAX_LENGTH, 5, 50},
        {"wheel", JOINT_FREQUENCY, 6, 6},
        {"wheel", JOINT_MOTOR_SPEED, 4, 4},
        {"friction", JOINT_MAX_FORCE, 9, 9},
        {"friction", JOINT_MAX_TORQUE, 11, 11},
        {"friction", JOINT_MAX_TORQUE, -1, 11}, // negative: refused
    };
    for (const SetCase& c : cases) {
        Set(ids.at(c.kind), c.code, c.value);
        EXPECT_NEAR(Get(ids.at(c.kind), c.code), c.readBack, 1e-3) << c.kind << " code " << c.code;
    }
    // A frequency that is not a number is refused.
    PhysicsJoint_Find(int32_t(ids.at("distance")))->SetSpring(NAN, 1);
    EXPECT_NEAR(Get(ids.at("distance"), JOINT_FREQUENCY), 2, 1e-6);
    // The frequencies became Box2D springs.
    const auto* distance = static_cast<b2DistanceJoint*>(PhysicsJoint_Find(int32_t(ids.at("distance")))->m_joint);
    EXPECT_GT(distance->GetStiffness(), 0);
    EXPECT_GT(distance->GetDamping(), 0);
    EXPECT_GT(static_cast<b2WheelJoint*>(PhysicsJoint_Find(int32_t(ids.at("wheel")))->m_joint)->GetStiffness(), 0);
    // A frequency of 0 makes the distance joint rigid at its length again.
    Set(ids.at("distance"), JOINT_FREQUENCY, 0);
    EXPECT_EQ(distance->GetStiffness(), 0);
    EXPECT_FLOAT_EQ(distance->GetMinLength(), 100);
    EXPECT_FLOAT_EQ(distance->GetMaxLength(), 100);
    // The motor switch of the kinds that have one.
    CallReal("physics_joint_enable_motor", Nums({ids.at("revolute"), 1}));
    EXPECT_TRUE(static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(int32_t(ids.at("revolute")))->m_joint)->IsMotorEnabled());
    CallReal("physics_joint_enable_motor", Nums({ids.at("distance"), 1})); // no motor: nothing
}

// The library takes a revolute joint's limits in any order (only changing
// them later checks their order), so the joint is made, with its limit off
// or on, keeps the limits as given, and the world steps with it.
TEST_F(PhysicsJoints, ARevoluteJointIsMadeWithItsLimitsOutOfOrder)
{
    StartThree(10);
    for (const double limit : {0.0, 1.0}) {
        g_error.last.clear();
        const double joint = Revolute(60, 30, limit);
        ASSERT_GE(joint, 0) << "limit " << limit;
        EXPECT_NEAR(Get(joint, JOINT_LOWER_ANGLE), 60, 1e-3);
        EXPECT_NEAR(Get(joint, JOINT_UPPER_ANGLE), 30, 1e-3);
        EXPECT_EQ(Get(joint, JOINT_LIMIT_ON), limit);
        EXPECT_TRUE(LastError().empty()) << LastError();
        Steps(10);
        CallReal("physics_joint_delete", Nums({joint}));
    }
}

TEST_F(PhysicsJoints, EveryCodeOfEveryKindIsReadAndSetThroughItsOwnKindOnly)
{
    // Each kind, the gear included, has every code read and set (the codes it
    // does not have as well): a code of another kind reads 0 and changes
    // nothing, and the world steps on with finite values. Under the
    // sanitizer build no joint is ever viewed as a class it is not.
    StartThree(10);
    const double revolute = Revolute();
    const double prismatic =
        CallReal("physics_joint_prismatic_create", Nums({100001, 100003, 100, 150, 0, 1, -20, 40, 1, 7, 3, 0, 0}));
    const std::vector<double> ids = {
        Distance(),
        revolute,
        prismatic,
        CallReal("physics_joint_rope_create", Nums({100002, 100003, 200, 100, 100, 200, 250, 0})),
        CallReal("physics_joint_pulley_create", Nums({100002, 100003, 200, 0, 100, 0, 0, 0, 0, 0, 1, 0})),
        CallReal("physics_joint_wheel_create", Nums({100001, 100002, 200, 100, 0, 1, 1, 5, 2, 3, 0.7, 0})),
        CallReal("physics_joint_weld_create", Nums({100001, 100003, 100, 150, 30, 4, 0.5, 0})),
        CallReal("physics_joint_friction_create", Nums({100002, 100003, 150, 150, 6, 8, 0})),
        CallReal("physics_joint_gear_create", Nums({100002, 100003, revolute, prismatic, 2})),
    };
    // Which codes each kind answers (the anchors and reactions are everyone's).
    const std::map<PhysicsJointKind, std::vector<int>> own = {
        {PHYSICS_JOINT_DISTANCE, {15, 17, 18}},
        {PHYSICS_JOINT_REVOLUTE, {7, 8, 9, 10, 19, 20, 21}},
        {PHYSICS_JOINT_PRISMATIC, {7, 11, 12, 13, 14}},
        {PHYSICS_JOINT_ROPE, {22}},
        {PHYSICS_JOINT_PULLEY, {15, 16}},
        {PHYSICS_JOINT_WHEEL, {7, 9, 10, 11, 12, 17, 18}},
        {PHYSICS_JOINT_WELD, {8, 17, 18}},
        {PHYSICS_JOINT_FRICTION, {23, 24}},
        {PHYSICS_JOINT_GEAR, {}},
    };
    for (const double id : ids) {
        ASSERT_GT(id, 0);
        const PhysicsJointKind kind = PhysicsJoint_Find(int32_t(id))->m_kind;
        const std::vector<int>& codes = own.at(kind);
        for (int code = -1; code <= 26; ++code) {
            const bool owned = code <= JOINT_REACTION_TORQUE || std::count(codes.begin(), codes.end(), code) > 0;
            const double before = Get(id, code);
            EXPECT_TRUE(std::isfinite(before)) << "kind " << kind << " code " << code;
            if (!owned) {
                EXPECT_EQ(before, 0) << "kind " << kind << " code " << code;
            }
            Set(id, code, owned ? before : 0.5);
            const double after = Get(id, code);
            if (owned) {
                EXPECT_TRUE(std::isfinite(after)) << "kind " << kind << " code " << code;
            } else {
                EXPECT_EQ(after, 0) << "kind " << kind << " code " << code;
            }
        }
    }
    Steps(30);
    for (const int instance : {100002, 100003}) {
        EXPECT_TRUE(std::isfinite(I(instance)->x) && std::isfinite(I(instance)->y)) << instance;
    }
}

TEST_F(PhysicsJoints, ARopeHoldsItsMaximumLengthAndGoesSlackBelowIt)
{
    // The static box at (100, 100) holds the one at (100, 200) by a rope of
    // 150 pixels between their centres; it falls 50 pixels and hangs there.
    StartThree(10);
    const double rope = CallReal("physics_joint_rope_create", Nums({100001, 100003, 100, 100, 100, 200, 150, 0}));
    ASSERT_GT(rope, 0);
    float longest = 0;
    for (int i = 0; i < 240; ++i) {
        Run_DoStep();
        longest = std::max(longest, float(I(100003)->y - 100));
    }
    EXPECT_NEAR(I(100003)->y, 250, 1.0);
    EXPECT_LT(longest, 150 + 2);
    // Pushed up, the rope goes slack and the box rises freely.
    B(100003)->SetLinearVelocity(b2Vec2(0, -30));
    Run_DoStep();
    EXPECT_LT(I(100003)->y, 246);
}

TEST_F(PhysicsJoints, AHangingWeightPullsWithItsWeight)
{
    // The reaction force is the last step's impulse over its length.
    StartThree(10);
    const double id = CallReal("physics_joint_distance_create", Nums({100001, 100003, 100, 100, 100, 200, 0}));
    for (int i = 0; i < 60; ++i) Run_DoStep();
    const float weight = B(100003)->GetMass() * 10;
    EXPECT_NEAR(std::fabs(Get(id, JOINT_REACTION_FORCE_Y)), weight, weight * 0.02);
    EXPECT_NEAR(Get(id, JOINT_REACTION_FORCE_X), 0, weight * 0.02);
}

TEST_F(PhysicsJoints, AGearCouplesOnlyRevoluteAndPrismaticJoints)
{
    StartThree();
    const double revolute = Revolute();
    const double distance = Distance(100001, 100003);
    const double second = CallReal("physics_joint_revolute_create", Nums({100001, 100003, 100, 200, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CallReal("physics_joint_gear_create", Nums({100002, 100003, revolute, distance, 1})), -1);
    const double gear = CallReal("physics_joint_gear_create", Nums({100002, 100003, revolute, second, 2}));
    ASSERT_GT(gear, second);
    // Two joints that turn the same body cannot be geared to each other.
    const double third = CallReal("physics_joint_revolute_create", Nums({100003, 100002, 150, 150, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CallReal("physics_joint_gear_create", Nums({100002, 100003, revolute, third, 1})), -1);
    g_error.last.clear();
    EXPECT_EQ(CallReal("physics_joint_gear_create", Nums({100002, 100003, revolute, 999, 1})), -1);
    EXPECT_TRUE(Reported("A joint does not exist"));
    // Deleting a joint the gear couples takes the gear first.
    CallReal("physics_joint_delete", Nums({revolute}));
    EXPECT_EQ(PhysicsJoint_Find(int32_t(gear)), nullptr);
    Steps(2);
}

TEST_F(PhysicsJoints, AJointGoesWithItsInstanceAndItsIdReportsThatNoJointExists)
{
    StartThree();
    const double a = Distance(100002, 100003);
    const double b = Revolute();
    const double kept = CallReal("physics_joint_rope_create", Nums({100001, 100003, 100, 100, 100, 200, 150, 0}));
    CallReal("instance_destroy", {}, I(100002));
    Run_DoStep();
    ASSERT_EQ(I(100002), nullptr);
    for (const double id : {a, b}) {
        g_error.last.clear();
        Get(id, JOINT_ANCHOR_1_X);
        EXPECT_TRUE(Reported("A joint does not exist")) << id;
        g_error.last.clear();
        CallReal("physics_joint_set_value", Nums({id, 7, 1}));
        CallReal("physics_joint_enable_motor", Nums({id, 1}));
        EXPECT_TRUE(Reported("A joint does not exist")) << id;
    }
    EXPECT_NEAR(Get(kept, JOINT_MAX_LENGTH), 150, 1e-3);
    EXPECT_EQ(World()->World()->GetJointCount(), 1);
    // A deleted id does nothing when deleted again.
    CallReal("physics_joint_delete", Nums({kept}));
    CallReal("physics_joint_delete", Nums({kept}));
    EXPECT_EQ(World()->World()->GetJointCount(), 0);
}

TEST_F(PhysicsJoints, AJointOfAnotherWorldIsDeletedFromItsOwnWorld)
{
    StartThree();
    const double id = Distance();
    PhysicsWorld* own = World();
    // Another room's world is being run now.
    PhysicsWorld other(kScale, 60);
    g_currentRoom.room->m_physicsWorld = &other;
    CallReal("physics_joint_delete", Nums({id}));
    g_currentRoom.room->m_physicsWorld = own;
    EXPECT_EQ(own->World()->GetJointCount(), 0);
    EXPECT_EQ(other.World()->GetJointCount(), 0);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(id)), nullptr);
    // A body of another world cannot be joined to one of this world.
    g_currentRoom.room->m_physicsWorld = &other;
    EXPECT_EQ(Distance(), -1);
    g_currentRoom.room->m_physicsWorld = own;
    // A world that goes takes its joints' wrappers with it, whichever room
    // is being run.
    Revolute();
    ASSERT_EQ(PhysicsJoint_Count(), 1);
    g_currentRoom.room->m_physicsWorld = &other;
    delete own;
    EXPECT_EQ(PhysicsJoint_Count(), 0);
    g_currentRoom.room->m_physicsWorld = nullptr;
}

struct FailureCase {
    std::vector<double> args;
    const char* report;
};

TEST_F(PhysicsJoints, CreationReportsMissingInstancesBodiesAndWorlds)
{
    // 100004 has no body.
    StartWorld({Object("obj_box", {})}, {{100, 100, 0, 100001}, {200, 100, 0, 100004}}, 60, 0);
    BindBox(I(100001), 8, 8, 1);
    const FailureCase cases[] = {
        {{100009, 100001, 0, 0, 0, 0, 0}, "Unable to find instance: 100009"},
        {{100001, -4, 0, 0, 0, 0, 0}, "Unable to find instance: -4"},
        {{100001, 100004, 0, 0, 0, 0, 0},
         "physics_joint_distance_create: An instance does not have an associated physics representation"},
        {{100001, 100001, 0, 0, 10, 0, 0}, ""}, // the same body twice: refused without a report
    };
    for (const FailureCase& c : cases) {
        g_error.last.clear();
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        EXPECT_EQ(CallReal("physics_joint_distance_create", args), -1) << c.report;
        EXPECT_TRUE(Reported(c.report)) << LastError();
    }
    // -1 and an object index name the calling instance and the object's first.
    g_error.last.clear();
    EXPECT_EQ(CallReal("physics_joint_revolute_create", Nums({-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), I(100004)), -1);
    EXPECT_TRUE(Reported("physics_joint_revolute_create: An instance does not have an associated physics representation"));
    delete World();
    g_currentRoom.room->m_physicsWorld = nullptr;
    g_error.last.clear();
    EXPECT_EQ(CallReal("physics_joint_distance_create", Nums({100001, 100004, 0, 0, 0, 0, 0})), -1);
    EXPECT_TRUE(Reported("The current room does not have a physics world representation"));
    g_error.last.clear();
    CallReal("physics_joint_delete", Nums({1}));
    EXPECT_TRUE(Reported("The current room does not have a physics world representation"));
}

} // namespace JointsTests
