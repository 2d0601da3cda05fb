// The play field as the player sees it, from whole runs: the fall into the
// lava lake and the shaft after the dive ("play_fall.png", "play_dive.png"),
// the ship against a wall as the hull breaks and the view shakes
// ("play_wall_shake.png"), and the heads-up display deep in the shaft with
// the reload bar beside the ship ("play_hud.png"). The pictures are checked
// where the game fixes a colour, and saved for people to look at.
#include "PlayFieldRun.h"

#include "Function/Function_Data_Structures.h"
#include "Graphics_API/Graphics_BackgroundMask.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace PlayFieldDrawTests {

using namespace Game;
using PlayFieldRun::DiveAfterRelease;
using PlayFieldRun::Hold;
using PlayFieldRun::Input;
using PlayFieldRun::Settings;
using PlayFieldRun::Slot;

using namespace PlayFieldRun::keys;
constexpr int32_t DRAW_EVENT = 29, DRAW_BEGIN_EVENT = 30;

// The application surface as the draw event left it.
struct Picture {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    // Red, green and blue of the pixel at (x, y) of the view (the pixels
    // come as 0xAARRGGBB).
    std::array<int, 3> At(int x, int y) const
    {
        const uint32_t p = pixels.at(size_t(y) * size_t(width) + size_t(x));
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
};

Picture Take(const std::string& name)
{
    GameRun::SaveScreenshot(name);
    Picture picture;
    picture.width = 640;
    picture.height = 480;
    if (uint32_t* pixels = Graphics_ReadTargetPixels(640, 480, 0, 0, &picture.width, &picture.height)) {
        picture.pixels.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height));
        MemoryManager::Free(pixels);
    } else {
        picture.width = picture.height = 0;
    }
    return picture;
}

bool Near(const std::array<int, 3>& seen, const std::array<int, 3>& wanted, int tolerance = 8)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(seen[size_t(i)] - wanted[size_t(i)]) > tolerance) return false;
    return true;
}

// The step after which the draw event takes its picture; 0 for none.
struct Shot {
    int game = 1, step = 0;
    std::string name;
    Picture* into = nullptr;
};

int PlayAndShoot(const std::vector<GameRun::InputStep>& input, const Settings& settings, std::vector<Shot> shots,
                 PlayFieldRun::StepObserver observe, std::string* log)
{
    static std::vector<Shot> s_shots;
    static int s_game, s_step;
    s_shots = std::move(shots);
    s_game = s_step = 0;
    return PlayFieldRun::Play(
        input, settings,
        [observe](CInstance* self, int game, int step) {
            s_game = game;
            s_step = step;
            if (observe) observe(self, game, step);
            GameRun::after[DRAW_EVENT] = [](CInstance* self) {
                if (Slot(self, slot::intro) == 1) return;
                for (Shot& shot : s_shots)
                    if (shot.game == s_game && shot.step == s_step) *shot.into = Take(shot.name);
            };
        },
        log);
}

// scr_build over a rectangle of cells, as the game's digging calls it.
void Rebuild(CInstance* self, double x1, double y1, double x2, double y2)
{
    Temp a(x1), b(y1), c(x2), d(y2), mode(0), result;
    RValue* args[] = {&a, &b, &c, &d, &mode};
    lwl_Script_scr_build(self, self, &result, 5, args);
}

TEST(PlayFieldPictures, TheFallIntoTheLakeAndTheShaftAfterTheDive)
{
    const int dive = DiveAfterRelease(1);
    Picture fall, shaft;
    std::string log;
    ASSERT_EQ(PlayAndShoot(Input(dive + 2), Settings{.skipApproach = true},
                           {{1, 30, "play_fall.png", &fall}, {1, dive + 1, "play_dive.png", &shaft}}, nullptr, &log),
              0)
        << log;
    ASSERT_EQ(fall.width, 640);
    ASSERT_EQ(shaft.width, 640);
    // In the air the lava lake fills the view below y 400 (red, drawn after
    // the tint); the view's top is at 16, the ship in the middle.
    EXPECT_TRUE(Near(fall.At(20, 470), {255, 0, 0})) << fall.At(20, 470)[0] << "," << fall.At(20, 470)[1];
    // In the shaft the hull text and gauges are drawn: the hull bar is green,
    // the depth gauge yellow.
    EXPECT_TRUE(Near(shaft.At(12, 240), {0, 128, 0})) << shaft.At(12, 240)[1];
    EXPECT_TRUE(Near(shaft.At(628, 100), {255, 255, 0})) << shaft.At(628, 100)[2];
    EXPECT_TRUE(Near(shaft.At(4, 240), {0, 0, 0})) << "the hull gauge's frame";
}

// Where the terrain fills the view, obj_main's draw begin marks the cells of
// both its layers for the room, whose lava under them is not filled; where it
// fills less than three quarters of the view, nothing is marked.
TEST(PlayFieldPictures, TheTerrainMarksTheLavaItCoversBeforeTheRoomDrawsIt)
{
    const int dive = DiveAfterRelease(1);
    Picture solid;
    int marksInSolid = -1, marksInHollow = -1;
    std::string log;
    const auto fill = [](CInstance* self, int fromColumn, int toColumn, double type) {
        const int32_t types = int32_t(Slot(self, slot::type_grid));
        RValue value;
        ValueMakeReal(value, type);
        for (int c = fromColumn; c <= toColumn; ++c)
            for (int r = 165; r <= 210; ++r) DsGrid_Set(types, c, r, value);
        Rebuild(self, fromColumn - 1, 164, toColumn + 1, 211);
    };
    ASSERT_EQ(PlayAndShoot(Input(dive + 6), Settings{.skipApproach = true}, {{1, dive + 3, "play_solid.png", &solid}},
                           [&](CInstance* self, int, int step) {
                               if (step == dive + 1) {
                                   // The ship held 3000 pixels down in dirt all round.
                                   SetSelf(self, slot::cha_vspeed, 0);
                                   SetSelf(self, slot::cha_y, 3000);
                                   fill(self, 0, 44, 1);
                               }
                               if (step == dive + 4) fill(self, 0, 22, 0);
                               GameRun::after[DRAW_BEGIN_EVENT] = [&, step](CInstance*) {
                                   if (step == dive + 3) marksInSolid = BackgroundMask_Count();
                                   if (step == dive + 5) marksInHollow = BackgroundMask_Count();
                               };
                           },
                           &log),
              0)
        << log;
    // Two layers of about 40 columns by 34 rows in the band.
    EXPECT_GT(marksInSolid, 2 * 40 * 30);
    EXPECT_LT(marksInSolid, 2 * 45 * 36);
    EXPECT_EQ(marksInHollow, 0);
}

// Lays a row of dirt across the shaft, its frames chosen by scr_build.
void LayRow(CInstance* self, int row)
{
    const int32_t types = int32_t(Slot(self, slot::type_grid));
    RValue dirt;
    ValueMakeReal(dirt, 1);
    for (int c = 0; c < 45; ++c) DsGrid_Set(types, c, row, dirt);
    Rebuild(self, 0, row - 1, 44, row + 1);
}

// The ship is steered down onto a row of dirt the test lays under it: each
// slow touch costs hull and bounces it back; rammed after a run-up with
// Shift the row gives way. Then the hull breaks: the view shakes and tilts,
// decaying.
TEST(PlayFieldPictures, AWallHitCostsHullAndTheBreakShakesTheView)
{
    constexpr int WALL_ROW = 36;
    const int dive = DiveAfterRelease(1);
    const int runUp = dive + 91, breakAt = dive + 205, end = dive + 215;
    std::vector<GameRun::InputStep> input = Input(end);
    Hold(input, dive + 2, runUp - 1, {KEY_S});
    Hold(input, runUp + 1, breakAt, {KEY_SHIFT, KEY_S});
    struct Touch {
        int step;
        double damageAdded, speedAfter;
    };
    std::vector<Touch> touches;
    double lastDamage = 0;
    int dug = 0, broken = 0;
    std::vector<double> shakes, shipY;
    std::vector<float> angles, views;
    Picture shaking;
    std::string log;
    auto place = [](CInstance* self, double y) {
        SetSelf(self, slot::cha_hspeed, 0);
        SetSelf(self, slot::cha_vspeed, 0);
        SetSelf(self, slot::cha_y, y);
    };
    ASSERT_EQ(PlayAndShoot(
                  input, Settings{.skipApproach = true}, {{1, breakAt + 2, "play_wall_shake.png", &shaking}},
                  [&](CInstance* self, int, int step) {
                      if (step == dive + 1) {
                          LayRow(self, WALL_ROW);
                          place(self, WALL_ROW * 16 - 24);
                      }
                      if (step == runUp) place(self, WALL_ROW * 16 - 200);
                      if (step > dive + 1 && broken == 0) {
                          const double damage = Slot(self, slot::damage);
                          if (damage != lastDamage)
                              touches.push_back({step, damage - lastDamage, Slot(self, slot::cha_vspeed)});
                          lastDamage = damage;
                          const int32_t types = int32_t(Slot(self, slot::type_grid));
                          if (dug == 0 && ValueToReal(*DsGrid_Get(types, 22, WALL_ROW)) == 0) dug = step;
                      }
                      if (step == breakAt - 1) SetSelf(self, slot::damage, Slot(self, slot::damage_limit));
                      if (Slot(self, slot::ded) == 1 && broken == 0) broken = step;
                      if (broken != 0) {
                          shakes.push_back(Slot(self, slot::shake_y));
                          angles.push_back(float(BuiltinReal(self, var::view_angle, 0)));
                          views.push_back(float(BuiltinReal(self, var::view_yview, 0)));
                          shipY.push_back(Slot(self, slot::cha_y));
                      }
                  },
                  &log),
              0)
        << log;

    // Slow touches under S alone (the speed stays below 3): each costs 32 per
    // pixel a step of the speed it hit with and turns the ship back, without
    // digging; rammed after the run-up the row gives way.
    int slowTouches = 0;
    for (const Touch& t : touches) {
        if (t.step >= runUp) break;
        ++slowTouches;
        EXPECT_LT(t.speedAfter, 0) << "turned back at step " << t.step;
        EXPECT_DOUBLE_EQ(t.damageAdded, -t.speedAfter * 32) << t.step;
    }
    EXPECT_GE(slowTouches, 2) << log;
    EXPECT_GT(dug, runUp) << "the rammed row gives way";
    ASSERT_FALSE(touches.empty());
    EXPECT_GT(touches.back().damageAdded, 3 * 32) << "the ram's own cost";

    // The break: 5, cut to 3 and decaying by 1/32 with its sign flipping,
    // the view tilted by half of it and moved with it.
    ASSERT_EQ(broken, breakAt);
    ASSERT_GE(shakes.size(), 4u);
    EXPECT_EQ(shakes[0], 5);
    EXPECT_EQ(shakes[1], -(3 - 3.0 / 32));
    EXPECT_EQ(shakes[2], -(shakes[1] - shakes[1] / 32));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(angles[i], float(shakes[i] / 2)) << i;
        EXPECT_EQ(views[i], float(shipY[i - 1] - 240 + shakes[i])) << i;
    }
    ASSERT_EQ(shaking.width, 640);
}

// Deep in the shaft, just after a shot: the depth gauge with its marker at
// 6 + 472 yv / 5920, the pointer and the depth text, the hull text and bar,
// and the reload bar beside the ship.
TEST(PlayFieldPictures, TheHeadsUpDisplayDeepInTheShaft)
{
    const int dive = DiveAfterRelease(1);
    std::vector<GameRun::InputStep> input = Input(dive + 7);
    for (int p = dive + 2; p <= dive + 7; ++p) {
        input[size_t(p)].click = true;
        input[size_t(p)].mouseX = 500;
        input[size_t(p)].mouseY = 240;
    }
    Picture hud;
    double viewX = 0, viewY = 0, chaX = 0, chaY = 0;
    std::string log;
    ASSERT_EQ(PlayAndShoot(input, Settings{.skipApproach = true}, {{1, dive + 6, "play_hud.png", &hud}},
                           [&](CInstance* self, int, int step) {
                               if (step == dive + 1) {
                                   // A pocket around the ship, 3000 pixels down.
                                   SetSelf(self, slot::cha_hspeed, 0);
                                   SetSelf(self, slot::cha_vspeed, 0);
                                   SetSelf(self, slot::cha_x, 300);
                                   SetSelf(self, slot::cha_y, 3000);
                                   const int32_t types = int32_t(Slot(self, slot::type_grid));
                                   RValue empty;
                                   ValueMakeReal(empty, 0);
                                   for (int c = 12; c <= 26; ++c)
                                       for (int r = 180; r <= 195; ++r) DsGrid_Set(types, c, r, empty);
                                   Rebuild(self, 10, 178, 28, 197);
                               }
                               if (step == dive + 6) {
                                   viewX = BuiltinReal(self, var::view_xview, 0);
                                   viewY = BuiltinReal(self, var::view_yview, 0);
                                   chaX = Slot(self, slot::cha_x);
                                   chaY = Slot(self, slot::cha_y);
                               }
                           },
                           &log),
              0)
        << log;
    ASSERT_EQ(hud.width, 640) << log;
    ASSERT_GT(viewY, 340);
    auto at = [&](double roomX, double roomY) { return hud.At(int(roomX - viewX), int(roomY - viewY)); };
    const double marker = 6 + 472 * viewY / 5920;
    EXPECT_TRUE(Near(hud.At(628, 40), {255, 255, 0})) << "the depth gauge";
    EXPECT_TRUE(Near(hud.At(628, int(marker)), {0, 0, 0})) << "the depth marker";
    EXPECT_TRUE(Near(hud.At(602, int(marker) - 40), {0, 0, 0})) << "the pointer";
    EXPECT_TRUE(Near(hud.At(12, 240), {0, 128, 0})) << "the hull bar";
    EXPECT_TRUE(Near(at(chaX + 20, chaY + 12), {0, 255, 0})) << "the reload bar";
    EXPECT_TRUE(Near(at(chaX + 17, chaY - 12), {0, 0, 0})) << "the reload bar's frame";
    // The two texts: white pixels left of the depth gauge and at the top
    // left.
    int depthText = 0, hullText = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < 600; ++x) {
            if (!Near(hud.At(x, y), {255, 255, 255}, 40)) continue;
            (x > 400 ? depthText : hullText) += x >= 32;
        }
    EXPECT_GT(depthText, 20) << "DEPTH: text";
    EXPECT_GT(hullText, 20) << "HULL INTEGRITY: text";
}

} // namespace PlayFieldDrawTests
