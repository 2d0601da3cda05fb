#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: hides the last banner; the tutorial is over for every later run.
void lwl_Object_obj_main_Alarm_11(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_11");
    frame.Line(1);
    SetSelf(self, slot::info_x_target, BANNER_HIDDEN);
    frame.Line(2);
    SetSetting(slot::first, 0);
}

} // namespace Game
