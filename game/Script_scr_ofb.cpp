#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// scr_ofb(x, y): 1 inside the 640 × 480 view 0, 0 outside; on the view's
// border the result is left as the caller gave it.
RValue* lwl_Script_scr_ofb(CInstance* self, CInstance*, RValue* result, int, RValue** args)
{
    TraceFrame frame("lwl_Script_scr_ofb");
    frame.Line(1);
    const double x = ValueToReal(*args[0]);
    const double y = ValueToReal(*args[1]);
    const double vx = BuiltinReal(self, var::view_xview, 0);
    const double vy = BuiltinReal(self, var::view_yview, 0);
    if (Greater(x, vx) && Less(x, vx + 640) && Greater(y, vy) && Less(y, vy + 480)) {
        frame.Line(2);
        ValueSetReal(*result, 1);
        return result;
    }
    frame.Line(4);
    if (Less(x, vx) || Greater(x, vx + 640) || Less(y, vy) || Greater(y, vy + 480)) {
        frame.Line(5);
        ValueSetReal(*result, 0);
    }
    return result;
}

} // namespace Game
