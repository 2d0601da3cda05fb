// Rooms: the room record used both for the templates read from the "ROOM"
// chunk and for the live rooms being played, with its background and view
// slots, its instance and tile records, its live instances and live tiles.
#pragma once

#include "Object/Object_InstanceMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCode;
class CInstance;
class IBuffer;
struct RoomLayers;
struct SavedNameList;

constexpr int ROOM_BACKGROUND_SLOTS = 8;
constexpr int ROOM_VIEW_SLOTS = 8;

struct RoomBackground {
    uint8_t visible = 0, foreground = 0;
    int32_t index = -1;
    float x = 0, y = 0;
    uint8_t tileHorizontal = 1, tileVertical = 1;
    float hspeed = 0, vspeed = 0, xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;

    void Save(IBuffer* buffer) const;
    void Load(IBuffer* buffer);
};

struct RoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;

    void Save(IBuffer* buffer) const;
    void Load(IBuffer* buffer);
};

// A live tile, stored by value in the room's tile array.
struct RoomTile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    uint32_t blend; // 0xBBGGRR
    float alpha;
    uint8_t visible;

    void Save(IBuffer* buffer) const;
    void Load(IBuffer* buffer);
};

// The records of the room data (36 and 48 bytes in the data file).
struct RoomInstanceRecord {
    int32_t x, y, objectIndex, id;
    int32_t codePosition; // position of the creation code in the code table
    float xscale, yscale;
    uint32_t colour; // low 24 bits the blend colour, top byte alpha × 255
    float rotation;
};
struct RoomTileRecord {
    int32_t x, y, background, sourceX, sourceY, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(RoomInstanceRecord) == 36 && sizeof(RoomTileRecord) == 48);

// A room's data record: what the template's record in the game data (or a
// record of its own, for rooms made at run time) says about its instances and tiles.
struct RoomRecordData {
    bool hasInstanceList = false; // an empty list in the data reads as none
    std::vector<RoomInstanceRecord> instances;
    std::vector<RoomTileRecord> tiles;
    int32_t speed = 0;
};

class RoomObject {
public:
    RoomObject();
    ~RoomObject();
    RoomObject(const RoomObject&) = delete;
    RoomObject& operator=(const RoomObject&) = delete;

    // The defaults; deletes every instance, the live tiles and the layers.
    void Reset();
    // Reads the ROOM record at a file offset; false (file marked damaged)
    // when the record or one of its lists does not fit the file.
    bool Load(uint32_t recordOffset);

    // Live rooms.
    void CopyFrom(const RoomObject* source, bool instantiate);
    CInstance* AddInstance(float x, float y, int32_t objectIndex);
    CInstance* AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    CInstance* AddInstanceOnLayer(float x, float y, void* layer, int32_t objectIndex);
    // Takes the instance off its layer and out of the id map, and unlinks it
    // from the list that holds it.
    void TakeOut(CInstance* instance);
    // Takes it out and lets go of it (Instance_Release).
    void DeleteInstance(CInstance* instance);
    void RemoveDestroyed();
    void ApplyActivation();
    void DeleteAllActive();
    void DeleteAllDeactivated();
    void ScrollBackgrounds();
    void UpdateLayers();

    // Template editing.
    int32_t AddInstanceRecord(float x, float y, int32_t objectIndex);
    int32_t AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x, float y,
                    int32_t depth, float xscale, float yscale, uint32_t colour);
    void ClearTileRecords();
    void ClearInstanceRecords();

    // The room's part of a game save; Deserialise answers false (and stops)
    // when the buffer holds fewer bytes than the counts it reads promise.
    // Its instances carry their values of the variables the list names.
    void Serialise(IBuffer* buffer, const SavedNameList& names);
    bool Deserialise(IBuffer* buffer, bool registerInstances, const SavedNameList& names);

    // Live tiles.
    int32_t FindTile(int32_t id);
    int32_t AddLiveTile(const RoomTile& entry);
    void DeleteTile(int32_t index);
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    void SetTileLayerDepth(float depth, float newDepth);
    int32_t FindTileAt(float depth, float x, float y) const;
    void DeleteTileLayer(float depth);
    void DeleteTileLayerAt(float depth, float x, float y);
    void SortTiles();

    void SetCaption(const char* caption);
    void SetName(const char* name);
    bool HasDataRecord() const { return m_data != nullptr; }
    const RoomRecordData* Data() const { return m_data.get(); }

    int32_t m_tileFindCache = -1;
    RoomObject* m_self;
    char* m_caption = nullptr;
    int32_t m_speed = 30, m_width = 640, m_height = 480;
    uint8_t m_persistent = 0;
    uint32_t m_colour = 0xC0C0C0;
    uint8_t m_drawBackgroundColour = 1;
    RoomBackground* m_backgrounds[ROOM_BACKGROUND_SLOTS];
    uint8_t m_viewsEnabled = 0, m_clearViewBackground = 0, m_clearDisplayBuffer = 0;
    RoomView* m_views[ROOM_VIEW_SLOTS];
    char* m_creationCodeText = nullptr;
    CCode* m_creationCode = nullptr;
    uint8_t m_usesPhysics = 0;
    int32_t m_gravityX = 0, m_gravityY = 0;
    float m_pixelsToMetres = 0;
    InstanceList m_active;
    InstanceList m_deactivated;
    int32_t m_deactivatedClearMode = 1;
    std::vector<int32_t> m_createdIds;
    std::shared_ptr<RoomRecordData> m_data;
    void* m_physicsWorld = nullptr;
    int32_t m_tileCount = 0, m_tileCapacity = 0;
    RoomTile* m_tiles = nullptr;
    char* m_name = nullptr;
    uint8_t m_madeAtRunTime = 0;
    // The layers, their id maps and lookup cache (made and freed by the layer hooks).
    RoomLayers* m_layers = nullptr;

private:
    void MakeTilesFromRecords(const RoomRecordData& data);
    int32_t AppendTile(const RoomTile& entry);
    void Instantiate(const RoomRecordData& data);
    void PlaceNewInstance(CInstance* instance);
    void FreeTiles();
};

// What rooms need of the modules around them; each owner installs its
// entries, and a null entry does nothing (or answers neutrally).
struct RoomHooks {
    // Room layers.
    void (*layerInitMaps)(RoomObject* room, int32_t capacity);
    void (*layerFreeRoom)(RoomObject* room);
    void (*layerFreeMaps)(RoomObject* room);
    bool (*layerLoadFromRoomData)(RoomObject* room, uint32_t layerRecordsOffset); // false: damaged
    void (*layerCopyRoomLayers)(RoomObject* destination, const RoomObject* source);
    void (*layerAddInstance)(RoomObject* room, CInstance* instance);
    void (*layerCreateInstanceElement)(RoomObject* room, void* layer, CInstance* instance);
    void (*layerRemoveInstance)(RoomObject* room, CInstance* instance);
    int32_t (*layerFindInstanceLayer)(RoomObject* room, int32_t instanceId);
    float (*layerDepth)(void* layer);
    void (*updateLayers)(RoomObject* room);
    // Cameras: made from a view slot, destroyed, cloned (-1 when none).
    int32_t (*cameraCreateFromView)(const RoomView& view);
    void (*cameraDestroy)(int32_t id);
    int32_t (*cameraClone)(int32_t id);
    // Physics worlds.
    void* (*physicsWorldCreate)(float pixelsToMetres, int32_t updateRate);
    void* (*physicsWorldCopy)(void* world);
    void (*physicsWorldDestroy)(void* world);
    void (*physicsWorldSetGravity)(void* world, float x, float y);
    // Collision index: dropped, and rebuilt from the current room.
    void (*collisionDeleteIndex)();
    void (*collisionRebuildIndex)();
    // Background size; false when the index names no background.
    bool (*backgroundSize)(int32_t index, int32_t* width, int32_t* height);
    // The drawing's GUI-layer display settings back to their start values.
    void (*resetGuiDisplay)();
};
extern RoomHooks g_roomHooks;
