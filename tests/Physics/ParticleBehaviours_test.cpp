// The particle behaviours measured as shapes: spring and elastic blocks keep
// their size on a floor and come back after a shearing blow where water
// spreads and stays sheared; a thin thread of tensile fluid pulls itself
// into beads; particles of a solid group, or repulsive ones, are pushed out
// of another group laid over them; a barrier line stops particles thrown at
// it at full speed; static pressure keeps a deep pool from being squeezed;
// reactive particles bond with what they touch. Bonds follow particles as
// the buffers change, bonds of any strength and particles of any speed stay
// finite, and a crowd made at one point keeps a bounded number of contacts
// per particle.
#include "Physics/Physics_Particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ParticleBehavioursTests {

constexpr float kStep = 1.0f / 60;

class ParticleBehaviours : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_world = std::make_unique<b2World>(b2Vec2(0, 10));
        m_system = std::make_unique<PhysicsParticleSystem>(m_world.get());
        m_system->SetRadius(0.1f); // particles 0.15 m apart in a group
    }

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

    ParticleGroup* Block(b2Vec2 centre, float hw, float hh, uint32_t flags, uint32_t groupFlags = 0,
                         b2Vec2 velocity = b2Vec2(0, 0))
    {
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh);
        ParticleGroupDefinition definition;
        definition.flags = flags;
        definition.groupFlags = groupFlags;
        definition.position = centre;
        definition.linearVelocity = velocity;
        definition.shape = &shape;
        return m_system->CreateGroup(definition);
    }

    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_world->Step(kStep, 8, 3);
            m_system->Step(kStep);
        }
    }

    // Root mean square distance of the group's particles from their centre.
    float RmsRadius(const ParticleGroup* group) const
    {
        const b2Vec2 centre = group->Centre();
        double sum = 0;
        for (int32_t i = group->First(); i < group->Last(); ++i)
            sum += b2DistanceSquared(m_system->Positions()[i], centre);
        return float(std::sqrt(sum / group->Count()));
    }

    bool AllFinite() const
    {
        for (int32_t i = 0; i < m_system->Count(); ++i) {
            const b2Vec2 p = m_system->Positions()[i], v = m_system->Velocities()[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y)) return false;
        }
        return true;
    }

    std::unique_ptr<b2World> m_world;
    std::unique_ptr<PhysicsParticleSystem> m_system;
};

struct ShapeCase {
    const char* name;
    uint32_t flags;
    bool keepsShape;
};

const ShapeCase kShapeCases[] = {
    {"water", PARTICLE_WATER, false},
    {"spring", PARTICLE_SPRING, true},
    {"elastic", PARTICLE_ELASTIC, true},
    {"spring and elastic", PARTICLE_SPRING | PARTICLE_ELASTIC, true},
};

TEST_F(ParticleBehaviours, SpringAndElasticBlocksKeepTheirSizeOnAFloorWhereWaterSpreads)
{
    for (const ShapeCase& c : kShapeCases) {
        SetUp();
        BuildBox(20, 10);
        // 24 × 24 particles, dropped a metre onto the floor.
        ParticleGroup* block = Block(b2Vec2(10, 7), 1.8f, 1.8f, c.flags);
        ASSERT_EQ(block->Count(), 576) << c.name;
        const float before = RmsRadius(block);
        Steps(150);
        ASSERT_TRUE(AllFinite()) << c.name;
        const float ratio = RmsRadius(block) / before;
        if (c.keepsShape) {
            EXPECT_GT(ratio, 0.9f) << c.name;
            EXPECT_LT(ratio, 1.1f) << c.name;
        } else {
            EXPECT_GT(ratio, 2.0f) << c.name;
        }
    }
}

TEST_F(ParticleBehaviours, SpringAndElasticBlocksComeBackAfterABlowWhereWaterStaysScattered)
{
    for (const ShapeCase& c : kShapeCases) {
        SetUp();
        m_world->SetGravity(b2Vec2(0, 0));
        ParticleGroup* block = Block(b2Vec2(0, 0), 0.9f, 0.9f, c.flags);
        const float before = RmsRadius(block);
        // The blow drives every particle outwards for a third of a second,
        // the edges at about 10 m/s.
        for (int step = 0; step < 20; ++step) {
            for (int32_t i = block->First(); i < block->Last(); ++i)
                m_system->Velocities()[i] = 10.0f * (m_system->Positions()[i] - block->Centre());
            Steps(1);
        }
        const float widest = RmsRadius(block) / before;
        EXPECT_GT(widest, 1.1f) << c.name; // the blow did change the shape
        Steps(180);
        ASSERT_TRUE(AllFinite()) << c.name;
        const float after = RmsRadius(block) / before;
        if (c.keepsShape) EXPECT_LT(std::fabs(after - 1), 0.05f) << c.name << " widest after the blow: " << widest;
        else EXPECT_GT(after, 1.5f) << c.name;
    }
}

TEST_F(ParticleBehaviours, AThinThreadOfTensileFluidPullsItselfIntoBeads)
{
    for (const uint32_t flags : {PARTICLE_WATER, PARTICLE_TENSILE}) {
        SetUp();
        m_world->SetGravity(b2Vec2(0, 0));
        ParticleGroup* thread = Block(b2Vec2(0, 0), 3.0f, 0.15f, flags);
        const float before = RmsRadius(thread);
        Steps(300);
        ASSERT_TRUE(AllFinite());
        const float ratio = RmsRadius(thread) / before;
        if (flags & PARTICLE_TENSILE) EXPECT_LT(ratio, 0.8f);
        else EXPECT_GT(ratio, 0.95f);
    }
}

// The share of a's particles whose nearest other particle belongs to b.
float Mixing(const PhysicsParticleSystem& system, const ParticleGroup* a, const ParticleGroup* b)
{
    int32_t mixed = 0;
    for (int32_t i = a->First(); i < a->Last(); ++i) {
        float best = 1e30f;
        int32_t nearest = -1;
        for (int32_t j = 0; j < system.Count(); ++j) {
            const float d = b2DistanceSquared(system.Positions()[i], system.Positions()[j]);
            if (j != i && d < best) best = d, nearest = j;
        }
        mixed += nearest >= b->First() && nearest < b->Last();
    }
    return float(mixed) / a->Count();
}

TEST_F(ParticleBehaviours, SolidAndRepulsiveParticlesArePushedOutOfAnotherGroupLaidOverThem)
{
    struct Case {
        const char* name;
        uint32_t flags, groupFlags;
        bool separates;
    };
    const Case cases[] = {
        {"water", PARTICLE_WATER, 0, false},
        {"solid group", PARTICLE_WATER, PARTICLE_GROUP_SOLID, true},
        {"repulsive particles", PARTICLE_REPULSIVE, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        BuildBox(6, 6);
        ParticleGroup* under = Block(b2Vec2(3, 4.5f), 1.0f, 1.0f, PARTICLE_WATER);
        // Laid half over the other, shifted by half a spacing so that no two particles coincide.
        ParticleGroup* over = Block(b2Vec2(3.075f, 3.575f), 0.6f, 0.6f, c.flags, c.groupFlags);
        EXPECT_GT(Mixing(*m_system, over, under), 0.3f) << c.name;
        Steps(120);
        ASSERT_TRUE(AllFinite()) << c.name;
        const float mixing = Mixing(*m_system, over, under);
        if (c.separates) EXPECT_LT(mixing, 0.2f) << c.name;
        else EXPECT_GT(mixing, 0.3f) << c.name;
    }
}

TEST_F(ParticleBehaviours, ABarrierLineStopsParticlesThrownAtItAtFullSpeed)
{
    for (const uint32_t barrier : {0u, uint32_t(PARTICLE_BARRIER)}) {
        SetUp();
        m_world->SetGravity(b2Vec2(0, 0));
        // One column of wall particles from y −2 to 2 at x 0.
        Block(b2Vec2(0, 0), 0.05f, 2.0f, PARTICLE_WALL | barrier);
        // Loose water particles thrown at it at the speed limit and beyond,
        // spread along the line and across the last step before it.
        int32_t thrown = 0;
        for (int32_t row = 0; row < 20; ++row)
            for (int32_t k = 0; k < 5; ++k) {
                ParticleDefinition p;
                p.position.Set(-1.0f - 0.337f * k - 0.041f * row, -1.5f + 0.15f * row + 0.07f * k);
                p.velocity.Set(40.0f, 0);
                m_system->CreateParticle(p);
                ++thrown;
            }
        Steps(60);
        ASSERT_TRUE(AllFinite());
        int32_t passed = 0;
        for (int32_t i = 0; i < m_system->Count(); ++i)
            if (!(m_system->Flags()[i] & PARTICLE_WALL)) passed += m_system->Positions()[i].x > 0;
        if (barrier) EXPECT_EQ(passed, 0);
        else EXPECT_GT(passed, 0) << "the plain wall line lets some through: " << passed << " of " << thrown;
    }
}

TEST_F(ParticleBehaviours, StaticPressureKeepsADeepPoolFromBeingSqueezed)
{
    float heights[2];
    for (const uint32_t flags : {PARTICLE_WATER, PARTICLE_STATIC_PRESSURE}) {
        SetUp();
        BuildBox(1.5f, 12);
        ParticleGroup* column = Block(b2Vec2(0.75f, 6), 0.75f, 6, flags);
        Steps(600);
        ASSERT_TRUE(AllFinite());
        float top = 12;
        for (int32_t i = column->First(); i < column->Last(); ++i) top = std::min(top, m_system->Positions()[i].y);
        heights[flags ? 1 : 0] = 12 - top;
    }
    // The plain pool's weight squeezes it below its own size; static pressure holds it up.
    EXPECT_GT(heights[1], heights[0] * 1.05f) << heights[0] << " " << heights[1];
}

TEST_F(ParticleBehaviours, ReactiveParticlesBondWithWhatTheyTouchAndThenLoseTheFlag)
{
    for (const bool reactive : {false, true}) {
        SetUp();
        m_world->SetGravity(b2Vec2(0, 0));
        // Two 5 × 5 blocks with 0.15 m between their facing columns.
        ParticleGroup* left = Block(b2Vec2(-0.375f, 0), 0.32f, 0.32f, PARTICLE_SPRING | (reactive ? uint32_t(PARTICLE_REACTIVE) : 0u));
        ParticleGroup* right = Block(b2Vec2(0.375f, 0), 0.32f, 0.32f, PARTICLE_SPRING);
        const size_t bonds = m_system->Pairs().size();
        Steps(1);
        for (int32_t i = 0; i < m_system->Count(); ++i) EXPECT_FALSE(m_system->Flags()[i] & PARTICLE_REACTIVE) << i;
        EXPECT_EQ(m_system->Pairs().size() > bonds, reactive);
        // Set moving apart at 1 m/s each way.
        for (int32_t i = left->First(); i < left->Last(); ++i) m_system->Velocities()[i].Set(-1, 0);
        for (int32_t i = right->First(); i < right->Last(); ++i) m_system->Velocities()[i].Set(1, 0);
        Steps(120);
        const float apart = right->Centre().x - left->Centre().x;
        if (reactive) EXPECT_LT(apart, 1.2f);
        else EXPECT_GT(apart, 3.0f);
    }
}

TEST_F(ParticleBehaviours, BondsFollowTheirParticlesThroughDeletionsAndJoins)
{
    m_world->SetGravity(b2Vec2(0, 0));
    // 5 × 5 blocks, c's columns 0.15 m to the right of a's.
    ParticleGroup* a = Block(b2Vec2(0, 0), 0.32f, 0.32f, PARTICLE_SPRING | PARTICLE_ELASTIC);
    ParticleDefinition loose;
    m_system->CreateParticle(loose);
    Block(b2Vec2(5, 0), 0.32f, 0.32f, PARTICLE_SPRING);
    ParticleGroup* c = Block(b2Vec2(0.75f, 0), 0.32f, 0.32f, PARTICLE_SPRING);
    ASSERT_EQ(a->Count(), 25);
    // 40 pairs along the grid and 32 across its diagonals; each of the 16
    // squares holds 4 triangles.
    EXPECT_EQ(m_system->Triads().size(), 64u);
    EXPECT_EQ(m_system->Pairs().size(), 3 * 72u);
    const size_t triads = m_system->Triads().size();
    m_system->DestroyParticle(a->First() + 6); // inside the block: 8 pairs, a corner of 12 triangles
    m_system->JoinGroups(c, a);               // a's particles move behind c's
    const auto bondsMatch = [&] {
        for (const auto& p : m_system->Pairs())
            ASSERT_NEAR(b2Distance(m_system->Positions()[p.a], m_system->Positions()[p.b]), p.distance, 1e-4f);
        for (const auto& t : m_system->Triads()) {
            const b2Vec2 pa = m_system->Positions()[t.a], pb = m_system->Positions()[t.b], pc = m_system->Positions()[t.c];
            const b2Vec2 centre = (1.0f / 3) * (pa + pb + pc);
            ASSERT_NEAR(b2Distance(pa - centre, t.restA), 0, 1e-4f);
            ASSERT_NEAR(b2Distance(pc - centre, t.restC), 0, 1e-4f);
        }
    };
    bondsMatch();
    // The join bonded the facing columns of a and c: 5 + 2 × 4 pairs, and
    // 4 triangles in each of the 4 squares between them.
    EXPECT_EQ(m_system->Pairs().size(), 3 * 72u + 13);
    EXPECT_EQ(m_system->Triads().size(), triads + 16);
    m_system->Step(0); // no time passes: only the marked particle leaves
    bondsMatch();
    EXPECT_EQ(m_system->Pairs().size(), 3 * 72u + 13 - 8);
    EXPECT_EQ(m_system->Triads().size(), triads + 16 - 12);
    for (const auto& p : m_system->Pairs()) {
        EXPECT_LT(p.a, m_system->Count());
        EXPECT_LT(p.b, m_system->Count());
    }
    // Water joined to the spring block is held by springs across the join
    // (one end a spring particle is enough), in no triangle (none elastic).
    ParticleGroup* water = Block(b2Vec2(1.5f, 0), 0.32f, 0.32f, PARTICLE_WATER);
    const size_t pairs = m_system->Pairs().size(), triangles = m_system->Triads().size();
    EXPECT_EQ(pairs, 3 * 72u + 13 - 8); // the water made none of its own
    m_system->JoinGroups(c, water);
    EXPECT_EQ(m_system->Pairs().size(), pairs + 13);
    EXPECT_EQ(m_system->Triads().size(), triangles);
    bondsMatch();
}

TEST_F(ParticleBehaviours, BondsOfAnyStrengthAndParticlesOfAnySpeedStayFiniteAndLeaveBodiesFinite)
{
    for (const float strength : {NAN, INFINITY, 1e30f, -5.0f, 0.0f}) {
        SetUp();
        BuildBox(6, 6);
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(3, 4);
        b2Body* plank = m_world->CreateBody(&definition);
        b2PolygonShape shape;
        shape.SetAsBox(2, 0.25f);
        plank->CreateFixture(&shape, 1);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        ParticleGroupDefinition group;
        group.flags = PARTICLE_SPRING | PARTICLE_ELASTIC | PARTICLE_BARRIER;
        group.strength = strength;
        group.position.Set(3, 2);
        group.shape = &box;
        m_system->CreateGroup(group);
        // One particle thrown so fast that the square of its speed overflows a float.
        ParticleDefinition thrown;
        thrown.position.Set(1, 1);
        thrown.velocity.Set(1e30f, -1e30f);
        m_system->CreateParticle(thrown);
        Steps(120);
        EXPECT_TRUE(AllFinite()) << strength;
        EXPECT_TRUE(std::isfinite(plank->GetPosition().x) && std::isfinite(plank->GetPosition().y)) << strength;
        EXPECT_TRUE(std::isfinite(plank->GetAngle())) << strength;
    }
}

TEST_F(ParticleBehaviours, ACrowdMadeAtOnePointKeepsABoundedNumberOfContactsAndBonds)
{
    m_world->SetGravity(b2Vec2(0, 0));
    constexpr int32_t kCrowd = 5000;
    ParticleDefinition p;
    p.flags = PARTICLE_SPRING | PARTICLE_ELASTIC | PARTICLE_REACTIVE;
    p.position.Set(1, 1);
    for (int32_t i = 0; i < kCrowd; ++i) m_system->CreateParticle(p);
    Steps(1);
    const size_t bound = size_t(kCrowd) * PhysicsParticleSystem::kMaxContactsPerParticle / 2;
    EXPECT_LE(size_t(m_system->ContactCount()), bound);
    EXPECT_GT(m_system->ContactCount(), 0);
    EXPECT_LE(m_system->Pairs().size(), bound);
    EXPECT_LE(m_system->Triads().size(), bound * PhysicsParticleSystem::kMaxContactsPerParticle);
    Steps(30);
    EXPECT_TRUE(AllFinite());
}

} // namespace ParticleBehavioursTests
