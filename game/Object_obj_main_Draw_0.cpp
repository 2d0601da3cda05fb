#include "Game_MainDraw.h"
#include "Game_Routines.h"
#include "Graphics_API/Graphics_Primitives.h"

namespace Game {

// obj_main's draw: the whole play field and its overlays in one pass, world
// first, then the heads-up display, the code panel and the banners; the
// alpha is left at 1.
void lwl_Object_obj_main_Draw_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Draw_0");
    frame.Line(1);
    DrawSky(self, other);
    SetColour(self, other, COLOUR_BLACK);
    frame.Line(2);
    DrawBackLayer(self, other);
    frame.Line(3);
    DrawCraft(self, other);
    frame.Line(4);
    DrawHoleAndBomb(self, other);
    frame.Line(5);
    DrawDebrisAndRocks(self, other);
    frame.Line(6);
    DrawForeLayer(self, other);
    frame.Line(7);
    DrawMissiles(self, other);
    frame.Line(8);
    DrawRedTint(self, other);
    frame.Line(9);
    DrawSurface(self, other);
    SetColour(self, other, COLOUR_BLACK);
    frame.Line(10);
    DrawHud(self, other);
    frame.Line(11);
    DrawCodePanel(self, other);
    frame.Line(12);
    DrawCodeEntry(self, other);
    frame.Line(13);
    DrawCountdown(self, other);
    frame.Line(14);
    DrawEndBanner(self, other);
    frame.Line(15);
    DrawCodeInstructions(self, other);
    frame.Line(16);
    DrawTutorialBanner(self, other);
    frame.Line(17);
    Draw_SetAlpha(1);
}

} // namespace Game
