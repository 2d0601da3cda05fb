/*
 * Flips scroll_dir between 1 and -1, then sets alarm 0 again, so the turning goes on by itself
 * once obj_main's create event has started it.
 */
#include "Game_Code.h"
#include "Game_Routines.h"

#include <cmath>

namespace Game {

// The title camera turns back every 1800 steps.
void lwl_Object_obj_main_Alarm_0(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_main_Alarm_0");
    frame.Line(1);
    const double direction = std::trunc(SelfReal(self, slot::scroll_dir));
    if (direction == -1) {
        SetSelf(self, slot::scroll_dir, 1);
    } else if (direction == 1) {
        SetSelf(self, slot::scroll_dir, -1);
    }
    frame.Line(2);
    SetBuiltin(self, var::alarm, 1800, 0);
}

} // namespace Game
