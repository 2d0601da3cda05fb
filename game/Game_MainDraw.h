// obj_main's draw event as its sections, in the order they are drawn: the
// world (sky, terrain layers, craft, rocks and particles, missiles, the red
// tint, the surface scene), the heads-up display, the code panel and the
// banners. Each section tests its own condition.
#pragma once

#include "Game_Code.h"

namespace Game {

constexpr double COLOUR_BLACK = 0, COLOUR_RED = 255, COLOUR_WHITE = 16777215;

// draw_sprite_ext through its direct entry: sprite and subimage truncated,
// the rest in single precision.
void DrawSprite(CInstance* self, double sprite, double subimage, double x, double y, double xscale = 1,
                double yscale = 1, double angle = 0, double colour = COLOUR_WHITE, double alpha = 1);
// draw_set_colour.
void SetColour(CInstance* self, CInstance* other, double colour);
// draw_rectangle, filled, through its direct entry.
void FilledRectangle(double x1, double y1, double x2, double y2);

void DrawSky(CInstance* self, CInstance* other);            // 1
void DrawBackLayer(CInstance* self, CInstance* other);      // 2
void DrawCraft(CInstance* self, CInstance* other);          // 3
void DrawHoleAndBomb(CInstance* self, CInstance* other);    // 4
void DrawDebrisAndRocks(CInstance* self, CInstance* other); // 5
void DrawForeLayer(CInstance* self, CInstance* other);      // 6
void DrawMissiles(CInstance* self, CInstance* other);       // 7
void DrawRedTint(CInstance* self, CInstance* other);        // 8
void DrawSurface(CInstance* self, CInstance* other);        // 9
void DrawHud(CInstance* self, CInstance* other);            // 10

void DrawCodePanel(CInstance* self, CInstance* other);        // 11
void DrawCodeEntry(CInstance* self, CInstance* other);        // 12
void DrawCountdown(CInstance* self, CInstance* other);        // 13
void DrawEndBanner(CInstance* self, CInstance* other);        // 14
void DrawCodeInstructions(CInstance* self, CInstance* other); // 15
void DrawTutorialBanner(CInstance* self, CInstance* other);   // 16

// obj_main's draw begin: the terrain's opaque cells marked before the room
// draws its lava under them.
void MarkHiddenLava(CInstance* self, CInstance* other);

} // namespace Game
