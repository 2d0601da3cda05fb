#include "Function/Function_Graphics.h"
#include "Game_Code.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Game_Menu.h"
#include "Game_Routines.h"

namespace Game {

namespace {

ScratchValue scratch;

constexpr double BLACK = 0, WHITE = 16777215, RED = 255;
constexpr double BAND_ALPHA = 0.75;

RValue unit = Real(1), level = Real(0);

void SetColour(CInstance* self, CInstance* other, double colour)
{
    Temp c(colour);
    Discard(scratch, self, other, fn::draw_set_colour, c);
}

void Text(CInstance* self, CInstance* other, double x, double y, RValue& text)
{
    Temp tx(x), ty(y);
    Discard(scratch, self, other, fn::draw_text_transformed, tx, ty, text, unit, unit, level);
}

// A dark band across the view, behind the items or the title.
void Band(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    Draw_SetAlpha(static_cast<float>(BAND_ALPHA));
    SetColour(self, other, BLACK);
    Draw_Rectangle(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                   false);
    Draw_SetAlpha(1);
}

} // namespace

// The menu over the play field: a band behind the items, the items swaying in
// turn left and right, the highlighted one in red between its side dashes,
// the band of the title and the title picture.
void lwl_Object_obj_menu_Draw_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_menu_Draw_0");
    frame.Line(1);
    Draw_SetFont(font::font_main);
    Draw_SetHAlign(1); // centred
    Draw_SetVAlign(1); // middle
    const double viewX = BuiltinReal(self, var::view_xview, 0), viewY = BuiltinReal(self, var::view_yview, 0);
    const double sway = SelfReal(self, slot::menu_sway_x);
    const double count = MenuItemCount(self, other);

    frame.Line(2);
    Band(self, other, 0, viewY + 216, BuiltinReal(self, var::room_width), viewY + MENU_TOP + MENU_SPACING * count);

    frame.Line(3);
    bool left = false;
    Temp item, dashText, position, dash;
    ValueSetString(dashText, "-");
    for (double i = 0; Less(i, count); i += 1) {
        frame.Line(4);
        left = !left;
        const double x = viewX + 320 + (left ? -sway : sway);
        const double y = viewY + MENU_TOP + MENU_SPACING * i;
        SetColour(self, other, Equal(SelfReal(self, slot::menu_highlight), i) ? RED : WHITE);
        MenuItem(self, other, i, item);
        Text(self, other, x, y, item);
        frame.Line(5);
        SetColour(self, other, WHITE);
        ValueSetReal(position, i);
        Call(self, other, dash, fn::ds_list_find_value, Self(self, slot::gfx_sides_x), position);
        Text(self, other, x + dash.Real(), y, dashText);
        Text(self, other, x - dash.Real(), y, dashText);
    }

    frame.Line(6);
    Band(self, other, viewX, viewY + 120, viewX + 640, viewY + 160);
    frame.Line(7);
    Draw_SpriteExt(self, sprite::spr_titleoverlay, 0, static_cast<float>(viewX + 320 - 2 * sway),
                   static_cast<float>(viewY + 240), 1, 1, 0, static_cast<uint32_t>(WHITE), 1);
}

} // namespace Game
