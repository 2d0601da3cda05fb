// Drawing of a room's layers: every visible layer from the greatest depth to
// the least, its begin and end scripts around it, and each element by kind;
// tilemaps and single tiles of a tileset with their mirror, flip and rotate
// bits and animation frames. Main thread only.
#pragma once

#include "Graphics_API/Graphics_Transform.h"

#include <cstdint>

class Background;
struct Layer;
struct TilemapElement;
struct TextureObject;

// Where the tiles of a tileset lie on its texture.
struct TilesetCoords {
    TextureObject* texture = nullptr;
    float uSize = 0, vSize = 0;   // one tile
    float uFirst = 0, vFirst = 0; // the first tile's top-left corner
    float uStep = 0, vStep = 0;   // from one column or row to the next
    float uScale = 1, vScale = 1; // stored size ÷ bounding size of a page entry
    bool drawable = false;        // false: a trimmed page entry, drawn tile by tile
};
// False (nothing to draw) when the tileset has no texture.
bool Tileset_GetTextureCoords(const Background* tileset, TilesetCoords* out);

// The current room's visible layers.
void Draw_RoomLayers(IntRect rect);
// An event of every instance on the visible layers, between each layer's
// begin and end scripts; clears with the window colour just before the first
// event performed when asked; answers whether it cleared.
bool Draw_LayerInstancesEvent(int32_t type, int32_t number, bool clear);
// Runs a layer's begin or end script (nothing for -1) as the layer-script
// instance, with the event values showing the layer id, type and number.
void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t number);

// A tilemap: on its layer (origin its position plus the layer's offsets, at
// the current vertex depth), or with no layer at (x, y) and depth.
void Draw_TilemapElement(IntRect rect, const Layer* layer, const TilemapElement* tilemap, float x, float y,
                         float depth);
// One tile of a tileset: cell value (index and orientation bits), animation
// frame (taken modulo the tileset's frames), position and depth.
void Draw_TilemapTile(IntRect rect, const Background* tileset, uint32_t cell, int32_t frame, float x, float y,
                      float depth);
