#include "Game_MainDraw.h"
#include "Game_Routines.h"

namespace Game {

// obj_main's draw begin: before the room draws its lava, the cells of the
// terrain that its draw event will cover it with.
void lwl_Object_obj_main_Draw_72(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Draw_72");
    frame.Line(1);
    MarkHiddenLava(self, other);
}

} // namespace Game
