// Missiles in flight and what they set off: each missile flies 8 pixels a
// step with a trail of bubbles and is dropped once it leaves the visible
// band; the first one in a filled cell bursts. The burst wears down the
// cells of its disk (breaking those out of hit points into debris and
// smoke), queues the sand it touched, hits explosive rocks in reach, rebuilds
// the tiles, hurts and pushes a ship close by, and ends the step. An
// explosive rock out of hit points blows up at once.
#include "Function/Function_Math.h"
#include "Game_MainParticles.h"
#include "Game_MainStep.h"

namespace Game {

namespace {

ScratchValue scratch;

constexpr double MISSILE_SPEED = 8, MISSILE_FRAME_STEP = 0.1;
constexpr double BAND_WIDTH = 704, BAND_HEIGHT = 480;
constexpr double BLAST_SHIP_REACH = 64, BLAST_SHIP_DAMAGE = 320, BLAST_SHAKE = 2;
constexpr double ROCK_SHIP_REACH = 144, ROCK_SHIP_DAMAGE = 640, ROCK_SHAKE = 6, ROCK_SOUND_REACH = 640;
constexpr double SPEED_LIMIT = 6;
constexpr int BREAK_PARTICLES = 4;
constexpr double SAND = 2;
constexpr double EXPLOSIONS[] = {sound::sfx_ex_1, sound::sfx_ex_2, sound::sfx_ex_3};

const std::initializer_list<int32_t> MISSILE_LISTS = {slot::missile_id, slot::missile_x, slot::missile_y,
                                                      slot::missile_angle, slot::missile_image};
const std::initializer_list<int32_t> EXPLOSIVE_ROCK_LISTS = {slot::exprock_x, slot::exprock_y, slot::exprock_hp,
                                                             slot::exprock_fall, slot::exprock_speed};

RValue marked = Real(1), unmarked = Real(0), emptyCell = Real(0);
RValue speedLow = Real(-SPEED_LIMIT), speedHigh = Real(SPEED_LIMIT);
RValue boomChoices[] = {Real(0), Real(1), Real(2)};

bool SoundOn() { return Equal(Setting(slot::volume), 1); }

void ClampSpeed(CInstance* self, CInstance* other, int32_t speedSlot)
{
    Temp clamped;
    Call(self, other, clamped, fn::clamp, Self(self, speedSlot), speedLow, speedHigh);
    ValueAssign(Self(self, speedSlot), clamped);
}

// A cell of the blast's disk (cx, cy in cells) loses a hit point; sand is
// queued for the collapse; a cell out of hit points breaks into debris (when
// it was filled) and smoke, and becomes empty. Cells outside the grid are
// never marked.
void WearCell(CInstance* self, CInstance* other, double cx, double cy)
{
    if (!Equal(CellOr(self, slot::check_grid, cx, cy, 0), 1)) return;
    const double column = std::trunc(cx), row = std::trunc(cy);
    Temp x(column), y(row), hitPoints(Cell(self, slot::hp_grid, cx, cy) - 1);
    Discard(scratch, self, other, fn::ds_grid_set_post, Self(self, slot::hp_grid), x, y, hitPoints);
    if (Equal(Cell(self, slot::type_grid, cx, cy), SAND)) {
        Append(self, other, slot::chain_x, cx);
        Append(self, other, slot::chain_y, cy);
    }
    if (!LessEqual(Cell(self, slot::hp_grid, cx, cy), 0)) return;
    for (int n = 0; n < BREAK_PARTICLES; ++n) {
        if (Greater(Cell(self, slot::type_grid, cx, cy), 0))
            EmitParticle(self, other, Debris(Around(cx * CELL, cy * CELL, 16, 16), 2));
        EmitParticle(self, other, Smoke(Around(cx * CELL, cy * CELL, 16, 16)));
    }
    SetCell(self, slot::type_grid, cx, cy, 0);
}

// Missile i bursts at its position.
void MissileBlast(CInstance* self, CInstance* other, StepLocals& locals, double i)
{
    const double mx = ListReal(self, other, slot::missile_x, i), my = ListReal(self, other, slot::missile_y, i);
    const double cx0 = mx / CELL, cy0 = my / CELL, reach = locals.blast_cells;
    Temp centreX(cx0), centreY(cy0), radius(reach);
    Discard(scratch, self, other, fn::ds_grid_set_disk, Self(self, slot::check_grid), centreX, centreY, radius, marked);
    // The walk goes over real coordinates: near column or row 0 two of them
    // truncate to the same cell, which then wears twice.
    for (double cx = cx0 - reach; LessEqual(cx, cx0 + reach); cx += 1)
        for (double cy = cy0 - reach; LessEqual(cy, cy0 + reach); cy += 1) WearCell(self, other, cx, cy);
    Discard(scratch, self, other, fn::ds_grid_set_disk, Self(self, slot::check_grid), centreX, centreY, radius,
            unmarked);

    for (double j = 0; Less(j, ListSize(self, other, slot::exprock_x)); j += 1) {
        if (!Less(PointDistance(self, other, ListReal(self, other, slot::exprock_x, j),
                                ListReal(self, other, slot::exprock_y, j), mx, my),
                  reach * CELL))
            continue;
        Temp position(j), hitPoints(ListReal(self, other, slot::exprock_hp, j) - 1);
        Discard(scratch, self, other, fn::ds_list_set_post, Self(self, slot::exprock_hp), position, hitPoints);
        if (LessEqual(ListReal(self, other, slot::exprock_hp, j), 0)) {
            Detonate(self, other, locals, j, Detonation::ByMissile);
            j -= 1;
        }
    }
    BuildTiles(self, other, cx0 - (reach + 1), cy0 - (reach + 1), cx0 + (reach + 1), cy0 + (reach + 1), 0);
    BlastHitsShip(self, other, mx, my, BLAST_SHIP_REACH, BLAST_SHIP_DAMAGE);
    SetSelf(self, slot::shake_y, SelfReal(self, slot::shake_y) + BLAST_SHAKE);
    ListDelete(self, other, MISSILE_LISTS, i);
    if (SoundOn()) {
        RValue* choices[] = {&boomChoices[0], &boomChoices[1], &boomChoices[2]};
        Temp pick;
        Math_Choose(&pick, 3, choices);
        locals.boom_pick = pick.Real();
        PlaySound(self, other, EXPLOSIONS[static_cast<int>(locals.boom_pick)], false);
    }
}

} // namespace

void BlastHitsShip(CInstance* self, CInstance* other, double x, double y, double reach, double base)
{
    const double chaX = SelfReal(self, slot::cha_x), chaY = SelfReal(self, slot::cha_y);
    const double d = PointDistance(self, other, chaX, chaY, x, y);
    if (!LessEqual(d, reach)) return;
    SetSelf(self, slot::damage, SelfReal(self, slot::damage) + ((base - d) + SelfReal(self, slot::extra_damage)));
    const float direction =
        Math_PointDirection(static_cast<float>(chaX), static_cast<float>(chaY), static_cast<float>(x), static_cast<float>(y));
    const float push = static_cast<float>(reach - d);
    SetSelf(self, slot::cha_hspeed, Math_LengthDirX(push, direction) / reach);
    SetSelf(self, slot::cha_vspeed, Math_LengthDirY(push, direction) / reach);
    ClampSpeed(self, other, slot::cha_hspeed);
    ClampSpeed(self, other, slot::cha_vspeed);
}

void Detonate(CInstance* self, CInstance* other, const StepLocals& locals, double rock, Detonation cause)
{
    const double ex = ListReal(self, other, slot::exprock_x, rock), ey = ListReal(self, other, slot::exprock_y, rock);
    const double reach = locals.rock_blast_cells;
    Temp centreX(ex / CELL), centreY(ey / CELL), radius(reach);
    Discard(scratch, self, other, fn::ds_grid_set_disk, Self(self, slot::type_grid), centreX, centreY, radius,
            emptyCell);
    BuildTiles(self, other, ex / CELL - reach, ey / CELL - reach, ex / CELL + reach, ey / CELL + reach, 0);
    BlastHitsShip(self, other, ex, ey, ROCK_SHIP_REACH, ROCK_SHIP_DAMAGE);
    const bool heard =
        SoundOn() && (cause == Detonation::ByMissile ||
                      LessEqual(PointDistance(self, other, ex, ey, SelfReal(self, slot::cha_x), SelfReal(self, slot::cha_y)),
                                ROCK_SOUND_REACH));
    if (heard && cause == Detonation::ByLanding) PlaySound(self, other, sound::sfx_hugeaf, false);
    SetSelf(self, slot::shake_y, SelfReal(self, slot::shake_y) + ROCK_SHAKE);
    ListDelete(self, other, EXPLOSIVE_ROCK_LISTS, rock);
    if (heard && cause == Detonation::ByMissile) PlaySound(self, other, sound::sfx_hugeaf, false);
}

bool MissileFlight(CInstance* self, CInstance* other, StepLocals& locals)
{
    for (double i = 0; Less(i, ListSize(self, other, slot::missile_id)); i += 1) {
        const float angle = static_cast<float>(ListReal(self, other, slot::missile_angle, i));
        const double x = ListReal(self, other, slot::missile_x, i) +
                         Math_LengthDirX(static_cast<float>(MISSILE_SPEED), angle);
        const double y = ListReal(self, other, slot::missile_y, i) +
                         Math_LengthDirY(static_cast<float>(MISSILE_SPEED), angle);
        ListSet(self, other, slot::missile_x, i, x);
        ListSet(self, other, slot::missile_y, i, y);
        ListSet(self, other, slot::missile_image, i, ListReal(self, other, slot::missile_image, i) + MISSILE_FRAME_STEP);
        EmitParticle(self, other, Bubble(Around(x, y, 2, 2)));
        if (Greater(CellOr(self, slot::type_grid, x / CELL, y / CELL, 0), 0)) {
            MissileBlast(self, other, locals, i);
            return false;
        }
        const double top = BuiltinReal(self, var::view_yview, 0);
        if (Less(x, 0) || Greater(x, BAND_WIDTH) || Less(y, top) || Greater(y, top + BAND_HEIGHT)) {
            ListDelete(self, other, MISSILE_LISTS, i);
            i -= 1;
        }
    }
    return true;
}

} // namespace Game
