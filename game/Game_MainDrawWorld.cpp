// The world half of obj_main's draw event: the sky and its clouds, the dark
// back layer of the terrain, the ship and the helicopter, the landing hole
// and the bomb, particles and rocks, the terrain itself, the missiles, the
// red tint over the view and the lava lake of the surface scene; and the
// marks of the terrain's opaque cells made before the room's lava.
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Graphics.h"
#include "Game_MainDraw.h"
#include "Game_MainStep.h"
#include "Graphics_API/Graphics_Primitives.h"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {

ScratchValue scratch;

// The back layer's parallax: 8 pixels each way across and down the view.
constexpr double PARALLAX_X = 8, PARALLAX_Y = 8;
// Rows in the view's band are drawn: 16r > yv - 32 and 16r < yv + 512.
constexpr double BAND_ABOVE = 32, BAND_BELOW = 512;
// The back layer only looks this many rows below the top of the view.
constexpr double BACK_ROWS = 64;
// Marking the hidden lava costs fill of its own and a stencil test on all
// the lava drawn around the marks: it pays only where the terrain fills most
// of the view.
constexpr double MARKING_PAYS_FROM = 0.75;
constexpr double BOMB_SHOWN_BELOW = 1000;
constexpr double BUBBLE_RADIUS = 8, LAVA_TOP = 400;

// The sprite of a cell type; -1 for a type that is not drawn.
double CellSprite(double type)
{
    constexpr double SPRITES[] = {-1, sprite::spr_dirt, sprite::spr_sand, sprite::spr_rock, sprite::spr_obsidian,
                                  sprite::spr_sand};
    const int index = static_cast<int>(type);
    return index >= 1 && index <= 5 ? SPRITES[index] : -1;
}

// real() of a grid cell; a real cell is its own answer without the call.
double RealOfCell(CInstance* self, CInstance* other, int32_t gridSlot, double column, double row)
{
    RValue& cell = *DsGrid_Get(ValueToInt32(Self(self, gridSlot)), static_cast<int32_t>(column),
                                static_cast<int32_t>(row));
    if (ValueKind(cell) == VALUE_REAL) return cell.val;
    Temp value;
    return ValueToReal(Call(self, other, value, fn::real, cell));
}

// Each cell (column, row) of the visible band of a terrain layer.
template <class Visit>
void ForEachBandCell(CInstance* self, CInstance* other, double rows, Visit visit)
{
    const double yv = BuiltinReal(self, var::view_yview, 0);
    Temp width;
    Call(self, other, width, fn::ds_grid_width, Self(self, slot::type_grid));
    // Rows above the band are passed over and those below it end the column:
    // the loop starts a row short of the band and stops past it.
    const double firstRow = std::max(0.0, std::floor((yv - BAND_ABOVE) / CELL) - 1);
    for (double c = 0; Less(c, width.Real()); c += 1) {
        for (double r = firstRow; Less(r, rows); r += 1) {
            if (!Less(CELL * r, yv + BAND_BELOW)) break;
            if (!Greater(CELL * r, yv - BAND_ABOVE)) continue;
            visit(c, r);
        }
    }
}

// Each drawn cell of the visible band of a terrain layer: its sprite, frame
// and angle, placed by `place`, handed to `use`.
template <class Place, class Use>
void ForEachTerrainCell(CInstance* self, CInstance* other, double rows, Place place, Use use)
{
    ForEachBandCell(self, other, rows, [&](double c, double r) {
        const double type = RealOfCell(self, other, slot::type_grid, c, r);
        if (!Greater(type, 0)) return;
        const double sprite = CellSprite(type);
        if (sprite < 0) return;
        const double subimage = RealOfCell(self, other, slot::image_grid, c, r);
        const double angle = Cell(self, slot::rot_grid, c, r);
        double x = 0, y = 0;
        place(c, r, x, y);
        use(sprite, subimage, x, y, angle);
    });
}

// One terrain layer drawn in `colour`.
template <class Place>
void DrawTerrain(CInstance* self, CInstance* other, double rows, double colour, Place place)
{
    ForEachTerrainCell(self, other, rows, place, [&](double sprite, double subimage, double x, double y, double angle) {
        DrawSprite(self, sprite, subimage, x, y, 1, 1, angle, colour, 1);
    });
}

// The cells of a terrain layer marked as hiding the room's lava under them.
template <class Place>
void MarkTerrain(CInstance* self, CInstance* other, double rows, Place place)
{
    ForEachTerrainCell(self, other, rows, place, [&](double sprite, double subimage, double x, double y, double angle) {
        Draw_SpriteOpaqueMark(self, static_cast<int32_t>(sprite), static_cast<int32_t>(subimage),
                              static_cast<float>(x), static_cast<float>(y), 1, 1, static_cast<float>(angle));
    });
}

// Where the back layer's cells lie: shifted by the view's position.
struct BackPlace {
    double xv, yv;
    explicit BackPlace(CInstance* self)
        : xv(BuiltinReal(self, var::view_xview, 0)), yv(BuiltinReal(self, var::view_yview, 0))
    {
    }
    double Rows() const { return yv / CELL + BACK_ROWS; }
    void operator()(double c, double r, double& x, double& y) const
    {
        x = CELL * c + 8 - PARALLAX_X + 2 * PARALLAX_X * xv / 64;
        y = CELL * r + 8 + PARALLAX_Y - 2 * PARALLAX_Y * (CELL * r - yv) / 480;
    }
};

double ForeLayerRows(CInstance* self, CInstance* other)
{
    Temp height;
    Call(self, other, height, fn::ds_grid_height, Self(self, slot::type_grid));
    return height.Real();
}

void PlaceForeCell(double c, double r, double& x, double& y)
{
    x = CELL * c + 8;
    y = CELL * r + 8;
}

} // namespace

void DrawSprite(CInstance* self, double sprite, double subimage, double x, double y, double xscale, double yscale,
                double angle, double colour, double alpha)
{
    Draw_SpriteExt(self, static_cast<int32_t>(sprite), static_cast<int32_t>(subimage), static_cast<float>(x),
                   static_cast<float>(y), static_cast<float>(xscale), static_cast<float>(yscale),
                   static_cast<float>(angle), static_cast<uint32_t>(colour), static_cast<float>(alpha));
}

void SetColour(CInstance* self, CInstance* other, double colour)
{
    Temp c(colour);
    Discard(scratch, self, other, fn::draw_set_colour, c);
}

void FilledRectangle(double x1, double y1, double x2, double y2)
{
    Draw_Rectangle(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                   false);
}

void DrawSky(CInstance* self, CInstance* other)
{
    if (!IsSet(self, slot::above) || !IsClear(self, slot::intro)) return;
    const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
    DrawSprite(self, sprite::spr_backg, 0, xv, yv / 2);
    for (double i = 0; Less(i, ListSize(self, other, slot::cloud_x)); i += 1) {
        const double scale = ListReal(self, other, slot::cloud_scale, i);
        DrawSprite(self, sprite::spr_cloud, 0, ListReal(self, other, slot::cloud_x, i),
                   ListReal(self, other, slot::cloud_y, i) + yv / 32, scale, scale, 0, COLOUR_WHITE,
                   ListReal(self, other, slot::cloud_alpha, i));
    }
}

// The terrain again behind itself, black, shifted by the view's position.
void DrawBackLayer(CInstance* self, CInstance* other)
{
    if (!Equal(Setting(slot::back), 1)) return;
    const BackPlace place(self);
    DrawTerrain(self, other, place.Rows(), COLOUR_BLACK, place);
}

// Both terrain layers are drawn opaque over the room's lava backgrounds, at
// alpha 1 in the normal blend mode: the lava under their opaque cells is
// never seen, and the room skips it where the fore layer's cells fill at
// least three quarters of the band in view.
void MarkHiddenLava(CInstance* self, CInstance* other)
{
    const double rows = ForeLayerRows(self, other);
    int band = 0, filled = 0;
    ForEachBandCell(self, other, rows, [&](double c, double r) {
        ++band;
        filled += Greater(RealOfCell(self, other, slot::type_grid, c, r), 0);
    });
    if (band == 0 || filled < MARKING_PAYS_FROM * band) return;
    if (Equal(Setting(slot::back), 1)) {
        const BackPlace place(self);
        MarkTerrain(self, other, place.Rows(), place);
    }
    MarkTerrain(self, other, rows, PlaceForeCell);
}

// The free ship tilted by its speed, the helicopter carrying it, and the
// departing craft of the win scene.
void DrawCraft(CInstance* self, CInstance*)
{
    if (IsSet(self, slot::release))
        DrawSprite(self, sprite::spr_character, 0, SelfReal(self, slot::cha_x), SelfReal(self, slot::cha_y), 1, 1,
                   SelfReal(self, slot::cha_hspeed) * -6);
    if (IsSet(self, slot::above))
        DrawSprite(self, sprite::spr_heli, SelfReal(self, slot::heli_image), SelfReal(self, slot::intro_x),
                   SelfReal(self, slot::intro_y) - 16);
    if (IsClear(self, slot::release))
        DrawSprite(self, sprite::spr_character, 0, SelfReal(self, slot::intro_x), SelfReal(self, slot::intro_y));
    if (Equal(Setting(slot::win), 1)) {
        if (IsSet(self, slot::above))
            DrawSprite(self, sprite::spr_heli, SelfReal(self, slot::heli_image), SelfReal(self, slot::win_x),
                       SelfReal(self, slot::win_y) - 16);
        if (IsClear(self, slot::release))
            DrawSprite(self, sprite::spr_character, 0, SelfReal(self, slot::win_x), SelfReal(self, slot::win_y));
    }
}

void DrawHoleAndBomb(CInstance* self, CInstance*)
{
    DrawSprite(self, sprite::spr_landhole, SelfReal(self, slot::land_image), BuiltinReal(self, var::room_width) / 2,
               BuiltinReal(self, var::room_height) - 14);
    if (Greater(SelfReal(self, slot::bomb_y) - BOMB_SHOWN_BELOW, 0))
        DrawSprite(self, sprite::spr_bomb, 0, BuiltinReal(self, var::room_width) / 2, SelfReal(self, slot::bomb_y));
}

void DrawDebrisAndRocks(CInstance* self, CInstance* other)
{
    const ListItems x = ItemsOf(self, slot::part_x), y = ItemsOf(self, slot::part_y);
    const ListItems type = ItemsOf(self, slot::part_type), alpha = ItemsOf(self, slot::part_alpha);
    const ListItems xscale = ItemsOf(self, slot::part_xscale), yscale = ItemsOf(self, slot::part_yscale);
    const ListItems rot = ItemsOf(self, slot::part_rot);
    for (double i = 0; Less(i, x.Size()); i += 1)
        DrawSprite(self, type.Real(i), 0, x.Real(i), y.Real(i), xscale.Real(i), yscale.Real(i), rot.Real(i),
                   COLOUR_WHITE, alpha.Real(i));
    for (double i = 0; Less(i, ListSize(self, other, slot::bigrock_x)); i += 1)
        DrawSprite(self, sprite::spr_bigrock, 0, ListReal(self, other, slot::bigrock_x, i),
                   ListReal(self, other, slot::bigrock_y, i));
    for (double i = 0; Less(i, ListSize(self, other, slot::exprock_x)); i += 1)
        DrawSprite(self, sprite::spr_exp_rock, 0, ListReal(self, other, slot::exprock_x, i),
                   ListReal(self, other, slot::exprock_y, i));
}

void DrawForeLayer(CInstance* self, CInstance* other)
{
    DrawTerrain(self, other, ForeLayerRows(self, other), COLOUR_WHITE, PlaceForeCell);
}

void DrawMissiles(CInstance* self, CInstance* other)
{
    for (double i = 0; Less(i, ListSize(self, other, slot::missile_id)); i += 1)
        DrawSprite(self, sprite::spr_missile, ListReal(self, other, slot::missile_image, i),
                   ListReal(self, other, slot::missile_x, i), ListReal(self, other, slot::missile_y, i), 1, 1,
                   ListReal(self, other, slot::missile_angle, i));
}

void DrawRedTint(CInstance* self, CInstance* other)
{
    const double xv = BuiltinReal(self, var::view_xview, 0), yv = BuiltinReal(self, var::view_yview, 0);
    SetColour(self, other, COLOUR_RED);
    Draw_SetAlpha(0.2f);
    FilledRectangle(xv, yv, xv + 640, yv + 480);
    Draw_SetAlpha(1);
}

// The lava lake over the shaft and its bubbles, red from the tint.
void DrawSurface(CInstance* self, CInstance* other)
{
    if (!IsSet(self, slot::above) || !IsClear(self, slot::intro)) return;
    Temp radius(BUBBLE_RADIUS), filled(0);
    for (double i = 0; Less(i, ListSize(self, other, slot::sur_bubble_x)); i += 1) {
        Temp x(ListReal(self, other, slot::sur_bubble_x, i)), y(ListReal(self, other, slot::sur_bubble_y, i));
        Discard(scratch, self, other, fn::draw_circle, x, y, radius, filled);
    }
    FilledRectangle(0, LAVA_TOP + SelfReal(self, slot::win_lower), BuiltinReal(self, var::room_width),
                    BuiltinReal(self, var::room_height));
}

} // namespace Game
