// Room layers: a room's drawable content as a depth-ordered list of layers,
// each holding elements of seven kinds (backgrounds, instances, old-style
// tilemaps, sprites, tilemaps, particle systems, tiles). Layers and elements
// come from pools, carry ids (layer ids and element ids are separate number
// spaces) and are found through two Robin Hood id maps per room. The room's
// life (loading, copies, room start and end, instances on layers, the step's
// update) is in Room_LayersRoom.cpp. Main thread only.
#pragma once

#include "Platform/GameClock.h"
#include "Room/Room_Class.h"

#include <cstdint>

class CInstance;
struct Layer;

enum LayerElementKind : uint32_t {
    ELEMENT_BACKGROUND = 1,
    ELEMENT_INSTANCE = 2,
    ELEMENT_OLD_TILEMAP = 3,
    ELEMENT_SPRITE = 4,
    ELEMENT_TILEMAP = 5,
    ELEMENT_PARTICLE_SYSTEM = 6,
    ELEMENT_TILE = 7,
};

// The header every element kind starts with.
struct LayerElement {
    uint32_t kind = 0;
    int32_t id = -1;
    uint8_t bound = 0;
    const char* name = nullptr; // never owned: game data or the layer's name
    Layer* layer = nullptr;
    LayerElement* next = nullptr;
    LayerElement* previous = nullptr;
};

struct LayerBackground {
    uint8_t visible = 1, foreground = 0;
    int32_t sprite = -1;
    uint8_t htiled = 0, vtiled = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 1; // frames per second
};

struct BackgroundElement : LayerElement {
    LayerBackground* data = nullptr; // owned
};

struct InstanceElement : LayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr; // set while bound
};

// 32 legacy tile draw entries of an old-style tilemap.
struct TileBlock {
    RoomTile tiles[32];
    uint32_t count = 0;
    TileBlock* next = nullptr;
    TileBlock* previous = nullptr;
};

struct OldTilemapElement : LayerElement {
    std::vector<RoomTileRecord>* tileTable = nullptr; // owned
    int32_t tileCount = 0;
    TileBlock* blocksHead = nullptr; // from the block pool while bound
    TileBlock* blocksTail = nullptr;
    int32_t blockCount = 0;
};

struct SpriteElement : LayerElement {
    int32_t sprite = -1;
    float imageIndex = 0, imageSpeed = 1;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
};

// Cell values: bits 0-18 the tile index (0 empty), 28 mirror, 29 flip, 30 rotate.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000, TILE_FLIP = 0x20000000, TILE_ROTATE = 0x40000000;
constexpr uint32_t TILEMAP_DEFAULT_MASK = 0x7FFFFFFF;

struct TilemapElement : LayerElement {
    int32_t tileset = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0; // in cells
    int32_t frame = 0;             // animation frame, set once a step
    uint32_t* cells = nullptr;     // width × height, row after row
    uint32_t mask = TILEMAP_DEFAULT_MASK;
};

struct ParticleSystemElement : LayerElement {
    int32_t system = -1;
};

struct TileElement : LayerElement {
    uint8_t visible = 0;
    int32_t background = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    int32_t left = 0, top = 0;
};

struct Layer {
    int32_t id = -1;
    int32_t depth = 0;
    float xOffset = 0, yOffset = 0;
    float hspeed = 0, vspeed = 0;
    uint8_t visible = 1;
    uint8_t managed = 0;
    const char* name = nullptr; // owned unless it lies in the game data
    int32_t beginScript = -1, endScript = -1;
    int32_t shader = -1;
    GameClock clock;
    LayerElement* head = nullptr;
    LayerElement* tail = nullptr;
    int32_t elementCount = 0;
    Layer* next = nullptr;
    Layer* previous = nullptr;
};

// An open-addressing map from 32-bit ids to records with Robin Hood probing
// and backward-shift removal; the capacity is a power of two and doubles
// once the count passes 0.8 of it.
class IdMap {
public:
    explicit IdMap(int32_t capacity = 128);
    ~IdMap();
    IdMap(const IdMap&) = delete;
    IdMap& operator=(const IdMap&) = delete;

    void Insert(int32_t key, void* value);
    void* Find(int32_t key) const;
    void Remove(int32_t key);
    // Empties the map, keeping its capacity.
    void Clear();
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    struct Slot {
        int32_t key;
        void* value;
        uint32_t hash; // 0: empty
    };
    static uint32_t Hash(int32_t key) { return (uint32_t(key) + 1) & 0x7FFFFFFF; }
    int32_t Distance(int32_t slot) const { return (m_capacity + slot - int32_t(m_slots[slot].hash & m_mask)) & m_mask; }
    int32_t FindSlot(int32_t key) const;
    void Allocate(int32_t capacity);
    void Grow();

    Slot* m_slots = nullptr;
    int32_t m_capacity = 0, m_count = 0, m_threshold = 0;
    uint32_t m_mask = 0;
};

// A room's layers: the depth-ordered list, the two id maps and the element
// last found by id.
struct RoomLayers {
    Layer* head = nullptr;
    Layer* tail = nullptr;
    int32_t count = 0;
    IdMap layerIds;
    IdMap elementIds;
    LayerElement* lastFound = nullptr;
};

// The layer runtime's process-wide state.
struct LayerState {
    int32_t nextElementId = 0;
    int32_t lastLayerId = 0;
    int32_t largestLoadedLayerId = 0;
    uint32_t tilemapGlobalMask = TILEMAP_DEFAULT_MASK;
    // Scripts may aim the layer built-ins at a room template (-1: the live room).
    int32_t targetRoom = -1;
    // layer_force_draw_depth: every layer drawn at one depth.
    bool forceDrawDepth = false;
    int32_t forcedDepth = 0;
    // Self and other of layer begin and end scripts, from room start to room end.
    CInstance* scriptInstance = nullptr;
};
extern LayerState g_layers;

// Pools: made on first need; Layer_FreePools releases them (and the
// layer-script instance) at program end.
void Layer_InitPools();
void Layer_FreePools();
// Back to the start values of a new run (ids, masks, target room, forced depth).
void Layer_ResetState();

// A room's layer state; null for a null room or a room made without it.
RoomLayers* Layer_RoomState(const RoomObject* room);
void Layer_InitRoom(RoomObject* room, int32_t capacity);
void Layer_FreeRoom(RoomObject* room);
bool Layer_RoomHasLayers(const RoomObject* room);
// True when the text or record lies inside the loaded game data.
bool Layer_InGameData(const void* pointer);

Layer* Layer_Create(RoomObject* room, int32_t depth, const char* name);
Layer* Layer_CreateManaged(RoomObject* room, int32_t depth);
void Layer_InsertByDepth(RoomObject* room, Layer* layer);
void Layer_SetDepth(RoomObject* room, Layer* layer, int32_t depth, bool merge);
void Layer_Destroy(RoomObject* room, int32_t layerId);
void Layer_FreeRoomLayers(RoomObject* room);
Layer* Layer_FindById(RoomObject* room, int32_t id);
Layer* Layer_FindByName(RoomObject* room, const char* name);
Layer* Layer_FindAtDepth(RoomObject* room, int32_t depth, bool managedOnly);

void Layer_AddElement(RoomObject* room, Layer* layer, LayerElement* element);
int32_t Layer_AddNewElement(RoomObject* room, Layer* layer, LayerElement* element, bool bind);
int32_t Layer_AddElementAtDepth(RoomObject* room, int32_t depth, LayerElement* element, bool bind, bool managed);
LayerElement* Layer_FindElement(RoomObject* room, int32_t id, Layer** layerOut = nullptr);
LayerElement* Layer_FindElementOnLayer(Layer* layer, int32_t id);
LayerElement* Layer_FindElementByName(Layer* layer, const char* name);
void Layer_RemoveElement(RoomObject* room, Layer* layer, LayerElement* element);
void Layer_RemoveElementById(RoomObject* room, int32_t elementId, bool destroyEmpty);
void Layer_MoveElement(RoomObject* room, LayerElement* element, Layer* target);

// Elements taken from their pools with their defaults (the kind is set; the
// id is -1 until the element is added).
LayerElement* Layer_NewElement(uint32_t kind);
BackgroundElement* Layer_NewBackgroundElement();
InstanceElement* Layer_NewInstanceElement();
OldTilemapElement* Layer_NewOldTilemapElement();
SpriteElement* Layer_NewSpriteElement();
TilemapElement* Layer_NewTilemapElement();
ParticleSystemElement* Layer_NewParticleSystemElement();
TileElement* Layer_NewTileElement();
// A layer record with its defaults, not yet in any room (room data and copies
// give it its id and insert it).
Layer* Layer_TakeLayer();
TileBlock* Layer_TakeTileBlock();
void Layer_ReturnTileBlock(TileBlock* block);

// Room life (Room_LayersRoom.cpp).
// False (the file marked damaged) when a record does not fit the data file.
bool Layer_LoadFromRoomData(RoomObject* room, uint32_t layerListOffset);
void Layer_CopyRoomLayers(RoomObject* destination, const RoomObject* source);
void Layer_PrepareRoom(RoomObject* room);
void Layer_EndRoom(RoomObject* room);
void Layer_BindElement(RoomObject* room, Layer* layer, LayerElement* element);
void Layer_UnbindElement(LayerElement* element);
InstanceElement* Layer_AddInstance(RoomObject* room, CInstance* instance);
InstanceElement* Layer_CreateInstanceElement(RoomObject* room, Layer* layer, CInstance* instance);
void Layer_RemoveInstance(RoomObject* room, CInstance* instance);
// Removes the element pointing at the instance from the layer (a managed
// layer left empty goes too) and clears the instance's layer state.
void Layer_RemoveInstanceElement(RoomObject* room, Layer* layer, CInstance* instance);
// Removes the instance element holding that id from the room's layers.
void Layer_RemoveInstanceElementById(RoomObject* room, int32_t instanceId);
void Layer_InstanceDepthChanged(RoomObject* room, CInstance* instance);
int32_t Layer_FindInstanceLayer(RoomObject* room, int32_t instanceId);
void Layer_UpdateRoom(RoomObject* room);
// Fills the rooms' and the variables' layer hooks (start-up).
void Layer_InstallHooks();
