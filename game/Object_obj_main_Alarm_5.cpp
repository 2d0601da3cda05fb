#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: hides the banner until the next one.
void lwl_Object_obj_main_Alarm_5(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_5");
    frame.Line(1);
    HideBanner(self, 6);
}

} // namespace Game
