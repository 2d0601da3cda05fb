/*
 * Draws the layers of the current room, walking the layer list from tail to head and skipping
 * hidden layers. For a visible layer the order is own shader, begin script, elements, end script,
 * then shader reset. One pass draws whatever the elements hold, the other performs an event for
 * the layer's instances. Tilemap cells are looked up in the tileset's frame table and written as
 * quads straight into the batch, or go one by one through the background's general drawing when
 * the texture page entry is trimmed. Layer scripts need the shared script instance in g_layers and
 * see the layer id in the current event.
 */
#include "Graphics/Graphics_DrawLayers.h"

#include "Background/Background_Main.h"
#include "Base/Error_Context.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Dispatch.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_DataFile.h"

#include <algorithm>
#include <utility>

namespace {

// Vertex colour of the tiles, which leaves the texture's own colours unchanged.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Accepts null, which the event pass hands in for elements that are not instances.
bool InstanceDrawn(const CInstance* i)
{
    return i != nullptr && !i->m_markedForDeletion && !i->m_deactivated && i->visible && i->m_object != nullptr;
}

// The tile-table entry drawn for a cell index at a frame; 0 (nothing) for an
// index outside the tileset.
uint32_t TileNumber(const Background* tileset, uint32_t index, int32_t frame)
{
    // Index 0 is the empty cell. The other tests keep the division and the table read below within
    // bounds.
    if (index == 0 || int64_t(index) >= tileset->m_tileCount || tileset->m_framesPerTile <= 0 ||
        tileset->m_tileFrames == nullptr)
        return 0;
    const int32_t frames = tileset->m_framesPerTile;
    // Wraps in both directions: with 4 frames, frame 5 gives 1, and frame -1 gives (-1 + 4) % 4 =
    // 3.
    const int32_t f = ((frame % frames) + frames) % frames;
    // The table holds a run of frames for each index, 4 bytes an entry: index 5, 4 frames, frame 3
    // reads at byte (5 * 4 + 3) * 4 = 92. The 64-bit sum keeps large indexes from overflowing.
    return DataFile_LoadU32(tileset->m_tileFrames + (uint64_t(index) * uint64_t(frames) + uint64_t(f)) * 4);
}

// Two triangles of one tile with its corners turned as the cell's bits say.
void EmitTile(VertexPosColourUV* v, const TilesetCoords& c, int32_t columns, uint32_t tile, uint32_t cell, float x,
              float y, float width, float height, float z)
{
    // Tiles are numbered row by row: tile 37 with 16 columns is column 5, row 2. The caller must
    // pass at least 1 column.
    const int32_t column = int32_t(tile % uint32_t(columns)), row = int32_t(tile / uint32_t(columns));
    float ua = c.uFirst + float(column) * c.uStep, va = c.vFirst + float(row) * c.vStep;
    float ub = ua + c.uSize, vb = va + c.vSize;
    // Mirror and flip swap the texture edges before the turn below, so they act on the unturned
    // tile. The other order would give a different picture when they are combined with rotation.
    if (cell & TILE_MIRROR) std::swap(ua, ub);
    if (cell & TILE_FLIP) std::swap(va, vb);
    // Corners top-left, top-right, bottom-right, bottom-left.
    float u[4] = {ua, ub, ub, ua}, w[4] = {va, va, vb, vb};
    // Passes the texture corners on by one place, so the texture's top-left shows at the
    // top-right: a quarter turn clockwise. The quad keeps its width and height, so a tile that is
    // not square is stretched to fit its cell.
    if (cell & TILE_ROTATE) {
        const float u0 = u[0], w0 = w[0];
        u[0] = u[3], w[0] = w[3];
        u[3] = u[2], w[3] = w[2];
        u[2] = u[1], w[2] = w[1];
        u[1] = u0, w[1] = w0;
    }
    const float px[4] = {x, x + width, x + width, x}, py[4] = {y, y, y + height, y + height};
    // A batch quad split along the top-right to bottom-left diagonal: the
    // triangles bottom-left, top-left, top-right and top-right, bottom-right, bottom-left.
    static const int kOrder[4] = {3, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        const int k = kOrder[i];
        v[i] = VertexPosColourUV{px[k], py[k], z, kWhite, u[k], w[k]};
    }
}

// A tile of a tileset that cannot be drawn from its texture directly
// (trimmed page entry): through the background's general form.
void DrawTileGeneral(Background* tileset, const TilesetCoords& c, uint32_t tile, uint32_t cell, float x, float y)
{
    const int32_t columns = std::max(1, tileset->m_tileColumns);
    const int32_t column = int32_t(tile % uint32_t(columns)), row = int32_t(tile / uint32_t(columns));
    const float w = float(tileset->m_tileWidth), h = float(tileset->m_tileHeight);
    const float mx = (cell & TILE_MIRROR) ? -1.0f : 1.0f, my = (cell & TILE_FLIP) ? -1.0f : 1.0f;
    // A tile has a border on both sides: width 16 and border 2 make a pitch of 20, so column 3
    // starts at 2 + 3 * 20 = 62 before scaling.
    const float left = float(tileset->m_borderX + column * (tileset->m_tileWidth + 2 * tileset->m_borderX)) * c.uScale;
    const float top = float(tileset->m_borderY + row * (tileset->m_tileHeight + 2 * tileset->m_borderY)) * c.vScale;
    const bool rotated = (cell & TILE_ROTATE) != 0;
    // A negative scale draws backwards from the origin, so the origin moves to the opposite edge:
    // x when not mirrored, x + w when mirrored. In a turned tile the texture's x runs down and its
    // y runs left, so mirror moves py, flip moves px, and the plain case starts at x + h.
    const float px = rotated ? x + h / 2 + (h / 2) * my : x + w / 2 - (w / 2) * mx;
    const float py = rotated ? y + w / 2 - (w / 2) * mx : y + h / 2 - (h / 2) * my;
    // Dividing by uScale and vScale undoes the scaling of the source area, so the tile comes out
    // at its nominal size.
    tileset->DrawGeneral(left, top, w * c.uScale, h * c.vScale, px, py, mx / c.uScale, my / c.vScale,
                         rotated ? -90.0f : 0.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
}

// ---------------------------------------------------------------------------
// Elements.

void DrawBackground(IntRect rect, const Layer* layer, const BackgroundElement* e)
{
    const LayerBackground* b = e->data;
    if (b == nullptr || !b->visible) return;
    if (CSprite* sprite = Sprite_ByIndex(b->sprite)) {
        sprite->DrawTiled(int32_t(b->imageIndex), layer->xOffset, layer->yOffset, b->xscale, b->yscale, b->htiled != 0,
                          b->vtiled != 0, float(rect.left), float(rect.top), float(rect.right - rect.left),
                          float(rect.bottom - rect.top), b->blend, b->alpha);
        return;
    }
    // No sprite: the whole target in the blend colour, drawn in clip space.
    Matrix4 kept[3];
    // All three matrices are kept, because identity in each is what lets the corners be given as
    // -1 to 1.
    for (int i = 0; i < 3; ++i) Matrix_Get(i, &kept[i]);
    for (int i = 0; i < 3; ++i) Matrix_Set(i, MATRIX4_IDENTITY);
    GPUState::Push();
    GPUState::SetRenderState(GPU_RS_CULLMODE, 0);
    // Alpha is clamped before the conversion, since a value beyond 0 to 1 would not fit its byte;
    // 0.5 becomes 127.
    const uint32_t colour = Colour_ToARGB(b->blend & 0xFFFFFF, uint32_t(std::clamp(b->alpha, 0.0f, 1.0f) * 255.0f));
    if (g_shaderState.wanted != nullptr) {
        // A shader samples its base texture: the white texture, corner to corner.
        auto* v = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLESTRIP, Texture_White(), 4);
        v[0] = {-1, -1, 1, colour, 0, 1};
        v[1] = {-1, 1, 1, colour, 0, 0};
        v[2] = {1, -1, 1, colour, 1, 1};
        v[3] = {1, 1, 1, colour, 1, 0};
    } else {
        auto* v = Batch_ReserveVertices<VertexPosColour>(PRIM_TRIANGLESTRIP, nullptr, 4);
        v[0] = {-1, -1, 1, colour};
        v[1] = {-1, 1, 1, colour};
        v[2] = {1, -1, 1, colour};
        v[3] = {1, 1, 1, colour};
    }
    // The quad must go out while the identity matrices and the pushed state still hold; left in
    // the batch, it would be drawn with the restored ones.
    GraphicsFlush();
    for (int i = 0; i < 3; ++i) Matrix_Set(i, kept[i]);
    GPUState::Pop();
}

// A tile record's area (either order) against the visible rectangle, edges
// touching counting as meeting; drawn from frame 0 of its sprite.
void DrawTileRecord(IntRect rect, const Layer* layer, int32_t spriteIndex, float x, float y, int32_t left,
                    int32_t top, int32_t width, int32_t height, float xscale, float yscale, uint32_t blend,
                    float alpha)
{
    CSprite* sprite = Sprite_ByIndex(spriteIndex);
    if (sprite == nullptr) return;
    const float x1 = x + layer->xOffset, y1 = y + layer->yOffset;
    // A negative scale puts the second corner before the first: x1 = 100, width 32 and scale -2
    // give x2 = 36. The tests below therefore take the smaller and larger of the two.
    const float x2 = x1 + float(width) * xscale, y2 = y1 + float(height) * yscale;
    if (std::max(x1, x2) < float(rect.left) || std::min(x1, x2) > float(rect.right)) return;
    if (std::max(y1, y2) < float(rect.top) || std::min(y1, y2) > float(rect.bottom)) return;
    sprite->DrawPart(0, float(left), float(top), float(width), float(height), x1, y1, xscale, yscale, blend, alpha);
}

void DrawOldTilemap(IntRect rect, const Layer* layer, const OldTilemapElement* e)
{
    // Tiles lie in a chain of blocks and are drawn in stored order, so later ones cover earlier
    // ones.
    for (const TileBlock* block = e->blocksHead; block != nullptr; block = block->next)
        for (uint32_t i = 0; i < block->count; ++i) {
            const RoomTile& t = block->tiles[i];
            if (t.visible)
                DrawTileRecord(rect, layer, t.background, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale,
                               t.yscale, t.blend, t.alpha);
        }
}

// Sends an element to the drawing for its kind; unknown kinds draw nothing. Layer offsets are
// added for backgrounds, sprites, tiles and tilemaps, while instances and particle systems are
// called without them.
void DrawElement(IntRect rect, const Layer* layer, LayerElement* e)
{
    switch (e->kind) {
    case ELEMENT_BACKGROUND: DrawBackground(rect, layer, static_cast<BackgroundElement*>(e)); break;
    case ELEMENT_INSTANCE: {
        CInstance* instance = static_cast<InstanceElement*>(e)->instance;
        if (InstanceDrawn(instance)) Draw_Instance(instance);
        break;
    }
    case ELEMENT_OLD_TILEMAP: DrawOldTilemap(rect, layer, static_cast<OldTilemapElement*>(e)); break;
    case ELEMENT_SPRITE: {
        const auto* s = static_cast<SpriteElement*>(e);
        if (CSprite* sprite = Sprite_ByIndex(s->sprite))
            SpriteDraw(sprite, int32_t(s->imageIndex), s->x + layer->xOffset, s->y + layer->yOffset, s->xscale,
                       s->yscale, s->angle, s->blend, s->alpha);
        break;
    }
    case ELEMENT_TILEMAP:
        // The two zeros are not used, because a layer is given and the position comes from the
        // element and that layer.
        Draw_TilemapElement(rect, layer, static_cast<TilemapElement*>(e), 0, 0, g_transformState.depth);
        break;
    case ELEMENT_PARTICLE_SYSTEM: ParticleSystem_DrawIfAutomatic(static_cast<ParticleSystemElement*>(e)->system); break;
    case ELEMENT_TILE: {
        const auto* t = static_cast<TileElement*>(e);
        if (t->visible)
            DrawTileRecord(rect, layer, t->background, t->x, t->y, t->left, t->top, t->width, t->height, t->xscale,
                           t->yscale, t->blend, t->alpha);
        break;
    }
    default: break;
    }
}

template <class Visit>
void ForEachVisibleLayer(Visit visit)
{
    RoomLayers* s = Layer_RoomState(g_currentRoom.room);
    if (s == nullptr) return;
    for (Layer* layer = s->tail; layer != nullptr;) {
        // Read before the visit, because the visit runs scripts and events that may change the
        // layer list.
        Layer* previous = layer->previous;
        // Tested on arrival, so a script of an earlier layer can still hide or show this one in
        // the same pass.
        if (layer->visible) visit(layer);
        layer = previous;
    }
}

// Sets the layer's own shader, if it has one, for its scripts and elements;
// true when the layer's end must go back to no shader.
bool BeginLayerShader(const Layer* layer)
{
    // -1 means no shader of its own; the current shader is then left alone, at the layer's end
    // too.
    if (layer->shader == -1) return false;
    Shader_SetCurrent(layer->shader);
    return true;
}

} // namespace

bool Tileset_GetTextureCoords(const Background* tileset, TilesetCoords* out)
{
    *out = TilesetCoords{};
    const TexturePageEntry* entry = tileset->m_entry;
    // A tileset lies either on a texture page, through its entry, or in a texture of its own.
    const int32_t slotId = entry != nullptr ? entry->texture : tileset->m_texture;
    const TextureSlot* slot = Texture_GetSlot(slotId);
    // On failure the output keeps its default values.
    if (slot == nullptr || slot->texture == nullptr) return false;
    out->texture = slot->texture;
    const float texelU = slot->inverseWidth, texelV = slot->inverseHeight;
    if (entry == nullptr) {
        out->uSize = float(tileset->m_tileWidth) * texelU;
        out->vSize = float(tileset->m_tileHeight) * texelV;
        out->uFirst = float(tileset->m_borderX) * texelU;
        out->vFirst = float(tileset->m_borderY) * texelV;
        // The step from one tile to the next covers the tile and both borders. With 16-pixel
        // tiles, border 2 and a texture 256 wide, uSize is 16/256, uFirst 2/256 and uStep 20/256.
        out->uStep = out->uSize + 2 * float(tileset->m_borderX) * texelU;
        out->vStep = out->vSize + 2 * float(tileset->m_borderY) * texelV;
        out->drawable = true;
        return true;
    }
    // Page pixels for each pixel of the full image: an image 512 wide stored 256 wide gives 0.5.
    // Tile sizes and borders are in full-image pixels and are multiplied by this.
    out->uScale = entry->boundingWidth > 0 ? float(entry->sourceWidth) / float(entry->boundingWidth) : 1.0f;
    out->vScale = entry->boundingHeight > 0 ? float(entry->sourceHeight) / float(entry->boundingHeight) : 1.0f;
    const bool trimmed = entry->targetX != 0 || entry->targetY != 0 || entry->targetWidth != entry->sourceWidth ||
                         entry->targetHeight != entry->sourceHeight;
    // Here the image fills just part of its bounds, so a plain grid of coordinates would not fit.
    // The result is still true, with texture and scales set but drawable not, which sends callers
    // to DrawTileGeneral.
    if (trimmed) return true;
    out->uSize = float(tileset->m_tileWidth) * texelU * out->uScale;
    out->vSize = float(tileset->m_tileHeight) * texelV * out->vScale;
    // The entry's position is already in page pixels and is not scaled; the border is.
    out->uFirst = float(entry->sourceX) * texelU + float(tileset->m_borderX) * texelU * out->uScale;
    out->vFirst = float(entry->sourceY) * texelV + float(tileset->m_borderY) * texelV * out->vScale;
    out->uStep = out->uSize + 2 * float(tileset->m_borderX) * texelU * out->uScale;
    out->vStep = out->vSize + 2 * float(tileset->m_borderY) * texelV * out->vScale;
    out->drawable = true;
    return true;
}

void Draw_TilemapTile(IntRect, const Background* tileset, uint32_t cell, int32_t frame, float x, float y,
                      float depth)
{
    TilesetCoords c;
    if (tileset == nullptr || !Tileset_GetTextureCoords(tileset, &c)) return;
    const uint32_t tile = TileNumber(tileset, cell & TILE_INDEX_MASK, frame);
    if (tile == 0) return;
    if (!c.drawable) {
        DrawTileGeneral(const_cast<Background*>(tileset), c, tile, cell, x, y);
        return;
    }
    // Reserved after the early returns, so the four vertices are sure to be filled.
    auto* v = Batch_ReserveQuadVertices<VertexPosColourUV>(c.texture, 1);
    EmitTile(v, c, std::max(1, tileset->m_tileColumns), tile, cell, x, y, float(tileset->m_tileWidth),
             float(tileset->m_tileHeight), depth);
}

// With a layer, the position comes from the element plus the layer's offset and the depth from the
// current state, and x, y and depth are ignored. Without one, those three arguments are used and
// the element's own position is not.
void Draw_TilemapElement(IntRect rect, const Layer* layer, const TilemapElement* e, float x, float y, float depth)
{
    Background* tileset = Background_Get(e->tileset);
    TilesetCoords c;
    if (tileset == nullptr || e->cells == nullptr || !Tileset_GetTextureCoords(tileset, &c)) return;
    const float ox = layer != nullptr ? e->x + layer->xOffset : x;
    const float oy = layer != nullptr ? e->y + layer->yOffset : y;
    const float z = layer != nullptr ? g_transformState.depth : depth;
    // A bit has to be set in both masks to survive, so a mask can take away the turning bits or
    // parts of the tile index.
    const uint32_t mask = e->mask & g_layers.tilemapGlobalMask;
    const int32_t tw = tileset->m_tileWidth, th = tileset->m_tileHeight;
    // The tile sizes are divisors in the range calculation below.
    if (tw <= 0 || th <= 0) return;
    if (!c.drawable) {
        // This path visits the whole map and does not use the visible rectangle.
        for (int32_t row = 0; row < e->height; ++row)
            for (int32_t column = 0; column < e->width; ++column) {
                const uint32_t cell = e->cells[size_t(row) * size_t(e->width) + size_t(column)] & mask;
                const uint32_t tile = TileNumber(tileset, cell & TILE_INDEX_MASK, e->frame);
                if (tile != 0)
                    DrawTileGeneral(tileset, c, tile, cell, ox + float(column * tw), oy + float(row * th));
            }
        return;
    }
    // Limits the loops to the cells that meet the rectangle; the end is exclusive. With ox = 0,
    // 32-pixel tiles and a rectangle from 100 to 740, the first column is 3 (3.125 cut off) and
    // the end is 772 / 32 = 24, so column 23, starting at 736, is the last.
    const int32_t firstColumn = std::max(0, int32_t((float(rect.left) - ox) / float(tw)));
    const int32_t endColumn = std::min(e->width, int32_t((float(rect.right) - ox + float(tw)) / float(tw)));
    const int32_t firstRow = std::max(0, int32_t((float(rect.top) - oy) / float(th)));
    const int32_t endRow = std::min(e->height, int32_t((float(rect.bottom) - oy + float(th)) / float(th)));
    if (firstColumn >= endColumn || firstRow >= endRow) return;
    const int32_t columns = std::max(1, tileset->m_tileColumns);
    // A quad takes four vertices, so this is the most that one reservation can hold.
    constexpr int64_t kQuadsPerRun = Batch_MaxVertices / 4;
    // Cells still to visit, the current one included. It bounds the quads still needed and counts
    // down for empty cells too, because the loop header does it.
    int64_t toVisit = int64_t(endColumn - firstColumn) * int64_t(endRow - firstRow);
    VertexPosColourUV* v = nullptr;
    int64_t room = 0; // quads left in the current reservation
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint32_t* cells = e->cells + size_t(row) * size_t(e->width);
        for (int32_t column = firstColumn; column < endColumn; ++column, --toVisit) {
            const uint32_t cell = cells[column] & mask;
            const uint32_t tile = TileNumber(tileset, cell & TILE_INDEX_MASK, e->frame);
            if (tile == 0) continue;
            // Reserves at the first tile that draws something, so an empty area takes no vertices.
            // A run is filled completely before the next is reserved, so just the last can have
            // space left.
            if (room == 0) {
                room = std::min(kQuadsPerRun, toVisit);
                v = Batch_ReserveQuadVertices<VertexPosColourUV>(c.texture, int32_t(room));
            }
            EmitTile(v, c, columns, tile, cell, ox + float(column * tw), oy + float(row * th), float(tw), float(th),
                     z);
            v += 4;
            --room;
        }
    }
    // Gives back the unfilled end of the last run, which would otherwise be drawn with undefined
    // contents: 100 quads reserved and 30 written return 70 * 4 = 280 vertices.
    if (room > 0) Batch_Unreserve(int32_t(room * 4));
}

void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t number)
{
    // Without the script instance, layer scripts are skipped silently.
    if (script == -1 || g_layers.scriptInstance == nullptr) return;
    // The whole event is copied, not just the fields changed here, so the event that was running
    // continues unchanged even if the script starts others.
    const CurrentEvent kept = g_currentEvent;
    g_currentEvent.object = layerId;
    g_currentEvent.type = type;
    g_currentEvent.number = number;
    g_currentEvent.creation = {};
    RValue result;
    ValueMakeUndefined(result);
    Script_Execute(script, g_layers.scriptInstance, g_layers.scriptInstance, 0, &result, nullptr);
    ValueFree(result);
    g_currentEvent = kept;
}

void Draw_RoomLayers(IntRect rect)
{
    ForEachVisibleLayer([rect](Layer* layer) {
        // Set before the begin script, so that script and the elements share the depth. A forced
        // depth replaces the layer's own for all layers.
        Graphics_SetDepth(float(g_layers.forceDrawDepth ? g_layers.forcedDepth : layer->depth));
        const bool shaded = BeginLayerShader(layer);
        Layer_RunScript(layer->id, layer->beginScript, 8, 0);
        for (LayerElement* e = layer->head; e != nullptr;) {
            LayerElement* next = e->next; // a draw event may take its own element away
            DrawElement(rect, layer, e);
            e = next;
        }
        Layer_RunScript(layer->id, layer->endScript, 8, 0);
        // Comes after the end script, which therefore still runs under the layer's shader.
        if (shaded) Shader_Reset();
    });
    // Sends out what is left in the batch, so the layers are on the target before the caller goes
    // on.
    GraphicsFlush();
}

// Performs one event for the drawn instances that have it, layer by layer, and returns whether the
// target was cleared. Unlike Draw_RoomLayers it leaves the depth alone and does not flush at the
// end.
bool Draw_LayerInstancesEvent(int32_t type, int32_t number, bool clear)
{
    bool cleared = false;
    ForEachVisibleLayer([&](Layer* layer) {
        const bool shaded = BeginLayerShader(layer);
        Layer_RunScript(layer->id, layer->beginScript, type, number);
        for (LayerElement* e = layer->head; e != nullptr;) {
            LayerElement* next = e->next;
            CInstance* instance = e->kind == ELEMENT_INSTANCE ? static_cast<InstanceElement*>(e)->instance : nullptr;
            if (InstanceDrawn(instance) && Object_HasEvent(instance->m_object, type, number)) {
                // The clear waits for the first instance that has the event, and happens once for
                // all layers. If no instance has it, the target keeps its contents and the result
                // is false.
                if (clear && !cleared) {
                    // The window colour is made opaque by filling its alpha byte.
                    Device_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, 7);
                    cleared = true;
                }
                Event_Perform(instance, instance, type, number);
            }
            e = next;
        }
        Layer_RunScript(layer->id, layer->endScript, type, number);
        if (shaded) Shader_Reset();
    });
    return cleared;
}
