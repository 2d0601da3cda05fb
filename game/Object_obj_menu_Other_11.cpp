#include "Game_Code.h"
#include "Game_Routines.h"

#include <initializer_list>

namespace Game {

namespace {
ScratchValue scratch;
} // namespace

// User event 1, before the menu ends: its six lists are destroyed.
void lwl_Object_obj_menu_Other_11(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_menu_Other_11");
    int32_t line = 0;
    for (int32_t list : {slot::menu_id_1, slot::menu_id_2, slot::menu_id_3, slot::menu_id_4, slot::gfx_sides_x,
                         slot::gfx_sides_target}) {
        frame.Line(++line);
        Discard(scratch, self, other, fn::ds_list_destroy, Self(self, list));
    }
}

} // namespace Game
