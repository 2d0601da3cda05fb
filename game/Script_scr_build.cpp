#include "Game_Routines.h"

namespace Game {

RValue* lwl_Script_scr_build(CInstance*, CInstance*, RValue* result, int, RValue**)
{
    TraceFrame frame("lwl_Script_scr_build");
    return result;
}

} // namespace Game
