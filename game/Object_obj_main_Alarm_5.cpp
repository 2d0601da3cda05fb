#include "Game_Routines.h"

namespace Game {

void lwl_Object_obj_main_Alarm_5(CInstance*, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_5");
}

} // namespace Game
