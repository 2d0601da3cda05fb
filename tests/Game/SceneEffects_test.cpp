// The scenery stages of the step on a live play field: the win scene's
// tremor and explosions, the bomb falling to the bottom with its bubbles, the
// lava surface's bubbles, the fades of the code panel's texts, the flash and
// the end banner, the banner's sway, the splash and the sliding panel.
#include "LiveField.h"

#include "Function/Function_Math.h"

#include <gtest/gtest.h>

#include <vector>

namespace SceneEffectsTests {

using namespace Game;
using namespace LiveField;
using PlayFieldRun::Settings;

TEST(SceneEffects, TheWinSceneShakesFor319StepsWithAnExplosionEvery60)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        SetSetting(slot::win, 1);
        SetSelf(self, slot::win_lower, 0);
        SetSelf(self, slot::boom_time, 1);
        int shaken = 0;
        std::vector<int> booms;
        for (int step = 1; step <= 400; ++step) {
            SetSelf(self, slot::shake_y, -1);
            WinTremor(self, self, locals);
            const double shake = Slot(self, slot::shake_y);
            if (shake != -1) {
                ++shaken;
                EXPECT_GE(shake, 0);
                EXPECT_LT(shake, 3);
            }
            if (Slot(self, slot::boom_time) == 60) booms.push_back(step);
        }
        EXPECT_EQ(shaken, 319);
        EXPECT_EQ(booms, (std::vector<int>{1, 61, 121, 181, 241, 301}));
        EXPECT_EQ(Slot(self, slot::win_lower), 100);
        SetSetting(slot::win, 0);
    }, &log)) << log;
}

TEST(SceneEffects, TheBombFallsToTheBottomWithABubbleEveryStep)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        Clean(self);
        SetSetting(slot::p_l, 0); // the bomb's bubbles are not trimmed
        SetSelf(self, slot::bomb_fall, 1);
        SetSelf(self, slot::bomb_y, 6100);
        SetSelf(self, slot::bomb_speed, 0);
        int steps = 0;
        double speed = 0, y = 6100;
        while (Slot(self, slot::bomb_fall) == 1 && steps < 1000) {
            BombFall(self, self, locals);
            ++steps;
            speed += 0.08;
            y += speed;
            if (Slot(self, slot::bomb_fall) == 1) {
                EXPECT_DOUBLE_EQ(Slot(self, slot::bomb_y), y) << steps;
            }
        }
        EXPECT_EQ(Slot(self, slot::bomb_y), 6360) << "it rests 40 pixels above the bottom";
        EXPECT_EQ(BuiltinReal(self, var::alarm, 2), 120) << "the countdown starts 120 steps later";
        EXPECT_EQ(Size(self, slot::part_x), steps) << "a bubble in every step of the fall, the landing's too";
        for (int i = 0; i < Size(self, slot::part_x); ++i) {
            EXPECT_GE(Item(self, slot::part_x, i), 352 - 16);
            EXPECT_LT(Item(self, slot::part_x, i), 352 + 16);
            EXPECT_EQ(Item(self, slot::part_type, i), sprite::spr_bubble);
        }
        SetBuiltin(self, var::alarm, -1, 2);
    }, &log)) << log;
}

TEST(SceneEffects, FadesSwaySplashSurfaceBubblesAndThePanel)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        // The code panel's texts come to full strength 10 steps into code
        // entry and fade by 0.01 a step.
        SetSelf(self, slot::input, 1);
        SetSelf(self, slot::retrans, 890);
        SetSelf(self, slot::trans_alpha, 0.5);
        for (int step = 1; step <= 10; ++step) CodePanelFade(self, self, locals);
        EXPECT_DOUBLE_EQ(Slot(self, slot::trans_alpha), 1.99);
        EXPECT_EQ(Slot(self, slot::retrans), 0);
        SetSelf(self, slot::input, 0);
        for (int step = 1; step <= 300; ++step) CodePanelFade(self, self, locals);
        EXPECT_LT(Slot(self, slot::trans_alpha), 0) << "it keeps falling outside code entry";

        // The panel slides 1/8 of the way and rests further in from code
        // entry on.
        SetSelf(self, slot::panel_y, -96);
        SetSelf(self, slot::panel_target, 128);
        PanelSlide(self, self);
        EXPECT_EQ(Slot(self, slot::panel_y), -68);
        SetSelf(self, slot::input, 1);
        PanelSlide(self, self);
        EXPECT_EQ(Slot(self, slot::panel_target), 192);
        EXPECT_EQ(Slot(self, slot::panel_y), -68 + 260.0 / 8);
        SetSelf(self, slot::input, 0);
        SetSelf(self, slot::panel_y, 191.96);
        PanelSlide(self, self);
        EXPECT_EQ(Slot(self, slot::panel_y), 192) << "within 0.05 it snaps";

        // After the countdown ran out the flash comes with the end banner,
        // full after 20 steps; the banner fades in by 0.01 a step.
        SetSelf(self, slot::esc_time, 0);
        SetSelf(self, slot::bomb_alpha, 0);
        SetSelf(self, slot::ded_alpha, -1);
        FlashAfterCountdown(self, self, locals);
        EXPECT_EQ(Slot(self, slot::bomb_alpha), 0) << "not before the banner";
        SetSelf(self, slot::ded_show, 1);
        for (int step = 1; step <= 30; ++step) {
            FlashAfterCountdown(self, self, locals);
            EndBannerFade(self, self, locals);
        }
        EXPECT_NEAR(Slot(self, slot::bomb_alpha), 1, 1e-9);
        EXPECT_NEAR(Slot(self, slot::ded_alpha), -0.7, 1e-9);
        SetSelf(self, slot::ded_show, 0);

        // The banner sways 4 pixels by the angle that grows a degree a step.
        SetSelf(self, slot::ded_dir, 90);
        EndBannerSway(self, self, locals);
        EXPECT_EQ(Slot(self, slot::ded_sway), Math_LengthDirX(4, 90));
        EndBannerSway(self, self, locals);
        EXPECT_EQ(Slot(self, slot::ded_sway), Math_LengthDirX(4, 91));
        EXPECT_EQ(Slot(self, slot::ded_dir), 92);

        // The splash comes once, at y 416.
        SetSelf(self, slot::splash, 0);
        SetSelf(self, slot::cha_y, 415.9);
        Splash(self, self, locals);
        EXPECT_EQ(Slot(self, slot::splash), 0);
        SetSelf(self, slot::cha_y, 416);
        Splash(self, self, locals);
        EXPECT_EQ(Slot(self, slot::splash), 1);

        // The surface scene makes four bubbles a step, each shown 15 times:
        // 60 at a time; in the shaft the last ones rise away.
        Clear(self, {slot::sur_bubble_x, slot::sur_bubble_y});
        SetSelf(self, slot::above, 1);
        for (int step = 1; step <= 40; ++step) {
            SurfaceBubbles(self, self, locals);
            if (step >= 15) {
                EXPECT_EQ(Size(self, slot::sur_bubble_x), 60) << step;
            }
        }
        for (int i = 0; i < Size(self, slot::sur_bubble_y); ++i) EXPECT_GT(Item(self, slot::sur_bubble_y, i), 400);
        SetSelf(self, slot::above, 0);
        for (int step = 1; step <= 15; ++step) SurfaceBubbles(self, self, locals);
        EXPECT_EQ(Size(self, slot::sur_bubble_x), 0);

        // Clouds drift by their own speed while above.
        Clear(self, {slot::cloud_x, slot::cloud_y, slot::cloud_speed, slot::cloud_scale, slot::cloud_alpha});
        Add(self, {slot::cloud_x, slot::cloud_y, slot::cloud_speed, slot::cloud_scale, slot::cloud_alpha},
            {100, 50, -0.5, 1, 0.5});
        CloudDrift(self, self, locals);
        EXPECT_EQ(Item(self, slot::cloud_x, 0), 100) << "not in the shaft";
        SetSelf(self, slot::above, 1);
        CloudDrift(self, self, locals);
        EXPECT_EQ(Item(self, slot::cloud_x, 0), 99.5);
        SetSelf(self, slot::above, 0);
    }, &log)) << log;
}

} // namespace SceneEffectsTests
