// The tile built-ins: reading and changing the current room's own tiles by
// id, by position in the tile array and by depth (a depth's tiles form a
// tile layer). Without a room there are no tiles.
#include "Function/Function_GraphicsRoutines.h"

#include "Background/Background_Main.h"
#include "Base/Error.h"
#include "Room/Room_Main.h"

#include <vector>

namespace {

// Every coordinate, depth, scale and alpha argument in the tile built-ins comes through here, so
// values set and values searched for are rounded to float in the same way.
float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

// The tile whose id is argument 0, or null after "Tile does not exist.".
RoomTile* TileArgument(RValue* args)
{
    // Without a room the index stays -1, so that case ends in the same report as an unknown id.
    RoomObject* room = g_currentRoom.room;
    const int32_t index = room != nullptr ? room->FindTile(GetArgInt32(args, 0)) : -1;
    // The pointer leads into the room's own array: setters change the tile in place. Use it at
    // once and do not keep it past a call that adds or deletes tiles.
    if (index >= 0) return &room->m_tiles[index];
    Error_ReportRuntime("Tile does not exist.", false);
    return nullptr;
}

// Shared body of the tile getters: `read` picks one field as a double. A tile that was not found
// gives 0 after the report, which a script cannot tell from a field that really is 0; F_TileExists
// answers that question.
template <class Read>
void GetField(RValue& result, RValue* args, Read read)
{
    const RoomTile* tile = TileArgument(args);
    ValueSetReal(result, tile != nullptr ? read(*tile) : 0.0);
}

// Both callers pass at least one id: F_TileGetIds returns early when there are no tiles, and
// F_TileGetIdsAtDepth puts in a 0 when nothing matches.
void SetIdsResult(RValue& result, const std::vector<double>& ids)
{
    Graphics_MakeArrayResult(result, static_cast<int32_t>(ids.size()), ids.data());
}

} // namespace

// ---------------------------------------------------------------------------
// One tile.

LW_GRAPHICS_ROUTINE(F_TileGetX) { GetField(result, args, [](const RoomTile& t) { return double(t.x); }); }
LW_GRAPHICS_ROUTINE(F_TileGetY) { GetField(result, args, [](const RoomTile& t) { return double(t.y); }); }
LW_GRAPHICS_ROUTINE(F_TileGetLeft) { GetField(result, args, [](const RoomTile& t) { return double(t.left); }); }
LW_GRAPHICS_ROUTINE(F_TileGetTop) { GetField(result, args, [](const RoomTile& t) { return double(t.top); }); }
LW_GRAPHICS_ROUTINE(F_TileGetWidth) { GetField(result, args, [](const RoomTile& t) { return double(t.width); }); }
LW_GRAPHICS_ROUTINE(F_TileGetHeight) { GetField(result, args, [](const RoomTile& t) { return double(t.height); }); }
LW_GRAPHICS_ROUTINE(F_TileGetDepth) { GetField(result, args, [](const RoomTile& t) { return double(t.depth); }); }
// The stored flag is turned into exactly 1 or 0, whatever nonzero value it holds.
LW_GRAPHICS_ROUTINE(F_TileGetVisible) { GetField(result, args, [](const RoomTile& t) { return t.visible ? 1.0 : 0.0; }); }
LW_GRAPHICS_ROUTINE(F_TileGetXScale) { GetField(result, args, [](const RoomTile& t) { return double(t.xscale); }); }
LW_GRAPHICS_ROUTINE(F_TileGetYScale) { GetField(result, args, [](const RoomTile& t) { return double(t.yscale); }); }
// The colour comes back as one plain number: the 0xFFFFFF that F_TileAdd stores reads as 16777215.
LW_GRAPHICS_ROUTINE(F_TileGetBlend) { GetField(result, args, [](const RoomTile& t) { return double(t.blend); }); }
LW_GRAPHICS_ROUTINE(F_TileGetAlpha) { GetField(result, args, [](const RoomTile& t) { return double(t.alpha); }); }

LW_GRAPHICS_ROUTINE(F_TileGetBackground)
{
    GetField(result, args, [](const RoomTile& t) { return double(t.background); });
}

// The new coordinates are read only once the tile is found, so an unknown id changes nothing. The
// other setters follow the same pattern.
LW_GRAPHICS_ROUTINE(F_TileSetPosition)
{
    if (RoomTile* tile = TileArgument(args)) {
        tile->x = F(args, 1);
        tile->y = F(args, 2);
    }
}

LW_GRAPHICS_ROUTINE(F_TileSetVisible)
{
    if (RoomTile* tile = TileArgument(args)) tile->visible = GetArgBool(args, 1) ? 1 : 0;
}

LW_GRAPHICS_ROUTINE(F_TileSetBackground)
{
    if (RoomTile* tile = TileArgument(args)) tile->background = GetArgInt32(args, 1);
}

// Sets the part of the background that the tile shows, in whole numbers; its place in the room and
// its scale keep their values.
LW_GRAPHICS_ROUTINE(F_TileSetRegion)
{
    if (RoomTile* tile = TileArgument(args)) {
        tile->left = GetArgInt32(args, 1);
        tile->top = GetArgInt32(args, 2);
        tile->width = GetArgInt32(args, 3);
        tile->height = GetArgInt32(args, 4);
    }
}

// Since a layer is just the tiles that share a depth, this moves the one tile to another layer and
// leaves the rest of its old layer behind.
LW_GRAPHICS_ROUTINE(F_TileSetDepth)
{
    if (RoomTile* tile = TileArgument(args)) tile->depth = F(args, 1);
}

LW_GRAPHICS_ROUTINE(F_TileSetScale)
{
    if (RoomTile* tile = TileArgument(args)) {
        tile->xscale = F(args, 1);
        tile->yscale = F(args, 2);
    }
}

LW_GRAPHICS_ROUTINE(F_TileSetBlend)
{
    if (RoomTile* tile = TileArgument(args)) tile->blend = Graphics_ArgColour(args, 1);
}

LW_GRAPHICS_ROUTINE(F_TileSetAlpha)
{
    if (RoomTile* tile = TileArgument(args)) tile->alpha = F(args, 1);
}

LW_GRAPHICS_ROUTINE(F_TileDelete)
{
    // DeleteTile takes an array index, not an id, so the index is won back by subtracting the
    // array's start: a pointer to m_tiles[3] gives 3. The room needs no test here, because a tile
    // was found in it.
    if (const RoomTile* tile = TileArgument(args)) g_currentRoom.room->DeleteTile(static_cast<int32_t>(tile - g_currentRoom.room->m_tiles));
}

LW_GRAPHICS_ROUTINE(F_TileExists)
{
    // Searches directly instead of through TileArgument, because asking for a missing tile is a
    // normal question here and must not raise the report.
    const bool found = g_currentRoom.room != nullptr && g_currentRoom.room->FindTile(GetArgInt32(args, 0)) >= 0;
    ValueSetReal(result, found ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The tile array.

LW_GRAPHICS_ROUTINE(F_TileAdd)
{
    // Set first, so that both early returns below leave -1, which is no tile's answer from
    // F_TileGetId either.
    ValueSetReal(result, -1);
    const int32_t background = GetArgInt32(args, 0);
    if (!Background_Exists(background)) {
        Error_ReportRuntime("Background does not exist.", false);
        return;
    }
    // The missing room is tested after the background: a bad background is reported even without a
    // room, while a missing room alone gives a silent -1.
    if (g_currentRoom.room == nullptr) return;
    RoomTile tile{};
    tile.background = background;
    tile.left = GetArgInt32(args, 1);
    tile.top = GetArgInt32(args, 2);
    tile.width = GetArgInt32(args, 3);
    tile.height = GetArgInt32(args, 4);
    tile.x = F(args, 5);
    tile.y = F(args, 6);
    tile.depth = F(args, 7);
    // The script gives no scale, blend or alpha, so the tile starts at its natural size, in white,
    // opaque and visible. The braces above zeroed these fields, and a scale or alpha of 0 would
    // leave nothing to see.
    tile.xscale = tile.yscale = 1;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1;
    tile.visible = 1;
    const int32_t index = g_currentRoom.room->AddLiveTile(tile);
    // The id is read from the stored element, since this routine never sets one in its local tile.
    ValueSetReal(result, g_currentRoom.room->m_tiles[index].id);
}

LW_GRAPHICS_ROUTINE(F_TileGetCount) { ValueSetReal(result, g_currentRoom.room != nullptr ? g_currentRoom.room->m_tileCount : 0); }

LW_GRAPHICS_ROUTINE(F_TileGetId)
{
    const int32_t index = GetArgInt32(args, 0);
    // The argument is a position in the array, not an id. With three tiles, 0 to 2 are inside and
    // 3 gives -1. The room test comes first because the later tests read through it.
    const bool inside = g_currentRoom.room != nullptr && index >= 0 && index < g_currentRoom.room->m_tileCount;
    ValueSetReal(result, inside ? g_currentRoom.room->m_tiles[index].id : -1);
}

LW_GRAPHICS_ROUTINE(F_TileGetIds)
{
    if (argc != 0) {
        Error_ReportRuntime("Incorrect argument count", false);
        return;
    }
    // Without a room or tiles the result is left untouched and no array is made.
    if (g_currentRoom.room == nullptr || g_currentRoom.room->m_tileCount == 0) return;
    std::vector<double> ids;
    for (int32_t i = 0; i < g_currentRoom.room->m_tileCount; ++i) ids.push_back(g_currentRoom.room->m_tiles[i].id);
    SetIdsResult(result, ids);
}

// A room with tiles but none at the depth gives one 0.
LW_GRAPHICS_ROUTINE(F_TileGetIdsAtDepth)
{
    if (g_currentRoom.room == nullptr || g_currentRoom.room->m_tileCount == 0) return;
    // Converted as in F_TileSetDepth, so a depth of 0.1 set there is found again here. The
    // comparison below is exact, with no tolerance for depths that were calculated differently.
    const float depth = F(args, 0);
    std::vector<double> ids;
    for (int32_t i = 0; i < g_currentRoom.room->m_tileCount; ++i)
        if (g_currentRoom.room->m_tiles[i].depth == depth) ids.push_back(g_currentRoom.room->m_tiles[i].id);
    if (ids.empty()) ids.push_back(0);
    SetIdsResult(result, ids);
}

// ---------------------------------------------------------------------------
// Tile layers.

LW_GRAPHICS_ROUTINE(F_TileLayerHide)
{
    // Argument 0 is the depth that names the layer. As in the other layer routines, a missing room
    // makes the call do nothing, without a report.
    if (g_currentRoom.room != nullptr) g_currentRoom.room->HideTileLayer(F(args, 0));
}

LW_GRAPHICS_ROUTINE(F_TileLayerShow)
{
    if (g_currentRoom.room != nullptr) g_currentRoom.room->ShowTileLayer(F(args, 0));
}

LW_GRAPHICS_ROUTINE(F_TileLayerDelete)
{
    if (g_currentRoom.room != nullptr) g_currentRoom.room->DeleteTileLayer(F(args, 0));
}

LW_GRAPHICS_ROUTINE(F_TileLayerShift)
{
    if (g_currentRoom.room != nullptr) g_currentRoom.room->ShiftTileLayer(F(args, 0), F(args, 1), F(args, 2));
}

LW_GRAPHICS_ROUTINE(F_TileLayerFind)
{
    // FindTileAt gives an array index, where 0 is a valid hit; it is then exchanged for the tile's
    // id. No room and no match both give -1.
    const int32_t index = g_currentRoom.room != nullptr ? g_currentRoom.room->FindTileAt(F(args, 0), F(args, 1), F(args, 2)) : -1;
    ValueSetReal(result, index >= 0 ? g_currentRoom.room->m_tiles[index].id : -1);
}

LW_GRAPHICS_ROUTINE(F_TileLayerDeleteAt)
{
    if (g_currentRoom.room != nullptr) g_currentRoom.room->DeleteTileLayerAt(F(args, 0), F(args, 1), F(args, 2));
}

LW_GRAPHICS_ROUTINE(F_TileLayerDepth)
{
    // Acts on the layer as a whole, where F_TileSetDepth moves a single tile.
    if (g_currentRoom.room != nullptr) g_currentRoom.room->SetTileLayerDepth(F(args, 0), F(args, 1));
}
