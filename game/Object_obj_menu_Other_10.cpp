#include "Game_Code.h"
#include "Game_Menu.h"
#include "Game_Routines.h"

namespace Game {

// User event 0, for a newly shown list: every item's side dashes head for 128
// pixels beyond its text, the highlighted item's close in to 16.
void lwl_Object_obj_menu_Other_10(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_menu_Other_10");
    for (double i = 0; Less(i, MenuItemCount(self, other)); i += 1) {
        frame.Line(1);
        SetDashAroundItem(self, other, i, i, 128);
        frame.Line(2);
        if (Equal(SelfReal(self, slot::menu_highlight), i)) SetDashAroundItem(self, other, i, i, 16);
    }
}

} // namespace Game
