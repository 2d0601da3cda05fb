#include "Game_Routines.h"
#include "Game_Tutorial.h"

namespace Game {

// Tutorial: shows the banner "Make your way to the bottom".
void lwl_Object_obj_main_Alarm_10(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_10");
    frame.Line(1);
    ShowBanner(self, "Make your way to the bottom", "Stop the eruption. GOOD LUCK!", 11);
}

} // namespace Game
