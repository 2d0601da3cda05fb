// The particle solver on its own over a Box2D world: a block of water falls
// into a closed box and settles there, keeping every particle inside and
// finite; a rigid group keeps its shape while it moves and turns; moving
// particles push a dynamic body and do not pass through it; wall particles
// stay put; marked particles leave at the next step with their groups'
// ranges following.
#include "Physics/Physics_Particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ParticleSolverTests {

constexpr float kStep = 1.0f / 60;

class ParticleSolver : public ::testing::Test {
protected:
    void SetUp() override { m_world = std::make_unique<b2World>(b2Vec2(0, 10)); }

    // A static box of four 1-metre walls around the inside (0, 0) to (w, h).
    void BuildBox(float w, float h)
    {
        b2BodyDef definition;
        b2Body* box = m_world->CreateBody(&definition);
        const auto wall = [&](float cx, float cy, float hw, float hh) {
            b2PolygonShape shape;
            shape.SetAsBox(hw, hh, b2Vec2(cx, cy), 0);
            box->CreateFixture(&shape, 0);
        };
        wall(w / 2, h + 0.5f, w / 2 + 1, 0.5f);
        wall(w / 2, -0.5f, w / 2 + 1, 0.5f);
        wall(-0.5f, h / 2, 0.5f, h / 2 + 1);
        wall(w + 0.5f, h / 2, 0.5f, h / 2 + 1);
    }

    ParticleGroup* Block(PhysicsParticleSystem& system, b2Vec2 centre, float hw, float hh, uint32_t groupFlags = 0,
                         b2Vec2 velocity = b2Vec2(0, 0), float angularVelocity = 0)
    {
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh);
        ParticleGroupDefinition definition;
        definition.position = centre;
        definition.groupFlags = groupFlags;
        definition.linearVelocity = velocity;
        definition.angularVelocity = angularVelocity;
        definition.shape = &shape;
        return system.CreateGroup(definition);
    }

    void Steps(PhysicsParticleSystem& system, int n)
    {
        for (int i = 0; i < n; ++i) {
            m_world->Step(kStep, 8, 3);
            system.Step(kStep);
        }
    }

    std::unique_ptr<b2World> m_world;
};

TEST_F(ParticleSolver, AWaterBlockFallsIntoABoxAndSettlesThere)
{
    BuildBox(10, 10);
    PhysicsParticleSystem system(m_world.get());
    system.SetRadius(0.1f);
    Block(system, b2Vec2(3, 2.5f), 1.5f, 1.5f);
    const int32_t count = system.Count();
    ASSERT_EQ(count, 400); // 3 m at 0.15 m spacing, each way
    const float mass = count * system.ParticleMass();

    Steps(system, 10000);
    ASSERT_EQ(system.Count(), count);
    EXPECT_FLOAT_EQ(system.Count() * system.ParticleMass(), mass);
    float maxSpeed = 0, deepest = 0, surface = 10; // y grows downwards
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 p = system.Positions()[i], v = system.Velocities()[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y)) << i;
        ASSERT_GT(p.x, 0) << i;
        ASSERT_LT(p.x, 10) << i;
        ASSERT_GT(p.y, 0) << i;
        ASSERT_LT(p.y, 10) << i;
        maxSpeed = std::max(maxSpeed, v.Length());
        deepest = std::max(deepest, p.y);
        surface = std::min(surface, p.y);
    }
    // At rest as a pool on the floor: 9 square metres of water spread over
    // the 10-metre floor stand about a metre deep.
    EXPECT_LT(maxSpeed, 0.5f);
    EXPECT_GT(deepest, 9.5f);
    EXPECT_GT(surface, 8.0f);
}

TEST_F(ParticleSolver, ARigidGroupKeepsItsShapeWhileItMovesAndTurns)
{
    m_world->SetGravity(b2Vec2(0, 0));
    PhysicsParticleSystem system(m_world.get());
    system.SetRadius(0.1f);
    ParticleGroup* group = Block(system, b2Vec2(0, 0), 0.5f, 0.3f, PARTICLE_GROUP_RIGID, b2Vec2(1, 0), 1.0f);
    const int32_t n = group->Count();
    ASSERT_GT(n, 10);
    const b2Vec2 first = system.Positions()[0], last = system.Positions()[n - 1];
    const float span = b2Distance(first, last);
    Steps(system, 60);
    EXPECT_NEAR(b2Distance(system.Positions()[0], system.Positions()[n - 1]), span, 1e-3f);
    // A second at 1 metre and 1 radian a second.
    EXPECT_NEAR(group->Centre().x, 1.0f, 0.02f);
    EXPECT_NEAR(group->Transform().q.GetAngle(), 1.0f, 0.02f);
    EXPECT_NEAR(group->AngularVelocity(), 1.0f, 0.02f);
}

TEST_F(ParticleSolver, MovingParticlesPushADynamicBodyAndDoNotPassThroughIt)
{
    m_world->SetGravity(b2Vec2(0, 0));
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position.Set(3, 0);
    b2Body* body = m_world->CreateBody(&definition);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 2);
    body->CreateFixture(&shape, 1);
    PhysicsParticleSystem system(m_world.get());
    system.SetRadius(0.1f);
    Block(system, b2Vec2(0, 0), 0.5f, 0.5f, 0, b2Vec2(5, 0));
    Steps(system, 30);
    EXPECT_GT(body->GetLinearVelocity().x, 0.1f);
    const float face = body->GetPosition().x - 0.5f;
    for (int32_t i = 0; i < system.Count(); ++i) EXPECT_LT(system.Positions()[i].x, face) << i;
}

TEST_F(ParticleSolver, WallParticlesStayPutUnderGravity)
{
    PhysicsParticleSystem system(m_world.get());
    ParticleDefinition wall;
    wall.flags = PARTICLE_WALL;
    wall.position.Set(1, 1);
    ParticleDefinition water;
    water.position.Set(5, 1);
    system.CreateParticle(wall);
    system.CreateParticle(water);
    Steps(system, 10);
    EXPECT_FLOAT_EQ(system.Positions()[0].y, 1);
    EXPECT_GT(system.Positions()[1].y, 1);
}

TEST_F(ParticleSolver, MarkedParticlesLeaveAtTheNextStepAndGroupRangesFollow)
{
    m_world->SetGravity(b2Vec2(0, 0));
    PhysicsParticleSystem system(m_world.get());
    ParticleDefinition loose;
    system.CreateParticle(loose); // 0
    ParticleGroup* group = Block(system, b2Vec2(10, 10), 1, 1);
    const int32_t inGroup = group->Count();
    system.DestroyParticle(0);
    system.DestroyParticle(-1);
    system.DestroyParticle(system.Count()); // outside: nothing
    EXPECT_EQ(system.Count(), inGroup + 1);  // still there until the step
    Steps(system, 1);
    EXPECT_EQ(system.Count(), inGroup);
    EXPECT_EQ(group->First(), 0);
    EXPECT_EQ(group->Last(), inGroup);
    // A group whose particles all go goes too, and its listener hears of it.
    const ParticleGroup* gone = nullptr;
    system.SetGroupGoneListener([](void* seen, const ParticleGroup* g) { *static_cast<const ParticleGroup**>(seen) = g; },
                                &gone);
    b2PolygonShape everything;
    everything.SetAsBox(100, 100);
    system.DestroyParticlesInShape(everything, b2Transform(b2Vec2(0, 0), b2Rot(0)));
    Steps(system, 1);
    EXPECT_EQ(system.Count(), 0);
    EXPECT_EQ(gone, group);
    EXPECT_EQ(system.GroupCount(), 0);
}

TEST_F(ParticleSolver, JoiningGroupsMakesOneContiguousRange)
{
    PhysicsParticleSystem system(m_world.get());
    ParticleGroup* a = Block(system, b2Vec2(0, 0), 0.5f, 0.5f);
    ParticleDefinition loose;
    loose.userData = 7;
    system.CreateParticle(loose);
    ParticleGroup* b = Block(system, b2Vec2(5, 0), 0.5f, 0.5f);
    const int32_t na = a->Count(), nb = b->Count();
    system.JoinGroups(a, b);
    EXPECT_EQ(a->First(), 0);
    EXPECT_EQ(a->Count(), na + nb);
    // The loose particle moved behind the joined group.
    EXPECT_EQ(system.UserData()[na + nb], 7);
    EXPECT_GT(system.Positions()[na].x, 4.0f); // b's first particle
    EXPECT_LT(system.Positions()[na - 1].x, 1.0f); // a's last
    EXPECT_EQ(system.GroupCount(), 1);
}

} // namespace ParticleSolverTests
