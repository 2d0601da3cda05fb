#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// The bomb has landed: the countdown starts with its music, and the start
// panel slides in for 300 steps.
void lwl_Object_obj_main_Alarm_2(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_2");
    frame.Line(1);
    SetSelf(self, slot::go, 1);
    frame.Line(2);
    StopAllSounds(self, other);
    frame.Line(3);
    if (Equal(Setting(slot::volume), 1)) {
        PlaySound(self, other, sound::snd_3, true);
        PlaySound(self, other, sound::sfx_inloop, true);
    }
    frame.Line(4);
    SetSelf(self, slot::panel_y, -96);
    SetSelf(self, slot::display_panel, 1);
    SetSelf(self, slot::spr_panel, sprite::spr_panel_start);
    frame.Line(5);
    SetBuiltin(self, var::alarm, 300, 3);
}

} // namespace Game
