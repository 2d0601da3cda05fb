// What the title menu's events share: the item lists and the side dashes
// that frame an item.
#pragma once

#include "Game_Code.h"

namespace Game {

// The menu's screen layout in view 0: item i is centred on the line
// view_yview + MENU_TOP + MENU_SPACING × i.
constexpr double MENU_TOP = 240, MENU_SPACING = 32;

// The number of items of the list shown now.
double MenuItemCount(CInstance* self, CInstance* other);
// Item i of the list shown now, into `text`.
void MenuItem(CInstance* self, CInstance* other, double index, RValue& text);
// Sets entry i of the dash targets to half the width of the shown list's
// item `item` plus `margin`.
void SetDashAroundItem(CInstance* self, CInstance* other, double entry, double item, double margin);
// Sets entry i of a real list.
void SetListEntry(CInstance* self, CInstance* other, int32_t listSlot, double entry, double value);

} // namespace Game
