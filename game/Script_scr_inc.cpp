#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// scr_inc(value, target, divisor, snap): the target when the value lies
// within snap of it, else the value moved 1/divisor of the way there.
RValue* lwl_Script_scr_inc(CInstance*, CInstance*, RValue* result, int, RValue** args)
{
    TraceFrame frame("lwl_Script_scr_inc");
    RValue& value = *args[0];
    RValue& target = *args[1];
    RValue& divisor = *args[2];
    RValue& snap = *args[3];
    Temp low, high, distance, step;
    frame.Line(1);
    ValueSub(low, target, snap);
    ValueAdd(high, target, snap);
    if (ValueCompare(value, low, MathEpsilon) >= 0 && ValueCompare(value, high, MathEpsilon) <= 0) {
        frame.Line(2);
        ValueAssign(*result, target);
        return result;
    }
    frame.Line(4);
    ValueSub(distance, target, value);
    ValueDiv(step, distance, divisor);
    Temp moved;
    ValueAdd(moved, value, step);
    ValueAssign(*result, moved);
    return result;
}

} // namespace Game
