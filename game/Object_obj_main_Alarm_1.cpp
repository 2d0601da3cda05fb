#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// The end banner rises after a destruction.
void lwl_Object_obj_main_Alarm_1(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_1");
    frame.Line(1);
    SetSelf(self, slot::ded_show, 1);
}

} // namespace Game
