// The stages that keep the scenery alive: the win scene's tremor and
// explosions, the drifting clouds, the falling bomb with its bubbles, the
// animation frames of the panel, the hole and the helicopter, the fades of
// the code panel's texts, the final flash and the end banner, the banner's
// sway, the splash into the lava, the bubbles of the lava surface and the
// sliding panel.
#include "Function/Function_Math.h"
#include "Game_MainParticles.h"
#include "Game_MainStep.h"

namespace Game {

namespace {

// The win scene's lava sinks this far while the ground shakes; an explosion
// sounds every 60 steps of it.
constexpr double TREMOR_DEPTH = 80, TREMOR_SHAKE = 3, BOOM_INTERVAL = 60;
constexpr double BOMB_GRAVITY = 0.08, BOMB_REST_ABOVE_BOTTOM = 40, BOMB_BUBBLES_ABOVE_BOTTOM = 512;
constexpr double BOMB_COUNTDOWN_DELAY = 120;
constexpr double RETRANS_PERIOD = 900, TRANS_FULL = 2, TRANS_FADE = 0.01;
constexpr double FLASH_RISE = 0.05, BANNER_FADE_IN = 0.01, BANNER_SWAY = 4;
constexpr double LAVA_SURFACE_Y = 416;
constexpr int SURFACE_BUBBLES_PER_STEP = 4;
constexpr double SURFACE_BUBBLE_START = 408, SURFACE_BUBBLE_END = 400, SURFACE_BUBBLE_RISE = 0.5;
constexpr double PANEL_TARGET_IN_CODE_ENTRY = 192;

bool SoundOn() { return Equal(Setting(slot::volume), 1); }

void Advance(CInstance* self, int32_t s, double by) { SetSelf(self, s, SelfReal(self, s) + by); }

} // namespace

bool WinTremor(CInstance* self, CInstance* other, StepLocals&)
{
    if (!Equal(Setting(slot::win), 1)) return true;
    Advance(self, slot::win_lower, 0.25);
    if (Less(SelfReal(self, slot::win_lower), TREMOR_DEPTH)) {
        SetSelf(self, slot::shake_y, RandomUpTo(TREMOR_SHAKE));
        Advance(self, slot::boom_time, -1);
        if (Equal(SelfReal(self, slot::boom_time), 0)) {
            if (SoundOn()) PlaySound(self, other, sound::sfx_hugeaf, false);
            SetSelf(self, slot::boom_time, BOOM_INTERVAL);
        }
    }
    return true;
}

// Clouds drift by their own speed and are not wrapped.
bool CloudDrift(CInstance* self, CInstance* other, StepLocals&)
{
    if (!IsSet(self, slot::above)) return true;
    for (double i = 0; Less(i, ListSize(self, other, slot::cloud_x)); i += 1)
        ListSet(self, other, slot::cloud_x, i,
                ListReal(self, other, slot::cloud_x, i) + ListReal(self, other, slot::cloud_speed, i));
    return true;
}

// The bomb falls faster and faster to the bottom, where it starts the
// countdown's alarm; near the bottom it leaves a bubble each step, the step
// of its landing too, with no particle limit applied.
bool BombFall(CInstance* self, CInstance* other, StepLocals&)
{
    if (!IsSet(self, slot::bomb_fall)) return true;
    Advance(self, slot::bomb_speed, BOMB_GRAVITY);
    Advance(self, slot::bomb_y, SelfReal(self, slot::bomb_speed));
    const double roomHeight = BuiltinReal(self, var::room_height);
    if (Greater(SelfReal(self, slot::bomb_y), roomHeight - BOMB_REST_ABOVE_BOTTOM)) {
        SetSelf(self, slot::bomb_fall, 0);
        SetSelf(self, slot::bomb_y, roomHeight - BOMB_REST_ABOVE_BOTTOM);
        SetAlarm(self, 2, BOMB_COUNTDOWN_DELAY);
        if (SoundOn()) PlaySound(self, other, sound::sfx_collide, false);
    }
    if (Greater(SelfReal(self, slot::bomb_y), roomHeight - BOMB_BUBBLES_ABOVE_BOTTOM)) {
        const Spot spot = Around(BuiltinReal(self, var::room_width) / 2, SelfReal(self, slot::bomb_y), 32, 32);
        AppendParticle(self, other, Bubble(spot));
    }
    return true;
}

bool PanelFrame(CInstance* self, CInstance*, StepLocals&)
{
    Advance(self, slot::panel_image, 0.5);
    return true;
}

bool HoleFrame(CInstance* self, CInstance*, StepLocals&)
{
    Advance(self, slot::land_image, 0.2);
    return true;
}

// The code panel's texts come back to full strength every 900 steps of code
// entry and fade by 0.01 a step, always.
bool CodePanelFade(CInstance* self, CInstance*, StepLocals&)
{
    if (IsSet(self, slot::input)) Advance(self, slot::retrans, 1);
    if (Equal(SelfReal(self, slot::retrans), RETRANS_PERIOD)) {
        SetSelf(self, slot::retrans, 0);
        SetSelf(self, slot::trans_alpha, TRANS_FULL);
    }
    Advance(self, slot::trans_alpha, -TRANS_FADE);
    return true;
}

// The view turns white over the end banner once the countdown has run out.
bool FlashAfterCountdown(CInstance* self, CInstance*, StepLocals&)
{
    if (LessEqual(SelfReal(self, slot::esc_time), 0) && Less(SelfReal(self, slot::bomb_alpha), 1) &&
        IsSet(self, slot::ded_show))
        Advance(self, slot::bomb_alpha, FLASH_RISE);
    return true;
}

bool EndBannerFade(CInstance* self, CInstance*, StepLocals&)
{
    if (IsSet(self, slot::ded_show)) Advance(self, slot::ded_alpha, BANNER_FADE_IN);
    return true;
}

// The ship falls into the lava of the surface scene for the first time.
bool Splash(CInstance* self, CInstance* other, StepLocals&)
{
    if (!GreaterEqual(SelfReal(self, slot::cha_y), LAVA_SURFACE_Y) || !IsClear(self, slot::splash)) return true;
    SetSelf(self, slot::splash, 1);
    if (SoundOn()) {
        PlaySound(self, other, sound::sfx_inloop, true);
        PlaySound(self, other, sound::sfx_splash, false);
    }
    return true;
}

bool HelicopterFrame(CInstance* self, CInstance*, StepLocals&)
{
    Advance(self, slot::heli_image, 0.25);
    return true;
}

// The end banner swings 4 pixels each way over 360 steps.
bool EndBannerSway(CInstance* self, CInstance*, StepLocals&)
{
    SetSelf(self, slot::ded_sway,
            Math_LengthDirX(static_cast<float>(BANNER_SWAY), static_cast<float>(SelfReal(self, slot::ded_dir))));
    Advance(self, slot::ded_dir, 1);
    return true;
}

// Bubbles rise through the lava surface of the surface scene and vanish at
// its top.
bool SurfaceBubbles(CInstance* self, CInstance* other, StepLocals&)
{
    if (IsSet(self, slot::above) && PlayMode(self) && Equal(Setting(slot::win), 0)) {
        for (int n = 0; n < SURFACE_BUBBLES_PER_STEP; ++n) {
            Append(self, other, slot::sur_bubble_x, RandomUpTo(BuiltinReal(self, var::room_width)));
            Append(self, other, slot::sur_bubble_y, SURFACE_BUBBLE_START);
        }
    }
    for (double i = 0; Less(i, ListSize(self, other, slot::sur_bubble_x)); i += 1) {
        const double y = ListReal(self, other, slot::sur_bubble_y, i) - SURFACE_BUBBLE_RISE;
        ListSet(self, other, slot::sur_bubble_y, i, y);
        if (LessEqual(y, SURFACE_BUBBLE_END)) {
            ListDelete(self, other, {slot::sur_bubble_x, slot::sur_bubble_y}, i);
            i -= 1;
        }
    }
    return true;
}

// From code entry on the panel rests further in, for the rest of the run.
void PanelSlide(CInstance* self, CInstance* other)
{
    if (IsSet(self, slot::input)) SetSelf(self, slot::panel_target, PANEL_TARGET_IN_CODE_ENTRY);
    SetSelf(self, slot::panel_y,
            Ease(self, other, SelfReal(self, slot::panel_y), SelfReal(self, slot::panel_target), 8, 0.05));
}

} // namespace Game
