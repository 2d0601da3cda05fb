// The particle kinds of the play field, and the last stages of the step:
// every particle moves, fades (smoke fades in, turns once at full opacity and
// fades out) and spins, and goes once it is invisible; the title's lava
// layers follow the settings; the helicopter of the win scene flies off and
// brings up the end banner.
#include "Function/Function_Instance.h"
#include "Function/Function_Math.h"
#include "Game_MainParticles.h"
#include "Game_MainStep.h"

namespace Game {

namespace {

constexpr double HELICOPTER_GONE_X = -350;

} // namespace

Spot Around(double x, double y, double width, double height)
{
    const double atX = x - width / 2 + RandomUpTo(width);
    const double atY = y - height / 2 + RandomUpTo(height);
    return {atX, atY};
}

// The fields of a braced list are evaluated in order, so the random numbers
// come in the order of the lists.
Particle Bubble(Spot spot)
{
    return {spot.x, spot.y, RandomUpTo(0.2) - 0.1, -RandomUpTo(0.4), sprite::spr_bubble, 1, -0.01, 0, 0, 1, 1, 0, 0};
}

Particle Debris(Spot spot, double scale)
{
    return {spot.x, spot.y, RandomUpTo(0.4) - 0.2, RandomUpTo(0.4) - 0.2, sprite::spr_fleck, 1, -0.008, 0, 0,
            scale,  scale,  RandomUpTo(359),      RandomUpTo(4)};
}

Particle Smoke(Spot spot)
{
    return {spot.x, spot.y, RandomUpTo(0.2) - 0.1, -RandomUpTo(0.4), sprite::spr_bubble, 0, RandomUpTo(0.01) + 0.0005,
            0,      1,      1,                     1,                0,                  0};
}

Particle Grain(double x, double y)
{
    return {x, y, RandomUpTo(0.2) - 0.1, RandomUpTo(0.2) - 0.1, sprite::spr_grain, 1, -0.01 - RandomUpTo(0.01),
            0, 0, 1,                     1,                     0,                 0};
}

bool ParticleUpdate(CInstance* self, CInstance* other, StepLocals&)
{
    const ListItems x = ItemsOf(self, slot::part_x), y = ItemsOf(self, slot::part_y);
    const ListItems xvar = ItemsOf(self, slot::part_xvar), yvar = ItemsOf(self, slot::part_yvar);
    const ListItems alpha = ItemsOf(self, slot::part_alpha), alphavar = ItemsOf(self, slot::part_alphavar);
    const ListItems flip = ItemsOf(self, slot::part_flip);
    const ListItems rot = ItemsOf(self, slot::part_rot), rotvar = ItemsOf(self, slot::part_rotvar);
    for (double j = 0; Less(j, x.Size()); j += 1) {
        x.Set(j, x.Real(j) + xvar.Real(j));
        y.Set(j, y.Real(j) + yvar.Real(j));
        if (GreaterEqual(alpha.Real(j), 1) && Equal(flip.Real(j), 1)) {
            alphavar.Set(j, -alphavar.Real(j));
            flip.Set(j, 0);
        }
        alpha.Set(j, alpha.Real(j) + alphavar.Real(j));
        rot.Set(j, rot.Real(j) + rotvar.Real(j));
        if (Less(alpha.Real(j), 0)) {
            ListDelete(self, other, PARTICLE_LISTS, j);
            j -= 1;
        }
    }
    return true;
}

// Lava layers 1 and 2 are hidden without the foreground setting and shown
// with it while the title menu is up; otherwise they are left as they are.
bool TitleLavaLayers(CInstance* self, CInstance* other, StepLocals&)
{
    const double fore = Setting(slot::fore);
    if (Equal(fore, 0)) {
        SetBuiltin(self, var::background_visible, 0, 1);
        SetBuiltin(self, var::background_visible, 0, 2);
    }
    if (Equal(fore, 1) && Instance_Exists(self, other, object::obj_menu)) {
        SetBuiltin(self, var::background_visible, 1, 1);
        SetBuiltin(self, var::background_visible, 1, 2);
    }
    return true;
}

// The helicopter leaves up and to the left; once it is gone the end banner
// comes up, with the voice of the win.
bool WinDeparture(CInstance* self, CInstance* other, StepLocals&)
{
    if (!Equal(Setting(slot::win), 1)) return true;
    SetSelf(self, slot::win_x, SelfReal(self, slot::win_x) - 2);
    SetSelf(self, slot::win_y, SelfReal(self, slot::win_y) - 1);
    if (Less(SelfReal(self, slot::win_x), HELICOPTER_GONE_X) && IsClear(self, slot::ded_show)) {
        if (Equal(Setting(slot::volume), 1)) PlaySound(self, other, sound::vo_win, false);
        SetSelf(self, slot::ded_show, 1);
    }
    return true;
}

} // namespace Game
