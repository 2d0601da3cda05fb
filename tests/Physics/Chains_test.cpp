// Chains collide from both sides: a ball or a box dropped on an open chain
// drawn either way, pushed up against it from below, kept inside a closed
// loop wound either way or resting on its top. The chain keeps its one
// fixture id and its contacts raise the shape's collision event.
#include "Physics/PhysicsRoom.h"

namespace ChainsTests {

// Chain points in pixels, relative to the wall instance at (100, 200).
using Points = std::vector<std::pair<float, float>>;

const Points kLeftToRight = {{-100, 0}, {0, 0}, {100, 0}};
const Points kRightToLeft = {{100, 0}, {0, 0}, {-100, 0}};
// A 200-pixel square, clockwise on screen (y grows downward) and the other way.
const Points kClockwise = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
const Points kAntiClockwise = {{-100, 100}, {100, 100}, {100, -100}, {-100, -100}};

struct ChainCase {
    const char* label;
    Points points;
    bool loop;
    bool box;           // an 8 x 8 box, else a circle of radius 8
    int32_t startY;
    float gravityY;
    float restY;        // where the shape's centre comes to rest
};

void PrintTo(const ChainCase& c, std::ostream* out)
{
    *out << c.label;
}

class PhysicsChains : public PhysicsRoom, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(PhysicsChains, TheShapeRestsOnTheSideItCameFrom)
{
    const ChainCase& c = GetParam();
    // The shape (100001) has a collision event with the wall (100002).
    StartWorld({Object("obj_shape", {{EVENT_COLLISION, 1, 0}}), Object("obj_wall", {})},
               {{100, c.startY, 0, 100001}, {100, 200, 1, 100002}}, 60, c.gravityY);
    PhysicsFixture* shape = PhysicsFixture_Create();
    if (c.box) shape->SetBoxShape(8 * kScale, 8 * kScale);
    else shape->SetCircleShape(8 * kScale);
    shape->m_definition.density = 1;
    ASSERT_EQ(World()->BindFixture(shape, I(100001), 0, 0), 0);
    PhysicsFixture* chain = PhysicsFixture_Create();
    chain->SetChainShape(c.loop);
    for (const auto& [x, y] : c.points) ASSERT_TRUE(chain->AddPoint(x * kScale, y * kScale));
    EXPECT_EQ(World()->BindFixture(chain, I(100002), 0, 0), 0) << "one fixture id for the chain";
    EXPECT_EQ(Body(I(100002))->m_body->GetFixtureList()->GetNext(), nullptr) << "one Box2D fixture";
    Steps(180);
    EXPECT_NEAR(I(100001)->y, c.restY, 1.0f) << c.label;
    EXPECT_NEAR(I(100001)->x, 100, 1.0f) << c.label;
    // The contacts name the shape and the wall, so the shape's event runs.
    const auto events = LoopGame::Of(EVENT_COLLISION);
    ASSERT_FALSE(events.empty()) << c.label;
    EXPECT_EQ(events.back().id, 100001);
}

INSTANTIATE_TEST_SUITE_P(
    BothSides, PhysicsChains,
    ::testing::Values(ChainCase{"ball on an open chain drawn left to right", kLeftToRight, false, false, 100, 10, 192},
                      ChainCase{"ball on an open chain drawn right to left", kRightToLeft, false, false, 100, 10, 192},
                      ChainCase{"box on an open chain drawn right to left", kRightToLeft, false, true, 100, 10, 192},
                      ChainCase{"ball pushed up under a chain drawn left to right", kLeftToRight, false, false, 300,
                                -10, 208},
                      ChainCase{"box pushed up under a chain drawn right to left", kRightToLeft, false, true, 300,
                                -10, 208},
                      ChainCase{"ball inside a loop wound clockwise", kClockwise, true, false, 200, 10, 292},
                      ChainCase{"ball inside a loop wound anti-clockwise", kAntiClockwise, true, false, 200, 10, 292},
                      ChainCase{"box inside a loop wound clockwise", kClockwise, true, true, 200, 10, 292},
                      ChainCase{"ball on top of a loop wound clockwise", kClockwise, true, false, 40, 10, 92},
                      ChainCase{"box on top of a loop wound anti-clockwise", kAntiClockwise, true, true, 40, 10, 92}));

TEST_F(PhysicsChains, ABoxSlidesAlongTheInsideOfALoopPastItsCornersWithoutCatching)
{
    // A flat loop floor made of many short edges: a box sliding on the inside
    // keeps its speed over the joins, as it does on the outside.
    StartWorld({Object("obj_shape", {{EVENT_COLLISION, 1, 0}}), Object("obj_wall", {})},
               {{-150, 292, 0, 100001}, {0, 200, 1, 100002}}, 60, 10);
    PhysicsFixture* shape = BoxFixture(8, 8, 1);
    shape->m_definition.friction = 0;
    World()->BindFixture(shape, I(100001), 0, 0);
    PhysicsFixture* chain = PhysicsFixture_Create();
    chain->SetChainShape(true);
    // Clockwise on screen: the top from left to right, then the floor back.
    for (int x = -200; x <= 200; x += 20) chain->AddPoint(float(x) * kScale, -100 * kScale);
    for (int x = 200; x >= -200; x -= 20) chain->AddPoint(float(x) * kScale, 100 * kScale);
    chain->m_definition.friction = 0;
    World()->BindFixture(chain, I(100002), 0, 0);
    Steps(10);
    Body(I(100001))->SetLinearVelocity(5, 0);
    Steps(30);
    EXPECT_NEAR(Body(I(100001))->m_body->GetLinearVelocity().x, 5, 0.05f);
    EXPECT_NEAR(I(100001)->y, 292, 0.5f);
}

} // namespace ChainsTests
