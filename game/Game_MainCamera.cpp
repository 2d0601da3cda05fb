// The stages that place view 0 and shake it: the shake's decay, the tilt,
// the camera of each phase and the fixed camera of code entry.
#include "Game_MainStep.h"

namespace Game {

namespace {

RValue shakeLow = Real(-3), shakeHigh = Real(3);

constexpr double VIEW_HEIGHT = 480, HALF_VIEW_HEIGHT = 240;
// The view moves 64 pixels across as the ship goes from x 0 to 672.
constexpr double CAMERA_TRAVEL = 64, SHIP_TRAVEL = 672;

} // namespace

// The shake stays within 3 pixels, is held at 0 in title mode and the
// surface scene (but for the win scene), loses 1/32 and flips its sign.
bool Shake(CInstance* self, CInstance* other, StepLocals&)
{
    Temp clamped;
    Call(self, other, clamped, fn::clamp, Self(self, slot::shake_y), shakeLow, shakeHigh);
    ValueAssign(Self(self, slot::shake_y), clamped);
    if ((IsSet(self, slot::intro) || IsSet(self, slot::above)) && Equal(Setting(slot::win), 0))
        SetSelf(self, slot::shake_y, 0);
    SetSelf(self, slot::shake_y, Ease(self, other, SelfReal(self, slot::shake_y), 0, 32, 0));
    SetSelf(self, slot::shake_y, -SelfReal(self, slot::shake_y));
    return true;
}

bool Tilt(CInstance* self, CInstance*, StepLocals&)
{
    SetBuiltin(self, var::view_angle, SelfReal(self, slot::shake_y) / 2, 0);
    return true;
}

// The view follows the ship once released, the title scroll in title mode
// and the helicopter before the release; it stays inside the room, with the
// shake added after the limit.
bool Camera(CInstance* self, CInstance*, StepLocals&)
{
    const double shake = SelfReal(self, slot::shake_y);
    if (PlayMode(self) && IsSet(self, slot::release))
        SetBuiltin(self, var::view_yview, SelfReal(self, slot::cha_y) - HALF_VIEW_HEIGHT + shake, 0);
    if (IsSet(self, slot::intro)) {
        SetBuiltin(self, var::view_yview, SelfReal(self, slot::scroll_y) + shake, 0);
        SetSelf(self, slot::scroll_y, SelfReal(self, slot::scroll_y) + SelfReal(self, slot::scroll_dir));
    }
    if (PlayMode(self) && IsClear(self, slot::release))
        SetBuiltin(self, var::view_yview, SelfReal(self, slot::intro_y) - HALF_VIEW_HEIGHT + shake, 0);
    SetBuiltin(self, var::view_xview, SelfReal(self, slot::cha_x) / SHIP_TRAVEL * CAMERA_TRAVEL, 0);
    const double lowest = BuiltinReal(self, var::room_height) - VIEW_HEIGHT;
    if (Less(BuiltinReal(self, var::view_yview, 0), 0)) SetBuiltin(self, var::view_yview, 0 + shake, 0);
    if (Greater(BuiltinReal(self, var::view_yview, 0), lowest)) SetBuiltin(self, var::view_yview, lowest + shake, 0);
    return true;
}

// During code entry the view rests on the bottom of the room, unshaken;
// then the panel slides.
bool CodeEntryCamera(CInstance* self, CInstance* other, StepLocals&)
{
    if (IsSet(self, slot::input))
        SetBuiltin(self, var::view_yview, BuiltinReal(self, var::room_height) - VIEW_HEIGHT, 0);
    PanelSlide(self, other);
    return true;
}

} // namespace Game
