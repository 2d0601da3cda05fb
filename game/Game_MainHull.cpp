// The stages that wear the hull and end the ship: contact with a solid cell
// (damage, a bounce and, at speed, a rammed hole with flecks), the steady
// drain in the shaft, the destruction at the damage limit, and the cheat.
#include "Function/Function_Math.h"
#include "Game_MainStep.h"

#include <cmath>

namespace Game {

namespace {

ScratchValue scratch;

constexpr double RAM_SPEED = 3, RAM_RADIUS = 2, REBUILD_REACH = 3;
constexpr int RAM_FLECKS = 32;
constexpr double EXPLOSIONS[] = {sound::sfx_ex_1, sound::sfx_ex_2, sound::sfx_ex_3};

RValue emptyCell = Real(0);
RValue speedLow = Real(-3), speedHigh = Real(3);
RValue boomChoices[] = {Real(0), Real(1), Real(2)};

// Whether the ship's cell is solid; a ship outside the grid touches nothing.
bool TouchesSolid(CInstance* self)
{
    return Greater(CellOr(self, slot::type_grid, SelfReal(self, slot::cha_x) / CELL, SelfReal(self, slot::cha_y) / CELL, 0),
                   0);
}

// A hole of radius 2 cells around the ship, whatever the cells were, with
// the sprite frames around it chosen again and flecks thrown up.
void RamHole(CInstance* self, CInstance* other)
{
    const double chaX = SelfReal(self, slot::cha_x), chaY = SelfReal(self, slot::cha_y);
    Temp cx(chaX / CELL), cy(chaY / CELL), radius(RAM_RADIUS);
    Discard(scratch, self, other, fn::ds_grid_set_disk, Self(self, slot::type_grid), cx, cy, radius, emptyCell);
    BuildTiles(self, other, cx.Real() - REBUILD_REACH, cy.Real() - REBUILD_REACH, cx.Real() + REBUILD_REACH,
               cy.Real() + REBUILD_REACH, 0);
    for (int i = 0; i < RAM_FLECKS; ++i) {
        // The random numbers are drawn in this order: length and direction
        // of x, then of y, then the rest.
        const float lengthX = static_cast<float>(RandomUpTo(32));
        const float directionX = static_cast<float>(RandomUpTo(359));
        const double x = chaX + Math_LengthDirX(lengthX, directionX);
        const float lengthY = static_cast<float>(RandomUpTo(32));
        const float directionY = static_cast<float>(RandomUpTo(359));
        const double y = chaY + Math_LengthDirY(lengthY, directionY);
        const double xvar = RandomUpTo(0.4) - 0.2;
        const double yvar = RandomUpTo(0.4) - 0.2;
        const double rot = RandomUpTo(359);
        const double rotvar = RandomUpTo(4);
        EmitParticle(self, other,
                     {x, y, xvar, yvar, sprite::spr_fleck, 1, -0.008, 0, 0, 1.5, 1.5, rot, rotvar});
    }
}

void ClampSpeed(CInstance* self, CInstance* other, int32_t speedSlot)
{
    Temp clamped;
    Call(self, other, clamped, fn::clamp, Self(self, speedSlot), speedLow, speedHigh);
    ValueAssign(Self(self, speedSlot), clamped);
}

} // namespace

bool TerrainContact(CInstance* self, CInstance* other, StepLocals&)
{
    if (!TouchesSolid(self)) return true;
    const double speed = Math_Abs(SelfReal(self, slot::cha_hspeed)) + Math_Abs(SelfReal(self, slot::cha_vspeed));
    SetSelf(self, slot::damage, SelfReal(self, slot::damage) + speed * 32 + SelfReal(self, slot::extra_damage));
    if (Greater(speed, RAM_SPEED)) RamHole(self, other);
    SetSelf(self, slot::cha_hspeed, -SelfReal(self, slot::cha_hspeed));
    SetSelf(self, slot::cha_vspeed, -SelfReal(self, slot::cha_vspeed));
    if (Equal(Setting(slot::volume), 1) && Alive(self)) PlaySound(self, other, sound::sfx_collide, false);
    if (IsSet(self, slot::ded)) {
        SetSelf(self, slot::cha_hspeed, 0);
        SetSelf(self, slot::cha_vspeed, 0);
    }
    return true;
}

// 1, 2 or 3 a step by difficulty, once the first run's tutorial is over.
bool HullDrain(CInstance* self, CInstance*, StepLocals&)
{
    if (!InShaft(self) || !PlayMode(self) || !Alive(self) || !Equal(Setting(slot::first), 0)) return true;
    const double repeats = std::trunc(Setting(slot::difficulty) + 1);
    for (double i = 0; i < repeats; i += 1) SetSelf(self, slot::damage, SelfReal(self, slot::damage) + 1);
    return true;
}

bool Destruction(CInstance* self, CInstance* other, StepLocals& locals)
{
    if (ValueCompare(Self(self, slot::damage), Self(self, slot::damage_limit), MathEpsilon) < 0 || !Alive(self))
        return true;
    SetSelf(self, slot::ded, 1);
    SetAlarm(self, 1, 15);
    const bool won = !Equal(Setting(slot::win), 0);
    if (!won) StopAllSounds(self, other);
    if (!won) SetSelf(self, slot::shake_y, 5);
    const bool soundOn = Equal(Setting(slot::volume), 1);
    if (Equal(SelfReal(self, slot::esc_time), 0) && soundOn && !won)
        PlaySound(self, other, sound::sfx_hugeaf, false);
    ClampSpeed(self, other, slot::cha_hspeed);
    ClampSpeed(self, other, slot::cha_vspeed);
    if (soundOn && !won) {
        PlaySound(self, other, sound::sfx_ded, false);
        RValue* choices[] = {&boomChoices[0], &boomChoices[1], &boomChoices[2]};
        Temp pick;
        Math_Choose(&pick, 3, choices);
        locals.boom_pick = pick.Real();
        PlaySound(self, other, EXPLOSIONS[static_cast<int>(locals.boom_pick)], false);
    }
    return true;
}

// The cheat keeps the counter at 0; a wreck always shows an empty hull.
bool CheatAndWreck(CInstance* self, CInstance*, StepLocals&)
{
    if (Equal(Setting(slot::cheat), 1)) SetSelf(self, slot::damage, 0);
    if (IsSet(self, slot::ded)) ValueAssign(Self(self, slot::damage), Self(self, slot::damage_limit));
    return true;
}

} // namespace Game
