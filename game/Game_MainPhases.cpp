// The stages that move a run from phase to phase: the keys Space, Esc,
// Delete and N, the helicopter's approach and release, the dive into the
// shaft, the arrival at the bottom, the countdown and leaving at the top.
#include "Function/Function_Instance.h"
#include "Function/Function_Room.h"
#include "Game_MainStep.h"

#include <initializer_list>

namespace Game {

namespace {

ScratchValue scratch;

RValue keySpace = Real(32), keyEscape = Real(27), keyDelete = Real(46), keyN = Real(78);

constexpr double USER_EVENT_TEARDOWN = 11;
constexpr int32_t FIRST_TUTORIAL_ALARM = 4, LAST_TUTORIAL_ALARM = 11;
constexpr int32_t LAVA_LAYERS = 6;

bool KeyPressed(CInstance* self, CInstance* other, RValue& key)
{
    return Pressed(self, other, fn::keyboard_check_pressed, key);
}

// Play mode with no title menu: where Esc and Delete act.
bool PlayingWithoutMenu(CInstance* self, CInstance* other)
{
    return PlayMode(self) && !Instance_Exists(self, other, object::obj_menu);
}

void ClearList(CInstance* self, CInstance* other, int32_t listSlot)
{
    Discard(scratch, self, other, fn::ds_list_clear, Self(self, listSlot));
}

// The panel is shown, sliding in from the left of the view.
void ShowPanel(CInstance* self)
{
    SetSelf(self, slot::panel_y, -96);
    SetSelf(self, slot::display_panel, 1);
}

} // namespace

bool TutorialSkip(CInstance* self, CInstance* other, StepLocals&)
{
    if (Equal(Setting(slot::first), 1) && KeyPressed(self, other, keySpace)) {
        SetSetting(slot::first, 0);
        SetSelf(self, slot::info_x_target, 0);
        for (int32_t n = FIRST_TUTORIAL_ALARM; n <= LAST_TUTORIAL_ALARM; ++n) SetAlarm(self, n, -1);
    }
    return true;
}

bool EscapeKey(CInstance* self, CInstance* other, StepLocals&)
{
    if (KeyPressed(self, other, keyN)) SetSelf(self, slot::escape, 1);
    return true;
}

bool Retry(CInstance* self, CInstance* other, StepLocals&)
{
    if (IsSet(self, slot::ded_show) && KeyPressed(self, other, keySpace)) {
        SetSetting(slot::win, 0);
        UserEvent(self, other, USER_EVENT_TEARDOWN);
        SetBuiltin(self, var::room, room::room_main);
        return false;
    }
    return true;
}

bool BackToTitle(CInstance* self, CInstance* other, StepLocals&)
{
    if (PlayingWithoutMenu(self, other) && KeyPressed(self, other, keyEscape)) {
        UserEvent(self, other, USER_EVENT_TEARDOWN);
        Command_RestartGame();
        return false;
    }
    return true;
}

bool SelfDestruction(CInstance* self, CInstance* other, StepLocals&)
{
    if (PlayingWithoutMenu(self, other) && KeyPressed(self, other, keyDelete))
        ValueAssign(Self(self, slot::damage), Self(self, slot::damage_limit));
    return true;
}

// The helicopter closes 1/64 of the way to the middle each step and lets the
// ship go once it is there.
bool HelicopterApproach(CInstance* self, CInstance* other, StepLocals&)
{
    if (!PlayMode(self) || !IsClear(self, slot::release) || !Equal(Setting(slot::win), 0)) return true;
    const double middle = BuiltinReal(self, var::room_width) / 2;
    SetSelf(self, slot::intro_x, Ease(self, other, SelfReal(self, slot::intro_x), middle, 64, 1));
    Temp target(middle);
    if (ValueCompare(Self(self, slot::intro_x), target, MathEpsilon) == 0) {
        SetSelf(self, slot::release, 1);
        ValueAssign(Self(self, slot::cha_x), Self(self, slot::intro_x));
        ValueAssign(Self(self, slot::cha_y), Self(self, slot::intro_y));
    }
    return true;
}

bool Countdown(CInstance* self, CInstance*, StepLocals&)
{
    if (!IsSet(self, slot::escape) || !IsSet(self, slot::go)) return true;
    SetSelf(self, slot::esc_dir, SelfReal(self, slot::esc_dir) + 8);
    if (Greater(SelfReal(self, slot::esc_time), 0) && Alive(self))
        SetSelf(self, slot::esc_time, SelfReal(self, slot::esc_time) - 1);
    if (Equal(SelfReal(self, slot::esc_time), 0) && Alive(self))
        ValueAssign(Self(self, slot::damage), Self(self, slot::damage_limit));
    return true;
}

// The falling ship passes y 800: it is placed at the top of the shaft, the
// scenery turns to the shaft's, the dive panel slides in and a first run's
// tutorial begins.
bool Dive(CInstance* self, CInstance* other, StepLocals&)
{
    if (!IsSet(self, slot::release) || !IsSet(self, slot::above) || !Greater(SelfReal(self, slot::cha_y), 800))
        return true;
    SetSelf(self, slot::above, 0);
    if (Equal(Setting(slot::first), 1)) SetAlarm(self, 4, 60);
    for (int32_t list : {slot::cloud_x, slot::cloud_y, slot::cloud_speed, slot::cloud_scale, slot::cloud_alpha})
        ClearList(self, other, list);
    ShowPanel(self);
    SetSelf(self, slot::spr_panel, sprite::spr_panel_escape);
    SetAlarm(self, 3, 420);
    SetSelf(self, slot::cha_y, 320);
    SetBuiltin(self, var::view_yview, SelfReal(self, slot::cha_y) - 240 + SelfReal(self, slot::shake_y), 0);
    for (int32_t layer = 0; layer < LAVA_LAYERS; ++layer) SetBuiltin(self, var::background_visible, 1, layer);
    Temp red(128), green(0), blue(0), colour;
    Call(self, other, colour, fn::make_colour_rgb, red, green, blue);
    SetBuiltin(self, var::background_color, colour.Real());
    return true;
}

// The ship reaches the bottom: the code panel opens for the digits.
bool ArrivalAtBottom(CInstance* self, CInstance* other, StepLocals&)
{
    const double bottom = BuiltinReal(self, var::room_height) - 240;
    if (!GreaterEqual(SelfReal(self, slot::cha_y), bottom) || !IsClear(self, slot::input) ||
        !IsClear(self, slot::escape) || !Alive(self))
        return true;
    SetSelf(self, slot::input, 1);
    SetSelf(self, slot::spr_panel, sprite::spr_panel_ui);
    SetSelf(self, slot::retrans, 890);
    ValueSetString(Self(self, slot::panel_string), "");
    SetSelf(self, slot::panel_pos, 0);
    ShowPanel(self);
    StopAllSounds(self, other);
    if (Equal(Setting(slot::volume), 1)) {
        PlaySound(self, other, sound::vo_codes, false);
        PlaySound(self, other, sound::snd_2, true);
        PlaySound(self, other, sound::sfx_inloop, true);
    }
    return true;
}

void LeaveShaftWon(CInstance* self, CInstance* other)
{
    SetSetting(slot::win, 1);
    StopAllSounds(self, other);
    UserEvent(self, other, USER_EVENT_TEARDOWN);
    SetBuiltin(self, var::room, room::room_main);
}

} // namespace Game
