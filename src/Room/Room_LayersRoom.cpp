// The life of a room's layers: the ROOM chunk's layer records read into a
// template, copies between rooms, binding at room start and unbinding at room
// end, every live instance kept on one layer, and the step's layer update.
#include "Room/Room_Layers.h"

#include "Background/Background_Main.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Option/Option_Header.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_DataFile.h"
#include "Code/Code_BuiltinServices.h"

#include <cmath>
#include <cstring>

namespace {

// These are the values of the type word at offset 8 of a layer record. ReadLayer keeps a layer of
// another type too, but gives it no elements.
enum : uint32_t { LAYER_BACKGROUND = 1, LAYER_INSTANCES = 2, LAYER_ASSETS = 3, LAYER_TILEMAP = 4 };
// Each size ends just past the last field read from that record: a layer's visible word sits at
// 32, so 36 bytes, and a sprite's angle at 36, so 40. A new field needs the matching size raised,
// because the field loads do no checks of their own.
constexpr uint32_t LAYER_RECORD_SIZE = 36, BACKGROUND_RECORD_SIZE = 72, LEGACY_TILE_SIZE = 48, SPRITE_RECORD_SIZE = 40;

// Reads a layer list with every offset and size checked against the data
// block; a record that does not fit marks the file damaged and stops.
class LayerRecordReader {
public:
    explicit LayerRecordReader(RoomObject* room) : m_room(room) {}

    // All record offsets in the list are checked before the first layer is made. If a later
    // layer's own data then fails, the layers already read stay in the room.
    bool ReadList(uint32_t listOffset)
    {
        std::vector<uint32_t> records;
        if (!List(listOffset, LAYER_RECORD_SIZE, "layer records", records)) return false;
        for (uint32_t record : records)
            if (!ReadLayer(record)) return false;
        return true;
    }

private:
    // Loads without a range check, so a caller must first have the bytes covered by List or one of
    // the DataFile checks. The offset counts from the start of the data block.
    uint32_t U32(uint64_t at) const { return DataFile_LoadU32(g_DataFile.base + at); }
    int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(uint64_t at) const
    {
        // The bits are copied rather than read through a cast pointer, which would break the
        // language's aliasing rules.
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The top byte of the colour word is the opacity: 0x80FFFFFF gives 128 / 255, about 0.5.
    // Callers keep the low 24 bits as the blend colour.
    static float AlphaOf(uint32_t colour) { return float(colour >> 24) / 255.0f; }

    // {count, offsets}, each offset naming a record of at least `recordSize` bytes.
    bool List(uint32_t at, uint64_t recordSize, const char* what, std::vector<uint32_t>& records) const
    {
        uint32_t count = 0;
        // The count has to be readable before it can be used to check the offset array that starts
        // 4 bytes after it.
        if (!DataFile_U32(at, count, what) || !DataFile_CheckArray(uint64_t(at) + 4, count, 4, what)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            // The sum is done in 64 bits so that a large offset or index cannot wrap round to a
            // low address.
            const uint32_t record = U32(uint64_t(at) + 4 + 4 * uint64_t(i));
            if (record == 0 || !DataFile_CheckArray(record, 1, recordSize, what)) {
                // Offset 0 short-circuits the range check above, so it needs a message of its own.
                if (record == 0) DataFile_Damaged("a room's %s list names a record at offset 0", what);
                return false;
            }
            // Offsets are appended and the vector is not cleared first, so a caller that reuses
            // one must empty it.
            records.push_back(record);
        }
        return true;
    }

    // A text offset (0: none); false when it names no text inside the block.
    bool Name(uint32_t at, const char*& name) const
    {
        const uint32_t offset = U32(at);
        name = offset != 0 ? DataFile_Text(offset, "layer name") : nullptr;
        return offset == 0 || name != nullptr;
    }

    // Expects the 36 common bytes at r to have been checked by List. The fields past them depend
    // on the type, so each Read method below checks its own extent.
    bool ReadLayer(uint64_t r)
    {
        const char* name = nullptr;
        if (!Name(uint32_t(r), name)) return false;
        const uint32_t type = U32(r + 8);
        // A room without layer state has nowhere to put the layer; the record is skipped and this
        // does not count as damage.
        if (Layer_RoomState(m_room) == nullptr) return true;
        Layer* layer = Layer_TakeLayer();
        layer->name = name;
        layer->id = I32(r + 4);
        layer->depth = I32(r + 12);
        layer->xOffset = F32(r + 16);
        layer->yOffset = F32(r + 20);
        layer->hspeed = F32(r + 24);
        layer->vspeed = F32(r + 28);
        layer->visible = U32(r + 32) != 0;
        // The result is held back until the layer has been inserted, so a layer whose body fails
        // to read is still linked into the room instead of being lost.
        bool read = true;
        switch (type) {
        case LAYER_BACKGROUND: read = ReadBackground(layer, r); break;
        case LAYER_INSTANCES: read = ReadInstances(layer, r); break;
        case LAYER_ASSETS: read = ReadAssets(layer, r); break;
        case LAYER_TILEMAP: read = ReadTilemap(layer, r); break;
        default: break;
        }
        Layer_InsertByDepth(m_room, layer);
        // This maximum is shared by all rooms and is not reset here, so it ends up covering the
        // ids of each room loaded so far.
        g_layers.largestLoadedLayerId = std::max(g_layers.largestLoadedLayerId, layer->id);
        return read;
    }

    bool ReadBackground(Layer* layer, uint64_t r)
    {
        // List vouched for just the first 36 bytes, and the background fields run on to 72.
        if (!DataFile_CheckArray(r, 1, BACKGROUND_RECORD_SIZE, "background layer")) return false;
        BackgroundElement* e = Layer_NewBackgroundElement();
        LayerBackground* b = e->data = new LayerBackground;
        b->visible = U32(r + 36) != 0;
        b->foreground = U32(r + 40) != 0;
        b->sprite = I32(r + 44);
        b->htiled = U32(r + 48) != 0;
        b->vtiled = U32(r + 52) != 0;
        const uint32_t colour = U32(r + 60);
        b->blend = colour & 0xFFFFFF;
        b->alpha = AlphaOf(colour);
        b->imageIndex = F32(r + 64);
        b->imageSpeed = F32(r + 68);
        const CSprite* sprite = Sprite_ByIndex(b->sprite);
        // A non-zero word at 56 asks for the sprite to be stretched over the room: a 256 pixel
        // wide sprite in a 1024 pixel wide room gets xscale 4. A missing sprite or a zero size
        // leaves the default scale and avoids a division by zero.
        if (U32(r + 56) != 0 && sprite != nullptr) {
            if (sprite->m_width > 0) b->xscale = float(m_room->m_width) / float(sprite->m_width);
            if (sprite->m_height > 0) b->yscale = float(m_room->m_height) / float(sprite->m_height);
        }
        e->name = layer->name;
        Layer_AddNewElement(m_room, layer, e, false);
        return true;
    }

    // Unlike the asset lists, the ids lie inside the layer record itself: a count at 36, then one
    // word per instance from 40.
    bool ReadInstances(Layer* layer, uint64_t r)
    {
        uint32_t count = 0;
        if (!DataFile_U32(r + 36, count, "instance layer") || !DataFile_CheckArray(r + 40, count, 4, "instance layer"))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            InstanceElement* e = Layer_NewInstanceElement();
            // Just the id is stored, as the instance need not exist yet. BindInstanceElement looks
            // it up when the room starts.
            e->instanceId = I32(r + 40 + 4 * uint64_t(i));
            Layer_AddNewElement(m_room, layer, e, false);
        }
        return true;
    }

    bool ReadAssets(Layer* layer, uint64_t r)
    {
        // The two words after the common part are offsets of a tile list and a sprite list. Either
        // may be 0, which means that list is absent.
        if (!DataFile_CheckArray(r, 1, LAYER_RECORD_SIZE + 8, "asset layer")) return false;
        std::vector<uint32_t> records;
        if (U32(r + 36) != 0 && !List(U32(r + 36), LEGACY_TILE_SIZE, "asset layer tiles", records)) return false;
        for (uint64_t t : records) {
            TileElement* e = Layer_NewTileElement();
            e->visible = 1;
            e->x = float(I32(t));
            e->y = float(I32(t + 4));
            e->background = I32(t + 8);
            e->left = I32(t + 12);
            e->top = I32(t + 16);
            e->width = I32(t + 20);
            e->height = I32(t + 24);
            e->xscale = F32(t + 36);
            e->yscale = F32(t + 40);
            const uint32_t colour = U32(t + 44);
            e->blend = colour & 0xFFFFFF;
            e->alpha = AlphaOf(colour);
            Layer_AddNewElement(m_room, layer, e, false);
        }
        // List appends, so without this the tile offsets would be read again as sprite records.
        records.clear();
        if (U32(r + 40) != 0 && !List(U32(r + 40), SPRITE_RECORD_SIZE, "asset layer sprites", records)) return false;
        for (uint64_t s : records) {
            SpriteElement* e = Layer_NewSpriteElement();
            if (!Name(uint32_t(s), e->name)) {
                // The element is attached even though its name is bad, so that it belongs to the
                // layer and goes when the layer does.
                Layer_AddNewElement(m_room, layer, e, false);
                return false;
            }
            e->sprite = I32(s + 4);
            e->x = float(I32(s + 8));
            e->y = float(I32(s + 12));
            e->xscale = F32(s + 16);
            e->yscale = F32(s + 20);
            const uint32_t colour = U32(s + 24);
            e->blend = colour & 0xFFFFFF;
            e->alpha = AlphaOf(colour);
            e->imageSpeed = F32(s + 28);
            e->imageIndex = F32(s + 32);
            e->angle = F32(s + 36);
            Layer_AddNewElement(m_room, layer, e, false);
        }
        return true;
    }

    bool ReadTilemap(Layer* layer, uint64_t r)
    {
        if (!DataFile_CheckArray(r, 1, LAYER_RECORD_SIZE + 12, "tilemap layer")) return false;
        const int32_t width = I32(r + 40), height = I32(r + 44);
        // The sign test must come before the casts, which would turn -1 into a huge count. The
        // product is 64-bit because 65536 x 65536 would come out as 0 in 32 bits and pass the
        // check.
        if (width < 0 || height < 0 ||
            !DataFile_CheckArray(r + 48, uint64_t(width) * uint64_t(height), 4, "tilemap layer cells")) {
            DataFile_Damaged("a tilemap layer of %d x %d cells does not fit the file", width, height);
            return false;
        }
        TilemapElement* e = Layer_NewTilemapElement();
        e->tileset = I32(r + 36);
        e->width = width;
        e->height = height;
        uint8_t* cells = g_DataFile.base + r + 48;
        if (reinterpret_cast<uintptr_t>(cells) % alignof(uint32_t) == 0) {
            // Aligned cells are used in place. The element does not own them, the data block must
            // outlive it, and a write to a cell changes the block itself.
            e->cells = reinterpret_cast<uint32_t*>(cells);
        } else {
            // Cells at an odd address are copied; the tilemap then owns them.
            e->cells = new uint32_t[size_t(width) * size_t(height)];
            std::memcpy(e->cells, cells, size_t(width) * size_t(height) * 4);
        }
        e->name = layer->name;
        Layer_AddNewElement(m_room, layer, e, false);
        return true;
    }

    RoomObject* m_room;
};

// ---------------------------------------------------------------------------
// Copies.

LayerBackground* CopyBackground(const LayerBackground* source)
{
    return source != nullptr ? new LayerBackground(*source) : nullptr;
}

// A new element of the same kind, id and name, with the kind's own data copied.
LayerElement* CopyElement(const LayerElement* source)
{
    // Null means there is nothing worth copying, and Layer_CopyRoomLayers then skips the element.
    // That caller also fills in the id and name and links the copy; the cases here handle just the
    // data of the kind.
    switch (source->kind) {
    case ELEMENT_BACKGROUND: {
        const auto* s = static_cast<const BackgroundElement*>(source);
        if (s->data == nullptr) return nullptr;
        BackgroundElement* e = Layer_NewBackgroundElement();
        e->data = CopyBackground(s->data);
        return e;
    }
    case ELEMENT_INSTANCE: {
        InstanceElement* e = Layer_NewInstanceElement();
        // The instance pointer is not carried over, so the copy starts unbound and finds its own
        // instance through the id.
        e->instanceId = static_cast<const InstanceElement*>(source)->instanceId;
        return e;
    }
    case ELEMENT_OLD_TILEMAP: {
        const auto* s = static_cast<const OldTilemapElement*>(source);
        // An old tilemap may hold its tiles as a table from the file, as bound blocks, or as both;
        // with neither it is dropped.
        if (s->tileTable == nullptr && s->blocksHead == nullptr) return nullptr;
        OldTilemapElement* e = Layer_NewOldTilemapElement();
        if (s->tileTable != nullptr) e->tileTable = new std::vector<RoomTileRecord>(*s->tileTable);
        e->tileCount = s->tileCount;
        for (const TileBlock* b = s->blocksHead; b != nullptr; b = b->next) {
            TileBlock* copy = Layer_TakeTileBlock();
            std::memcpy(copy->tiles, b->tiles, sizeof b->tiles);
            copy->count = b->count;
            // The copy is appended at the tail, which keeps the blocks, and so the tiles in them,
            // in the source's order.
            copy->previous = e->blocksTail;
            (e->blocksTail ? e->blocksTail->next : e->blocksHead) = copy;
            e->blocksTail = copy;
            ++e->blockCount;
        }
        // Copied blocks already hold the tiles. Marking the element bound makes Layer_BindElement
        // pass over it; otherwise BindOldTilemap would append a second set from the table. With a
        // table alone it stays unbound and gets its blocks at room start.
        e->bound = s->blocksHead != nullptr;
        return e;
    }
    case ELEMENT_SPRITE: {
        SpriteElement* e = Layer_NewSpriteElement();
        const auto* s = static_cast<const SpriteElement*>(source);
        e->sprite = s->sprite;
        e->imageIndex = s->imageIndex;
        e->imageSpeed = s->imageSpeed;
        e->xscale = s->xscale;
        e->yscale = s->yscale;
        e->angle = s->angle;
        e->blend = s->blend;
        e->alpha = s->alpha;
        e->x = s->x;
        e->y = s->y;
        return e;
    }
    case ELEMENT_TILEMAP: {
        TilemapElement* e = Layer_NewTilemapElement();
        const auto* s = static_cast<const TilemapElement*>(source);
        e->tileset = s->tileset;
        e->x = s->x;
        e->y = s->y;
        e->width = s->width;
        e->height = s->height;
        if (s->cells != nullptr) {
            // A negative size counts as 0, as its cast to size_t would ask for an enormous array.
            const size_t count = size_t(std::max(0, s->width)) * size_t(std::max(0, s->height));
            // The copy gets its own array even when the source's cells lie in the data block, so
            // edits in one room do not show in the other.
            e->cells = new uint32_t[count];
            std::memcpy(e->cells, s->cells, count * 4);
        }
        return e;
    }
    case ELEMENT_PARTICLE_SYSTEM: {
        ParticleSystemElement* e = Layer_NewParticleSystemElement();
        // The copy refers to the same particle system as the source; the system itself is not
        // duplicated.
        e->system = static_cast<const ParticleSystemElement*>(source)->system;
        return e;
    }
    case ELEMENT_TILE: {
        TileElement* e = Layer_NewTileElement();
        const auto* s = static_cast<const TileElement*>(source);
        *static_cast<TileElement*>(e) = *s;
        // The assignment above also copied the shared base part, including the list link and bound
        // flag of the source. Resetting it keeps the copy from pointing into the source's list,
        // and the kind must then be set again.
        static_cast<LayerElement&>(*e) = LayerElement{};
        e->kind = ELEMENT_TILE;
        return e;
    }
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Binding.

void ClearInstanceLayer(CInstance* instance)
{
    instance->m_onLayer = 0;
    instance->layer = -1;
}

// The element that points at the instance on the layer, or null.
InstanceElement* InstanceElementOf(Layer* layer, const CInstance* instance)
{
    for (LayerElement* e = layer->head; e != nullptr; e = e->next)
        if (e->kind == ELEMENT_INSTANCE && static_cast<InstanceElement*>(e)->instance == instance)
            return static_cast<InstanceElement*>(e);
    return nullptr;
}

void BindInstanceElement(RoomObject* room, Layer* layer, InstanceElement* e)
{
    // A negative id or one with no live instance leaves the element unbound, so a later
    // Layer_BindElement call tries again.
    CInstance* instance = e->instanceId >= 0 ? InstanceMap::Find(e->instanceId) : nullptr;
    if (instance == nullptr) return;
    // An instance belongs to one element at a time, so the older one goes first, even if it is on
    // this same layer. The new element cannot be found by that search because its instance pointer
    // is not set yet.
    if (instance->layer != -1 && instance->m_onLayer) {
        Layer* old = Layer_FindById(room, instance->layer);
        InstanceElement* previous = old != nullptr ? InstanceElementOf(old, instance) : nullptr;
        if (previous != nullptr) Layer_RemoveElement(room, old, previous);
    }
    // Both sides are written after the removal above, so that any clearing of the instance's layer
    // state done there cannot undo them.
    e->instance = instance;
    instance->layer = layer->id;
    instance->m_onLayer = 1;
    e->bound = 1;
}

// Appends to the block list, so the list must be empty on entry; the bound flag checked in
// Layer_BindElement and the clearing in ReturnBlocks see to that.
void BindOldTilemap(OldTilemapElement* e)
{
    const std::vector<RoomTileRecord>* table = e->tileTable;
    e->tileCount = table != nullptr ? int32_t(table->size()) : 0;
    for (int32_t i = 0; i < e->tileCount; ++i) {
        // A new block starts at each 32nd tile. A table of 70 tiles opens blocks at 0, 32 and 64,
        // with counts of 32, 32 and 6.
        if (i % 32 == 0) {
            TileBlock* block = Layer_TakeTileBlock();
            block->previous = e->blocksTail;
            (e->blocksTail ? e->blocksTail->next : e->blocksHead) = block;
            e->blocksTail = block;
            ++e->blockCount;
        }
        const RoomTileRecord& t = (*table)[size_t(i)];
        // The packed colour is split as in the file reader: the low 24 bits are the blend, the top
        // byte over 255 the alpha.
        e->blocksTail->tiles[i % 32] = RoomTile{float(t.x), float(t.y), t.background, t.sourceX, t.sourceY,
                                                t.width, t.height, float(t.depth), t.id, t.xscale, t.yscale,
                                                t.colour & 0xFFFFFF, float(t.colour >> 24) / 255.0f, 1};
        e->blocksTail->count = uint32_t(i % 32 + 1);
    }
    e->bound = 1;
}

void ReturnBlocks(OldTilemapElement* e)
{
    while (TileBlock* block = e->blocksHead) {
        // The head moves on before the block is handed back, since its link must not be read once
        // the pool has it.
        e->blocksHead = block->next;
        Layer_ReturnTileBlock(block);
    }
    e->blocksTail = nullptr;
    // The tile table is left alone, so the next bind can rebuild the blocks from it.
    e->blockCount = 0;
}

} // namespace

bool Layer_LoadFromRoomData(RoomObject* room, uint32_t layerListOffset)
{
    // No room or a zero offset means there are no layers to read, which is a success and not
    // damage.
    if (room == nullptr || layerListOffset == 0) return true;
    // The pools must be set up before the reader takes its first layer or element.
    Layer_InitPools();
    return LayerRecordReader(room).ReadList(layerListOffset);
}

void Layer_CopyRoomLayers(RoomObject* destination, const RoomObject* source)
{
    RoomLayers* to = Layer_RoomState(destination);
    const RoomLayers* from = Layer_RoomState(source);
    if (to == nullptr || from == nullptr) return;
    // The destination's own layers go before the source is read, so the two must be different
    // rooms.
    Layer_FreeRoomLayers(destination);
    for (const Layer* s = from->head; s != nullptr; s = s->next) {
        Layer* layer = Layer_TakeLayer();
        layer->id = s->id;
        layer->depth = s->depth;
        layer->xOffset = s->xOffset;
        layer->yOffset = s->yOffset;
        layer->hspeed = s->hspeed;
        layer->vspeed = s->vspeed;
        layer->visible = s->visible;
        layer->beginScript = s->beginScript;
        layer->endScript = s->endScript;
        layer->shader = s->shader;
        // Text inside the game data can be shared by both layers. Other names are duplicated so
        // that each layer has a string of its own to release.
        layer->name = s->name == nullptr || Layer_InGameData(s->name) ? s->name : strdup(s->name);
        // Layers are appended in the source's order, which keeps its depth order without sorting
        // again.
        layer->previous = to->tail;
        (to->tail ? to->tail->next : to->head) = layer;
        to->tail = layer;
        ++to->count;
        to->layerIds.Insert(layer->id, layer);
        for (const LayerElement* e = s->head; e != nullptr; e = e->next) {
            LayerElement* copy = CopyElement(e);
            if (copy == nullptr) continue;
            copy->id = e->id;
            // Copies of old tilemaps are left nameless; the other kinds take the source's name.
            copy->name = e->kind == ELEMENT_OLD_TILEMAP ? nullptr : e->name;
            Layer_AddElement(destination, layer, copy);
        }
    }
}

// Does nothing for a bound element, so repeated calls neither move an instance again nor add tile
// blocks twice. The kinds with no link to resolve are just marked.
void Layer_BindElement(RoomObject* room, Layer* layer, LayerElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->bound) return;
    switch (element->kind) {
    case ELEMENT_INSTANCE: BindInstanceElement(room, layer, static_cast<InstanceElement*>(element)); break;
    case ELEMENT_OLD_TILEMAP: BindOldTilemap(static_cast<OldTilemapElement*>(element)); break;
    case ELEMENT_BACKGROUND:
    case ELEMENT_SPRITE:
    case ELEMENT_TILEMAP:
    case ELEMENT_PARTICLE_SYSTEM:
    case ELEMENT_TILE: element->bound = 1; break;
    default: break;
    }
}

void Layer_UnbindElement(LayerElement* element)
{
    if (element == nullptr) return;
    if (element->kind == ELEMENT_INSTANCE) {
        auto* e = static_cast<InstanceElement*>(element);
        if (e->instance != nullptr) {
            // The instance is looked up by id and not reached through the stored pointer, which
            // may outlive it. The pointer tells just whether this element was tied to an instance;
            // if not, the instance's layer state is left alone.
            CInstance* instance = InstanceMap::Find(e->instanceId);
            if (instance != nullptr) ClearInstanceLayer(instance);
        }
        e->instance = nullptr;
    } else if (element->kind == ELEMENT_OLD_TILEMAP) {
        ReturnBlocks(static_cast<OldTilemapElement*>(element));
    }
    element->bound = 0;
}

// Elements are bound first so that instances named by the room's layers land there. The pass over
// live instances afterwards places the rest, because Layer_AddInstance ignores those already on a
// layer.
void Layer_PrepareRoom(RoomObject* room)
{
    RoomLayers* s = Layer_RoomState(room);
    if (!g_NewBehaviour || s == nullptr) return;
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next) {
        layer->clock.Reset();
        for (LayerElement* e = layer->head; e != nullptr;) {
            LayerElement* next = e->next; // binding an instance may remove an older element of it
            Layer_BindElement(room, layer, e);
            e = next;
        }
    }
    // The instances are gathered first, so the walk over the map is finished before layers and
    // elements start to change.
    std::vector<CInstance*> live;
    InstanceMap::ForEach([&live](CInstance* instance) { live.push_back(instance); });
    for (CInstance* instance : live) Layer_AddInstance(room, instance);
    // One instance is shared through g_layers and lasts until Layer_EndRoom deletes it; the null
    // test stops a second start from leaking the first.
    if (g_layers.scriptInstance == nullptr) g_layers.scriptInstance = new CInstance(0, 0, 0, -1, false);
}

// Breaks the ties to instances and returns tile blocks, but leaves the layers and elements in the
// room. Unbinding does not unlink an element, so the plain walk along next holds.
void Layer_EndRoom(RoomObject* room)
{
    if (RoomLayers* s = Layer_RoomState(room))
        for (Layer* layer = s->head; layer != nullptr; layer = layer->next)
            for (LayerElement* e = layer->head; e != nullptr; e = e->next) Layer_UnbindElement(e);
    delete g_layers.scriptInstance;
    g_layers.scriptInstance = nullptr;
}

// Returns null when nothing was added, which includes an instance that is already on a layer.
InstanceElement* Layer_AddInstance(RoomObject* room, CInstance* instance)
{
    if (!g_NewBehaviour || Layer_RoomState(room) == nullptr || instance == nullptr || instance->m_onLayer)
        return nullptr;
    Layer* target;
    if (instance->layer == -1) {
        // The fraction is cut towards zero: depth 10.7 looks for a layer at 10, and -0.5 for one
        // at 0. A layer is made if none is found.
        const int32_t depth = static_cast<int32_t>(instance->depth);
        target = Layer_FindAtDepth(room, depth, true);
        if (target == nullptr) target = Layer_CreateManaged(room, depth);
    } else {
        target = Layer_FindById(room, instance->layer);
        // An instance that asks for a layer this room lacks is not moved to another; it stays
        // without one.
        if (target == nullptr) return nullptr;
    }
    return Layer_CreateInstanceElement(room, target, instance);
}

InstanceElement* Layer_CreateInstanceElement(RoomObject* room, Layer* layer, CInstance* instance)
{
    if (Layer_RoomState(room) == nullptr || layer == nullptr || instance == nullptr || instance->m_onLayer)
        return nullptr;
    InstanceElement* e = Layer_NewInstanceElement();
    e->instanceId = instance->id;
    e->instance = instance;
    e->id = g_layers.nextElementId++;
    // The instance and the element are tied together by hand and marked bound here, so a later
    // Layer_BindElement call has nothing left to do.
    instance->layer = layer->id;
    instance->m_onLayer = 1;
    e->bound = 1;
    Layer_AddElement(room, layer, e);
    return e;
}

void Layer_RemoveInstanceElement(RoomObject* room, Layer* layer, CInstance* instance)
{
    if (layer == nullptr || instance == nullptr) return;
    if (InstanceElement* e = InstanceElementOf(layer, instance)) {
        e->instance = nullptr; // the instance's state is cleared here, not through the id
        Layer_RemoveElement(room, layer, e);
    }
    // The state is cleared even if no element was found, so the instance can be placed again.
    ClearInstanceLayer(instance);
    // A managed layer is destroyed with its last element. Callers must not use the layer pointer
    // after this call.
    if (layer->managed && layer->elementCount == 0) Layer_Destroy(room, layer->id);
}

void Layer_RemoveInstance(RoomObject* room, CInstance* instance)
{
    if (instance == nullptr || !instance->m_onLayer) return;
    Layer* layer = Layer_FindById(room, instance->layer);
    if (layer != nullptr) Layer_RemoveInstanceElement(room, layer, instance);
    else ClearInstanceLayer(instance);
}

// Matches on the stored id, so it also finds an element that was never bound to a live instance.
void Layer_RemoveInstanceElementById(RoomObject* room, int32_t instanceId)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr) return;
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next)
        for (LayerElement* e = layer->head; e != nullptr; e = e->next)
            if (e->kind == ELEMENT_INSTANCE && static_cast<InstanceElement*>(e)->instanceId == instanceId) {
                Layer_RemoveElement(room, layer, e);
                if (layer->managed && layer->elementCount == 0) Layer_Destroy(room, layer->id);
                // Both the element and its layer may be gone by now, so the walk cannot continue;
                // just the first match is removed.
                return;
            }
}

void Layer_InstanceDepthChanged(RoomObject* room, CInstance* instance)
{
    if (instance == nullptr || !instance->m_onLayer) return;
    Layer* layer = Layer_FindById(room, instance->layer);
    if (layer == nullptr) return;
    const int32_t depth = static_cast<int32_t>(instance->depth);
    // Whole depths are compared, so a change from 100.2 to 100.9 on layer depth 100 moves nothing.
    if (depth == layer->depth) return;
    // When the instance is alone on its layer the layer itself changes depth and keeps its id.
    // With company, moving the layer would drag the others along, so the instance leaves and is
    // placed again by depth.
    if (layer->elementCount == 1 && InstanceElementOf(layer, instance) != nullptr) {
        Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    // The value -1 makes Layer_AddInstance choose by depth rather than go back to the old layer's
    // id.
    instance->layer = -1;
    Layer_AddInstance(room, instance);
}

// Scans the layers from the head and returns the first one whose element stores the id, bound or
// not; -1 means none.
int32_t Layer_FindInstanceLayer(RoomObject* room, int32_t instanceId)
{
    RoomLayers* s = Layer_RoomState(room);
    if (s == nullptr) return -1;
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next)
        for (LayerElement* e = layer->head; e != nullptr; e = e->next)
            if (e->kind == ELEMENT_INSTANCE && static_cast<InstanceElement*>(e)->instanceId == instanceId)
                return layer->id;
    return -1;
}

void Layer_UpdateRoom(RoomObject* room)
{
    RoomLayers* s = Layer_RoomState(room);
    if (!g_NewBehaviour || s == nullptr) return;
    for (Layer* layer = s->head; layer != nullptr; layer = layer->next) {
        layer->clock.Tick();
        // Image speeds are per second and divided by this rate: a speed of 15 at 60 steps a second
        // adds 0.25. A rate of 0 leaves the images still. The layer offsets above move by their
        // full speed on each call, whatever the rate.
        const double rate = layer->clock.GetFPS();
        layer->xOffset += layer->hspeed;
        layer->yOffset += layer->vspeed;
        for (LayerElement* e = layer->head; e != nullptr; e = e->next) {
            if (e->kind == ELEMENT_BACKGROUND) {
                LayerBackground* b = static_cast<BackgroundElement*>(e)->data;
                if (b != nullptr && rate != 0) b->imageIndex += float(b->imageSpeed / rate);
            } else if (e->kind == ELEMENT_SPRITE) {
                auto* sprite = static_cast<SpriteElement*>(e);
                if (rate != 0) sprite->imageIndex += float(sprite->imageSpeed / rate);
            } else if (e->kind == ELEMENT_TILEMAP) {
                auto* tilemap = static_cast<TilemapElement*>(e);
                const Background* tileset = Background_Get(tilemap->tileset);
                // Both values are divisors below, so both must be above zero. With a frame time of
                // 100 and 3 frames, an accumulated 250 gives 2 % 3, frame 2, and 350 gives 3 % 3,
                // back to frame 0.
                if (tileset != nullptr && tileset->m_frameTime > 0 && tileset->m_framesPerTile > 0)
                    tilemap->frame =
                        int32_t((layer->clock.m_accumulated / tileset->m_frameTime) % tileset->m_framesPerTile);
            }
        }
    }
}

// Connects the layer code to tables through which other code calls it. Layers cross them as
// untyped pointers, so a pointer passed back in must be a real, non-null Layer where the hook
// reads its fields.
void Layer_InstallHooks()
{
    g_roomHooks.layerInitMaps = Layer_InitRoom;
    // The names cross over here: layerFreeRoom frees the layers of a room, while layerFreeMaps
    // calls Layer_FreeRoom.
    g_roomHooks.layerFreeRoom = Layer_FreeRoomLayers;
    g_roomHooks.layerFreeMaps = Layer_FreeRoom;
    g_roomHooks.layerLoadFromRoomData = Layer_LoadFromRoomData;
    g_roomHooks.layerCopyRoomLayers = Layer_CopyRoomLayers;
    g_roomHooks.layerAddInstance = [](RoomObject* room, CInstance* instance) { Layer_AddInstance(room, instance); };
    g_roomHooks.layerCreateInstanceElement = [](RoomObject* room, void* layer, CInstance* instance) {
        Layer_CreateInstanceElement(room, static_cast<Layer*>(layer), instance);
    };
    g_roomHooks.layerRemoveInstance = Layer_RemoveInstance;
    g_roomHooks.layerFindInstanceLayer = Layer_FindInstanceLayer;
    g_roomHooks.layerDepth = [](void* layer) { return float(static_cast<Layer*>(layer)->depth); };
    g_roomHooks.updateLayers = Layer_UpdateRoom;
    g_builtinServices.layerFindById = [](RoomObject* room, int32_t id) -> void* { return Layer_FindById(room, id); };
    g_builtinServices.layerFindByName = [](RoomObject* room, const char* name) -> void* {
        return Layer_FindByName(room, name);
    };
    g_builtinServices.layerId = [](void* layer) { return static_cast<Layer*>(layer)->id; };
    g_builtinServices.layerIsManaged = [](void* layer) { return static_cast<Layer*>(layer)->managed != 0; };
    g_builtinServices.layerInstanceDepthChanged = Layer_InstanceDepthChanged;
    // Particle hooks carry no room, so they act on the current one. The result is -1 when that
    // room has no layer state, and an element must be removed while its own room is current.
    g_particleLayerHooks.addElement = [](int32_t system, int32_t depth) {
        RoomObject* room = g_currentRoom.room;
        if (Layer_RoomState(room) == nullptr) return -1;
        ParticleSystemElement* e = Layer_NewParticleSystemElement();
        e->system = system;
        return Layer_AddElementAtDepth(room, depth, e, true, true);
    };
    g_particleLayerHooks.removeElement = [](int32_t elementId) {
        Layer_RemoveElementById(g_currentRoom.room, elementId, true);
    };
}
