// The game's own particles on a live play field: the limit that user event 0
// keeps after every emission (one particle out at most), the update that
// moves, fades and removes them, and the last stages of the step: the
// title's lava layers and the helicopter leaving the win scene.
#include "LiveField.h"

#include "Game_MainParticles.h"
#include "Game_Routines.h"

#include <gtest/gtest.h>

namespace ParticlesTests {

using namespace Game;
using namespace LiveField;
using PlayFieldRun::Settings;

// `count` particles at x 0, 1, 2 ... (oldest first), fading slowly.
void FillParticles(CInstance* self, int count)
{
    for (int i = 0; i < count; ++i) Add(self, PARTICLES, {double(i), 0, 0, 0, 7, 1, -0.001, 0, 0, 1, 1, 0, 0});
}

TEST(ParticleLimit, EachEmissionTrimsAtMostTheOldestParticle)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        struct Case {
            double limit;
            int before, after;
            double oldestLeft; // part_x of the first particle after the emission
        };
        const Case cases[] = {
            {0, 0, 0, 0},            // trimmed at once: none survives
            {512, 512, 512, 1},      // the oldest goes, the new one is last
            {512, 1024, 1024, 1},    // a lowered limit does not shrink the lists
            {1536, 100, 101, 0},     // under the limit nothing goes
            {999999, 5000, 5001, 0}, // unlimited
        };
        for (const Case& c : cases) {
            Clean(self);
            SetSetting(slot::p_l, c.limit);
            FillParticles(self, c.before);
            EmitParticle(self, self, Particle{-1, 0, 0, 0, 8, 1, -0.008, 0, 0, 1, 1, 0, 0});
            ASSERT_EQ(Size(self, slot::part_x), c.after) << c.limit << " with " << c.before;
            for (int32_t list : PARTICLES) EXPECT_EQ(Size(self, list), c.after) << "the thirteen lists stay parallel";
            if (c.after == 0) continue;
            EXPECT_EQ(Item(self, slot::part_x, 0), c.oldestLeft) << c.limit;
            EXPECT_EQ(Item(self, slot::part_x, c.after - 1), -1) << "the new particle is last";
            EXPECT_EQ(Item(self, slot::part_type, c.after - 1), 8);
        }
    }, &log)) << log;
}

// A chain of 24 missile blasts in dirt, one a step, emits some 9,000
// particles: each limit holds the live particles to itself from the first
// blast on; without a limit they run into the thousands. Lowering the limit
// then leaves them as they are.
TEST(ParticleLimit, EachSettingHoldsAChainOfBlasts)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        for (double limit : {0.0, 512.0, 1024.0, 1536.0, 999999.0}) {
            Clean(self, 352, 800);
            SetSetting(slot::p_l, limit);
            Terrain(self, 0, 100, 43, 160, 1, 1);
            int most = 0;
            for (int blast = 0; blast < 24; ++blast) {
                const double x = 48 + (blast % 8) * 84, y = 1680 + (blast / 8) * 300;
                Add(self, MISSILES, {0, x - 8, y, 0, 0});
                EXPECT_FALSE(MissileFlight(self, self, locals)) << limit << " blast " << blast;
                most = std::max(most, Size(self, slot::part_x));
                ParticleUpdate(self, self, locals);
            }
            const int live = Size(self, slot::part_x);
            if (limit < 999999) {
                EXPECT_EQ(most, int(limit)) << "never more than the limit";
                EXPECT_EQ(live, int(limit)) << "the limit stays full while blasts go on";
            } else {
                EXPECT_GT(most, 5000) << "thousands without a limit";
            }
            for (int32_t list : PARTICLES) EXPECT_EQ(Size(self, list), live) << limit;
        }
        // Down from unlimited to 512: an emission trims one, adds one.
        const int live = Size(self, slot::part_x);
        SetSetting(slot::p_l, 512);
        EmitParticle(self, self, Bubble(Spot{100, 100}));
        EXPECT_EQ(Size(self, slot::part_x), live);
    }, &log)) << log;
}

TEST(ParticleUpdate, MovesFadesAndRemovesParticles)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        // Debris fading by 0.008 goes in its 126th update.
        Clean(self);
        Add(self, PARTICLES, {10, 20, 0.5, -0.25, 8, 1, -0.008, 0, 0, 2, 2, 30, 3});
        int updates = 0;
        while (Size(self, slot::part_x) == 1 && updates < 1000) {
            ParticleUpdate(self, self, locals);
            ++updates;
            if (updates == 1) {
                EXPECT_EQ(Item(self, slot::part_x, 0), 10.5);
                EXPECT_EQ(Item(self, slot::part_y, 0), 19.75);
                EXPECT_EQ(Item(self, slot::part_rot, 0), 33);
                EXPECT_EQ(Item(self, slot::part_alpha, 0), 0.992);
            }
        }
        EXPECT_EQ(updates, 126);

        // Smoke fading in by 0.0005 turns at full opacity after 2,000 updates
        // and goes 2,001 updates later.
        Clean(self);
        Add(self, PARTICLES, {0, 0, 0, 0, 7, 0, 0.0005, 0, 1, 1, 1, 0, 0});
        int turned = 0;
        updates = 0;
        while (Size(self, slot::part_x) == 1 && updates < 10000) {
            ParticleUpdate(self, self, locals);
            ++updates;
            if (turned == 0 && Item(self, slot::part_flip, 0) == 0) turned = updates;
        }
        EXPECT_EQ(turned, 2001) << "the update that finds it at full opacity turns it";
        EXPECT_EQ(updates, 2000 + 2001);

        // A removal steps the index back: the particle moving into its place
        // is updated in the same pass.
        Clean(self);
        Add(self, PARTICLES, {0, 0, 0, 0, 8, 0.001, -0.008, 0, 0, 1, 1, 0, 0});
        Add(self, PARTICLES, {5, 0, 1, 0, 8, 1, -0.008, 0, 0, 1, 1, 0, 0});
        Add(self, PARTICLES, {7, 0, 1, 0, 8, 1, -0.008, 0, 0, 1, 1, 0, 0});
        ParticleUpdate(self, self, locals);
        ASSERT_EQ(Size(self, slot::part_x), 2);
        EXPECT_EQ(Item(self, slot::part_x, 0), 6);
        EXPECT_EQ(Item(self, slot::part_x, 1), 8);
    }, &log)) << log;
}

TEST(EndOfStep, LavaLayersFollowTheSettingAndTheHelicopterLeavesTheWinScene)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        auto layers = [self] {
            return std::pair{BuiltinReal(self, var::background_visible, 1), BuiltinReal(self, var::background_visible, 2)};
        };
        SetSetting(slot::fore, 1);
        SetBuiltin(self, var::background_visible, 1, 1);
        SetBuiltin(self, var::background_visible, 0, 2);
        TitleLavaLayers(self, self, locals);
        EXPECT_EQ(layers(), std::pair(1.0, 0.0)) << "with the setting on and no menu they are left alone";
        SetSetting(slot::fore, 0);
        TitleLavaLayers(self, self, locals);
        EXPECT_EQ(layers(), std::pair(0.0, 0.0));

        SetSetting(slot::win, 0);
        SetSelf(self, slot::win_x, 100);
        WinDeparture(self, self, locals);
        EXPECT_EQ(Slot(self, slot::win_x), 100) << "only in the win scene";
        SetSetting(slot::win, 1);
        SetSelf(self, slot::win_x, -347);
        SetSelf(self, slot::win_y, 50);
        SetSelf(self, slot::ded_show, 0);
        WinDeparture(self, self, locals);
        EXPECT_EQ(Slot(self, slot::win_x), -349);
        EXPECT_EQ(Slot(self, slot::win_y), 49);
        EXPECT_EQ(Slot(self, slot::ded_show), 0);
        WinDeparture(self, self, locals);
        EXPECT_EQ(Slot(self, slot::ded_show), 1) << "past -350 the helicopter is gone: the end banner";
        SetSetting(slot::win, 0);
    }, &log)) << log;
}

} // namespace ParticlesTests
