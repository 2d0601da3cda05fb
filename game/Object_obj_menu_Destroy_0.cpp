/*
 * Only opens a trace frame; user event 1 destroys the menu's lists.
 */
#include "Game_Routines.h"

namespace Game {

void lwl_Object_obj_menu_Destroy_0(CInstance*, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_menu_Destroy_0");
}

} // namespace Game
