/*
 * Builds the state that the title menu's step and draw events work on: four text lists, the handle
 * of the one shown, the highlight, the sway and two lists of dash offsets. Item order is a
 * contract with the step event, which acts on an item by its index, so moving a text here means
 * changing the matching test there.
 */
#include "Game_Code.h"
#include "Game_Menu.h"
#include "Game_Routines.h"

#include <initializer_list>

namespace Game {

namespace {

ScratchValue scratch;
RValue otherEvent = Real(7), userEvent0 = Real(10);

// The four lists' items, in order; the option texts match the settings'
// defaults.
constexpr std::initializer_list<const char*> MAIN_ITEMS = {"START", "OPTIONS", "CREDITS", "VOTE FOR THIS GAME",
                                                           "EXIT"};
// The first three indices are themselves the difficulty values: choosing item 2 stores 2 in the
// setting.
constexpr std::initializer_list<const char*> DIFFICULTY_ITEMS = {"DIFFICULTY: EASY", "DIFFICULTY: NORMAL",
                                                                 "DIFFICULTY: HARD", "BACK"};
constexpr std::initializer_list<const char*> OPTION_ITEMS = {"SOUND: ENABLED",       "CHEAT: DISABLED",
                                                             "PARTICLE LIMIT: 1024", "3D EFFECT: ENABLED",
                                                             "DISPLAY SCALE: 1.0x",  "BACK"};
constexpr std::initializer_list<const char*> CREDIT_ITEMS = {
    "CODER/DESIGNER: TARVIN", "ARTIST/DESIGNER: MOSS LANTERN", "BGM/SFX: BRIGHTKELP", "TRANSLATION/VOICES: ORVEL.",
    "BACK"};

// Each side dash has an entry per item of the longest list, and to spare.
constexpr int DASH_ENTRIES = 8;

void CreateList(CInstance* self, CInstance* other, int32_t listSlot, std::initializer_list<const char*> items)
{
    Call(self, other, Self(self, listSlot), fn::ds_list_create);
    Temp text;
    for (const char* item : items) {
        ValueSetString(text, item);
        Discard(scratch, self, other, fn::ds_list_add, Self(self, listSlot), text);
    }
}

} // namespace

// The title menu opens on its main list with the first item highlighted and
// the side dashes out of sight.
void lwl_Object_obj_menu_Create_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_menu_Create_0");
    frame.Line(1);
    CreateList(self, other, slot::menu_id_1, MAIN_ITEMS);
    frame.Line(2);
    CreateList(self, other, slot::menu_id_2, DIFFICULTY_ITEMS);
    frame.Line(3);
    CreateList(self, other, slot::menu_id_3, OPTION_ITEMS);
    frame.Line(4);
    CreateList(self, other, slot::menu_id_4, CREDIT_ITEMS);
    frame.Line(5);
    // menu_at takes the list's handle, so the step event can tell which list is shown by comparing
    // handles.
    ValueAssign(Self(self, slot::menu_at), Self(self, slot::menu_id_1));
    SetSelf(self, slot::menu_highlight, 0);
    SetSelf(self, slot::control_type, 0);
    // Starting from the present mouse position keeps the first step from taking it for a movement.
    SetSelf(self, slot::last_x, BuiltinReal(self, var::mouse_x));
    SetSelf(self, slot::last_y, BuiltinReal(self, var::mouse_y));
    SetSelf(self, slot::menu_sway_x, 0);
    SetSelf(self, slot::menu_sway_dir, 0);
    frame.Line(6);
    Call(self, other, Self(self, slot::gfx_sides_x), fn::ds_list_create);
    Call(self, other, Self(self, slot::gfx_sides_target), fn::ds_list_create);
    Temp zero(0);
    // The step event reads and writes these entries by item index, so they must exist beforehand;
    // the longest list, the options, needs six.
    for (int i = 0; i < DASH_ENTRIES; ++i) {
        Discard(scratch, self, other, fn::ds_list_add, Self(self, slot::gfx_sides_x), zero);
        Discard(scratch, self, other, fn::ds_list_add, Self(self, slot::gfx_sides_target), zero);
    }
    frame.Line(7);
    // Type 7 with number 10 is user event 0. It works from menu_at, the highlight and the dash
    // lists, so it comes last.
    Discard(scratch, self, other, fn::event_perform, otherEvent, userEvent0);
}

} // namespace Game
