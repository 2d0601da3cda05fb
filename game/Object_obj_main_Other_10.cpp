#include "Game_MainParticles.h"
#include "Game_Routines.h"

namespace Game {

// User event 0, run after every particle emitted: while there are more
// particles than the particle limit, the oldest one goes. One goes at most,
// so a lowered limit does not shrink the lists at once.
void lwl_Object_obj_main_Other_10(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Other_10");
    frame.Line(1);
    Temp limit;
    Variable_GetFromTarget(object::obj_constant, slot::p_l, ARRAY_INDEX_NONE, &limit);
    frame.Line(2);
    Temp size;
    Call(self, other, size, fn::ds_list_size, Self(self, slot::part_x));
    if (ValueCompare(size, limit, MathEpsilon) > 0) {
        frame.Line(3);
        ListDelete(self, other, PARTICLE_LISTS, 0);
    }
}

} // namespace Game
