// What falls in the shaft: sand queued by a blast crumbles into grains, a
// part of the queue each step, spreading through touching sand; boulders
// whose support is dug away fall, smash the ground when they land fast,
// crush a ship below them and vanish near the bottom; explosive rocks fall
// once the ground under them is gone and blow up when they land or come
// close to the ship.
#include "Game_MainParticles.h"
#include "Game_MainStep.h"

#include <cmath>

namespace Game {

namespace {

ScratchValue scratch;

constexpr double SAND = 2, FILLED = 1;
constexpr double ROCK_GRAVITY = 0.02, SMASHING_SPEED = 2, SMASH_REACH = 1, SMASH_HIT_POINTS = -99999999;
constexpr double LANDING_SHAKE_REACH = 640, LANDING_SHAKE = 1.5;
constexpr double BOULDER_CONTACT = 32, BOULDER_REMOVAL_ABOVE_BOTTOM = 240;
constexpr double EXPLOSIVE_SUPPORT_BELOW = 32, EXPLOSIVE_PROXIMITY = 32;

const std::initializer_list<int32_t> BOULDER_LISTS = {slot::bigrock_x, slot::bigrock_y, slot::bigrock_fall,
                                                      slot::bigrock_speed};

bool SoundOn() { return Equal(Setting(slot::volume), 1); }

// A falling rock gains speed and moves down; its new height.
double Fall(CInstance* self, CInstance* other, int32_t ySlot, int32_t speedSlot, double rock)
{
    const double speed = ListReal(self, other, speedSlot, rock) + ROCK_GRAVITY;
    ListSet(self, other, speedSlot, rock, speed);
    const double y = ListReal(self, other, ySlot, rock) + ListReal(self, other, speedSlot, rock);
    ListSet(self, other, ySlot, rock, y);
    return y;
}

void ReverseShip(CInstance* self)
{
    SetSelf(self, slot::cha_hspeed, -SelfReal(self, slot::cha_hspeed));
    SetSelf(self, slot::cha_vspeed, -SelfReal(self, slot::cha_vspeed));
}

// Boulder z reaches filled ground: a fast landing smashes the cells around
// it; every landing empties the broken cells of the 3 x 3 square around it
// and rests the boulder.
void Land(CInstance* self, CInstance* other, double z, double bx, double by)
{
    if (GreaterEqual(ListReal(self, other, slot::bigrock_speed, z), SMASHING_SPEED))
        ListSet(self, other, slot::bigrock_speed, z, SMASHING_SPEED);
    const bool fast = GreaterEqual(ListReal(self, other, slot::bigrock_speed, z), SMASHING_SPEED);
    const bool near = LessEqual(
        PointDistance(self, other, bx, by, SelfReal(self, slot::cha_x), SelfReal(self, slot::cha_y)), LANDING_SHAKE_REACH);
    if (near) SetSelf(self, slot::shake_y, SelfReal(self, slot::shake_y) + LANDING_SHAKE);
    if (SoundOn() && near && fast) PlaySound(self, other, sound::sfx_collide, false);
    const double cx = bx / CELL, cy = by / CELL;
    if (fast) {
        Temp x(cx), y(cy), radius(SMASH_REACH), loss(SMASH_HIT_POINTS);
        Discard(scratch, self, other, fn::ds_grid_add_disk, Self(self, slot::hp_grid), x, y, radius, loss);
    }
    for (double c = cx - 1; LessEqual(c, cx + 1); c += 1)
        for (double r = cy - 1; LessEqual(r, cy + 1); r += 1)
            if (CellInside(c, r) && LessEqual(Cell(self, slot::hp_grid, c, r), 0)) SetCell(self, slot::type_grid, c, r, 0);
    ListSet(self, other, slot::bigrock_fall, z, 0);
    ListSet(self, other, slot::bigrock_speed, z, 0);
    BuildTiles(self, other, cx - 2, cy - 2, cx + 2, cy + 2, 1);
}

} // namespace

// Every other queued cell is visited: the deletion moves the next entry
// into place and the index goes on past it, so it waits for the next step.
bool SandCollapse(CInstance* self, CInstance* other, StepLocals&)
{
    for (double k = 0; Less(k, ListSize(self, other, slot::chain_x)); k += 1) {
        const double x = ListReal(self, other, slot::chain_x, k), y = ListReal(self, other, slot::chain_y, k);
        SetCell(self, slot::type_grid, x, y, 0);
        const Spot neighbours[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const Spot& n : neighbours) {
            if (!Equal(CellOr(self, slot::type_grid, n.x, n.y, 0), SAND)) continue;
            Append(self, other, slot::chain_x, n.x);
            Append(self, other, slot::chain_y, n.y);
        }
        for (const Spot& corner : {Spot{4, 4}, Spot{12, 4}, Spot{4, 12}, Spot{12, 12}})
            EmitParticle(self, other, Grain(CELL * x + corner.x, CELL * y + corner.y));
        ListDelete(self, other, {slot::chain_x, slot::chain_y}, k);
    }
    return true;
}

bool FallingBigRocks(CInstance* self, CInstance* other, StepLocals&)
{
    for (double z = 0; Less(z, ListSize(self, other, slot::bigrock_x)); z += 1) {
        const double bx = ListReal(self, other, slot::bigrock_x, z);
        double by = ListReal(self, other, slot::bigrock_y, z);
        // Outside the grid reads as filled: no boulder falls out of it.
        if (Equal(CellOr(self, slot::type_grid, bx / CELL, (by + CELL) / CELL, FILLED), 0))
            ListSet(self, other, slot::bigrock_fall, z, 1);
        if (Equal(ListReal(self, other, slot::bigrock_fall, z), 1)) {
            by = Fall(self, other, slot::bigrock_y, slot::bigrock_speed, z);
            EmitParticle(self, other, Debris(Around(bx, by, 32, 16), 1));
            EmitParticle(self, other, Smoke(Around(bx, by, 32, 16)));
            if (!Equal(CellOr(self, slot::type_grid, bx / CELL, by / CELL, FILLED), 0)) Land(self, other, z, bx, by);
        }
        if (Less(PointDistance(self, other, SelfReal(self, slot::cha_x), SelfReal(self, slot::cha_y), bx, by),
                 BOULDER_CONTACT)) {
            Temp rockY(by);
            const int above = ValueCompare(Self(self, slot::cha_y), rockY, MathEpsilon);
            const bool falling = Equal(ListReal(self, other, slot::bigrock_fall, z), 1);
            if (above < 0 || (above > 0 && !falling)) ReverseShip(self);
            if (above > 0 && falling) ValueAssign(Self(self, slot::damage), Self(self, slot::damage_limit));
        }
        if (Greater(ListReal(self, other, slot::bigrock_y, z),
                    BuiltinReal(self, var::room_height) - BOULDER_REMOVAL_ABOVE_BOTTOM)) {
            ListDelete(self, other, BOULDER_LISTS, z);
            z -= 1;
        }
    }
    return true;
}

bool FallingExplosiveRocks(CInstance* self, CInstance* other, StepLocals& locals)
{
    for (double i = 0; Less(i, ListSize(self, other, slot::exprock_x)); i += 1) {
        const double ex = ListReal(self, other, slot::exprock_x, i);
        if (Equal(Cell(self, slot::type_grid, ex / CELL, (ListReal(self, other, slot::exprock_y, i) + EXPLOSIVE_SUPPORT_BELOW) / CELL),
                  0))
            ListSet(self, other, slot::exprock_fall, i, 1);
        if (!Equal(ListReal(self, other, slot::exprock_fall, i), 1)) continue;
        const double ey = Fall(self, other, slot::exprock_y, slot::exprock_speed, i);
        EmitParticle(self, other, Debris(Around(ex, ey, 32, 32), 1));
        EmitParticle(self, other, Smoke(Around(ex, ey, 32, 32)));
        if (!Equal(Cell(self, slot::type_grid, ex / CELL, ey / CELL), 0) ||
            Less(PointDistance(self, other, SelfReal(self, slot::cha_x), SelfReal(self, slot::cha_y), ex, ey),
                 EXPLOSIVE_PROXIMITY)) {
            Detonate(self, other, locals, i, Detonation::ByLanding);
            i -= 1;
        }
    }
    return true;
}

} // namespace Game
