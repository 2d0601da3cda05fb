// The stages that steer and move the ship and fire its gun: thrust by W, A,
// S and D (Shift for more), damping, the fall from the helicopter, sinking
// after destruction, the room's edges and the motion itself, the hold near
// the bottom during code entry, the gun turning toward the mouse and the
// rate of fire.
#include "Function/Function_Interaction.h"
#include "Function/Function_Math.h"
#include "Game_MainStep.h"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {

ScratchValue scratch;

constexpr int32_t KEY_SHIFT = 16, KEY_A = 65, KEY_D = 68, KEY_W = 87, KEY_S = 83;
RValue leftButton = Real(1);

bool Steerable(CInstance* self) { return PlayMode(self) && InShaft(self) && Alive(self); }

// The thruster's loop starts when a key eased a speed and it is silent.
void KeepThrusterPlaying(CInstance* self, CInstance* other)
{
    if (Equal(Setting(slot::volume), 1) && !IsPlaying(self, other, SelfReal(self, slot::propel)))
        SetSelf(self, slot::propel, PlaySound(self, other, sound::sfx_propel, true));
}

// One thrust key: while held (and no code is being typed) the speed eases
// 1/64 of the way toward the target, snapping within 0.25.
void ThrustKey(CInstance* self, CInstance* other, int32_t key, int32_t speedSlot, double target)
{
    if (!Steerable(self) || !Keyboard_CheckDown(key) || !IsClear(self, slot::input)) return;
    SetSelf(self, speedSlot, Ease(self, other, SelfReal(self, speedSlot), target, 64, 0.25));
    KeepThrusterPlaying(self, other);
}

void Negate(CInstance* self, int32_t s) { SetSelf(self, s, -SelfReal(self, s)); }

} // namespace

bool HoldDuringCodeEntry(CInstance* self, CInstance* other, StepLocals&)
{
    if (IsSet(self, slot::input)) {
        const double middle = BuiltinReal(self, var::room_width) / 2;
        SetSelf(self, slot::cha_x, Ease(self, other, SelfReal(self, slot::cha_x), middle, 32, 1));
    }
    return true;
}

// The ship stays 4 pixels inside the sides; its speed is kept.
bool SideLimits(CInstance* self, CInstance*, StepLocals&)
{
    const double right = BuiltinReal(self, var::room_width) - 4;
    if (Greater(SelfReal(self, slot::cha_x), right)) SetSelf(self, slot::cha_x, right);
    if (Less(SelfReal(self, slot::cha_x), 4)) SetSelf(self, slot::cha_x, 4);
    return true;
}

// The gun turns turn_step degrees the shorter way toward the mouse, and
// takes the target once it is closer than that.
bool GunTurn(CInstance* self, CInstance*, StepLocals& locals)
{
    if (!PlayMode(self) || ValueCompare(Self(self, slot::target_angle), Self(self, slot::current_angle), MathEpsilon) == 0 ||
        !InShaft(self))
        return true;
    const double target = SelfReal(self, slot::target_angle);
    double current = SelfReal(self, slot::current_angle);
    const double d = target - current;
    if (Less(std::min(360 - Math_Abs(d), Math_Abs(d)), locals.turn_step)) {
        current = target;
    } else if (LessEqual(d, -180) || (Greater(d, 0) && Less(d, 180))) {
        current += locals.turn_step;
    } else {
        current -= locals.turn_step;
    }
    SetSelf(self, slot::current_angle, std::fmod(current + 360, 360));
    return true;
}

bool Thrust(CInstance* self, CInstance* other, StepLocals& locals)
{
    if (Steerable(self) && Keyboard_CheckDown(KEY_SHIFT)) {
        locals.thrust_h = 5;
        locals.thrust_v = 5;
    }
    ThrustKey(self, other, KEY_A, slot::cha_hspeed, -locals.thrust_h);
    ThrustKey(self, other, KEY_D, slot::cha_hspeed, locals.thrust_h);
    ThrustKey(self, other, KEY_W, slot::cha_vspeed, -locals.thrust_v);
    ThrustKey(self, other, KEY_S, slot::cha_vspeed, locals.thrust_v);
    return true;
}

bool FallFromHelicopter(CInstance* self, CInstance*, StepLocals&)
{
    if (IsSet(self, slot::release) && IsSet(self, slot::above))
        SetSelf(self, slot::cha_vspeed, SelfReal(self, slot::cha_vspeed) + 0.1);
    return true;
}

// With no steering key held, or while a code is typed, both speeds lose
// 1/32 a step and stop within 0.25 of rest; the thruster falls silent.
bool Damping(CInstance* self, CInstance* other, StepLocals&)
{
    if (!Steerable(self)) return true;
    const bool steering = Keyboard_CheckDown(KEY_W) || Keyboard_CheckDown(KEY_A) || Keyboard_CheckDown(KEY_S) || Keyboard_CheckDown(KEY_D);
    if (steering && !IsSet(self, slot::input)) return true;
    SetSelf(self, slot::cha_hspeed, Ease(self, other, SelfReal(self, slot::cha_hspeed), 0, 32, 0.25));
    SetSelf(self, slot::cha_vspeed, Ease(self, other, SelfReal(self, slot::cha_vspeed), 0, 32, 0.25));
    if (Equal(Setting(slot::volume), 1) && IsPlaying(self, other, SelfReal(self, slot::propel)))
        Discard(scratch, self, other, fn::audio_stop_sound, Self(self, slot::propel));
    return true;
}

bool Sinking(CInstance* self, CInstance*, StepLocals&)
{
    if (IsSet(self, slot::ded) && Less(SelfReal(self, slot::cha_vspeed), 4))
        SetSelf(self, slot::cha_vspeed, SelfReal(self, slot::cha_vspeed) + 0.025);
    return true;
}

// The floor and the top turn the ship back (the top only without the
// escape: with it the run is won and the step ends); then the ship moves.
bool EdgesAndMotion(CInstance* self, CInstance* other, StepLocals&)
{
    if (!PlayMode(self)) return true;
    if (Greater(SelfReal(self, slot::cha_y), BuiltinReal(self, var::room_height) - 64)) Negate(self, slot::cha_vspeed);
    if (Less(SelfReal(self, slot::cha_y), 0) && IsClear(self, slot::escape)) Negate(self, slot::cha_vspeed);
    if (Less(SelfReal(self, slot::cha_y), 0) && IsSet(self, slot::escape)) {
        LeaveShaftWon(self, other);
        return false;
    }
    SetSelf(self, slot::cha_x, SelfReal(self, slot::cha_x) + SelfReal(self, slot::cha_hspeed));
    SetSelf(self, slot::cha_y, SelfReal(self, slot::cha_y) + SelfReal(self, slot::cha_vspeed));
    return true;
}

// During code entry the ship bounces back down from 480 pixels above the
// bottom.
bool CodeEntryCeiling(CInstance* self, CInstance* other, StepLocals&)
{
    if (IsSet(self, slot::input) &&
        Less(SelfReal(self, slot::cha_y), BuiltinReal(self, var::room_height) - 480)) {
        Negate(self, slot::cha_hspeed);
        Negate(self, slot::cha_vspeed);
        if (Equal(Setting(slot::volume), 1) && Alive(self)) PlaySound(self, other, sound::sfx_collide, false);
    }
    return true;
}

bool FireTimer(CInstance* self, CInstance*, StepLocals&)
{
    SetSelf(self, slot::rof_i, SelfReal(self, slot::rof_i) + 1);
    return true;
}

bool Aim(CInstance* self, CInstance*, StepLocals&)
{
    if (PlayMode(self)) {
        const float direction = Math_PointDirection(
            static_cast<float>(SelfReal(self, slot::cha_x)), static_cast<float>(SelfReal(self, slot::cha_y)),
            static_cast<float>(BuiltinReal(self, var::mouse_x)), static_cast<float>(BuiltinReal(self, var::mouse_y)));
        SetSelf(self, slot::target_angle, direction);
    }
    return true;
}

// A missile leaves along the gun's direction while the left button is held,
// once the fire interval has passed (every step with the cheat).
bool Fire(CInstance* self, CInstance* other, StepLocals&)
{
    if (!PlayMode(self) || ValueCompare(Self(self, slot::rof_i), Self(self, slot::rof), MathEpsilon) < 0 ||
        !InShaft(self) || !Alive(self) || !Pressed(self, other, fn::mouse_check_button, leftButton) ||
        !IsClear(self, slot::input))
        return true;
    if (Equal(Setting(slot::volume), 1)) PlaySound(self, other, sound::sfx_shoot, false);
    Append(self, other, slot::missile_id, 0);
    Append(self, other, slot::missile_angle, SelfReal(self, slot::current_angle));
    Append(self, other, slot::missile_x, SelfReal(self, slot::cha_x));
    Append(self, other, slot::missile_y, SelfReal(self, slot::cha_y));
    Append(self, other, slot::missile_image, 0);
    if (Equal(Setting(slot::cheat), 0)) SetSelf(self, slot::rof_i, 0);
    return true;
}

} // namespace Game
