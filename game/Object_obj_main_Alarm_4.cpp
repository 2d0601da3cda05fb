#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: shows the banner "Use WASD to move around".
void lwl_Object_obj_main_Alarm_4(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_4");
    frame.Line(1);
    ShowBanner(self, "Use WASD to move around", "Hold SHIFT to move faster", 5);
}

} // namespace Game
