/*
 * Gives the settings their starting values: difficulty 0 (easy), cheat and win off, volume at 1,
 * which the other routines test for sound on, and first at 1 until the last tutorial alarm clears
 * it.
 */
#include "Game_Code.h"
#include "Game_Routines.h"

namespace Game {

// The settings' defaults.
void lwl_Object_obj_constant_Create_0(CInstance* self, CInstance*)
{
    TraceFrame frame("lwl_Object_obj_constant_Create_0");
    frame.Line(1);
    SetSelf(self, slot::difficulty, 0);
    frame.Line(2);
    SetSelf(self, slot::cheat, 0);
    frame.Line(3);
    SetSelf(self, slot::volume, 1);
    frame.Line(4);
    SetSelf(self, slot::p_l, 1024);
    frame.Line(5);
    SetSelf(self, slot::back, 1);
    frame.Line(6);
    SetSelf(self, slot::fore, 1);
    frame.Line(7);
    SetSelf(self, slot::scale, 1);
    frame.Line(8);
    SetSelf(self, slot::first, 1);
    frame.Line(9);
    SetSelf(self, slot::win, 0);
}

} // namespace Game
