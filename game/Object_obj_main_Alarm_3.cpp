#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// The sliding panel goes.
void lwl_Object_obj_main_Alarm_3(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_3");
    frame.Line(1);
    SetSelf(self, slot::panel_y, -96);
    SetSelf(self, slot::display_panel, 0);
}

} // namespace Game
