#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: hides the banner until the next one.
void lwl_Object_obj_main_Alarm_7(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_7");
    frame.Line(1);
    HideBanner(self, 8);
}

} // namespace Game
