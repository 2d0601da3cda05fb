// The game's art, drawn by code: every sprite with its frames and origin,
// and the two backgrounds. One palette keeps the pieces together.
#pragma once

#include "GameAssets/GameAssets_Image.h"
#include "Raster/Raster_IconSource.h"

#include <string>
#include <vector>

namespace GameAssets {

struct SpriteArt {
    int32_t index; // the sprite's index in the data file
    std::string name;
    int32_t xorigin, yorigin;
    std::vector<Image> frames;
};

struct BackgroundArt {
    std::string name;
    Image image;
};

// The game's fonts in font order: bold, characters 32 to 127, rasterised at
// build time from the face LW_GAME_FONT_FILE names.
struct FontArt {
    const char* name;
    int32_t size; // points
};
constexpr FontArt GAME_FONTS[] = {{"font_main", 24}, {"font_ingame", 12}};
constexpr const char* GAME_FONT_FACE = "DejaVu Sans Bold";

namespace palette {
constexpr Colour ink = Rgb(0x1A1020); // outlines
constexpr Colour white = Rgb(0xFFFFFF);
constexpr Colour lavaDark = Rgb(0x5C0A06);
constexpr Colour lavaRed = Rgb(0xC0200C);
constexpr Colour lavaOrange = Rgb(0xFF6A10);
constexpr Colour lavaYellow = Rgb(0xFFD040);
constexpr Colour steel = Rgb(0x8C93A0);
constexpr Colour steelDark = Rgb(0x4C5260);
constexpr Colour steelLight = Rgb(0xC8CED8);
constexpr Colour hull = Rgb(0xF2B81C);
constexpr Colour hullDark = Rgb(0xB07A0E);
constexpr Colour glass = Rgb(0x6CD0F4);
constexpr Colour olive = Rgb(0x5E7C3A);
constexpr Colour oliveDark = Rgb(0x3A5222);
constexpr Colour signalRed = Rgb(0xE8302A);
} // namespace palette

// Where art drawn for a 64 × 64 sprite lands on another canvas: each
// coordinate times `scale`, then moved by (x, y).
struct Placement {
    double scale = 1, x = 0, y = 0;
};
// The drilling ship, nose down, without its outline: a rounded hull with a
// cockpit, side thrusters and a striped drill whose stripes move from frame
// to frame (frames 0 and 1 of spr_character).
void DrawShip(Image& canvas, int frame, const Placement& at = {});

// Terrain: the four cell kinds, boulders, debris (GameAssets_Terrain.cpp).
std::vector<SpriteArt> DrawTerrainSprites();
// The ship, helicopter, missile, bomb, landing hole and cursors
// (GameAssets_Craft.cpp).
std::vector<SpriteArt> DrawCraftSprites();
// Backdrop, cloud, title picture and panels (GameAssets_Scenery.cpp).
std::vector<SpriteArt> DrawScenerySprites();
// The two lava backgrounds, tiling 64 × 64 images.
std::vector<BackgroundArt> DrawBackgrounds();

// The program's icon at 16, 32 and 64 pixels: the ship diving into the
// glow of the lava (GameAssets_Icon.cpp).
std::vector<Raster::IconImage> DrawIconImages();

// Every sprite, sorted by index.
std::vector<SpriteArt> DrawSprites();

} // namespace GameAssets
