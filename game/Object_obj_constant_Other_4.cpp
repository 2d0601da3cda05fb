#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// Room start: every start of room_main brings a fresh play field.
void lwl_Object_obj_constant_Other_4(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_constant_Other_4");
    frame.Line(1);
    if (Equal(BuiltinReal(self, var::room), room::room_main)) {
        frame.Line(2);
        InstanceCreate(0, 0, object::obj_main);
    }
}

} // namespace Game
