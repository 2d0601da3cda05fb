/*
 * Reads the list held in menu_at, taking its size and items through the runtime's list routines,
 * and turns an item's drawn width into an entry of the side dashes' target list.
 */
#include "Game_Menu.h"

namespace Game {

namespace {
ScratchValue scratch;
} // namespace

double MenuItemCount(CInstance* self, CInstance* other)
{
    Temp size;
    return ValueToReal(Call(self, other, size, fn::ds_list_size, Self(self, slot::menu_at)));
}

void MenuItem(CInstance* self, CInstance* other, double index, RValue& text)
{
    Temp position(index);
    Call(self, other, text, fn::ds_list_find_value, Self(self, slot::menu_at), position);
}

void SetListEntry(CInstance* self, CInstance* other, int32_t listSlot, double entry, double value)
{
    Temp position(entry), v(value);
    Discard(scratch, self, other, fn::ds_list_set, Self(self, listSlot), position, v);
}

void SetDashAroundItem(CInstance* self, CInstance* other, double entry, double item, double margin)
{
    Temp text, width;
    MenuItem(self, other, item, text);
    Call(self, other, width, fn::string_width, text);
    // With a width of 100 and a margin of 10 the entry becomes 60; string_width measures in the
    // font set at that moment.
    SetListEntry(self, other, slot::gfx_sides_target, entry, width.Real() / 2 + margin);
}

} // namespace Game
