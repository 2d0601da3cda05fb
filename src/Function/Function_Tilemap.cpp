// The tilemap built-ins: tilemap elements, their properties and masks, their
// cells by cell and by room pixel, drawing a tilemap or one tile on demand,
// and the cell-value routines. Each presets its result to -1
// (layer_tilemap_exists to 0).
#include "Background/Background_Main.h"
#include "Function/Function_LayerFields.h"
#include "Function/Function_Layers.h"
#include "Graphics/Graphics_DrawLayers.h"
#include "Object/Object_Instance.h"
#include "Room/Room_Layers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <strings.h>

namespace {

using namespace LayerFields;

// Takes a std::string so that callers can pass a message joined together from RoutineName() and
// fixed text.
void Log(const std::string& text)
{
    LayerBuiltin_Log(text.c_str());
}

// The tilemap of argument 0; with `needLayer`, only one on a layer.
TilemapElement* FindTilemap(RValue* args, Layer** layerOut = nullptr)
{
    Layer* layer = nullptr;
    // The lookup runs over the elements of the room in use, whatever their kind, and also notes
    // the layer that holds the match.
    LayerElement* e = Layer_FindElement(LayerBuiltin_Room(), GetArgInt32(args, 0), &layer);
    // An id may belong to another kind of element. The kind must be tested before the static_cast
    // below, which would otherwise treat that element's memory as a tilemap.
    if (e == nullptr || e->kind != ELEMENT_TILEMAP) return nullptr;
    if (layerOut != nullptr) {
        // A caller that asks for the layer goes on to dereference it, so a tilemap without one
        // counts as not found.
        if (layer == nullptr) return nullptr;
        *layerOut = layer;
    }
    return static_cast<TilemapElement*>(e);
}

// One-argument form of FindTilemap. The SetField and GetField rows of the table take it as a
// template argument, and a default argument is not part of a function's type.
TilemapElement* TilemapOf(RValue* args)
{
    return FindTilemap(args);
}

// The tilemap, or null after "<routine>() - couldn't find specified tilemap\n".
TilemapElement* TilemapOrLog(RValue* args, Layer** layerOut = nullptr)
{
    // When `layerOut` is given, a tilemap that exists but has no layer gets the same message as an
    // unknown id.
    TilemapElement* tilemap = FindTilemap(args, layerOut);
    if (tilemap == nullptr) Log(RoutineName() + "() - couldn't find specified tilemap\n");
    return tilemap;
}

// Cells present; otherwise "<routine>() - tilemap element corrupted" with the
// given ending.
bool HasCells(const TilemapElement* tilemap, const char* ending = "")
{
    // Callers test this before they index or fill the array. A grid of zero cells still passes,
    // because even an empty array has a non-null address.
    if (tilemap->cells != nullptr) return true;
    Report(RoutineName() + "() - tilemap element corrupted" + ending);
    return false;
}

// Stores a 32-bit value as a non-negative number: 0x80000000 becomes 2147483648. A double holds
// each uint32_t exactly, so no bit is lost. SetCellResult gives the signed reading instead.
void SetUnsigned(RValue& result, uint32_t value)
{
    ValueSetReal(result, double(value));
}

// ---------------------------------------------------------------------------
// Tilemap elements.

BUILTIN_ROUTINE(F_LayerTilemapCreate)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 6)) return;
    // The shared helper deals with the layer argument and the result; the lambda only builds the
    // element from arguments 1 to 5 and answers null when it cannot.
    LayerBuiltin_Create(result, args, "layer_tilemap_create() - could not find specified layer in current room\n",
                        [](RValue* a) -> LayerElement* {
                            // A negative size counts as 0, so the cells always cover the grid.
                            const int32_t width = std::max(0, GetArgInt32(a, 4));
                            const int32_t height = std::max(0, GetArgInt32(a, 5));
                            // The factors are widened before multiplying, so a large grid does not
                            // overflow 32 bits. The trailing () zeroes the cells, so a new map has
                            // index 0 everywhere, which tile_get_empty calls empty. With
                            // std::nothrow a failed allocation gives null for the test below
                            // rather than an exception.
                            auto* cells = new (std::nothrow) uint32_t[size_t(width) * size_t(height)]();
                            if (cells == nullptr) {
                                Log("layer_tilemap_create() - not enough memory for the tilemap's cells\n");
                                return nullptr;
                            }
                            // The element is made only after the cells exist, so running out of
                            // memory leaves no half-built element behind.
                            TilemapElement* e = Layer_NewTilemapElement();
                            e->x = GetArgFloat(a, 1);
                            e->y = GetArgFloat(a, 2);
                            e->tileset = GetArgInt32(a, 3);
                            e->width = width;
                            e->height = height;
                            e->cells = cells;
                            return e;
                        });
}

// The first element of the layer named like the layer.
BUILTIN_ROUTINE(F_LayerTilemapGetId)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    RoomObject* room = LayerBuiltin_Room();
    Layer* layer = room != nullptr ? LayerBuiltin_LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) return Log("layer_tilemap_get_id() - specified tilemap not found\n");
    // The search key is the layer's own name. If the first element with that name is of another
    // kind, the search does not go on to a later one and the result stays -1.
    LayerElement* e = Layer_FindElementByName(layer, layer->name);
    if (e != nullptr && e->kind == ELEMENT_TILEMAP) ValueSetReal(result, e->id);
}

BUILTIN_ROUTINE(F_LayerTilemapExists)
{
    ValueSetReal(result, 0);
    if (!LayerBuiltin_Count(argc, 2)) return;
    RoomObject* room = LayerBuiltin_Room();
    Layer* layer = room != nullptr ? LayerBuiltin_LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) return Log("layer_tilemap_exists() - specified tilemap not found\n");
    // The id is looked up on the given layer only, so a tilemap that sits on a different layer
    // answers 0.
    LayerElement* e = Layer_FindElementOnLayer(layer, GetArgInt32(args, 1));
    if (e != nullptr && e->kind == ELEMENT_TILEMAP) ValueSetReal(result, 1);
}

// ---------------------------------------------------------------------------
// Properties and masks.

// The tileset's tile width or height.
template <int32_t Background::*size>
BUILTIN_ROUTINE(F_TilemapGetTileSize)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    TilemapElement* tilemap = FindTilemap(args);
    // An unknown tilemap leaves -1 without a message here; only a missing tileset is reported.
    if (tilemap == nullptr) return;
    const Background* tileset = Background_Get(tilemap->tileset);
    if (tileset == nullptr) return Report(RoutineName() + "() - could not find tileset for this map");
    // `size` is a pointer to member, so this one body reads m_tileWidth or m_tileHeight according
    // to the table row that instantiates it.
    ValueSetReal(result, tileset->*size);
}

BUILTIN_ROUTINE(F_TilemapGetFrame)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    if (TilemapElement* tilemap = TilemapOrLog(args)) ValueSetReal(result, tilemap->frame);
}

// The result stays -1 after a successful set too, so a script cannot tell success from failure by
// it.
BUILTIN_ROUTINE(F_TilemapSetMask)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 2)) return;
    if (TilemapElement* tilemap = TilemapOrLog(args)) tilemap->mask = GetArgUint32(args, 1);
}

BUILTIN_ROUTINE(F_TilemapGetMask)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 1)) return;
    if (TilemapElement* tilemap = TilemapOrLog(args)) SetUnsigned(result, tilemap->mask);
}

// The global mask lives in g_layers and belongs to no element, so the new mask is argument 0 and
// no tilemap is looked up.
BUILTIN_ROUTINE(F_TilemapSetGlobalMask)
{
    ValueSetReal(result, -1);
    if (LayerBuiltin_Count(argc, 1)) g_layers.tilemapGlobalMask = GetArgUint32(args, 0);
}

// Takes no arguments and cannot fail, so it writes the mask at once, with neither a count check
// nor a -1 first.
BUILTIN_ROUTINE(F_TilemapGetGlobalMask)
{
    SetUnsigned(result, g_layers.tilemapGlobalMask);
}

// ---------------------------------------------------------------------------
// Cells.

// The checks of tilemap_set and tilemap_get in their order, cx and cy being
// arguments `at` and `at` + 1; the cell, or null after the failing check's
// message (`ending` closes the corrupted text).
uint32_t* CheckedCell(RValue* args, int at, const char* ending, const TilemapElement** out)
{
    TilemapElement* tilemap = TilemapOrLog(args);
    if (tilemap == nullptr || !HasCells(tilemap, ending)) return nullptr;
    // The coordinates are cell numbers, not pixels. They start at argument 2 for tilemap_set,
    // whose value comes first, and at argument 1 for tilemap_get.
    const int32_t cx = GetArgInt32(args, at), cy = GetArgInt32(args, at + 1);
    const std::string name = RoutineName();
    // The chain stops at the first test that holds, so x is judged before y: for (-1, -1) only the
    // x message appears. Width and height themselves are already outside the grid.
    const char* problem = cx < 0                  ? "x coordinate smaller than 0"
                          : cx >= tilemap->width  ? "x coordinate larger than tilemap width"
                          : cy < 0                ? "y coordinate smaller than 0"
                          : cy >= tilemap->height ? "y coordinate larger than tilemap height"
                                                  : nullptr;
    if (problem != nullptr) {
        Log(name + "() - " + problem + "\n");
        return nullptr;
    }
    *out = tilemap;
    // Cells are stored row by row. In a map 10 cells wide, cell (3, 2) is entry 2 * 10 + 3 = 23.
    // The bounds tested above keep the entry inside the array.
    return &tilemap->cells[size_t(cy) * size_t(tilemap->width) + size_t(cx)];
}

// True when the value's index is inside the tileset (or there is no tileset);
// else the routine's "tile index outside tile set count" line.
bool IndexFits(const TilemapElement* tilemap, uint32_t value, bool tilesetRequired)
{
    const Background* tileset = Background_Get(tilemap->tileset);
    // Without a tileset the answer depends on `tilesetRequired` alone. With one, only the index
    // bits are compared, so the other bits of the value do not matter: with 16 tiles index 15 fits
    // and 16 does not. The comparison is made in 64 bits so that signedness cannot change it.
    if (tileset == nullptr ? !tilesetRequired : int64_t(value & TILE_INDEX_MASK) < tileset->m_tileCount) return true;
    Log(RoutineName() + "() - tile index outside tile set count\n");
    return false;
}

BUILTIN_ROUTINE(F_TilemapSet)
{
    ValueSetReal(result, -1);
    // Checks its own count rather than calling LayerBuiltin_Count, and so words the message
    // itself.
    if (argc != 4) return Report("tilemap_set() - wrong number of arguments\n");
    const TilemapElement* tilemap = nullptr;
    uint32_t* cell = CheckedCell(args, 2, "\n", &tilemap);
    const uint32_t value = GetArgUint32(args, 1);
    // `tilemap` is set only when CheckedCell returns a cell, so the null test must come before
    // IndexFits, which dereferences it. A refused value leaves the old cell unchanged.
    if (cell != nullptr && IndexFits(tilemap, value, false)) *cell = value;
}

BUILTIN_ROUTINE(F_TilemapGet)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 3)) return;
    const TilemapElement* tilemap = nullptr;
    if (const uint32_t* cell = CheckedCell(args, 1, "", &tilemap)) SetUnsigned(result, *cell);
}

// The cell under the room position (x, y) of arguments `at` and `at` + 1, in
// single precision as the drawing places cells; false when the position is
// outside the grid or after a failed check's message.
struct PixelCell {
    TilemapElement* tilemap;
    // Column and row as rounded down by CellAtPixel. Use ClampedCell to reach the cell itself.
    int32_t cx, cy;
};
bool CellAtPixel(RValue* args, int at, const char* ending, PixelCell* out)
{
    Layer* layer = nullptr;
    // Passing &layer makes a tilemap without a layer fail here, since the layer's offset is needed
    // below.
    TilemapElement* tilemap = TilemapOrLog(args, &layer);
    if (tilemap == nullptr || !HasCells(tilemap, ending)) return false;
    const Background* tileset = Background_Get(tilemap->tileset);
    if (tileset == nullptr) {
        Report(RoutineName() + "() - could not find tileset for this map" + ending);
        return false;
    }
    // The grid's top left corner in the room is the element's position plus its layer's offset.
    // With x 100, offset 20 and tiles 32 wide, room x 200 is 80 pixels into the grid, and 80 / 32
    // = 2.5 gives column 2.
    const float ox = tilemap->x + layer->xOffset, oy = tilemap->y + layer->yOffset;
    const float width = float(tileset->m_tileWidth * tilemap->width);
    const float height = float(tileset->m_tileHeight * tilemap->height);
    const float px = GetArgFloat(args, at) - ox, py = GetArgFloat(args, at + 1) - oy;
    // The left and top edges belong to the grid, the right and bottom ones do not. The tile size
    // tests also keep the divisions below from dividing by zero. A position outside returns false
    // without a message.
    if (px < 0 || px >= width || py < 0 || py >= height || tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0)
        return false;
    // The position is multiplied by the inverse instead of being divided by the tile size, because
    // the two can round differently in single precision and the cell found should match the one
    // drawn.
    const float inverseWidth = 1.0f / float(tileset->m_tileWidth), inverseHeight = 1.0f / float(tileset->m_tileHeight);
    const float column = px * inverseWidth, row = py * inverseHeight;
    *out = PixelCell{tilemap, int32_t(std::floor(column)), int32_t(std::floor(row))};
    return true;
}

// Bounds the cell before indexing, because the multiplication in CellAtPixel can round up to the
// edge. With 5 columns of tiles 3 wide, a px of about 14.999999 passes the range test, yet times
// 0.33333334f it rounds to 5.0, and column 5 becomes 4 here. The returned reference serves both
// reading and writing.
uint32_t& ClampedCell(const PixelCell& c)
{
    const TilemapElement* t = c.tilemap;
    // std::clamp needs its upper bound to be no less than its lower one; max keeps that true for a
    // width of 0.
    const int32_t cx = std::clamp(c.cx, 0, std::max(0, t->width - 1));
    const int32_t cy = std::clamp(c.cy, 0, std::max(0, t->height - 1));
    return t->cells[size_t(cy) * size_t(t->width) + size_t(cx)];
}

BUILTIN_ROUTINE(F_TilemapSetAtPixel)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 4)) return;
    PixelCell c;
    const uint32_t value = GetArgUint32(args, 1);
    // The order matters: `c` is filled in only when CellAtPixel succeeds, and IndexFits and
    // ClampedCell both read it.
    if (CellAtPixel(args, 2, "\n", &c) && IndexFits(c.tilemap, value, true)) ClampedCell(c) = value;
}

BUILTIN_ROUTINE(F_TilemapGetAtPixel)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 3)) return;
    PixelCell c;
    if (CellAtPixel(args, 1, "", &c)) SetUnsigned(result, ClampedCell(c));
}

// One body for both coordinates: true answers the column under the position, false the row. The
// cell's value is not read.
template <bool column>
BUILTIN_ROUTINE(F_TilemapGetCellAtPixel)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 3)) return;
    PixelCell c;
    if (CellAtPixel(args, 1, "", &c)) ValueSetReal(result, column ? c.cx : c.cy);
}

BUILTIN_ROUTINE(F_TilemapClear)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 2)) return;
    TilemapElement* tilemap = FindTilemap(args);
    if (tilemap == nullptr || !HasCells(tilemap)) return;
    // Converting through int32_t keeps the bit pattern, so the negative numbers that the tile_set
    // routines can return come back as the same cell value.
    const uint32_t value = uint32_t(GetArgInt32(args, 1));
    // The fill covers width * height entries, the same count that layer_tilemap_create allocated.
    std::fill(tilemap->cells, tilemap->cells + size_t(tilemap->width) * size_t(tilemap->height), value);
}

// ---------------------------------------------------------------------------
// Drawing on demand, at the calling instance's depth.

float CallerDepth(const CInstance* self)
{
    return self != nullptr ? self->depth : 0.0f;
}

BUILTIN_ROUTINE(F_TilemapDraw)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 3)) return;
    TilemapElement* tilemap = TilemapOrLog(args);
    if (tilemap == nullptr || !HasCells(tilemap)) return;
    // The position comes from arguments 1 and 2, and the current view bounds are passed along with
    // it.
    Draw_TilemapElement(g_transformState.viewBounds, nullptr, tilemap, GetArgFloat(args, 1), GetArgFloat(args, 2),
                        CallerDepth(self));
}

// Argument 0 is a tileset index, so one tile can be drawn without any tilemap element or layer.
BUILTIN_ROUTINE(F_DrawTile)
{
    ValueSetReal(result, -1);
    if (!LayerBuiltin_Count(argc, 5)) return;
    const Background* tileset = Background_Get(GetArgInt32(args, 0));
    if (tileset == nullptr) return Log("draw_tile() - couldn't find specified tilemap\n");
    const uint32_t cell = uint32_t(GetArgInt32(args, 1));
    // Only the index bits are compared with the tile count; the full cell value, other bits
    // included, goes to the drawing call.
    if (int64_t(cell & TILE_INDEX_MASK) >= tileset->m_tileCount) return Log("draw_tile() - tile index outside tile set count\n");
    Draw_TilemapTile(g_transformState.viewBounds, tileset, cell, GetArgInt32(args, 2), GetArgFloat(args, 3),
                     GetArgFloat(args, 4), CallerDepth(self));
}

// ---------------------------------------------------------------------------
// Cell values.

uint32_t CellArg(RValue* args)
{
    return uint32_t(GetArgInt32(args, 0));
}

// Stores the bits as a signed number, so a value with its top bit set comes out negative. CellArg
// turns it back, which lets scripts chain the tile_set and tile_get routines without losing bits.
void SetCellResult(RValue& result, uint32_t value)
{
    ValueSetReal(result, double(int32_t(value)));
}

// Only the index is cleared to 0; all bits outside TILE_INDEX_MASK survive, so the result need not
// be 0.
BUILTIN_ROUTINE(F_TileSetEmpty)
{
    ValueSetReal(result, -1);
    if (LayerBuiltin_Count(argc, 1)) SetCellResult(result, CellArg(args) & ~TILE_INDEX_MASK);
}

// The old index is cleared before the new one is ORed in. Otherwise the two would merge: 5 | 2 is
// 7, not 2.
BUILTIN_ROUTINE(F_TileSetIndex)
{
    ValueSetReal(result, -1);
    if (LayerBuiltin_Count(argc, 2))
        SetCellResult(result, (CellArg(args) & ~TILE_INDEX_MASK) | uint32_t(GetArgInt32(args, 1)));
}

// Sets or clears one bit and leaves the others alone. Anything above 0.5 counts as true, so
// exactly 0.5 clears the bit.
template <uint32_t bit>
BUILTIN_ROUTINE(F_TileSetBit)
{
    ValueSetReal(result, -1);
    if (LayerBuiltin_Count(argc, 2))
        SetCellResult(result, GetArgReal(args, 1) > 0.5 ? CellArg(args) | bit : CellArg(args) & ~bit);
}

// The cell-value getters report under their older names.
bool TileGetCount(int argc)
{
    if (argc == 1) return true;
    Report("tilemap_" + RoutineName() + "() - wrong number of arguments");
    return false;
}

// Empty means index 0 whatever the other bits say, so a value left by tile_set_empty is still
// empty.
BUILTIN_ROUTINE(F_TileGetEmpty)
{
    ValueSetReal(result, -1);
    if (TileGetCount(argc)) ValueSetReal(result, (CellArg(args) & TILE_INDEX_MASK) == 0 ? 1 : 0);
}

BUILTIN_ROUTINE(F_TileGetIndex)
{
    ValueSetReal(result, -1);
    if (TileGetCount(argc)) ValueSetReal(result, CellArg(args) & TILE_INDEX_MASK);
}

template <uint32_t bit>
BUILTIN_ROUTINE(F_TileGetBit)
{
    ValueSetReal(result, -1);
    if (TileGetCount(argc)) ValueSetReal(result, (CellArg(args) & bit) != 0 ? 1 : 0);
}

using TM = TilemapElement;

// Each row gives the script name, the routine and its argument count. Plain properties need no
// routine of their own: SetField and GetField are instantiated with TilemapOf and the member.
// Destroying a tilemap goes through the routine for layer elements in general. The tile_set and
// tile_get rows for flip, mirror and rotate differ only in the bit they pass.
const BuiltinTableEntry kTilemapBuiltins[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1, true},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2, true},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6, true},
    {"layer_tilemap_destroy", F_LayerElementDestroy, 1, true},
    {"tilemap_tileset", SetField<TilemapOf, &TM::tileset, In::Int>, 2, true},
    {"tilemap_x", SetField<TilemapOf, &TM::x, In::Real>, 2, true},
    {"tilemap_y", SetField<TilemapOf, &TM::y, In::Real>, 2, true},
    {"tilemap_set", F_TilemapSet, 4, true},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, true},
    {"tilemap_get_tileset", GetField<TilemapOf, &TM::tileset>, 1, true},
    {"tilemap_get_tile_width", F_TilemapGetTileSize<&Background::m_tileWidth>, 1, true},
    {"tilemap_get_tile_height", F_TilemapGetTileSize<&Background::m_tileHeight>, 1, true},
    {"tilemap_get_width", GetField<TilemapOf, &TM::width>, 1, true},
    {"tilemap_get_height", GetField<TilemapOf, &TM::height>, 1, true},
    {"tilemap_get_x", GetField<TilemapOf, &TM::x>, 1, true},
    {"tilemap_get_y", GetField<TilemapOf, &TM::y>, 1, true},
    {"tilemap_get", F_TilemapGet, 3, true},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, true},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellAtPixel<true>, 3, true},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellAtPixel<false>, 3, true},
    {"tilemap_clear", F_TilemapClear, 2, true},
    {"draw_tile", F_DrawTile, 5, true},
    {"tilemap_draw", F_TilemapDraw, 3, true},
    {"tilemap_get_frame", F_TilemapGetFrame, 1, true},
    {"tilemap_set_mask", F_TilemapSetMask, 2, true},
    {"tilemap_get_mask", F_TilemapGetMask, 1, true},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, true},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, true},
    {"tile_set_empty", F_TileSetEmpty, 1, true},
    {"tile_set_index", F_TileSetIndex, 2, true},
    {"tile_set_flip", F_TileSetBit<TILE_FLIP>, 2, true},
    {"tile_set_mirror", F_TileSetBit<TILE_MIRROR>, 2, true},
    {"tile_set_rotate", F_TileSetBit<TILE_ROTATE>, 2, true},
    {"tile_get_empty", F_TileGetEmpty, 1, true},
    {"tile_get_index", F_TileGetIndex, 1, true},
    {"tile_get_flip", F_TileGetBit<TILE_FLIP>, 1, true},
    {"tile_get_mirror", F_TileGetBit<TILE_MIRROR>, 1, true},
    {"tile_get_rotate", F_TileGetBit<TILE_ROTATE>, 1, true},
};

} // namespace

// The count is worked out from the array, so a new row needs no change here. The array has static
// storage, so the returned pointer stays valid for the whole run.
const BuiltinTableEntry* Tilemap_BuiltinTable(int* count)
{
    *count = int(sizeof kTilemapBuiltins / sizeof kTilemapBuiltins[0]);
    return kTilemapBuiltins;
}
