#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: shows the banner "Watch for hazardous rocks".
void lwl_Object_obj_main_Alarm_8(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_8");
    frame.Line(1);
    ShowBanner(self, "Watch for hazardous rocks", "Your hull integrity drains over time", 9);
}

} // namespace Game
