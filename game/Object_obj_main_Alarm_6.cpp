#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: shows the banner "Aim with your MOUSE".
void lwl_Object_obj_main_Alarm_6(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_6");
    frame.Line(1);
    ShowBanner(self, "Aim with your MOUSE", "Shoot missiles with LEFT CLICK", 7);
}

} // namespace Game
