#include "Game_Routines.h"

namespace Game {

void lwl_Object_obj_menu_Other_10(CInstance*, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_menu_Other_10");
}

} // namespace Game
