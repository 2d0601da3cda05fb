// The particle engine without a device: the tables and their indices, random
// ranges, particles' life, motion, colour and alpha over the update passes,
// death and step spawning, emitters, and the limits that keep a script's
// counts from exhausting memory or looping without end.
#include "Platform/Console.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Option/Option_Header.h"
#include "ParticleFixture.h"

#include <cmath>
#include <vector>

namespace ParticleUpdateTests {

using ParticleTables_ = ParticleFixture;

// Indices are handles that scripts keep, so a freed slot may be given out again while its
// neighbours must keep their numbers. Calls with an index that names nothing have to return
// quietly.
TEST_F(ParticleTables_, DestroyedIndicesAreReusedAndBadIndicesNameNothing)
{
    const int32_t a = ParticleType_Create(), b = ParticleType_Create();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Slot 0 is freed while slot 1 stays in use, so the next type takes 0 and does not grow the
    // table to 2.
    ParticleType_Destroy(a);
    EXPECT_FALSE(ParticleType_Exists(a));
    EXPECT_EQ(ParticleType_Create(), a);

    const int32_t s = ParticleSystem_Create();
    ParticleSystem_Destroy(s);
    EXPECT_FALSE(ParticleSystem_Exists(s));
    EXPECT_EQ(ParticleSystem_Create(), s);

    const int32_t e0 = ParticleEmitter_Create(s), e1 = ParticleEmitter_Create(s);
    // Removing the first emitter must not move the second one down, or e1 would name the wrong
    // emitter.
    ParticleEmitter_Destroy(s, e0);
    EXPECT_FALSE(ParticleEmitter_Exists(s, e0));
    EXPECT_TRUE(ParticleEmitter_Exists(s, e1));
    EXPECT_EQ(ParticleEmitter_Create(s), e0);

    // Indices that name nothing: negative, past the table, an emptied slot.
    for (int32_t bad : {-1, 7, 1 << 30}) {
        EXPECT_FALSE(ParticleType_Exists(bad));
        EXPECT_FALSE(ParticleSystem_Exists(bad));
        EXPECT_FALSE(ParticleEmitter_Exists(s, bad));
        EXPECT_FALSE(ParticleEmitter_Exists(bad, 0));
        EXPECT_EQ(ParticleEmitter_Create(bad), -1);
        EXPECT_EQ(ParticleSystem_ParticleCount(bad), 0);
        // These calls have no expectation of their own: getting past them without a crash is the
        // check. Type a is alive, so the bursts can fail only through the emitter or system index.
        ParticleType_Size(bad, 1, 2, 0, 0);
        ParticleType_Destroy(bad);
        ParticleSystem_Update(bad);
        ParticleSystem_Draw(bad);
        ParticleSystem_Depth(bad, 3);
        ParticleEmitter_Region(s, bad, 0, 1, 0, 1, 0, 0);
        ParticleEmitter_Burst(s, bad, a, 5);
        ParticleEmitter_Burst(bad, 0, a, 5);
        ParticleSystem_DestroyAllEmitters(bad);
    }
    // None of the bursts above may have reached the valid system.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(ParticleTables_, TypeSettersAndClear)
{
    const int32_t t = ParticleType_Create();
    // Two alphas are stored as three, with the middle one halfway: (1 + 0) / 2 = 0.5. The fade
    // over the life then runs in a straight line.
    ParticleType_Alpha2(t, 1, 0);
    // The reference is read again after each setter, which works because the setters change the
    // type in place and no type is created or destroyed meanwhile.
    const ParticleType& type = *ParticleType_Get(t);
    EXPECT_FLOAT_EQ(type.alpha[0], 1);
    EXPECT_FLOAT_EQ(type.alpha[1], 0.5f);
    EXPECT_FLOAT_EQ(type.alpha[2], 0);

    ParticleType_Sprite(t, 4, false, true, true);
    // A type shows either a sprite or a shape, so setting a shape drops the sprite by putting -1
    // in its place.
    ParticleType_Shape(t, PT_SHAPE_STAR);
    EXPECT_EQ(type.sprite, -1);
    EXPECT_EQ(type.shape, PT_SHAPE_STAR);

    // Values are stored as given: a minimum above its maximum is kept.
    ParticleType_Speed(t, 5, 2, 0.5f, 1);
    EXPECT_FLOAT_EQ(type.speed.min, 5);
    EXPECT_FLOAT_EQ(type.speed.max, 2);

    ParticleType_Blend(t, true);
    ParticleType_Clear(t);
    // Additive blending survives the clear, while the other values checked here go back to their
    // defaults.
    EXPECT_TRUE(type.additive);
    EXPECT_FLOAT_EQ(type.speed.min, 0);
    EXPECT_FLOAT_EQ(type.alpha[1], 1);
    EXPECT_EQ(type.lifeMin, 100);
    EXPECT_FLOAT_EQ(type.gravityDirection, 270);
    EXPECT_EQ(type.colour[0], 0xFFFFFFu);
}

TEST_F(ParticleTables_, ClearingASystemFreesItsParticlesAndEmittersAndRestoresItsSettings)
{
    int32_t type;
    const int32_t s = SystemWithType(&type);
    ParticleSystem_CreateParticles(s, 0, 0, type, 3);
    ParticleEmitter_Create(s);
    // Each setting is moved away from its default first, so that the checks below can tell a
    // restored value from one that was never touched.
    ParticleSystem_Depth(s, 12);
    ParticleSystem_Position(s, 4, 5);
    ParticleSystem_AutomaticUpdate(s, false);
    ParticleSystem_DrawOrder(s, false);
    // The system itself stays in the table under the same index, which is why it can still be
    // fetched afterwards.
    ParticleSystem_Clear(s);
    const ParticleSystem& ps = *ParticleSystem_Get(s);
    EXPECT_EQ(ps.count, 0);
    EXPECT_TRUE(ps.emitters.empty());
    EXPECT_FLOAT_EQ(ps.depth, 0);
    EXPECT_FLOAT_EQ(ps.x, 0);
    EXPECT_TRUE(ps.automaticUpdate);
    EXPECT_TRUE(ps.oldToNew);
}

using ParticleRandom = ParticleFixture;

TEST_F(ParticleRandom, AnEmptyOrReversedRangeGivesItsMinimum)
{
    for (int32_t distribution : {PS_DISTR_LINEAR, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN}) {
        EXPECT_EQ(Particle_RandomRange(5, 5, distribution), 5);
        // Compared exactly: the minimum has to come back as it was given, with no arithmetic that
        // could alter its last bits.
        EXPECT_EQ(Particle_RandomRange(0.4f, 0.3f, distribution), 0.4f);
    }
}

TEST_F(ParticleRandom, DistributionsGatherInTheMiddleOrAtTheEnds)
{
    struct Case {
        int32_t distribution;
        double middleLow, middleHigh; // share of draws in the middle third
    };
    // An even spread puts a third of the draws in the middle, so 0.30 to 0.37 accepts 6000 to 7400
    // of 20000. The scene seeds the generator, so the outcome is the same at each run.
    const Case cases[] = {
        {PS_DISTR_LINEAR, 0.30, 0.37}, {PS_DISTR_GAUSSIAN, 0.60, 0.75}, {PS_DISTR_INVGAUSSIAN, 0.0, 0.10}};
    for (const Case& c : cases) {
        int middle = 0;
        constexpr int kDraws = 20000;
        for (int i = 0; i < kDraws; ++i) {
            const float v = Particle_RandomRange(10, 40, c.distribution);
            ASSERT_GE(v, 10);
            ASSERT_LE(v, 40);
            // The middle third of 10 to 40 runs from 20 up to, but not including, 30.
            middle += v >= 20 && v < 30;
        }
        EXPECT_GE(middle, c.middleLow * kDraws) << c.distribution;
        EXPECT_LE(middle, c.middleHigh * kDraws) << c.distribution;
    }
}

using ParticleUpdate = ParticleFixture;

TEST_F(ParticleUpdate, AParticleDiesOnTheUpdateInWhichItsAgeReachesItsLife)
{
    int32_t type;
    const int32_t s = SystemWithType(&type, 100);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    // Ages the particle to 99, one short of its life of 100; the next update removes it.
    for (int i = 0; i < 99; ++i) ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1);
    EXPECT_EQ(At(s, 0).age, 99);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(ParticleUpdate, NewParticlesTakeTheirSettingsFromTheTypesRanges)
{
    int32_t type;
    const int32_t s = SystemWithType(&type);
    ParticleType_Life(type, 20, 40);
    ParticleType_Speed(type, 1, 3, 0, 0);
    ParticleType_Direction(type, 90, 180, 0, 0);
    ParticleType_Size(type, 0.5f, 0.75f, 0, 0);
    // The first of the three alphas is the one at birth, so each new particle must have 0.25.
    ParticleType_Alpha3(type, 0.25f, 1, 1);
    ParticleSystem_CreateParticles(s, 7, 8, type, 200);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 200);
    for (int32_t i = 0; i < 200; ++i) {
        const Particle& p = At(s, i);
        EXPECT_TRUE(p.alive);
        EXPECT_EQ(p.x, 7);
        // The previous position starts at the current one, so a new particle has no jump in its
        // first step.
        EXPECT_EQ(p.yprevious, 8);
        EXPECT_GE(p.life, 20);
        // The upper end is excluded: a range of 20 to 40 gives lives of 20 to 39.
        EXPECT_LT(p.life, 40);
        EXPECT_GE(p.speed, 1);
        EXPECT_LT(p.speed, 3);
        EXPECT_GE(p.direction, 90);
        EXPECT_LT(p.direction, 180);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_FLOAT_EQ(p.alpha, 0.25f);
        EXPECT_EQ(p.image, 0);
        EXPECT_GE(p.seed, 0);
        EXPECT_LT(p.seed, 100000);
    }
}

TEST_F(ParticleUpdate, MotionFollowsSpeedDirectionIncrementsAndGravity)
{
    struct Case {
        const char* name;
        float speed, speedIncrement, direction, gravity;
        int updates;
        float x, y, finalSpeed, finalDirection;
    };
    // Speed changes before the particle moves. Slowing goes 0.6, 0.2, 0, 0 and covers 0.8; falling
    // goes 1, 2, 3 and covers 6. Y grows downward, so two steps of 2 upward end at -4.
    const Case cases[] = {
        {"right", 2, 0, 0, 0, 3, 6, 0, 2, 0},
        {"up", 2, 0, 90, 0, 2, 0, -4, 2, 90},
        // Slowing stops at 0 and stays there.
        {"slowing", 1, -0.4f, 0, 0, 4, 0.6f + 0.2f, 0, 0, 0},
        // Gravity of 1 downward from rest: speeds 1, 2, 3 and the direction turns to 270.
        {"falling", 0, 0, 0, 1, 3, 0, 6, 3, 270},
    };
    for (const Case& c : cases) {
        int32_t type;
        const int32_t s = SystemWithType(&type);
        ParticleType_Speed(type, c.speed, c.speed, c.speedIncrement, 0);
        ParticleType_Direction(type, c.direction, c.direction, 0, 0);
        ParticleType_Gravity(type, c.gravity, 270);
        ParticleSystem_CreateParticles(s, 0, 0, type, 1);
        // The slowing case needs its fourth update to show that the speed rests at 0 and does not
        // turn negative.
        for (int i = 0; i < c.updates; ++i) ParticleSystem_Update(s);
        const Particle& p = At(s, 0);
        EXPECT_NEAR(p.x, c.x, 1e-4) << c.name;
        EXPECT_NEAR(p.y, c.y, 1e-4) << c.name;
        EXPECT_NEAR(p.speed, c.finalSpeed, 1e-4) << c.name;
        EXPECT_NEAR(p.direction, c.finalDirection, 1e-3) << c.name;
        ParticleSystem_Destroy(s);
        ParticleType_Destroy(type);
    }
}

TEST_F(ParticleUpdate, WigglesMoveTheParticleButLeaveItsSpeedAndDirection)
{
    int32_t type;
    const int32_t s = SystemWithType(&type);
    ParticleType_Speed(type, 2, 2, 0, 1);
    ParticleType_Direction(type, 0, 0, 0, 30);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    float travelled = 0;
    for (int i = 0; i < 24; ++i) {
        // A copy, because the update changes the particle in place and a reference would show the
        // new position.
        const Particle before = At(s, 0);
        ParticleSystem_Update(s);
        const Particle& p = At(s, 0);
        // The wiggle is added for the move alone. If it were stored, it would build up from step
        // to step.
        EXPECT_EQ(p.speed, 2);
        EXPECT_EQ(p.direction, 0);
        EXPECT_EQ(p.xprevious, before.x);
        // Each step moves by the speed plus its wiggle (within ±1) in a direction within ±30°.
        const float step = std::hypot(p.x - before.x, p.y - before.y);
        // The speed of 2 with a wiggle of up to 1 gives steps between 1 and 3, with a small margin
        // for rounding.
        EXPECT_GE(step, 1 - 1e-4);
        EXPECT_LE(step, 3 + 1e-4);
        // At 30 degrees off a horizontal course, the vertical part is at most sin 30° = 0.5 of the
        // step.
        EXPECT_LE(std::fabs(p.y - before.y), step * 0.5f + 1e-4);
        travelled += step;
    }
    // Without a speed wiggle, 24 steps of 2 would add up to exactly 48.
    EXPECT_NE(travelled, 48); // the speed wiggle changed some steps
}

TEST_F(ParticleUpdate, AlphaFallsLinearlyOverTheLifeWithTwoAlphas)
{
    int32_t type;
    const int32_t s = SystemWithType(&type, 10);
    ParticleType_Alpha2(type, 1, 0);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    EXPECT_FLOAT_EQ(At(s, 0).alpha, 1);
    // Stops at age 9, where the alpha is 0.1. At age 10 the particle is gone and there would be
    // nothing to read.
    for (int age = 1; age < 10; ++age) {
        ParticleSystem_Update(s);
        EXPECT_NEAR(At(s, 0).alpha, 1 - age / 10.0f, 1e-6) << age;
    }
}

TEST_F(ParticleUpdate, ColoursOverTheLife)
{
    constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    int32_t type;
    const int32_t s = SystemWithType(&type, 10);

    // Three colours: the first at birth, the second at half life, toward the third at the end.
    ParticleType_Colour3(type, kRed, kGreen, kBlue);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    EXPECT_EQ(At(s, 0).colour, kRed);
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(s);
    // Age 5 of 10 is exactly half of the life, where the second colour stands unmixed.
    EXPECT_EQ(At(s, 0).colour, kGreen);
    for (int i = 0; i < 4; ++i) ParticleSystem_Update(s);
    // The second half runs from age 5 to 10, so age 9 is (9 - 5) / 5 = 0.8 of the way. The third
    // colour itself is not reached, because the particle is removed at age 10.
    EXPECT_EQ(At(s, 0).colour, Colour_Merge(kGreen, kBlue, 0.8f));
    // Empties the system so that index 0 names a particle of the next part.
    ParticleSystem_ClearParticles(s);

    // Two colours: a given colour at creation is replaced at the next update.
    ParticleType_Colour2(type, kRed, kBlue);
    ParticleSystem_CreateParticlesColour(s, 0, 0, type, kGreen, 1);
    EXPECT_EQ(At(s, 0).colour, kGreen);
    ParticleSystem_Update(s);
    // One step of a life of ten is 0.1 of the way from red to blue; nothing of the given green
    // remains.
    EXPECT_EQ(At(s, 0).colour, Colour_Merge(kRed, kBlue, 0.1f));
    ParticleSystem_ClearParticles(s);

    // Channel ranges: each channel of each particle within its range, kept over the life.
    ParticleType_ColourRGB(type, 10, 20, 100, 100, 200, 255);
    ParticleSystem_CreateParticles(s, 0, 0, type, 50);
    // The update shows that the colour drawn at birth is kept and not worked out again from the
    // type.
    ParticleSystem_Update(s);
    for (int32_t i = 0; i < 50; ++i) {
        const uint32_t c = At(s, i).colour;
        EXPECT_GE(c & 0xFF, 10u);
        EXPECT_LT(c & 0xFF, 20u);
        EXPECT_EQ((c >> 8) & 0xFF, 100u);
        EXPECT_GE(c >> 16, 200u);
    }
    ParticleSystem_ClearParticles(s);

    // A mix: every channel between the two colours.
    ParticleType_ColourMix(type, 0x000000, 0x808080);
    ParticleSystem_CreateParticles(s, 0, 0, type, 20);
    for (int32_t i = 0; i < 20; ++i) {
        const uint32_t c = At(s, i).colour;
        // Both colours are grey, so equal channels show that one random fraction serves the whole
        // colour. A separate draw for each channel would give tinted results.
        EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
        EXPECT_LE(c & 0xFF, 0x80u);
    }
}

TEST_F(ParticleUpdate, SpawnedParticlesAreAgedAndMovedInTheUpdateThatMadeThem)
{
    int32_t parent, child = ParticleType_Create();
    // With a life of 2 the parent survives the first update and dies in the second.
    const int32_t s = SystemWithType(&parent, 2);
    ParticleType_Life(child, 50, 50);
    ParticleType_Speed(child, 3, 3, 0, 0);
    ParticleType_Death(parent, 4, child);
    ParticleSystem_CreateParticles(s, 10, 20, parent, 1);
    ParticleSystem_Update(s);
    // The children are added while the update is still running, so its passes reach them too: they
    // get age 1 and move by their speed of 3, from 10 to 13.
    ParticleSystem_Update(s); // the parent dies here
    // The dead parent no longer counts, otherwise there would be 5.
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(At(s, i).type, child);
        EXPECT_EQ(At(s, i).age, 1);
        EXPECT_EQ(At(s, i).xprevious, 10);
        EXPECT_EQ(At(s, i).x, 13);
    }
}

TEST_F(ParticleUpdate, NegativeNumbersAreAChanceOfOne)
{
    int32_t parent, child = ParticleType_Create();
    // Lives of a million steps keep anything from dying during the test, so the count shows what
    // was spawned.
    const int32_t s = SystemWithType(&parent, 1000000);
    ParticleType_Life(child, 1000000, 1000000);
    // Step number -3: one child on about a third of the steps.
    ParticleType_Step(parent, -3, child);
    ParticleSystem_CreateParticles(s, 0, 0, parent, 1);
    for (int i = 0; i < 3000; ++i) ParticleSystem_Update(s);
    // The parent is taken off the count. A chance of one in three over 3000 steps gives about 1000
    // with a standard deviation near 26, so 120 is a wide margin, and the seed is fixed.
    EXPECT_NEAR(ParticleSystem_ParticleCount(s) - 1, 1000, 120);

    // A burst of -4: one particle with a chance of one in four.
    const int32_t t = ParticleSystem_Create();
    const int32_t e = ParticleEmitter_Create(t);
    for (int i = 0; i < 4000; ++i) ParticleEmitter_Burst(t, e, child, -4);
    // 4000 bursts with a chance of one in four again give about 1000.
    EXPECT_NEAR(ParticleSystem_ParticleCount(t), 1000, 120);

    // A death number of -2: one particle at half of the deaths.
    const int32_t u = ParticleSystem_Create();
    const int32_t mortal = ParticleType_Create();
    // A life of 1 makes all 2000 die in the single update below, which gives about 2000 / 2 = 1000
    // children.
    ParticleType_Life(mortal, 1, 1);
    ParticleType_Death(mortal, -2, child);
    ParticleSystem_CreateParticles(u, 0, 0, mortal, 2000);
    ParticleSystem_Update(u);
    EXPECT_NEAR(ParticleSystem_ParticleCount(u), 1000, 120);
}

TEST_F(ParticleUpdate, AParticleCannotSpawnItsOwnType)
{
    int32_t type;
    const int32_t s = SystemWithType(&type);
    ParticleType_Step(type, 1, type);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    for (int i = 0; i < 3; ++i) {
        // Reset in each round, so that the check proves a new error for this update and not one
        // left from the last.
        g_error.occurred = false;
        ParticleSystem_Update(s);
        EXPECT_TRUE(g_error.occurred) << i;
    }
    // The refused spawn adds nothing, and the particle that asked for it lives on.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1);
    EXPECT_NE(g_error.last.find("Error: a particle cannot spawn another of the same type"),
              std::string::npos);
}

TEST_F(ParticleUpdate, AChainOfParticlesDyingAtBirthStopsSpawning)
{
    // Each particle lives one step and leaves one of its own kind: without a
    // bound the update would never end.
    int32_t type;
    const int32_t s = SystemWithType(&type, 1);
    // Unlike a step spawn, a death spawn of the same type is accepted. The child is aged in the
    // update that made it, reaches its life of 1 at once and would leave another, so the engine
    // has to cut the chain.
    ParticleType_Death(type, 1, type);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    ParticleSystem_Update(s);
    // The last particle of the chain is removed as well, so stopping leaves nothing behind.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    EXPECT_NE(m_scene.log.text.find("particles spawning at birth stopped"), std::string::npos) << m_scene.log.text;
}

TEST_F(ParticleUpdate, AskedCountsAreBoundedNotTrusted)
{
    // A low limit lets the test reach a full system quickly.
    g_particles.particleLimit = 1000;
    int32_t type;
    const int32_t s = SystemWithType(&type);
    // The count is close to the largest 32-bit integer, so the limit must be applied before
    // anything is allocated or looped over.
    ParticleSystem_CreateParticles(s, 0, 0, type, 2000000000);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1000);
    // The message names the shortfall: 2000000000 - 1000 = 1999999000.
    EXPECT_EQ(m_scene.log.Take(), "part_particles_create :: particle system is full, 1999999000 particles not created\n");
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Burst(s, e, type, 5);
    // A burst into a full system adds none of its 5 particles.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 1000);
    // The limit is a shared global, so it is put back for the tests that follow.
    g_particles.particleLimit = PARTICLE_SYSTEM_MAX_PARTICLES;
}

TEST_F(ParticleUpdate, ParticlesOfADestroyedTypeStandStillUntilTheirLifeEnds)
{
    int32_t type;
    const int32_t s = SystemWithType(&type, 3);
    ParticleType_Speed(type, 1, 1, 0, 0);
    ParticleSystem_CreateParticles(s, 0, 0, type, 1);
    // The particle keeps the life it drew at birth, but its motion depends on the type. Without
    // one it stays at x = 0 despite its speed of 1, and still ages.
    ParticleType_Destroy(type);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(At(s, 0).x, 0);
    // The third update brings the age to the life of 3 and removes the particle.
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(ParticleUpdate, TheStepUpdatesOnlySystemsWithAutomaticUpdate)
{
    int32_t type;
    const int32_t on = SystemWithType(&type), off = ParticleSystem_Create();
    ParticleSystem_AutomaticUpdate(off, false);
    ParticleSystem_CreateParticles(on, 0, 0, type, 1);
    ParticleSystem_CreateParticles(off, 0, 0, type, 1);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(At(on, 0).age, 1);
    EXPECT_EQ(At(off, 0).age, 0);
    // Switching off automatic updates affects the step alone; a direct call still moves the system
    // on.
    ParticleSystem_Update(off);
    EXPECT_EQ(At(off, 0).age, 1);
}

TEST_F(ParticleUpdate, BadIndicesOfParticleCreationAndStreamsAreLogged)
{
    int32_t type;
    const int32_t s = SystemWithType(&type);
    struct Case {
        // Each case is a lambda without captures, so it fits a plain function pointer and gets the
        // valid system and type as arguments. It then replaces one of them with an index that does
        // not exist.
        void (*call)(int32_t system, int32_t type);
        const char* line;
    };
    const Case cases[] = {
        {[](int32_t, int32_t t) { ParticleSystem_CreateParticles(5, 0, 0, t, 1); },
         "part_particles_create :: particle system does not exist!"},
        {[](int32_t sys, int32_t) { ParticleSystem_CreateParticlesColour(sys, 0, 0, 9, 0, 1); },
         "part_particles_create :: particle type does not exist!"},
        {[](int32_t, int32_t t) { ParticleEmitter_Stream(5, 0, t, 1); },
         "part_emitter_stream :: particle system does not exist!"},
        {[](int32_t sys, int32_t t) { ParticleEmitter_Stream(sys, 3, t, 1); },
         "part_emitter_stream :: specified emitter does not exist"},
    };
    for (const Case& c : cases) {
        c.call(s, type);
        // An exact comparison with all that was logged, so a second message from the same call
        // would fail it.
        EXPECT_EQ(m_scene.log.Take(), c.line);
    }
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

using ParticleEmitters = ParticleFixture;

TEST_F(ParticleEmitters, RegionsPlaceParticlesInsideTheirShape)
{
    struct Case {
        int32_t shape, distribution;
    };
    std::vector<Case> cases;
    // Pairs each shape with each distribution by counting through the constants, which relies on
    // their values following one another.
    for (int32_t shape = PS_SHAPE_RECTANGLE; shape <= PS_SHAPE_LINE; ++shape)
        for (int32_t distribution = PS_DISTR_LINEAR; distribution <= PS_DISTR_INVGAUSSIAN; ++distribution)
            cases.push_back({shape, distribution});
    for (const Case& c : cases) {
        int32_t type;
        const int32_t s = SystemWithType(&type);
        const int32_t e = ParticleEmitter_Create(s);
        // The bounds are given as left, right, top, bottom, so the region is 200 wide and 100
        // high.
        ParticleEmitter_Region(s, e, 100, 300, 50, 150, c.shape, c.distribution);
        ParticleEmitter_Burst(s, e, type, 400);
        ASSERT_EQ(ParticleSystem_ParticleCount(s), 400);
        for (int32_t i = 0; i < 400; ++i) {
            const Particle& p = At(s, i);
            // Scales the position to 0 to 1 in both directions, so that one formula serves each
            // shape. For example, x = 150 gives u = 50 / 200 = 0.25.
            const float u = (p.x - 100) / 200, v = (p.y - 50) / 100;
            ASSERT_GE(u, 0);
            ASSERT_LE(u, 1);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 1);
            if (c.shape == PS_SHAPE_ELLIPSE) {
                // In scaled form the ellipse is a circle of radius 0.5, whose square is 0.25; the
                // rest is a margin for rounding.
                EXPECT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f);
            } else if (c.shape == PS_SHAPE_DIAMOND) {
                // The diamond's edge is where the two distances from the middle add up to 0.5.
                EXPECT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f);
            } else if (c.shape == PS_SHAPE_LINE) {
                // The line runs from the left top corner to the right bottom one, so both
                // fractions are equal.
                EXPECT_NEAR(u, v, 1e-4);
            }
        }
        ParticleSystem_Destroy(s);
        ParticleType_Destroy(type);
    }
}

TEST_F(ParticleEmitters, StreamsBurstAtEveryUpdateAndClearedEmittersStop)
{
    int32_t type;
    const int32_t s = SystemWithType(&type);
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Region(s, e, 0, 10, 0, 10, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_Stream(s, e, type, 3);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    // Two updates with 3 particles each.
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 6);
    // Streamed particles come after the ageing: the newest are not aged yet.
    EXPECT_EQ(At(s, 0).age, 1);
    EXPECT_EQ(At(s, 5).age, 0);
    // Clearing ends the stream but keeps the emitter, which is why it can be given a new stream
    // below.
    ParticleEmitter_Clear(s, e);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 6);
    ParticleEmitter_Stream(s, e, type, 1);
    // Destroyed before an update could run the new stream, so that stream must add nothing.
    ParticleEmitter_Destroy(s, e);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 6);
}

using ParticleLayers = ParticleFixture;

// The layer module's side: records what the engine asks of it.
struct LayerCalls {
    std::vector<std::pair<int32_t, int32_t>> added; // (system, depth)
    std::vector<int32_t> removed;
    // Starts at 40 so that an element id cannot be mistaken for a system index or for the -1 that
    // means no element.
    int32_t nextId = 40;
};
// Kept outside the test because the hooks below are lambdas without captures and can reach only
// what has static storage.
LayerCalls s_layers;

TEST_F(ParticleLayers, SystemsKeepOneLayerElementAtTheirWholeDepthInTheLayerRuntime)
{
    // The record outlives a single run of the test, so it starts afresh here.
    s_layers = LayerCalls{};
    // Set before the first system is made, since creating a system already asks for an element at
    // depth 0.
    g_NewBehaviour = true;
    g_particleLayerHooks.addElement = [](int32_t system, int32_t depth) {
        s_layers.added.emplace_back(system, depth);
        return s_layers.nextId++;
    };
    g_particleLayerHooks.removeElement = [](int32_t id) { s_layers.removed.push_back(id); };

    const int32_t s = ParticleSystem_Create();
    ParticleSystem_Depth(s, 25.7f);
    ParticleSystem_Depth(s, -3.9f);
    // Depths are cut toward zero, 25.7 to 25 and -3.9 to -3. The three elements get the ids 40, 41
    // and 42.
    EXPECT_EQ(s_layers.added, (std::vector<std::pair<int32_t, int32_t>>{{s, 0}, {s, 25}, {s, -3}}));
    // Each change of depth gives up the old element for a new one; 42 is still in use.
    EXPECT_EQ(s_layers.removed, (std::vector<int32_t>{40, 41}));

    // A cleared system has no element until its depth is set or a room starts.
    ParticleSystem_Clear(s);
    EXPECT_EQ(ParticleSystem_Get(s)->layerElement, -1);
    const int32_t t = ParticleSystem_Create();
    ParticleSystem_UnbindLayerElements();
    // 42 went when s was cleared and 43, made for t, when the elements were unbound. System s had
    // none by then, so nothing was asked for it.
    EXPECT_EQ(s_layers.removed, (std::vector<int32_t>{40, 41, 42, 43}));
    ParticleSystem_BindLayerElements();
    // Binding goes through the systems in the order of their indices, so s gets its new element
    // before t.
    EXPECT_EQ(ParticleSystem_Get(s)->layerElement, 44);
    EXPECT_EQ(ParticleSystem_Get(t)->layerElement, 45);
    // A depth past what a layer depth holds is kept within it.
    ParticleSystem_Depth(t, 1e12f);
    // 1e12 does not fit a 32-bit integer, and converting it as it stands would be undefined in
    // C++, so the depth is held at 2000000000.
    EXPECT_EQ(s_layers.added.back(), std::make_pair(t, 2000000000));

    // Emptied before the scene clears the tables at the end of the test, so that this clearing and
    // later tests no longer reach the recorder.
    g_particleLayerHooks = ParticleLayerHooks{};
    g_NewBehaviour = false;
}

} // namespace ParticleUpdateTests
