// The heads-up display while the ship digs: the depth gauge along the right
// edge of the view with its marker and, deeper down, the pointer to the
// "DEPTH: " text; the hull text and the hull gauge along the left edge; and
// the reload bar beside the ship. A gauge fades to a quarter while the ship
// is near it.
#include "Function/Function_Graphics.h"
#include "Game_MainDraw.h"
#include "Game_MainStep.h"
#include "Graphics_API/Graphics_Primitives.h"

namespace Game {

namespace {

ScratchValue scratch;

constexpr double COLOUR_YELLOW = 65535, COLOUR_GREEN = 32768, COLOUR_LIME = 65280;
constexpr double NEAR_EDGE = 64, FADED = 0.25;
// The pointer and the depth text show once the view is this far down.
constexpr double POINTER_FROM = 340;
constexpr int32_t ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2;

RValue lineWidth = Real(2), filled = Real(0), markerRadius = Real(4);

void Line(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    Temp a(x1), b(y1), c(x2), d(y2);
    Discard(scratch, self, other, fn::draw_line_width, a, b, c, d, lineWidth);
}

// The label, the number as the string built-in writes it, and "%".
void Percentage(CInstance* self, CInstance* other, double x, double y, const char* label, double number)
{
    Temp text, numberValue(number), numberText, joined, percent, line, tx(x), ty(y);
    ValueSetString(text, label);
    Call(self, other, numberText, fn::string, numberValue);
    ValueAdd(joined, text, numberText);
    ValueSetString(percent, "%");
    ValueAdd(line, joined, percent);
    Discard(scratch, self, other, fn::draw_text, tx, ty, line);
}

} // namespace

void DrawHud(CInstance* self, CInstance* other)
{
    if (!IsClear(self, slot::intro) || !IsClear(self, slot::above)) return;
    const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
    const double roomHeight = BuiltinReal(self, var::room_height);
    const double chaX = SelfReal(self, slot::cha_x), chaY = SelfReal(self, slot::cha_y);
    const double marker = 6 + 472 * yv / (roomHeight - 480);

    Draw_SetAlpha(1);
    if (Greater(chaX, BuiltinReal(self, var::room_width) - NEAR_EDGE)) Draw_SetAlpha(FADED);
    SetColour(self, other, COLOUR_BLACK);
    FilledRectangle(xv + 618, yv + 2, xv + 638, yv + 478);
    SetColour(self, other, COLOUR_YELLOW);
    FilledRectangle(xv + 622, yv + 6, xv + 634, yv + 474);
    SetColour(self, other, COLOUR_BLACK);
    Temp markerX(xv + 628), markerY(yv + marker);
    Discard(scratch, self, other, fn::draw_circle, markerX, markerY, markerRadius, filled);
    Draw_SetFont(font::font_ingame);
    if (Greater(yv, POINTER_FROM)) {
        Line(self, other, xv + 628, yv + marker, xv + 602, yv + marker);
        Line(self, other, xv + 602, yv + 32, xv + 602, yv + marker);
        SetColour(self, other, COLOUR_WHITE);
        Draw_SetHAlign(ALIGN_RIGHT);
        Percentage(self, other, xv + 608, yv + 16, "DEPTH: ", chaY / roomHeight * 100);
    }

    const double damage = SelfReal(self, slot::damage), limit = SelfReal(self, slot::damage_limit);
    SetColour(self, other, COLOUR_WHITE);
    Draw_SetHAlign(ALIGN_LEFT);
    Percentage(self, other, xv + 32, yv + 16, "HULL INTEGRITY: ", 100 - damage / limit * 100);
    Draw_SetHAlign(ALIGN_CENTRE);

    Draw_SetAlpha(1);
    if (Less(chaX, NEAR_EDGE)) Draw_SetAlpha(FADED);
    SetColour(self, other, COLOUR_BLACK);
    FilledRectangle(xv + 2, yv + 2, xv + 22, yv + 478);
    SetColour(self, other, COLOUR_GREEN);
    if (Alive(self)) FilledRectangle(xv + 6, yv + 6 + 468 * damage / limit, xv + 18, yv + 474);
    SetColour(self, other, COLOUR_BLACK);

    if (ValueCompare(Self(self, slot::rof_i), Self(self, slot::rof), MathEpsilon) < 0) {
        SetColour(self, other, COLOUR_BLACK);
        Draw_SetAlpha(1);
        FilledRectangle(chaX + 16, chaY - 16, chaX + 24, chaY + 16);
        SetColour(self, other, COLOUR_LIME);
        const double loaded = SelfReal(self, slot::rof_i) / SelfReal(self, slot::rof);
        FilledRectangle(chaX + 18, chaY + 14 - 28 * loaded, chaX + 22, chaY + 14);
    }
}

} // namespace Game
