// Fixtures: ids, shapes, the polygon's convex clockwise rule and its eight
// points, the growing chain, the body a binding makes, a second binding on
// the same body, and the fixture built-ins with their targets and reports.
#include "Physics/PhysicsRoom.h"

namespace FixturesTests {

// Checks physics fixtures from their description to the Box2D body they end up on. The tests first
// fill in a fixture, directly or through the script built-ins, then bind it to instances of a
// small room and inspect the returned id, the body and the reported error. A binding needs a
// world, so those tests start one before anything else. Error state lives in the global g_error,
// so tests clear the last report or the fatal flag where an earlier result could mislead a later
// check.
class PhysicsFixtures : public PhysicsRoom {
protected:
    // Each instance is given as x, y, object index and id, so object 0 has two instances and
    // object 1 has one. The binding tests rely on that split to tell one object's instances from
    // all instances. The final 0 turns gravity off.
    void StartTwoBoxes()
    {
        StartWorld({Object("obj_box", {}), Object("obj_other", {})},
                   {{100, 100, 0, 100001}, {200, 100, 0, 100002}, {300, 100, 1, 100003}}, 60, 0);
    }

    // The text Error_Raise would have raised; errors are caught while it runs.
    static std::string Raised(const std::function<void()>& action)
    {
        g_error.caught = true;
        // Pending state is cleared first, so an error left by an earlier call cannot be taken for
        // one raised by the action.
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
        action();
        g_error.caught = false;
        // The pending flag decides the result, so an empty string means that the action raised
        // nothing.
        return g_error.pending ? g_error.pendingText : "";
    }
};

TEST_F(PhysicsFixtures, IdsCountFromOneAndAreNeverReused)
{
    // The literal ids in these tests need a counter that starts afresh for each test.
    EXPECT_EQ(PhysicsFixture_Create()->m_id, 1);
    EXPECT_EQ(PhysicsFixture_Create()->m_id, 2);
    PhysicsFixture_Delete(2);
    PhysicsFixture_Delete(77); // not there: ignored
    EXPECT_EQ(PhysicsFixture_Find(2), nullptr);
    // Id 2 is free again but the counter moves on, so a script holding a deleted id cannot reach a
    // newer fixture by accident.
    EXPECT_EQ(PhysicsFixture_Create()->m_id, 3);
    const PhysicsFixture* f = PhysicsFixture_Find(1);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->m_definition.friction, 0.2f);
    EXPECT_FLOAT_EQ(f->m_definition.density, 0);
    EXPECT_TRUE(f->m_awake);
    EXPECT_EQ(f->Kind(), PhysicsShapeKind::None);
}

TEST_F(PhysicsFixtures, ThreePointsClockwiseOnScreenAreAcceptedAndAntiClockwiseRaiseTheError)
{
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    EXPECT_EQ(Raised([&] {
                  EXPECT_TRUE(f->AddPoint(0, 0));
                  EXPECT_TRUE(f->AddPoint(1, 0));
                  // The third point is the first that makes a corner. Edges (1, 0) and (0, 1) have
                  // the cross product 1 * 1 - 0 * 0 = 1, and a positive value is clockwise when y
                  // grows downward.
                  EXPECT_TRUE(f->AddPoint(1, 1)); // clockwise with y growing downward
              }),
              "");
    PhysicsFixture* g = PhysicsFixture_Create();
    g->SetPolygonShape();
    EXPECT_EQ(Raised([&] {
                  EXPECT_TRUE(g->AddPoint(0, 0));
                  EXPECT_TRUE(g->AddPoint(1, 1));
                  // The same three points in the other order: edges (1, 1) and (0, -1) give 1 * -1
                  // - 1 * 0 = -1, so the point is refused. The message names fixture 2 because
                  // this is the second one created in the test.
                  EXPECT_FALSE(g->AddPoint(1, 0));
              }),
              "ERROR: The polygon shape for fixture 2 is concave or ordered anti-clockwise");
    // Collinear points are allowed.
    PhysicsFixture* h = PhysicsFixture_Create();
    // The cross product is 0 here. Adding the points succeeds, yet binding such a line still fails
    // later, as the assertion hook test shows.
    h->SetPolygonShape();
    EXPECT_EQ(Raised([&] {
                  for (float x : {0.0f, 1.0f, 2.0f}) EXPECT_TRUE(h->AddPoint(x, 0));
              }),
              "");
}

TEST_F(PhysicsFixtures, ANinthPolygonPointIsRefusedAndTheEightStay)
{
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    // An octagon, clockwise on screen.
    for (int i = 0; i < 8; ++i) {
        // Steps of 45 degrees. With y downward a growing angle runs clockwise: point 0 is (1, 0)
        // and point 2 is about (0, 1), below the centre.
        const float a = float(i) * 3.1415927f / 4;
        EXPECT_TRUE(f->AddPoint(std::cos(a), std::sin(a))) << i;
    }
    EXPECT_FALSE(f->AddPoint(2, 2));
    EXPECT_EQ(f->PointCount(), 8);
}

TEST_F(PhysicsFixtures, AChainKeepsAcceptingPointsInAGrowingArray)
{
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetChainShape(false);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 28; ++i) {
        EXPECT_TRUE(f->AddPoint(float(i), 0));
        // Only changes of capacity are recorded, so the list shows the growth steps and not one
        // entry per point.
        if (capacities.empty() || capacities.back() != f->PointCapacity()) capacities.push_back(f->PointCapacity());
    }
    // Each step adds half of the old capacity, rounded down: 8 + 4 = 12, 12 + 6 = 18, 18 + 9 = 27,
    // 27 + 13 = 40. The loop adds 28 points because that is the first count that no longer fits in
    // 27.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27, 40}));
    // Other shapes take no points.
    f->SetCircleShape(1);
    EXPECT_FALSE(f->AddPoint(0, 0));
}

// One row of the body type table: the two fixture settings and the Box2D type that binding must
// produce from them.
struct BodyTypeCase {
    float density;
    bool kinematic;
    b2BodyType type;
};

class PhysicsBodyType : public PhysicsFixtures, public ::testing::WithParamInterface<BodyTypeCase> {};

TEST_P(PhysicsBodyType, TheDensityAndTheKinematicFlagChooseTheBodyType)
{
    StartTwoBoxes();
    PhysicsFixture* f = BoxFixture(4, 4, GetParam().density);
    // Set before the binding, because the type is chosen when the body is made.
    f->m_kinematic = GetParam().kinematic;
    World()->BindFixture(f, I(100001), 0, 0);
    EXPECT_EQ(Body(I(100001))->m_body->GetType(), GetParam().type);
}

// Density is decisive: the kinematic flag matters only at density 0, and with 0.5 the body is
// dynamic either way.
INSTANTIATE_TEST_SUITE_P(Types, PhysicsBodyType,
                         ::testing::Values(BodyTypeCase{0, false, b2_staticBody}, BodyTypeCase{0, true, b2_kinematicBody},
                                           BodyTypeCase{0.5f, false, b2_dynamicBody},
                                           BodyTypeCase{0.5f, true, b2_dynamicBody}));

TEST_F(PhysicsFixtures, BindingOneFixtureTwiceGivesIdsZeroAndOneOnOneBody)
{
    StartTwoBoxes();
    PhysicsFixture* f = BoxFixture(4, 4, 1);
    f->m_linearDamping = 0.5f;
    EXPECT_EQ(World()->BindFixture(f, I(100001), 0, 0), 0);
    b2Body* body = Body(I(100001))->m_body;
    // Density, damping and position are all changed between the bindings. If the second one
    // rebuilt or updated the body, it would show as a static type, a damping of 2 or an x of 50
    // metres.
    f->m_definition.density = 0;
    f->m_linearDamping = 2;
    I(100001)->x = 500;
    EXPECT_EQ(World()->BindFixture(f, I(100001), 0, 0), 1);
    EXPECT_EQ(Body(I(100001))->m_body, body);
    // The outer World() is the room's physics world and the inner one is the Box2D world it holds.
    EXPECT_EQ(World()->World()->GetBodyCount(), 1);
    int fixtures = 0;
    for (b2Fixture* x = body->GetFixtureList(); x != nullptr; x = x->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    // The body keeps what the first binding gave it.
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    // 100 pixels at 0.1 metres per pixel, from where the instance stood at the first binding.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 10.0f);
}

TEST_F(PhysicsFixtures, AShapelessFixtureIsReportedAndMakesNoBody)
{
    StartTwoBoxes();
    // -1 means that no binding took place, unlike 0, which is a valid first fixture id.
    EXPECT_EQ(World()->BindFixture(PhysicsFixture_Create(), I(100001), 0, 0), -1);
    EXPECT_NE(LastError().find("No fixture shape data present for obj_box"), std::string::npos) << LastError();
    EXPECT_EQ(I(100001)->m_physicsBody, nullptr);
    g_error.fatalOccurred = false;
}

TEST_F(PhysicsFixtures, APolygonOfTwoPointsIsReportedAndGivesNoFixture)
{
    StartTwoBoxes();
    PhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    f->AddPoint(0, 0);
    f->AddPoint(1, 0);
    f->m_definition.density = 1;
    // The call still returns id 0 and makes the body, so the returned id alone does not prove that
    // a fixture exists.
    EXPECT_EQ(World()->BindFixture(f, I(100001), 0, 0), 0);
    EXPECT_NE(LastError().find("Too few vertices in polygon shape fixture for obj_box"), std::string::npos);
    // Box2D was not handed the empty polygon: the body has no fixture.
    EXPECT_EQ(Body(I(100001))->m_body->GetFixtureList(), nullptr);
    EXPECT_EQ(Body(I(100001))->FixtureById(0), nullptr);
    g_error.fatalOccurred = false;
}

TEST_F(PhysicsFixtures, ShapesBox2DWouldRefuseGoToTheAssertionHookInstead)
{
    StartTwoBoxes();
    // Static storage lets the hook's lambda use the list without capturing it. It outlives the
    // test, hence the clear before use.
    static std::vector<std::wstring> failed;
    failed.clear();
    Physics_SetAssertHook([](bool condition, const wchar_t* text) {
        if (!condition) failed.push_back(text);
    });
    PhysicsFixture* flat = BoxFixture(4, 0, 1); // no area
    EXPECT_EQ(World()->BindFixture(flat, I(100001), 0, 0), 0);
    PhysicsFixture* line = PhysicsFixture_Create(); // three points in a row
    line->SetPolygonShape();
    for (float x : {0.0f, 1.0f, 2.0f}) line->AddPoint(x, 0);
    // Ids advance even when a shape is refused: the three failures take 0, 1 and 2, which is why
    // the sound box below gets 3.
    EXPECT_EQ(World()->BindFixture(line, I(100001), 0, 0), 1);
    PhysicsFixture* chain = PhysicsFixture_Create(); // one point
    chain->SetChainShape(false);
    chain->AddPoint(0, 0);
    EXPECT_EQ(World()->BindFixture(chain, I(100001), 0, 0), 2);
    EXPECT_EQ(Body(I(100001))->m_body->GetFixtureList(), nullptr);
    EXPECT_EQ(failed.size(), 3u);
    // A sound box still binds after them.
    EXPECT_EQ(BindBox(I(100001), 4, 4, 1), 3);
    EXPECT_NE(Body(I(100001))->FixtureById(3), nullptr);
}

TEST_F(PhysicsFixtures, TheReportingHookNamesTheFailedExpressionWithoutStoppingTheGame)
{
    StartTwoBoxes();
    Physics_InstallAssertHandler();
    World()->BindFixture(BoxFixture(0, 0, 1), I(100001), 0, 0);
    EXPECT_NE(LastError().find("area > b2_epsilon"), std::string::npos) << LastError();
    EXPECT_FALSE(g_error.fatalOccurred);
}

// --- The built-ins ----------------------------------------------------------

TEST_F(PhysicsFixtures, BuiltinsDescribeAFixtureAndBindItToTargets)
{
    StartTwoBoxes();
    const double id = CallReal("physics_fixture_create");
    EXPECT_EQ(id, 1);
    CallReal("physics_fixture_set_box_shape", {Num(id), Num(8), Num(4)});
    CallReal("physics_fixture_set_density", {Num(id), Num(2)});
    CallReal("physics_fixture_set_friction", {Num(id), Num(0.7)});
    CallReal("physics_fixture_set_restitution", {Num(id), Num(0.25)});
    CallReal("physics_fixture_set_linear_damping", {Num(id), Num(0.3)});
    CallReal("physics_fixture_set_angular_damping", {Num(id), Num(0.4)});
    CallReal("physics_fixture_set_awake", {Num(id), Num(0)});
    CallReal("physics_fixture_set_sensor", {Num(id), Num(1)});
    CallReal("physics_fixture_set_collision_group", {Num(id), Num(-2)});
    // Every instance of obj_box (two), then one by id: the last binding's id.
    EXPECT_EQ(CallReal("physics_fixture_bind", {Num(id), Num(0)}), 0);
    // Instance 100001 already holds fixture 0 from the call above, so this binding is its second
    // and returns 1.
    EXPECT_EQ(CallReal("physics_fixture_bind_ext", {Num(id), Num(100001), Num(5), Num(0)}), 1);
    // Instance 100002 was bound once, without an offset, so the head of its fixture list is the
    // fixture to inspect.
    b2Body* body = Body(I(100002))->m_body;
    const b2Fixture* made = body->GetFixtureList();
    EXPECT_EQ(made->GetShape()->GetType(), b2Shape::e_polygon);
    EXPECT_FLOAT_EQ(made->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(made->GetRestitution(), 0.25f);
    EXPECT_FLOAT_EQ(made->GetDensity(), 2);
    EXPECT_TRUE(made->IsSensor());
    EXPECT_EQ(made->GetFilterData().groupIndex, -2);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0.4f);
    EXPECT_FALSE(body->IsAwake());
    const b2AABB box = made->GetAABB(0);
    // The box arguments are half sizes: 8 pixels are 0.8 metres, so the full width is 1.6. Box2D
    // widens a polygon's bounds by its radius on both sides.
    EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 1.6f + 2 * b2_polygonRadius, 1e-5f);
    // All instances: the third one too.
    EXPECT_EQ(CallReal("physics_fixture_bind", {Num(id), Num(-3)}), 0);
    EXPECT_NE(I(100003)->m_physicsBody, nullptr);
    EXPECT_EQ(CallReal("physics_fixture_bind", {Num(id), Num(-1)}, I(100003)), 1);
    CallReal("physics_fixture_delete", {Num(id)});
    EXPECT_EQ(PhysicsFixture_Find(int32_t(id)), nullptr);
}

TEST_F(PhysicsFixtures, BuiltinsReportMissingFixturesWorldsAndInstances)
{
    StartTwoBoxes();
    struct Case {
        const char* routine;
        std::vector<double> args;
        double result;
        const char* report;
    };
    // Rows with id 9 name a fixture that is never created. Rows with id 1 need the circle made
    // just below, which also makes the add_point row fail, since a circle takes no points.
    const Case cases[] = {
        {"physics_fixture_set_density", {9, 1}, 0, "The physics fixture does not exist"},
        {"physics_fixture_bind", {9, 0}, -1, "The physics fixture does not exist"},
        {"physics_fixture_bind", {1, 100099}, -1, "  is not valid."},
        {"physics_fixture_bind", {1, 57}, -1, ""}, // no such object: no report
        {"physics_fixture_add_point", {1, 0, 0}, 0,
         "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"},
    };
    const double id = CallReal("physics_fixture_create");
    ASSERT_EQ(id, 1);
    CallReal("physics_fixture_set_circle_shape", {Num(id), Num(4)});
    for (const Case& c : cases) {
        // Without this, a report from the previous row could satisfy the search in this one.
        g_error.last.clear();
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_EQ(CallReal(c.routine, args), c.result) << c.routine;
        // An empty text needs its own branch, because searching for an empty string succeeds in
        // any report.
        if (*c.report == '\0') EXPECT_EQ(LastError(), "") << c.routine;
        else EXPECT_NE(LastError().find(c.report), std::string::npos) << c.routine << ": " << LastError();
    }
    // Shapes in pixels and bindings need the room's world.
    delete World();
    // The room's pointer is cleared along with the deletion, so the built-ins find no world
    // instead of a dangling one.
    g_currentRoom.room->m_physicsWorld = nullptr;
    EXPECT_EQ(CallReal("physics_fixture_bind", {Num(id), Num(0)}), -1);
    EXPECT_NE(LastError().find("Cannot bind a fixture if no physics world exists for the current room"),
              std::string::npos);
    g_error.last.clear();
    CallReal("physics_fixture_set_circle_shape", {Num(id), Num(4)});
    EXPECT_NE(LastError().find("The current room does not have a physics world representation"), std::string::npos);
    // A call with too few arguments is refused.
    g_error.last.clear();
    CallReal("physics_fixture_bind_ext", {Num(id), Num(0)});
    EXPECT_NE(LastError().find("wrong number of arguments"), std::string::npos) << LastError();
}

TEST_F(PhysicsFixtures, BindingToAllInstancesOfAnEmptyRoomGivesMinusOne)
{
    StartWorld({Object("obj_box", {})}, {});
    const double id = CallReal("physics_fixture_create");
    // The fixture has a shape, so the -1 below comes from having no instance to bind and not from
    // a missing shape.
    CallReal("physics_fixture_set_circle_shape", {Num(id), Num(4)});
    EXPECT_EQ(CallReal("physics_fixture_bind", {Num(id), Num(-3)}), -1);
}

} // namespace FixturesTests
