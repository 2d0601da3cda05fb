// The simple effects: the speed factor, the private systems and types made on
// first use, what each kind creates for each size, and clearing.
#include "Option/Option_Header.h"
#include "ParticleFixture.h"
#include "Run/Run_Frame.h"

namespace EffectTests {

// Gives each test a current room of 400 × 300 at the default speed of 30, which keeps the speed
// factor at 1 unless a test asks for another room. The inherited scene empties the particle tables
// and the effect state around each test, so the first EffectCreate in a test has to make the
// systems and types itself.
class Effects : public ParticleFixture {
protected:
    void SetUp() override { m_scene.UseRoom(400, 300); }
    // The measured rate is a global that the scene does not reset, so a value set by one test
    // would otherwise scale the effects of the next.
    void TearDown() override { g_FrameTimers.framesPerSecond = 0; }

    // Reads the system index again at each call, so it follows a system that was destroyed and
    // made again.
    static int32_t Above() { return ParticleSystem_ParticleCount(g_effects.systemAbove); }
    static const ParticleType& TypeOf(int32_t system, int32_t i) { return *ParticleType_Get(At(system, i).type); }
};

TEST_F(Effects, TheSpeedFactorFollowsTheRoomSpeedAndTheMeasuredRate)
{
    struct Case {
        int32_t speed, measured;
        double factor;
    };
    // The factor is 30 divided by a rate, capped at 1. A measured 55 is near enough to the room's
    // 60 that the room speed counts, 30 / 60 = 0.5; a measured 40 counts itself, 30 / 40 = 0.75;
    // 25 would give 1.2 and is capped.
    const Case cases[] = {{30, 30, 1}, {20, 60, 1}, {60, 60, 0.5}, {60, 55, 0.5}, {60, 40, 0.75}, {60, 25, 1}};
    for (const Case& c : cases) {
        m_scene.UseRoom(400, 300, c.speed);
        g_FrameTimers.framesPerSecond = c.measured;
        EXPECT_DOUBLE_EQ(Effect_SpeedFactor(), c.factor) << c.speed << " " << c.measured;
    }
}

TEST_F(Effects, TheFirstEffectMakesBothSystemsAndAllTypesEvenForAnUnknownKind)
{
    Effect_Clear(); // before any effect: nothing to clear
    // Kind 12 creates no particle, yet the call still makes both systems and the full set of
    // types.
    EffectCreate(false, 12, 0, 0, 1, 0);
    ASSERT_TRUE(ParticleSystem_Exists(g_effects.systemBelow));
    ASSERT_TRUE(ParticleSystem_Exists(g_effects.systemAbove));
    EXPECT_FLOAT_EQ(ParticleSystem_Get(g_effects.systemBelow)->depth, 100000);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(g_effects.systemAbove)->depth, -100000);
    EXPECT_EQ(g_particles.types.size(), size_t(EFFECT_TYPE_COUNT));
    EXPECT_EQ(Above(), 0);

    // A destroyed system is made again; destroyed types come back after the table is emptied.
    ParticleSystem_Destroy(g_effects.systemAbove);
    ParticleType_DestroyAll();
    EffectCreate(false, EF_STAR, 0, 0, 1, 0);
    EXPECT_EQ(Above(), 1);
    // The same total as before shows that the types were made once more and not added twice.
    EXPECT_EQ(g_particles.types.size(), size_t(EFFECT_TYPE_COUNT));
}

TEST_F(Effects, EachKindCreatesItsParticlesForEachSize)
{
    struct Case {
        int32_t kind;
        int32_t small, medium, large;
    };
    // An explosion's 21 are 20 burst particles and one core, whatever the size.
    const Case cases[] = {
        {EF_EXPLOSION, 21, 21, 21}, {EF_RING, 1, 1, 1},      {EF_ELLIPSE, 1, 1, 1}, {EF_FIREWORK, 75, 150, 250},
        {EF_SMOKE, 6, 11, 16},      {EF_SMOKEUP, 6, 11, 16}, {EF_STAR, 1, 1, 1},    {EF_SPARK, 1, 1, 1},
        {EF_FLARE, 1, 1, 1},        {EF_CLOUD, 1, 1, 1},     {EF_RAIN, 2, 5, 9},    {EF_SNOW, 1, 3, 7},
    };
    for (const Case& c : cases) {
        // Size 5 and -1 are medium.
        const std::pair<int32_t, int32_t> sizes[] = {
            {0, c.small}, {1, c.medium}, {2, c.large}, {5, c.medium}, {-1, c.medium}};
        for (const auto& [size, count] : sizes) {
            // Without this the counts would add up: fireworks of size 0 and 1 would leave 75 + 150
            // = 225.
            Effect_Clear();
            EffectCreate(true, c.kind, 50, 60, size, 0x123456);
            EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemBelow), count) << c.kind << " size " << size;
            EXPECT_EQ(Above(), 0);
        }
    }
}

TEST_F(Effects, ExplosionsBurstInTheColourAroundABlackCore)
{
    EffectCreate(false, EF_EXPLOSION, 50, 60, EF_SIZE_SMALL, 0x00FFFF);
    ASSERT_EQ(Above(), 21);
    const int32_t s = g_effects.systemAbove;
    // Particles 0 to 19 are the burst. The core is created last and so sits at index 20.
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(At(s, i).colour, 0x00FFFFu);
        EXPECT_FLOAT_EQ(At(s, i).speed, 2);
        EXPECT_GE(At(s, i).life, 10);
        EXPECT_LT(At(s, i).life, 15);
    }
    EXPECT_EQ(At(s, 20).colour, 0u);
    // Burst lives end at 14, so the core outlasts every burst particle by at least one step.
    EXPECT_EQ(At(s, 20).life, 15);
    EXPECT_EQ(TypeOf(s, 20).shape, PT_SHAPE_EXPLOSION);
}

TEST_F(Effects, AtTwiceThirtyStepsASecondSpeedsHalveAndLivesDouble)
{
    // Room speed and measured rate must both be 60 to reach a factor of 0.5; the room alone does
    // not decide it.
    m_scene.UseRoom(400, 300, 60);
    g_FrameTimers.framesPerSecond = 60;
    EffectCreate(false, EF_EXPLOSION, 50, 60, EF_SIZE_SMALL, 0);
    const int32_t s = g_effects.systemAbove;
    EXPECT_FLOAT_EQ(At(s, 0).speed, 1);
    EXPECT_FLOAT_EQ(TypeOf(s, 0).speed.increment, -0.05f);
    EXPECT_FLOAT_EQ(TypeOf(s, 0).size.increment, 0.025f);
    EXPECT_GE(At(s, 0).life, 20); // L(10) .. L(15) = 20 .. 30
    EXPECT_LT(At(s, 0).life, 30);
    // The core's life of 15 is divided by the factor: 15 / 0.5 = 30.
    EXPECT_EQ(At(s, 20).life, 30);
    EXPECT_FLOAT_EQ(TypeOf(s, 0).size.min, 0.1f); // sizes are not scaled
}

TEST_F(Effects, RainAndSnowFallFromAboveTheRoomWhateverThePosition)
{
    struct Case {
        int32_t kind;
        float left;
        int32_t life; // n / f with n = the room height × 0.2 or 0.5
    };
    // At factor 1 the lives are 300 × 0.2 = 60 and 300 × 0.5 = 150. Rain starts at x from 0 to
    // 480, snow from -60 to 420.
    const Case cases[] = {{EF_RAIN, 0, 60}, {EF_SNOW, -60, 150}};
    for (const Case& c : cases) {
        Effect_Clear();
        // Twenty large calls give 180 drops or 140 flakes to check. A position of 9999 would show
        // at once if it were used.
        for (int i = 0; i < 20; ++i) EffectCreate(false, c.kind, 9999, 9999, EF_SIZE_LARGE, 0);
        const int32_t s = g_effects.systemAbove;
        for (int32_t i = 0; i < Above(); ++i) {
            const Particle& p = At(s, i);
            EXPECT_GE(p.x, c.left);
            EXPECT_LT(p.x, c.left + 480);
            EXPECT_GE(p.y, -30);
            EXPECT_LT(p.y, -10);
            EXPECT_EQ(p.life, c.life);
        }
    }
}

TEST_F(Effects, ClearingRemovesTheParticlesButKeepsTheSystemsAndTypes)
{
    EffectCreate(true, EF_FIREWORK, 10, 10, 1, 0);
    EffectCreate(false, EF_RING, 10, 10, 1, 0);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemBelow), 0);
    EXPECT_EQ(Above(), 0);
    EffectCreate(false, EF_RING, 10, 10, 1, 0);
    EXPECT_EQ(Above(), 1);
    EXPECT_EQ(g_particles.types.size(), size_t(EFFECT_TYPE_COUNT));
}

TEST_F(Effects, TheLayerRuntimeDrawsTheLowerSystemAtDepth50)
{
    // Must be set before the first effect, because the depth is given when the system is made.
    g_NewBehaviour = true;
    EffectCreate(true, EF_RING, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(g_effects.systemBelow)->depth, 50);
    g_NewBehaviour = false;
}

} // namespace EffectTests
