// What the missiles set off, run stage by stage on a live play field: flight
// and the visible band, the blast's disk (with the double wear of column 0),
// debris, the sand it queues and the rocks it hits, explosive rocks blowing
// up near the ship, the sand collapse, falling boulders and falling
// explosive rocks.
#include "LiveField.h"

#include "Function/Function_Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HazardsTests {

using namespace Game;
using namespace LiveField;
using PlayFieldRun::Settings;

void AddMissile(CInstance* self, double x, double y, double angle) { Add(self, MISSILES, {0, x, y, angle, 0}); }
void AddExplosiveRock(CInstance* self, double x, double y, double hitPoints, double falling = 0, double speed = 0)
{
    Add(self, EXPLOSIVE_ROCKS, {x, y, hitPoints, falling, speed});
}
void AddBoulder(CInstance* self, double x, double y, double falling = 0, double speed = 0)
{
    Add(self, BOULDERS, {x, y, falling, speed});
}

int CountType(CInstance* self, double type, int c1, int r1, int c2, int r2)
{
    int n = 0;
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) n += CellAt(self, slot::type_grid, c, r) == type;
    return n;
}

TEST(Missiles, FlyEightPixelsWithATrailAndLeaveTheBand)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        Clean(self);
        const double top = BuiltinReal(self, var::view_yview, 0);

        EXPECT_TRUE(MissileFlight(self, self, locals));
        EXPECT_EQ(Size(self, slot::part_x), 0) << "no missile, no trail";

        struct Case {
            double x, y, angle;
            bool flying;
        };
        const Case cases[] = {
            {696, top + 100, 0, true},    // reaches x 704 exactly
            {697, top + 100, 0, false},   // 705
            {8, top + 100, 180, true},    // 0 exactly
            {7, top + 100, 180, false},   // -1
            {300, top + 8, 90, true},     // the band's top line
            {300, top + 7, 90, false},    // above it
            {300, top + 472, 270, true},  // the band's bottom line
            {300, top + 473, 270, false}, // below it
        };
        for (const Case& c : cases) AddMissile(self, c.x, c.y, c.angle);
        EXPECT_TRUE(MissileFlight(self, self, locals));
        int flying = 0;
        for (const Case& c : cases) {
            if (!c.flying) continue;
            const double x = c.x + Math_LengthDirX(8, float(c.angle)), y = c.y + Math_LengthDirY(8, float(c.angle));
            EXPECT_EQ(Item(self, slot::missile_x, flying), x) << c.x << "," << c.y;
            EXPECT_EQ(Item(self, slot::missile_y, flying), y) << c.x << "," << c.y;
            EXPECT_EQ(Item(self, slot::missile_angle, flying), c.angle);
            EXPECT_DOUBLE_EQ(Item(self, slot::missile_image, flying), 0.1);
            ++flying;
        }
        EXPECT_EQ(Size(self, slot::missile_x), flying) << "dropping steps the index back: none is skipped";
        ASSERT_EQ(Size(self, slot::part_x), int(std::size(cases))) << "a trail bubble for every missile moved";
        for (int i = 0; i < Size(self, slot::part_x); ++i) {
            EXPECT_EQ(Item(self, slot::part_type, i), sprite::spr_bubble);
            EXPECT_EQ(Item(self, slot::part_alphavar, i), -0.01);
            EXPECT_LE(std::fabs(Item(self, slot::part_x, i) - Item(self, slot::part_x, i)), 1);
        }

        // The hit comes before the band: a missile that enters a filled cell
        // outside the band bursts; of two that enter filled cells, only the
        // older bursts, and the step ends.
        Clean(self);
        Terrain(self, 0, 0, 44, 20, 1, 1);
        AddMissile(self, 100, 8, 90);                         // into row 0, above the band
        EXPECT_FALSE(MissileFlight(self, self, locals)) << "a burst ends the step";
        EXPECT_EQ(Size(self, slot::missile_x), 0);
        EXPECT_EQ(CellAt(self, slot::type_grid, 6, 0), 0);
        Clean(self);
        Terrain(self, 0, 0, 44, 20, 1, 1);
        AddMissile(self, 100, 200, 90);
        AddMissile(self, 600, 200, 90);
        EXPECT_FALSE(MissileFlight(self, self, locals));
        ASSERT_EQ(Size(self, slot::missile_x), 1);
        EXPECT_EQ(Item(self, slot::missile_x, 0), 600);
        EXPECT_EQ(Item(self, slot::missile_y, 0), 200) << "the younger missile waits for the next step";
        EXPECT_FALSE(MissileFlight(self, self, locals));
        EXPECT_EQ(Size(self, slot::missile_x), 0);
    }, &log)) << log;
}

// A missile bursting at (x, y): it is put 8 pixels to the left, flying right.
void BurstAt(CInstance* self, double x, double y)
{
    StepLocals locals;
    AddMissile(self, x - 8, y, 0);
    ASSERT_FALSE(MissileFlight(self, self, locals));
}

TEST(MissileBlast, WearsItsDiskBreaksCellsAndQueuesSand)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        // Dirt breaks at once: every cell of the disk (c - 20.5)² + (r - 100.5)²
        // <= 16 goes, with 4 flecks and 4 smoke puffs each.
        Clean(self);
        Terrain(self, 10, 90, 30, 110, 1, 1);
        BurstAt(self, 328, 1608);
        int broken = 0;
        for (int c = 10; c <= 30; ++c)
            for (int r = 90; r <= 110; ++r) {
                const bool inDisk = (c - 20.5) * (c - 20.5) + (r - 100.5) * (r - 100.5) <= 16;
                EXPECT_EQ(CellAt(self, slot::type_grid, c, r), inDisk ? 0 : 1) << c << "," << r;
                EXPECT_EQ(CellAt(self, slot::check_grid, c, r), 0) << "the marks are cleared";
                broken += inDisk;
            }
        EXPECT_EQ(Size(self, slot::part_x), 1 + 8 * broken) << "the trail and 8 particles a broken cell";
        int flecks = 0, smoke = 0;
        for (int i = 1; i < Size(self, slot::part_x); ++i) {
            const bool fleck = Item(self, slot::part_type, i) == double(sprite::spr_fleck);
            flecks += fleck;
            smoke += !fleck;
            EXPECT_EQ(fleck, i % 2 == 1) << "debris and smoke interleave";
            EXPECT_EQ(Item(self, slot::part_xscale, i), fleck ? 2 : 1);
            EXPECT_EQ(Item(self, slot::part_alpha, i), fleck ? 1 : 0);
            EXPECT_EQ(Item(self, slot::part_flip, i), fleck ? 0 : 1);
        }
        EXPECT_EQ(flecks, smoke);
        EXPECT_EQ(Slot(self, slot::shake_y), 2);
        EXPECT_EQ(Size(self, slot::chain_x), 0) << "no sand, nothing queued";

        // Rock (2 hit points) survives the first blast and breaks on the
        // second.
        Clean(self);
        Terrain(self, 10, 90, 30, 110, 3, 2);
        BurstAt(self, 328, 1608);
        EXPECT_EQ(CellAt(self, slot::type_grid, 20, 100), 3);
        EXPECT_EQ(CellAt(self, slot::hp_grid, 20, 100), 1);
        EXPECT_EQ(Size(self, slot::part_x), 1) << "no debris before a cell breaks";
        BurstAt(self, 328, 1608);
        EXPECT_EQ(CellAt(self, slot::type_grid, 20, 100), 0);
        EXPECT_EQ(CellAt(self, slot::hp_grid, 20, 100), 0);

        // A centre 3.5 cells from the left edge walks column 0 twice: its
        // marked cells lose 2 hit points, the others 1; sand is queued for
        // every marked visit, as the real coordinates walked.
        Clean(self);
        Terrain(self, 0, 90, 10, 110, 4, 9999);
        BurstAt(self, 56, 1608);
        EXPECT_EQ(CellAt(self, slot::hp_grid, 0, 100), 9997) << "column 0 worn twice";
        EXPECT_EQ(CellAt(self, slot::hp_grid, 1, 100), 9998);
        EXPECT_EQ(CellAt(self, slot::hp_grid, 7, 100), 9998);
        EXPECT_EQ(CellAt(self, slot::hp_grid, 8, 100), 9999) << "outside the disk";
        Clean(self);
        Terrain(self, 0, 100, 0, 100, 2, 5);
        Terrain(self, 3, 100, 3, 100, 4, 9999);
        BurstAt(self, 56, 1608);
        ASSERT_EQ(Size(self, slot::chain_x), 2);
        EXPECT_EQ(Item(self, slot::chain_x, 0), 3.5 - 4);
        EXPECT_EQ(Item(self, slot::chain_x, 1), 3.5 - 3);
        EXPECT_EQ(Item(self, slot::chain_y, 0), 100.5);
        EXPECT_EQ(CellAt(self, slot::hp_grid, 0, 100), 3) << "the sand was worn twice";
    }, &log)) << log;
}

TEST(MissileBlast, HitsExplosiveRocksAndTheShipInReach)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        Clean(self, 352, 3000);
        Terrain(self, 0, 199, 44, 199, 1, 1);
        // Blast at (352, 3200): rocks 63.9 and 64 pixels away, and one with a
        // last hit point 40 pixels away, which blows up.
        AddExplosiveRock(self, 352 + 63.9, 3200, 2);
        AddExplosiveRock(self, 352 - 64, 3200, 2);
        AddExplosiveRock(self, 352, 3240, 1);
        Terrain(self, 22, 200, 22, 210, 4, 9999);
        BurstAt(self, 352, 3200);
        ASSERT_EQ(Size(self, slot::exprock_x), 2);
        EXPECT_EQ(Item(self, slot::exprock_hp, 0), 1) << "63.9 pixels is in reach";
        EXPECT_EQ(Item(self, slot::exprock_hp, 1), 2) << "64 pixels is not";
        EXPECT_EQ(CellAt(self, slot::type_grid, 22, 210), 0) << "the detonation empties obsidian too";
        EXPECT_EQ(CellAt(self, slot::hp_grid, 22, 210), 9999) << "and leaves the hit points";
        EXPECT_EQ(Slot(self, slot::shake_y), 8) << "6 for the rock, 2 for the blast";
        EXPECT_EQ(Slot(self, slot::damage), 0) << "the ship is 200 pixels away";

        // The ship at exactly 64 pixels from a blast: 256 + extra, no push.
        Clean(self, 352, 3000);
        SetSelf(self, slot::extra_damage, 128);
        SetSelf(self, slot::cha_hspeed, 2);
        Terrain(self, 0, 191, 44, 191, 1, 1);
        BurstAt(self, 352, 3064);
        EXPECT_EQ(Slot(self, slot::damage), 320 - 64 + 128);
        EXPECT_EQ(Slot(self, slot::cha_hspeed), 0);
        EXPECT_EQ(Slot(self, slot::cha_vspeed), 0);
        // 32 pixels below: half a pixel a step toward the blast.
        Clean(self, 352, 3000);
        Terrain(self, 0, 189, 44, 189, 1, 1);
        BurstAt(self, 352, 3032);
        EXPECT_EQ(Slot(self, slot::damage), 320 - 32);
        EXPECT_NEAR(Slot(self, slot::cha_vspeed), 0.5, 1e-6);
        EXPECT_NEAR(Slot(self, slot::cha_hspeed), 0, 1e-6);

        // A rock blowing up 100 pixels from the ship: 540 + extra, and a
        // push of 44/144 toward the rock; at 145 pixels only the shake.
        for (auto [distance, damage, push] : {std::tuple{100.0, 540.0, 44.0 / 144}, {145.0, 0.0, 0.0}}) {
            Clean(self, 352, 3000);
            SetSelf(self, slot::extra_damage, 256);
            AddExplosiveRock(self, 352 + distance, 3000, 0);
            Detonate(self, self, StepLocals{}, 0, Detonation::ByMissile);
            EXPECT_EQ(Slot(self, slot::damage), damage == 0 ? 0 : damage + 256) << distance;
            EXPECT_NEAR(Slot(self, slot::cha_hspeed), push, 1e-6) << distance;
            EXPECT_EQ(Slot(self, slot::shake_y), 6) << distance;
            EXPECT_EQ(Size(self, slot::exprock_x), 0);
        }
    }, &log)) << log;
}

TEST(SandCollapse, CrumblesAPartOfTheQueueEachStep)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        auto queue = [self](double x, double y) { Add(self, SAND_QUEUE, {x, y}); };

        // One cell alone: one visit, four grains, an empty queue.
        Clean(self);
        Terrain(self, 10, 100, 10, 100, 2, 1);
        queue(10, 100);
        SandCollapse(self, self, locals);
        EXPECT_EQ(CellAt(self, slot::type_grid, 10, 100), 0);
        EXPECT_EQ(Size(self, slot::chain_x), 0);
        ASSERT_EQ(Size(self, slot::part_x), 4);
        const double grains[][2] = {{164, 1604}, {172, 1604}, {164, 1612}, {172, 1612}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Item(self, slot::part_x, i), grains[i][0]);
            EXPECT_EQ(Item(self, slot::part_y, i), grains[i][1]);
            EXPECT_EQ(Item(self, slot::part_type, i), sprite::spr_grain);
        }
        // A queued coordinate with a quarter cell puts its grains 4 pixels on.
        Clean(self);
        queue(10.25, 100);
        SandCollapse(self, self, locals);
        EXPECT_EQ(Item(self, slot::part_x, 0), 168);

        // A column of 10 queued at its top goes one cell a step, top down.
        Clean(self);
        Terrain(self, 5, 100, 5, 109, 2, 1);
        queue(5, 100);
        for (int step = 1; step <= 10; ++step) {
            SandCollapse(self, self, locals);
            EXPECT_EQ(CountType(self, 2, 5, 100, 5, 109), 10 - step) << step;
            EXPECT_EQ(CellAt(self, slot::type_grid, 5, 100 + step - 1), 0) << step;
        }
        EXPECT_EQ(Size(self, slot::chain_x), 0);

        // A row of 21 queued at its 11th cell loses a pair a step, alternating
        // sides; it is gone after 11 steps.
        Clean(self);
        Terrain(self, 10, 100, 30, 100, 2, 1);
        queue(20, 100);
        const int pairs[][2] = {{20, 21}, {18, 19}, {22, 23}, {16, 17}, {24, 25}};
        for (int step = 1; step <= 11; ++step) {
            SandCollapse(self, self, locals);
            if (step <= 5) {
                for (int c : pairs[step - 1]) EXPECT_EQ(CellAt(self, slot::type_grid, c, 100), 0) << step << ": " << c;
            }
            EXPECT_EQ(CountType(self, 2, 10, 100, 30, 100), std::max(0, 21 - 2 * step)) << step;
        }

        // At the edge of the grid the neighbours outside read as not sand.
        Clean(self);
        Terrain(self, 0, 0, 0, 1, 2, 1);
        queue(0, 0);
        SandCollapse(self, self, locals);
        SandCollapse(self, self, locals);
        EXPECT_EQ(CountType(self, 2, 0, 0, 0, 1), 0);
    }, &log)) << log;
}

TEST(FallingRocks, BouldersFallLandSmashAndCrush)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        // A resting boulder whose support is gone falls 0.02 pixels, trailing
        // a fleck and smoke.
        Clean(self, 352, 1000);
        AddBoulder(self, 168, 1608);
        FallingBigRocks(self, self, locals);
        EXPECT_EQ(Item(self, slot::bigrock_fall, 0), 1);
        EXPECT_EQ(Item(self, slot::bigrock_speed, 0), 0.02);
        EXPECT_DOUBLE_EQ(Item(self, slot::bigrock_y, 0), 1608.02);
        ASSERT_EQ(Size(self, slot::part_x), 2);
        EXPECT_EQ(Item(self, slot::part_type, 0), sprite::spr_fleck);
        EXPECT_EQ(Item(self, slot::part_type, 1), sprite::spr_bubble);

        // After 150 steps of fall (speed 3) it lands on obsidian: set to 2,
        // the disk smashed, the broken cells of the 3 x 3 square emptied, and
        // it rests; on the next step it falls again through the hole.
        Clean(self, 352, 1500);
        Terrain(self, 0, 120, 44, 130, 4, 9999);
        AddBoulder(self, 160, 1918, 1, 2.98);
        FallingBigRocks(self, self, locals);
        EXPECT_EQ(Item(self, slot::bigrock_fall, 0), 0);
        EXPECT_EQ(Item(self, slot::bigrock_speed, 0), 0);
        EXPECT_EQ(CellAt(self, slot::type_grid, 10, 120), 0) << "the centre smashed";
        EXPECT_LT(CellAt(self, slot::hp_grid, 10, 120), 0);
        EXPECT_EQ(CellAt(self, slot::type_grid, 10, 121), 0) << "the support smashed";
        EXPECT_EQ(CellAt(self, slot::type_grid, 11, 121), 4) << "outside the disk";
        EXPECT_EQ(CellAt(self, slot::type_grid, 12, 120), 4) << "outside the square";
        EXPECT_EQ(Slot(self, slot::shake_y), 1.5) << "within 640 pixels of the ship";
        FallingBigRocks(self, self, locals);
        EXPECT_EQ(Item(self, slot::bigrock_fall, 0), 1);
        EXPECT_EQ(Item(self, slot::bigrock_speed, 0), 0.02);

        // A slow landing far from the ship: no smash, no shake.
        Clean(self, 352, 5000);
        Terrain(self, 0, 120, 44, 130, 4, 9999);
        AddBoulder(self, 168, 1921, 1, 0.5);
        FallingBigRocks(self, self, locals);
        EXPECT_EQ(CellAt(self, slot::type_grid, 10, 120), 4);
        EXPECT_EQ(Slot(self, slot::shake_y), 0);

        // The ship under a falling boulder is crushed, under a resting one it
        // bounces, level with it nothing happens.
        struct Contact {
            double shipY, falling;
            bool crushed, bounced;
        };
        for (const Contact& c : {Contact{2020, 1, true, false}, Contact{2020, 0, false, true},
                                 Contact{1980, 0, false, true}, Contact{2000.02, 1, false, false}}) {
            Clean(self, 360, c.shipY);
            Terrain(self, 0, 126, 44, 126, 1, 1);
            SetSelf(self, slot::cha_hspeed, 1);
            SetSelf(self, slot::cha_vspeed, 2);
            AddBoulder(self, 360, 2000, c.falling, 0);
            FallingBigRocks(self, self, locals);
            EXPECT_EQ(Slot(self, slot::damage), c.crushed ? Slot(self, slot::damage_limit) : 0) << c.shipY;
            EXPECT_EQ(Slot(self, slot::cha_vspeed), c.bounced ? -2 : 2) << c.shipY;
        }

        // Boulders below the removal line go after their fall.
        Clean(self, 352, 1000);
        AddBoulder(self, 100, 6159.99, 1, 0);
        AddBoulder(self, 200, 3000);
        FallingBigRocks(self, self, locals);
        ASSERT_EQ(Size(self, slot::bigrock_x), 1);
        EXPECT_EQ(Item(self, slot::bigrock_x, 0), 200);
        EXPECT_DOUBLE_EQ(Item(self, slot::bigrock_y, 0), 3000.02) << "the removal steps the index back";
    }, &log)) << log;
}

TEST(FallingRocks, ExplosiveRocksFallAndBlowUpOnLandingOrNearTheShip)
{
    std::string log;
    ASSERT_TRUE(LiveField::Run(Settings{.skipApproach = true}, [](CInstance* self) {
        StepLocals locals;
        Clean(self, 352, 1000);
        AddExplosiveRock(self, 168, 1608, 2);
        FallingExplosiveRocks(self, self, locals);
        EXPECT_EQ(Item(self, slot::exprock_fall, 0), 1);
        EXPECT_DOUBLE_EQ(Item(self, slot::exprock_y, 0), 1608.02);
        EXPECT_EQ(Size(self, slot::part_x), 2);

        // 31 pixels from the ship a falling rock blows up in an empty cell; at
        // 32 it does not.
        for (auto [distance, detonates] : {std::pair{31.0, true}, {32.0, false}}) {
            Clean(self, 352, 2000);
            AddExplosiveRock(self, 352 + distance, 2000 - 0.02, 2, 1, 0);
            FallingExplosiveRocks(self, self, locals);
            EXPECT_EQ(Size(self, slot::exprock_x), detonates ? 0 : 1) << distance;
        }

        // Two rocks landing in one step both go; the ship far away is only
        // shaken.
        Clean(self, 352, 5000);
        Terrain(self, 0, 130, 44, 130, 1, 1);
        AddExplosiveRock(self, 100, 2079, 2, 1, 2);
        AddExplosiveRock(self, 600, 2079, 2, 1, 2);
        FallingExplosiveRocks(self, self, locals);
        EXPECT_EQ(Size(self, slot::exprock_x), 0);
        EXPECT_EQ(Slot(self, slot::shake_y), 12);
        EXPECT_EQ(CellAt(self, slot::type_grid, 6, 130), 0);
        EXPECT_EQ(Slot(self, slot::damage), 0);

        // With the particle limit at 0 they leave no particles.
        Clean(self, 352, 1000);
        SetSetting(slot::p_l, 0);
        AddExplosiveRock(self, 168, 1608, 2, 1, 1);
        FallingExplosiveRocks(self, self, locals);
        EXPECT_EQ(Size(self, slot::part_x), 0);
    }, &log)) << log;
}

} // namespace HazardsTests
