// The play field's step driven by recorded input in whole runs of
// deep-drill-squad: the helicopter's approach and the release, the fall and
// the dive, thrust and damping, the gun, firing, the room's edges, terrain
// contact and the hull, the destruction with its shake, the camera, the
// tutorial's alarms on a first game and not on a second, the order of the
// step's stages, and the teardown that frees every list and grid.
#include "PlayFieldRun.h"

#include "Function/Function_Math.h"
#include "Function/Function_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace PlayFieldStepTests {

using namespace Game;
using PlayFieldRun::DiveAfterRelease;
using PlayFieldRun::Hold;
using PlayFieldRun::Input;
using PlayFieldRun::Settings;
using PlayFieldRun::Slot;

using namespace PlayFieldRun::keys;

// What a step left behind.
struct Seen {
    double introX, release, above, input, escape, ded, dedShow;
    double chaX, chaY, hspeed, vspeed, damage, damageLimit, shake;
    double currentAngle, targetAngle, rofI;
    float viewX, viewY, viewAngle;
    double panelY, displayPanel, sprPanel, infoTarget;
    std::string info1, info2;
    double first, backgroundVisible, backgroundColour;
    int missiles, particles;
};

int ListSize(CInstance* self, int32_t s)
{
    CDS_List* list = g_DsListPool.Get(int32_t(Slot(self, s)));
    return list != nullptr ? list->Size() : -1;
}

Seen See(CInstance* self)
{
    Seen s;
    s.introX = Slot(self, slot::intro_x);
    s.release = Slot(self, slot::release);
    s.above = Slot(self, slot::above);
    s.input = Slot(self, slot::input);
    s.escape = Slot(self, slot::escape);
    s.ded = Slot(self, slot::ded);
    s.dedShow = Slot(self, slot::ded_show);
    s.chaX = Slot(self, slot::cha_x);
    s.chaY = Slot(self, slot::cha_y);
    s.hspeed = Slot(self, slot::cha_hspeed);
    s.vspeed = Slot(self, slot::cha_vspeed);
    s.damage = Slot(self, slot::damage);
    s.damageLimit = Slot(self, slot::damage_limit);
    s.shake = Slot(self, slot::shake_y);
    s.currentAngle = Slot(self, slot::current_angle);
    s.targetAngle = Slot(self, slot::target_angle);
    s.rofI = Slot(self, slot::rof_i);
    s.viewX = float(BuiltinReal(self, var::view_xview, 0));
    s.viewY = float(BuiltinReal(self, var::view_yview, 0));
    s.viewAngle = float(BuiltinReal(self, var::view_angle, 0));
    s.panelY = Slot(self, slot::panel_y);
    s.displayPanel = Slot(self, slot::display_panel);
    s.sprPanel = Slot(self, slot::spr_panel);
    s.infoTarget = Slot(self, slot::info_x_target);
    s.info1 = ValueStringText(*self->SlotAt(slot::info_1));
    s.info2 = ValueStringText(*self->SlotAt(slot::info_2));
    s.first = Setting(slot::first);
    s.backgroundVisible = 0;
    for (int layer = 0; layer < 6; ++layer) s.backgroundVisible += BuiltinReal(self, var::background_visible, layer);
    s.backgroundColour = BuiltinReal(self, var::background_color);
    s.missiles = ListSize(self, slot::missile_x);
    s.particles = ListSize(self, slot::part_x);
    return s;
}

// The process's resident memory.
int64_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// scr_inc as the step uses it.
double Ease(double value, double target, double divisor, double snap)
{
    if (value >= target - snap - 1e-10 && value <= target + snap + 1e-10) return target;
    return value + (target - value) / divisor;
}

// Every step of every game, in order: games[g][k] is step k + 1 of game g + 1.
class PlayField : public ::testing::Test {
protected:
    int Run(const std::vector<GameRun::InputStep>& input, const Settings& settings,
            PlayFieldRun::StepObserver extra = nullptr)
    {
        games.clear();
        const int code = PlayFieldRun::Play(
            input, settings,
            [this, extra](CInstance* self, int game, int step) {
                if (extra) extra(self, game, step);
                if (int(games.size()) < game) games.emplace_back();
                games[game - 1].push_back(See(self));
                EXPECT_EQ(int(games[game - 1].size()), step);
            },
            &log);
        return code;
    }
    const Seen& At(int step, int game = 1) { return games.at(game - 1).at(step - 1); }
    // The first step of the first game in the shaft.
    int DiveStep()
    {
        for (size_t k = 0; k < games.at(0).size(); ++k)
            if (games[0][k].above == 0) return int(k + 1);
        return 0;
    }

    std::vector<std::vector<Seen>> games;
    std::string log;
};

// ---------------------------------------------------------------------------

TEST_F(PlayField, TheHelicopterBringsTheShipWhichFallsAndDivesIntoTheShaft)
{
    ASSERT_EQ(Run(Input(560), Settings{}), 0) << log;

    // The helicopter closes 1/64 of the way to x 352 a step, from 960, and
    // snaps within a pixel in the 409th step, where the ship is let go.
    double introX = 960;
    int release = 0;
    for (int step = 1; step <= 409 && release == 0; ++step) {
        introX = Ease(introX, 352, 64, 1);
        ASSERT_DOUBLE_EQ(At(step).introX, introX) << step;
        if (At(step).release == 1) release = step;
    }
    EXPECT_EQ(release, 409);
    EXPECT_EQ(At(408).release, 0);
    // The camera holds the helicopter's height and the ship's x.
    EXPECT_EQ(At(100).viewY, 16.0f);
    EXPECT_EQ(At(100).viewX, float(320.0 / 672 * 64));

    // Gravity adds 0.1 a step from the release; past y 800 the ship is put
    // at the top of the shaft, where damping takes the speed down by 1/32 a
    // step.
    double y = 256, v = 0;
    int dive = 0;
    for (int step = 409; step <= 560; ++step) {
        if (dive == 0) v += 0.1;
        if (dive == 0 && y > 800) {
            dive = step;
            y = 320;
        }
        if (dive != 0) v = Ease(v, 0, 32, 0.25);
        y += v;
        ASSERT_DOUBLE_EQ(At(step).chaY, y) << step;
        ASSERT_DOUBLE_EQ(At(step).vspeed, v) << step;
        ASSERT_EQ(At(step).chaX, 352) << step;
    }
    ASSERT_EQ(DiveStep(), dive);
    EXPECT_EQ(dive, 513);
    const Seen& dived = At(dive);
    EXPECT_EQ(dived.viewY, 80.0f) << "the view jumps with the ship";
    EXPECT_EQ(dived.backgroundVisible, 6);
    EXPECT_EQ(dived.backgroundColour, 128);
    EXPECT_EQ(dived.displayPanel, 1);
    EXPECT_EQ(dived.sprPanel, sprite::spr_panel_escape);
    EXPECT_EQ(dived.panelY, -96 + (128 + 96) / 8.0) << "the panel starts at -96 and slides 1/8 of the way in";
    // From then on the view follows the ship as it was before it moved.
    for (int step = dive + 1; step <= 560; ++step)
        ASSERT_EQ(At(step).viewY, float(At(step - 1).chaY - 240)) << step;
    EXPECT_EQ(At(560).viewX, float(352.0 / 672 * 64));
}

struct Keys {
    bool shift, a, d, w, s;
};

double Turn(double current, double target)
{
    if (target == current) return current;
    const double d = target - current;
    if (std::min(360 - std::fabs(d), std::fabs(d)) < 8) return target;
    current += (d <= -180 || (d > 0 && d < 180)) ? 8 : -8;
    return std::fmod(current + 360, 360);
}

TEST_F(PlayField, TheShipSteersWithThrustAndDampingWithinTheRoomAndTheGunFollowsTheMouse)
{
    const int dive = DiveAfterRelease(1);
    const int end = dive + 325;
    std::vector<GameRun::InputStep> input = Input(end);
    Hold(input, dive + 1, dive + 100, {KEY_SHIFT, KEY_W});
    Hold(input, dive + 101, dive + 260, {KEY_SHIFT, KEY_D});
    Hold(input, dive + 261, dive + 320, {KEY_A});
    for (int p = dive + 1; p <= end; ++p) {
        auto& step = input[size_t(p)];
        step.mouseX = 600;
        step.mouseY = 100;
        step.click = true;
    }
    std::map<int, std::pair<double, double>> mouse;
    // Missiles in flight after each step, taken away then, so that no blast
    // pushes the ship or shakes the view in this test.
    std::map<int, int> missilesFlying;
    ASSERT_EQ(Run(input, Settings{.skipApproach = true},
                  [&](CInstance* self, int, int step) {
                      mouse[step] = {BuiltinReal(self, var::mouse_x), BuiltinReal(self, var::mouse_y)};
                      missilesFlying[step] = ListSize(self, slot::missile_x);
                      for (int32_t list : {slot::missile_id, slot::missile_x, slot::missile_y, slot::missile_angle,
                                           slot::missile_image})
                          g_DsListPool.Get(int32_t(Slot(self, list)))->Clear();
                  }),
              0)
        << log;
    ASSERT_EQ(At(1).release, 1);
    ASSERT_EQ(DiveStep(), dive);

    // Each step from the last by the arithmetic of the stages: side limits,
    // gun turn, thrust or damping, motion, fire timer and firing, aim.
    int sideHolds = 0;
    for (int k = dive + 1; k <= end; ++k) {
        const Seen& p = At(k - 1);
        const Seen& n = At(k);
        const auto& keysHeld = input[size_t(k)].keys;
        auto held = [&](int key) { return std::find(keysHeld.begin(), keysHeld.end(), key) != keysHeld.end(); };
        const Keys keys{held(KEY_SHIFT), held(KEY_A), held(KEY_D), held(KEY_W), held(KEY_S)};
        double x = std::clamp(p.chaX, 4.0, 700.0);
        if (x != p.chaX) ++sideHolds;
        const double current = Turn(p.currentAngle, p.targetAngle);
        const double thrust = keys.shift ? 5 : 3;
        double h = p.hspeed, v = p.vspeed;
        if (keys.a) h = Ease(h, -thrust, 64, 0.25);
        if (keys.d) h = Ease(h, thrust, 64, 0.25);
        if (keys.w) v = Ease(v, -thrust, 64, 0.25);
        if (keys.s) v = Ease(v, thrust, 64, 0.25);
        if (!keys.a && !keys.d && !keys.w && !keys.s) {
            h = Ease(h, 0, 32, 0.25);
            v = Ease(v, 0, 32, 0.25);
        }
        x += h;
        const double y = p.chaY + v;
        double rof = p.rofI + 1;
        int missiles = 0;
        if (rof >= 20) {
            rof = 0;
            missiles = 1;
        }
        const float target = Math_PointDirection(float(x), float(y), float(mouse[k].first), float(mouse[k].second));
        ASSERT_DOUBLE_EQ(n.hspeed, h) << k;
        ASSERT_DOUBLE_EQ(n.vspeed, v) << k;
        ASSERT_DOUBLE_EQ(n.chaX, x) << k;
        ASSERT_DOUBLE_EQ(n.chaY, y) << k;
        ASSERT_DOUBLE_EQ(n.currentAngle, current) << k;
        ASSERT_DOUBLE_EQ(n.targetAngle, target) << k;
        ASSERT_EQ(n.rofI, rof) << k;
        ASSERT_EQ(missilesFlying[k], missiles) << k;
        ASSERT_EQ(n.damage, p.damage) << "no contact and no drain in the tutorial, step " << k;
        // The view follows the ship as it was before it moved, inside the
        // room, 64 pixels across the room's width.
        ASSERT_EQ(n.viewY, float(std::max(p.chaY - 240, 0.0))) << k;
        ASSERT_EQ(n.viewX, float(std::clamp(p.chaX, 4.0, 700.0) / 672 * 64)) << k;
    }
    EXPECT_GT(sideHolds, 0) << "the ship reached the right side and was held there";
    EXPECT_EQ(missilesFlying[dive + 1], 1) << "the first missile leaves on the first step in the shaft";
    EXPECT_EQ(missilesFlying[dive + 21], 1);
    EXPECT_EQ(At(end).hspeed, 0) << "damping stops the ship";
}

// The stages' edge cases, run directly on the live play field in the shaft
// (one step after the dive, with the left button held).
TEST_F(PlayField, StagesKeepTheirEdgeCases)
{
    const int dive = DiveAfterRelease(1);
    std::vector<GameRun::InputStep> input = Input(dive + 1);
    input.back().click = true;
    bool ran = false;
    ASSERT_EQ(Run(input, Settings{.skipApproach = true},
                  [&](CInstance* self, int, int step) {
                      if (step != dive + 1) return;
                      ran = true;
                      StepLocals locals;
                      auto set = [self](int32_t s, double d) { SetSelf(self, s, d); };
                      auto get = [self](int32_t s) { return Slot(self, s); };

                      // The gun turns the shorter way, 8 degrees a step, and
                      // wraps at 0 and 360; 180 degrees apart it turns down.
                      struct TurnCase {
                          double current, target;
                          std::vector<double> angles;
                      };
                      for (const TurnCase& c : {TurnCase{10, 350, {2, 354, 350}}, TurnCase{350, 10, {358, 6, 10}},
                                                TurnCase{0, 180, {352}}, TurnCase{100, 105, {105}}}) {
                          set(slot::current_angle, c.current);
                          set(slot::target_angle, c.target);
                          for (double angle : c.angles) {
                              GunTurn(self, self, locals);
                              EXPECT_EQ(get(slot::current_angle), angle) << c.current << " to " << c.target;
                          }
                      }

                      // The sides hold the ship 4 pixels inside.
                      for (auto [x, held] : {std::pair{710.0, 700.0}, {700.0, 700.0}, {2.0, 4.0}, {4.0, 4.0}}) {
                          set(slot::cha_x, x);
                          SideLimits(self, self, locals);
                          EXPECT_EQ(get(slot::cha_x), held) << x;
                      }

                      // The floor and, without the escape, the top turn the
                      // ship back before it moves.
                      for (auto [y, v] : {std::pair{6337.0, -2.0}, {6336.0, 2.0}, {-1.0, -2.0}, {0.0, 2.0}}) {
                          set(slot::cha_x, 300);
                          set(slot::cha_y, y);
                          set(slot::cha_hspeed, 1);
                          set(slot::cha_vspeed, 2);
                          EXPECT_TRUE(EdgesAndMotion(self, self, locals));
                          EXPECT_EQ(get(slot::cha_vspeed), v) << y;
                          EXPECT_EQ(get(slot::cha_y), y + v) << y;
                          EXPECT_EQ(get(slot::cha_x), 301) << y;
                      }

                      // Code entry draws the ship toward the middle and bounces
                      // it down from 480 pixels above the bottom.
                      set(slot::input, 1);
                      set(slot::cha_x, 300);
                      HoldDuringCodeEntry(self, self, locals);
                      EXPECT_EQ(get(slot::cha_x), 300 + 52.0 / 32);
                      for (auto [y, v] : {std::pair{5919.0, -2.0}, {5920.0, 2.0}}) {
                          set(slot::cha_y, y);
                          set(slot::cha_hspeed, 1);
                          set(slot::cha_vspeed, 2);
                          CodeEntryCeiling(self, self, locals);
                          EXPECT_EQ(get(slot::cha_vspeed), v) << y;
                          EXPECT_EQ(get(slot::cha_hspeed), v / 2) << y;
                      }
                      // No missile leaves during code entry.
                      const int missiles = ListSize(self, slot::missile_x);
                      set(slot::rof_i, 20);
                      Fire(self, self, locals);
                      EXPECT_EQ(ListSize(self, slot::missile_x), missiles);
                      set(slot::input, 0);

                      // A missile leaves along the gun once the interval has
                      // passed; with the cheat the interval is not restarted.
                      set(slot::current_angle, 45);
                      set(slot::rof_i, 19);
                      Fire(self, self, locals);
                      EXPECT_EQ(ListSize(self, slot::missile_x), missiles);
                      set(slot::rof_i, 20);
                      Fire(self, self, locals);
                      EXPECT_EQ(ListSize(self, slot::missile_x), missiles + 1);
                      EXPECT_EQ(get(slot::rof_i), 0);
                      CDS_List* angles = g_DsListPool.Get(int32_t(get(slot::missile_angle)));
                      EXPECT_EQ(ValueToReal(*angles->GetItem(missiles)), 45);
                      SetSetting(slot::cheat, 1);
                      set(slot::rof_i, 20);
                      Fire(self, self, locals);
                      Fire(self, self, locals);
                      EXPECT_EQ(ListSize(self, slot::missile_x), missiles + 3);
                      EXPECT_EQ(get(slot::rof_i), 20);

                      // The cheat zeroes the counter, but Delete's full damage
                      // still destroys the hull, which then shows empty.
                      set(slot::damage, 500);
                      CheatAndWreck(self, self, locals);
                      EXPECT_EQ(get(slot::damage), 0);
                      set(slot::damage, get(slot::damage_limit));
                      Destruction(self, self, locals);
                      EXPECT_EQ(get(slot::ded), 1);
                      CheatAndWreck(self, self, locals);
                      EXPECT_EQ(get(slot::damage), get(slot::damage_limit));
                      EXPECT_EQ(BuiltinReal(self, var::alarm, 1), 15);
                      EXPECT_EQ(get(slot::shake_y), 5);
                      SetSetting(slot::cheat, 0);
                      set(slot::ded, 0);

                      // The drain: 1, 2 or 3 a step by difficulty, only once
                      // the tutorial is over.
                      for (double difficulty : {0.0, 1.0, 2.0}) {
                          SetSetting(slot::difficulty, difficulty);
                          set(slot::damage, 0);
                          HullDrain(self, self, locals);
                          EXPECT_EQ(get(slot::damage), 0) << "no drain during the first tutorial";
                          SetSetting(slot::first, 0);
                          HullDrain(self, self, locals);
                          EXPECT_EQ(get(slot::damage), difficulty + 1);
                          SetSetting(slot::first, 1);
                      }

                      // Terrain contact: outside the grid nothing; a slow touch
                      // costs hull and bounces; a fast one digs any cell within
                      // 2 cells and throws up 32 flecks; a wreck stops.
                      // No particle limit: every fleck is counted, however
                      // many particles the missiles of the run left.
                      SetSetting(slot::p_l, 999999);
                      const int32_t types = int32_t(get(slot::type_grid));
                      auto cell = [&](int c, int r) { return ValueToReal(*DsGrid_Get(types, c, r)); };
                      auto fill = [&](double type) {
                          for (int c = 15; c <= 25; ++c)
                              for (int r = 15; r <= 25; ++r) {
                                  RValue t;
                                  ValueMakeReal(t, type);
                                  DsGrid_Set(types, c, r, t);
                              }
                      };
                      struct ContactCase {
                          double x, y, h, v, type, extra;
                          double damage;  // added
                          bool dug;
                      };
                      for (const ContactCase& c : {ContactCase{320, -9999, 3, 3, 1, 0, 0, false},
                                                   ContactCase{320, 320, 1, -2, 1, 0, 96, false},
                                                   ContactCase{320, 320, 0, 0, 3, 256, 256, false},
                                                   ContactCase{320, 320, 3, 1, 4, 128, 256, true},
                                                   ContactCase{320, 320, -2.5, 1, 5, 0, 112, true}}) {
                          fill(c.type);
                          set(slot::cha_x, c.x);
                          set(slot::cha_y, c.y);
                          set(slot::cha_hspeed, c.h);
                          set(slot::cha_vspeed, c.v);
                          set(slot::extra_damage, c.extra);
                          set(slot::damage, 0);
                          const int particles = ListSize(self, slot::part_x);
                          TerrainContact(self, self, locals);
                          const bool touched = c.y > 0;
                          EXPECT_EQ(get(slot::damage), c.damage) << c.type;
                          EXPECT_EQ(get(slot::cha_hspeed), touched ? -c.h : c.h) << c.type;
                          EXPECT_EQ(get(slot::cha_vspeed), touched ? -c.v : c.v) << c.type;
                          EXPECT_EQ(cell(20, 20), c.dug ? 0 : c.type) << c.type;
                          EXPECT_EQ(cell(22, 20), c.dug ? 0 : c.type) << "radius 2, type " << c.type;
                          EXPECT_EQ(cell(23, 20), c.type) << "outside the hole, type " << c.type;
                          EXPECT_EQ(ListSize(self, slot::part_x), particles + (c.dug ? 32 : 0)) << c.type;
                      }
                      fill(1);
                      set(slot::ded, 1);
                      set(slot::cha_hspeed, 1);
                      set(slot::cha_vspeed, 2);
                      TerrainContact(self, self, locals);
                      EXPECT_EQ(get(slot::cha_hspeed), 0);
                      EXPECT_EQ(get(slot::cha_vspeed), 0);
                      GameRun::End();
                  }),
              0)
        << log;
    EXPECT_TRUE(ran);
}

// The 41 stages run in their order, then the later ones; leaving the top
// with the escape set ends the step at stage 34, frees every list and grid
// and restarts the room into the win scene. Fifty such restarts later the
// data-structure pools and the memory in use are where they were.
TEST_F(PlayField, TheStepRunsItsStagesInOrderAndTeardownFreesEveryStructure)
{
    static std::vector<int32_t> trace;
    constexpr int GAMES = 51;
    struct Handles {
        std::vector<int32_t> lists, grids;
        int32_t listsUsed, gridsUsed;
        int64_t memory, resident;
    };
    std::vector<Handles> handles;
    std::vector<std::vector<int32_t>> traces;
    std::vector<double> wins;
    const std::vector<int32_t> listSlots = {
        slot::cloud_x,     slot::cloud_y,      slot::cloud_speed,  slot::cloud_scale,   slot::cloud_alpha,
        slot::sur_bubble_x, slot::sur_bubble_y, slot::bigrock_x,   slot::bigrock_y,     slot::bigrock_fall,
        slot::bigrock_speed, slot::exprock_x,  slot::exprock_y,    slot::exprock_hp,    slot::exprock_fall,
        slot::exprock_speed, slot::chain_x,    slot::chain_y,      slot::missile_id,    slot::missile_angle,
        slot::missile_x,   slot::missile_y,    slot::missile_image, slot::part_x,       slot::part_y,
        slot::part_xvar,   slot::part_yvar,    slot::part_type,    slot::part_alpha,    slot::part_alphavar,
        slot::part_bounce, slot::part_flip,    slot::part_xscale,  slot::part_yscale,   slot::part_rot,
        slot::part_rotvar};
    const std::vector<int32_t> gridSlots = {slot::type_grid, slot::check_grid, slot::image_grid, slot::rot_grid,
                                            slot::hp_grid};
    ASSERT_EQ(listSlots.size(), 36u);
    auto handlesOf = [&](CInstance* self) {
        Handles h;
        for (int32_t s : listSlots) h.lists.push_back(int32_t(Slot(self, s)));
        for (int32_t s : gridSlots) h.grids.push_back(int32_t(Slot(self, s)));
        h.listsUsed = g_DsListPool.used;
        h.gridsUsed = g_DsGridPool.used;
        h.memory = MemoryManager::GetTotal();
        h.resident = ResidentBytes();
        return h;
    };
    auto leaveAtTheTop = [](CInstance* self) {
        SetSelf(self, slot::escape, 1);
        SetSelf(self, slot::cha_y, -1);
        trace.clear();
        g_stepTrace.stage = [](int32_t number) { trace.push_back(number); };
    };
    const int total = 3 + 2 * GAMES;
    ASSERT_EQ(Run(Input(total), Settings{.skipApproach = true},
                  [&](CInstance* self, int game, int step) {
                      if (step == 1) {
                          handles.push_back(handlesOf(self));
                          wins.push_back(Setting(slot::win));
                      }
                      if (game == 1 && step == 1) {
                          trace.clear();
                          g_stepTrace.stage = [](int32_t number) { trace.push_back(number); };
                          return;
                      }
                      if (g_stepTrace.stage != nullptr) {
                          traces.push_back(trace);
                          g_stepTrace.stage = nullptr;
                      }
                      if (game == 1 && step == 2) {
                          leaveAtTheTop(self);
                      } else if (game > 1 && step == 1) {
                          if (game == GAMES) {
                              GameRun::End();
                              return;
                          }
                          leaveAtTheTop(self);
                      } else if (step >= 2 && game < GAMES) {
                          // Still here after leaving the top: the structures
                          // were freed by then.
                          const Handles& mine = handles.back();
                          for (int32_t list : mine.lists) EXPECT_EQ(g_DsListPool.Get(list), nullptr);
                          for (int32_t grid : mine.grids) EXPECT_EQ(g_DsGridPool.Get(grid), nullptr);
                      }
                  }),
              0)
        << log;
    g_stepTrace.stage = nullptr;

    ASSERT_GE(traces.size(), 2u);
    std::vector<int32_t> allStages(42);
    for (int i = 0; i < 42; ++i) allStages[size_t(i)] = i + 1;
    EXPECT_EQ(traces[0], allStages) << "a step in the air runs every stage in order";
    std::vector<int32_t> toTheTop(allStages.begin(), allStages.begin() + 34);
    for (size_t t = 1; t < traces.size(); ++t) EXPECT_EQ(traces[t], toTheTop) << "leaving the top ends the step";

    ASSERT_EQ(handles.size(), size_t(GAMES));
    EXPECT_EQ(wins[0], 0);
    for (int g = 1; g < GAMES; ++g) {
        EXPECT_EQ(wins[size_t(g)], 1) << "a win scene follows, game " << g + 1;
        // Each new play field takes the handles the last one freed.
        EXPECT_EQ(handles[size_t(g)].lists, handles[0].lists) << g + 1;
        EXPECT_EQ(handles[size_t(g)].grids, handles[0].grids) << g + 1;
        EXPECT_EQ(handles[size_t(g)].listsUsed, handles[0].listsUsed) << g + 1;
        EXPECT_EQ(handles[size_t(g)].gridsUsed, handles[0].gridsUsed) << g + 1;
    }
    EXPECT_LE(std::llabs(handles.back().memory - handles[10].memory), 64 * 1024)
        << "memory in use after 50 restarts: " << handles.back().memory << " against " << handles[10].memory;
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed blocks back from reuse, so resident
    // memory grows there whatever the game frees; its leak scan checks instead.
    // One play field's five grids alone take about 2 MiB, so a field kept
    // per restart would add tens of MiB; the 2 MiB allowed is the allocator's
    // and the driver threads' own drift.
    EXPECT_LE(handles.back().resident - handles[10].resident, 2 * 1024 * 1024)
        << "resident after 50 restarts: " << handles.back().resident << " against " << handles[10].resident;
#endif
}

// A first game's tutorial: alarm 4 shows the first banner 60 steps after the
// dive, and each alarm shows or hides a banner and sets the next one (240
// steps after a banner is shown, 60 after it is hidden, both already counted
// once by the alarm phase that set them, which goes on to the higher alarms);
// the test takes each wait short once its length is seen. Alarm 11 ends the tutorial for good: a
// second game has no banners.
TEST_F(PlayField, TheTutorialBannersComeInOrderOnAFirstGameOnly)
{
    const int dive = DiveAfterRelease(1);
    struct Banner {
        int step;
        double target;
        std::string line1, line2;
        double nextWait;
        double first;
    };
    std::vector<Banner> banners;
    double alarm4AtDive[2] = {0, 0};
    std::vector<double> secondGameTargets;
    int secondGameDive = 0;
    ASSERT_EQ(Run(Input(dive + 70 + dive + 62), Settings{.skipApproach = true},
                  [&](CInstance* self, int game, int step) {
                      if (step == dive) alarm4AtDive[game - 1] = BuiltinReal(self, var::alarm, 4);
                      if (game == 2) {
                          if (Slot(self, slot::above) == 0 && secondGameDive == 0) secondGameDive = step;
                          if (secondGameDive != 0) secondGameTargets.push_back(Slot(self, slot::info_x_target));
                          if (secondGameDive != 0 && step == secondGameDive + 61) GameRun::End();
                          return;
                      }
                      if (step <= dive) return;
                      const double target = Slot(self, slot::info_x_target);
                      const std::string line1 = ValueStringText(*self->SlotAt(slot::info_1));
                      const bool changed = banners.empty() ? target != 0 || !line1.empty()
                                                           : target != banners.back().target || line1 != banners.back().line1;
                      if (!changed) {
                          if (Setting(slot::first) == 0) SetBuiltin(self, var::room, room::room_main);
                          return;
                      }
                      Banner b{step, target, line1, ValueStringText(*self->SlotAt(slot::info_2)), 0,
                               Setting(slot::first)};
                      for (int n = 5; n <= 11; ++n) {
                          const double wait = BuiltinReal(self, var::alarm, n);
                          if (wait > 1) {
                              b.nextWait = wait;
                              SetBuiltin(self, var::alarm, 1, n);
                          }
                      }
                      banners.push_back(b);
                  }),
              0)
        << log;

    EXPECT_EQ(alarm4AtDive[0], 60);
    const Banner expected[] = {
        {dive + 60, 640, "Use WASD to move around", "Hold SHIFT to move faster", 239, 1},
        {dive + 61, 0, "Use WASD to move around", "Hold SHIFT to move faster", 59, 1},
        {dive + 62, 640, "Aim with your MOUSE", "Shoot missiles with LEFT CLICK", 239, 1},
        {dive + 63, 0, "Aim with your MOUSE", "Shoot missiles with LEFT CLICK", 59, 1},
        {dive + 64, 640, "Watch for hazardous rocks", "Your hull integrity drains over time", 239, 1},
        {dive + 65, 0, "Watch for hazardous rocks", "Your hull integrity drains over time", 59, 1},
        {dive + 66, 640, "Make your way to the bottom", "Stop the eruption. GOOD LUCK!", 239, 1},
        {dive + 67, 0, "Make your way to the bottom", "Stop the eruption. GOOD LUCK!", 0, 0},
    };
    ASSERT_EQ(banners.size(), std::size(expected));
    for (size_t i = 0; i < banners.size(); ++i) {
        EXPECT_EQ(banners[i].step, expected[i].step) << i;
        EXPECT_EQ(banners[i].target, expected[i].target) << i;
        EXPECT_EQ(banners[i].line1, expected[i].line1) << i;
        EXPECT_EQ(banners[i].line2, expected[i].line2) << i;
        EXPECT_EQ(banners[i].nextWait, expected[i].nextWait) << i;
        EXPECT_EQ(banners[i].first, expected[i].first) << i;
    }

    ASSERT_NE(secondGameDive, 0) << "a second game was played";
    EXPECT_EQ(alarm4AtDive[1], -1) << "no tutorial alarm on a second game";
    EXPECT_EQ(secondGameTargets.size(), 62u);
    for (double target : secondGameTargets) EXPECT_EQ(target, 0);
}

// The keys that change the phase: N sets the escape in the air, Space skips
// the tutorial before it begins, Delete destroys the ship (the end banner
// follows 15 steps later), Space on the end banner retries in a fresh field
// (ending the step at stage 12), and Esc there goes back to the title.
TEST_F(PlayField, TheKeysMoveTheRunFromPhaseToPhase)
{
    constexpr int KEY_SPACE = 32, KEY_ESCAPE = 27, KEY_DELETE = 46, KEY_N = 78;
    const int dive = DiveAfterRelease(1);
    const int retry = dive + 20;
    std::vector<GameRun::InputStep> input = Input(retry + 4);
    Hold(input, 3, 3, {KEY_N});
    Hold(input, 5, 5, {KEY_SPACE});
    Hold(input, dive + 2, dive + 2, {KEY_DELETE});
    Hold(input, retry, retry, {KEY_SPACE});
    Hold(input, retry + 2, retry + 2, {KEY_ESCAPE});
    static std::vector<int32_t> trace;
    std::vector<double> tutorialAlarms;
    bool keysKnown = false;
    ASSERT_EQ(Run(input, Settings{.skipApproach = true},
                  [&](CInstance* self, int game, int step) {
                      keysKnown = BuiltinId(fn::keyboard_check_pressed) >= 0;
                      if (game == 1 && step == 5)
                          for (int n = 4; n <= 11; ++n) tutorialAlarms.push_back(BuiltinReal(self, var::alarm, n));
                      if (game == 1 && step == retry - 1) {
                          trace.clear();
                          g_stepTrace.stage = [](int32_t number) { trace.push_back(number); };
                      }
                      if (game == 1 && step == retry) g_stepTrace.stage = nullptr;
                  }),
              0)
        << log;
    g_stepTrace.stage = nullptr;
    if (!keysKnown) GTEST_SKIP() << "keyboard_check_pressed is not registered in this build";

    EXPECT_EQ(At(2).above, 1);
    EXPECT_EQ(At(2).escape, 0);
    EXPECT_EQ(At(3).escape, 1) << "N sets the escape in any phase";
    EXPECT_EQ(At(4).first, 1);
    EXPECT_EQ(At(5).first, 0) << "Space before the dive ends the tutorial";
    EXPECT_EQ(tutorialAlarms, std::vector<double>(8, -1));
    EXPECT_EQ(At(dive).above, 0);
    EXPECT_EQ(At(dive + 1).ded, 0);
    EXPECT_EQ(At(dive + 2).ded, 1) << "Delete destroys the ship in the same step";
    EXPECT_EQ(At(dive + 2).damage, At(dive + 2).damageLimit);
    EXPECT_EQ(At(dive + 2).shake, 5);
    EXPECT_EQ(At(dive + 16).dedShow, 0);
    EXPECT_EQ(At(dive + 17).dedShow, 1) << "the end banner rises 15 steps after the destruction";
    std::vector<int32_t> toRetry;
    for (int i = 1; i <= 12; ++i) toRetry.push_back(i);
    EXPECT_EQ(trace, toRetry) << "the retry ends the step";
    ASSERT_EQ(games.size(), 3u) << "the retry starts a second field, the title after Esc a third";
    EXPECT_EQ(At(1, 2).ded, 0);
    EXPECT_EQ(At(1, 2).above, 1);
    EXPECT_EQ(At(1, 2).first, 0) << "the settings outlive the field";
    EXPECT_EQ(At(1, 2).escape, 0);
    EXPECT_EQ(PlayFieldRun::gameStarts, 2) << "Esc restarts the game";
    EXPECT_EQ(games[1].size(), 2u) << "Esc ends the second field";
}

// The bottom of the shaft opens code entry (the view rests on the bottom,
// the ship is drawn toward the middle); with the escape set and alarm 2 (as
// the landed bomb sets it) the countdown starts with its panel, alarm 3 hides
// the panel, and a countdown that runs out breaks the hull in that step.
TEST_F(PlayField, TheBottomOpensCodeEntryAndTheCountdownRunsOut)
{
    const int dive = DiveAfterRelease(1);
    std::map<int, double> escTime, escDir, go, alarm3;
    ASSERT_EQ(Run(Input(dive + 8), Settings{.skipApproach = true},
                  [&](CInstance* self, int, int step) {
                      escTime[step] = Slot(self, slot::esc_time);
                      escDir[step] = Slot(self, slot::esc_dir);
                      go[step] = Slot(self, slot::go);
                      alarm3[step] = BuiltinReal(self, var::alarm, 3);
                      if (step == dive + 1) {
                          SetSelf(self, slot::cha_x, 300);
                          SetSelf(self, slot::cha_y, 6170);
                          SetSelf(self, slot::cha_vspeed, 0);
                      }
                      if (step == dive + 3) {
                          // The code accepted, the bomb landed.
                          SetSelf(self, slot::input, 0);
                          SetSelf(self, slot::escape, 1);
                          SetBuiltin(self, var::alarm, 1, 2);
                      }
                      if (step == dive + 4) {
                          SetSelf(self, slot::esc_time, 2);
                          SetBuiltin(self, var::alarm, 1, 3);
                      }
                  }),
              0)
        << log;
    const Seen& arrived = At(dive + 2);
    EXPECT_EQ(arrived.input, 1);
    EXPECT_EQ(arrived.sprPanel, sprite::spr_panel_ui);
    EXPECT_EQ(arrived.displayPanel, 1);
    EXPECT_EQ(arrived.panelY, -96 + (192 + 96) / 8.0) << "the code panel rests further in";
    EXPECT_EQ(arrived.viewY, 5920.0f) << "the view rests on the bottom, unshaken";
    EXPECT_EQ(At(dive + 3).chaX, 300 + 52.0 / 32) << "drawn toward the middle";

    EXPECT_EQ(go[dive + 3], 0);
    EXPECT_EQ(go[dive + 4], 1) << "alarm 2 starts the countdown";
    EXPECT_EQ(At(dive + 4).sprPanel, sprite::spr_panel_start);
    EXPECT_EQ(At(dive + 4).displayPanel, 1);
    EXPECT_EQ(alarm3[dive + 4], 299) << "300, counted once by the phase that set it";
    EXPECT_EQ(escTime[dive + 4], 3599);
    EXPECT_EQ(escDir[dive + 4], 8);
    EXPECT_EQ(At(dive + 5).displayPanel, 0) << "alarm 3 hides the panel";
    EXPECT_EQ(escTime[dive + 5], 1);
    EXPECT_EQ(escTime[dive + 6], 0);
    EXPECT_EQ(At(dive + 5).ded, 0);
    EXPECT_EQ(At(dive + 6).ded, 1) << "the detonation comes in the step the countdown reaches 0";
    EXPECT_EQ(At(dive + 6).damage, At(dive + 6).damageLimit);
    EXPECT_EQ(escTime[dive + 7], 0) << "the countdown stops with the ship";
    EXPECT_EQ(escDir[dive + 7], 8 * 4);
    EXPECT_EQ(At(dive + 7).input, 0) << "no code entry once the escape is set";
}

// Title mode: no ship, the camera scrolls a pixel a step from 1600, and
// alarm 0 turns it back (and arms itself again for 1800 steps).
TEST(PlayFieldTitle, TheCameraScrollsAndAlarm0TurnsItBack)
{
    struct Seen {
        double chaY, scrollDir, alarm0;
        float viewY, viewX;
    };
    static std::vector<Seen> seen;
    seen.clear();
    GameRun::afterMainStep = [](CInstance* self) {
        seen.push_back({Slot(self, slot::cha_y), Slot(self, slot::scroll_dir), BuiltinReal(self, var::alarm, 0),
                        float(BuiltinReal(self, var::view_yview, 0)), float(BuiltinReal(self, var::view_xview, 0))});
        if (seen.size() == 3) SetBuiltin(self, var::alarm, 1, 0);
    };
    std::string log;
    ASSERT_EQ(GameRun::Play(std::vector<GameRun::InputStep>(6), &log), 0) << log;
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0].viewY, 1600.0f);
    EXPECT_EQ(seen[1].viewY, 1601.0f);
    EXPECT_EQ(seen[2].viewY, 1602.0f);
    EXPECT_EQ(seen[0].viewX, float(320.0 / 672 * 64));
    EXPECT_EQ(seen[1].alarm0, seen[0].alarm0 - 1) << "counted down once a step";
    EXPECT_EQ(seen[3].scrollDir, -1) << "alarm 0 turns the scroll";
    EXPECT_EQ(seen[3].alarm0, 1800);
    EXPECT_EQ(seen[3].viewY, 1603.0f);
    EXPECT_EQ(seen[4].viewY, 1602.0f);
    for (const Seen& s : seen) EXPECT_EQ(s.chaY, -9999);
}

} // namespace PlayFieldStepTests
