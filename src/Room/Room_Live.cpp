// Live rooms: the copy that starts a room, instance creation and deletion,
// the active and deactivated lists, and the template editing built-ins.
#include "Base/Error_Context.h"
#include "Code/Code_Main.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

#include <cstdlib>
#include <cstring>

namespace {

// More destroys than this in one step drop the collision index and rebuild it once.
constexpr int32_t DESTROYS_BEFORE_REBUILD = 250;

bool CollisionIndexOn()
{
    return (g_RunnerOptions.flags & OPTION_COLLISION_RTREE) != 0;
}

// Takes the instance out of the room and lets go of it.
void Discard(RoomObject* room, CInstance* instance)
{
    // TakeOut has to run first: it still reads the instance's list flag and links, which may be
    // gone once the instance is released.
    room->TakeOut(instance);
    Instance_Release(instance);
}

// The room's own data record, made or unshared before it is changed.
RoomRecordData& OwnData(std::shared_ptr<RoomRecordData>& data)
{
    // Rooms that are not made at run time share their record with the room they were copied from.
    // A use count above 1 means another holder still reads it, so the edit goes to a private copy
    // and the other holder keeps its old lists.
    if (!data) data = std::make_shared<RoomRecordData>();
    else if (data.use_count() > 1) data = std::make_shared<RoomRecordData>(*data);
    return *data;
}

} // namespace

void RoomObject::CopyFrom(const RoomObject* source, bool instantiate)
{
    // The room is reset even when there is nothing to copy, so a null source leaves it reset
    // rather than unchanged.
    Reset();
    if (source == nullptr) return;
    SetCaption(source->m_caption);
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_colour = source->m_colour;
    m_drawBackgroundColour = source->m_drawBackgroundColour;
    // The room frees this text itself, here and in Deserialise, so it takes a duplicate and not
    // the source's pointer.
    std::free(m_creationCodeText);
    m_creationCodeText = source->m_creationCodeText != nullptr ? strdup(source->m_creationCodeText) : nullptr;
    m_creationCode = source->m_creationCode;
    m_usesPhysics = source->m_usesPhysics;
    m_gravityX = source->m_gravityX;
    m_gravityY = source->m_gravityY;
    m_pixelsToMetres = source->m_pixelsToMetres;

    // The slot objects stay where they are and only their contents are overwritten, so pointers to
    // a slot of this room remain good.
    for (int i = 0; i < ROOM_BACKGROUND_SLOTS; ++i) *m_backgrounds[i] = *source->m_backgrounds[i];
    m_viewsEnabled = source->m_viewsEnabled;
    m_clearViewBackground = source->m_clearViewBackground;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    for (int i = 0; i < ROOM_VIEW_SLOTS; ++i) {
        *m_views[i] = *source->m_views[i];
        // The assignment above also copied the source's camera id. From major version 2 on it is
        // replaced by a clone's id, so that the two rooms do not move one shared camera; a view
        // without a camera, or a missing hook, gives -1.
        if (g_GameHeader.major >= 2) {
            const int32_t camera = source->m_views[i]->cameraId;
            m_views[i]->cameraId = camera != -1 && g_roomHooks.cameraClone ? g_roomHooks.cameraClone(camera) : -1;
        }
    }
    if (source->m_physicsWorld != nullptr && g_roomHooks.physicsWorldCopy) {
        // The old world goes before its pointer is overwritten, since nothing else in this method
        // would release it.
        if (m_physicsWorld != nullptr && g_roomHooks.physicsWorldDestroy) g_roomHooks.physicsWorldDestroy(m_physicsWorld);
        m_physicsWorld = g_roomHooks.physicsWorldCopy(source->m_physicsWorld);
    }

    // A run-time room gets its own record at once. Other rooms only share the pointer, and OwnData
    // splits it on the first edit.
    if (m_madeAtRunTime) {
        auto own = std::make_shared<RoomRecordData>();
        if (source->m_data) *own = *source->m_data;
        m_data = std::move(own);
    } else {
        m_data = source->m_data;
    }

    // The layers come first: the instances made below take the layer that
    // holds their id.
    if (g_roomHooks.layerCopyRoomLayers) g_roomHooks.layerCopyRoomLayers(this, source);
    // Live tiles come either from the records or, when no instances are made, from the source's
    // live tiles. A run-time copy made with instantiate false gets neither: it holds the tile
    // records, and live tiles appear when a room is started from it.
    if (instantiate && source->m_data) {
        MakeTilesFromRecords(*source->m_data);
        Instantiate(*source->m_data);
    } else if (!m_madeAtRunTime) {
        for (int32_t i = 0; i < source->m_tileCount; ++i) AppendTile(source->m_tiles[i]);
    }

    // Live instances of the source are copied under their own ids, active ones in depth order and
    // deactivated ones in list order. A copy is entered in the instance map only after its
    // contents are filled in.
    for (CInstance* s = source->m_active.head; s != nullptr; s = s->m_next) {
        auto* copy = new CInstance(0, 0, s->id, -1, false);
        copy->CopyFrom(s, true);
        InstanceList_InsertByDepth(m_active, copy);
        InstanceMap::Insert(copy->id, copy);
    }
    for (CInstance* s = source->m_deactivated.head; s != nullptr; s = s->m_next) {
        auto* copy = new CInstance(0, 0, s->id, -1, false);
        copy->CopyFrom(s, false);
        InstanceList_Append(m_deactivated, copy);
        // The flag must agree with the list the copy is on, because TakeOut picks the list to
        // unlink from by this flag.
        copy->m_onDeactivatedList = 1;
        InstanceMap::Insert(copy->id, copy);
    }
}

void RoomObject::Instantiate(const RoomRecordData& data)
{
    // Without an instance list the method leaves early, and m_createdIds keeps what it held
    // before.
    if (!data.hasInstanceList) return;
    m_createdIds.clear();
    m_createdIds.reserve(data.instances.size());
    for (const RoomInstanceRecord& record : data.instances) {
        // A record with a negative object index makes no instance, and its id is not added to
        // m_createdIds either.
        if (record.objectIndex < 0) continue;
        auto* instance = new CInstance(float(record.x), float(record.y), record.id, record.objectIndex, true);
        instance->m_roomStartCreation = 1;
        instance->m_creationCode = Code_Get(record.codePosition);
        instance->image_xscale = record.xscale;
        instance->image_yscale = record.yscale;
        // The record packs alpha in the top byte and the blend colour in the low 24 bits. For
        // example 0x80FF0000 gives blend 0xFF0000 and alpha 128 / 255, about 0.5.
        instance->image_blend = record.colour & 0xFFFFFF;
        instance->image_alpha = float(record.colour >> 24) / 255.0f;
        instance->image_angle = record.rotation;
        g_currentEvent.object = record.objectIndex;
        instance->CreatePhysicsFixture(this);
        instance->layer = g_roomHooks.layerFindInstanceLayer ? g_roomHooks.layerFindInstanceLayer(this, record.id) : -1;
        InstanceList_InsertByDepth(m_active, instance);
        InstanceMap::Insert(instance->id, instance);
        if (g_instanceHooks.collisionAddInstance) g_instanceHooks.collisionAddInstance(instance);
        m_createdIds.push_back(record.id);
    }
}

CInstance* RoomObject::AddInstance(float x, float y, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    PlaceNewInstance(instance);
    if (g_GameHeader.major >= 2 && g_roomHooks.layerAddInstance) g_roomHooks.layerAddInstance(this, instance);
    if (g_instanceHooks.collisionAddInstance) g_instanceHooks.collisionAddInstance(instance);
    return instance;
}

CInstance* RoomObject::AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    // The depth has to be set before PlaceNewInstance, which sorts the instance into the active
    // list by it.
    instance->depth = depth;
    PlaceNewInstance(instance);
    if (g_GameHeader.major >= 2 && g_roomHooks.layerAddInstance) g_roomHooks.layerAddInstance(this, instance);
    if (g_instanceHooks.collisionAddInstance) g_instanceHooks.collisionAddInstance(instance);
    return instance;
}

CInstance* RoomObject::AddInstanceOnLayer(float x, float y, void* layer, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    // The layer's depth is taken before the instance is sorted into the active list. Without the
    // hook the instance keeps the depth it was constructed with.
    if (g_roomHooks.layerDepth) instance->depth = g_roomHooks.layerDepth(layer);
    PlaceNewInstance(instance);
    // The caller has named the layer, so the element is made there directly and layerAddInstance
    // is not called as in the other two methods.
    if (g_roomHooks.layerCreateInstanceElement) g_roomHooks.layerCreateInstanceElement(this, layer, instance);
    if (g_instanceHooks.collisionAddInstance) g_instanceHooks.collisionAddInstance(instance);
    return instance;
}

// The steps shared by the three ways to add an instance. The caller sets the depth beforehand, and
// afterwards tells the layers and then the collision index.
void RoomObject::PlaceNewInstance(CInstance* instance)
{
    instance->CreatePhysicsFixture(this);
    InstanceList_InsertByDepth(m_active, instance);
    InstanceMap::Insert(instance->id, instance);
}

void RoomObject::TakeOut(CInstance* instance)
{
    if (g_roomHooks.layerRemoveInstance) g_roomHooks.layerRemoveInstance(this, instance);
    InstanceMap::RemoveInstance(instance);
    // The list is chosen by m_onDeactivatedList and not by m_deactivated: the latter changes as
    // soon as an instance is activated or deactivated, while the move between lists waits for
    // ApplyActivation.
    InstanceList_Unlink(instance->m_onDeactivatedList ? m_deactivated : m_active, instance);
}

void RoomObject::DeleteInstance(CInstance* instance)
{
    Discard(this, instance);
}

void RoomObject::RemoveDestroyed()
{
    // With 250 destroys the index is kept during the loop; with 251 it is dropped before the loop
    // and rebuilt after it, when the destroyed instances have left the active list.
    const bool rebuild = CollisionIndexOn() && g_DestroyedCount > DESTROYS_BEFORE_REBUILD;
    if (rebuild && g_roomHooks.collisionDeleteIndex) g_roomHooks.collisionDeleteIndex();
    for (CInstance* i = m_active.head; i != nullptr;) {
        // The next link is read before the deletion, since the instance may no longer exist
        // afterwards.
        CInstance* next = i->m_next;
        if (i->m_markedForDeletion) {
            // The object change queue holds plain pointers, so the instance is removed from it
            // before it is released.
            PointerList_Remove(g_ObjectChangeQueue, i);
            DeleteInstance(i);
        }
        i = next;
    }
    if (rebuild && g_roomHooks.collisionRebuildIndex) g_roomHooks.collisionRebuildIndex();
    g_DestroyedCount = 0;
}

// Turns the m_deactivated flags into list membership. The flags can change at any point of a step,
// but the lists are only rearranged here, so walks over them elsewhere are not disturbed by an
// activation command.
void RoomObject::ApplyActivation()
{
    for (CInstance* i = m_deactivated.head; i != nullptr;) {
        CInstance* next = i->m_next;
        if (!i->m_deactivated) {
            InstanceList_Unlink(m_deactivated, i);
            i->m_onDeactivatedList = 0;
            // The active list is kept in depth order, so a returning instance is sorted in, while
            // the deactivated list is simply appended to. The second loop passes over instances
            // moved here, because their m_deactivated is 0.
            InstanceList_InsertByDepth(m_active, i);
            Object_AddInstance(i->m_object, i);
        }
        i = next;
    }
    for (CInstance* i = m_active.head; i != nullptr;) {
        CInstance* next = i->m_next;
        if (i->m_deactivated) {
            InstanceList_Unlink(m_active, i);
            InstanceList_Append(m_deactivated, i);
            i->m_onDeactivatedList = 1;
            Object_RemoveInstance(i->m_object, i);
        }
        i = next;
    }
}

// Takes the head until the list is empty. This ends only if Discard really unlinks from this list,
// so instances on the active list must have m_onDeactivatedList at 0.
void RoomObject::DeleteAllActive()
{
    while (m_active.head != nullptr) Discard(this, m_active.head);
}

void RoomObject::DeleteAllDeactivated()
{
    while (m_deactivated.head != nullptr) Discard(this, m_deactivated.head);
}

void RoomObject::ScrollBackgrounds()
{
    for (RoomBackground* b : m_backgrounds) {
        b->x += b->hspeed;
        b->y += b->vspeed;
    }
}

void RoomObject::UpdateLayers()
{
    if (g_GameHeader.major >= 2 && g_roomHooks.updateLayers) g_roomHooks.updateLayers(this);
}

int32_t RoomObject::AddInstanceRecord(float x, float y, int32_t objectIndex)
{
    // Only the record changes. No live instance is made; the new entry takes effect when
    // Instantiate next reads this record.
    RoomRecordData& data = OwnData(m_data);
    const int32_t id = Room_NextInstanceId();
    // Positions are cut toward zero, so 12.9 becomes 12 and -0.5 becomes 0. The colour 0xFFFFFFFF
    // is read back by Instantiate as white with alpha 1.
    data.instances.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), objectIndex, id, -1, 1.0f, 1.0f,
                              0xFFFFFFFFu, 0.0f});
    // Without this flag Instantiate would return before looking at the instances.
    data.hasInstanceList = true;
    return id;
}

int32_t RoomObject::AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                            float y, int32_t depth, float xscale, float yscale, uint32_t colour)
{
    RoomRecordData& data = OwnData(m_data);
    const int32_t id = Room_NextTileId();
    // The tile goes to the record and not to the live tiles, but its id comes from the counter
    // that AddLiveTile uses too.
    data.tiles.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), background, left, top, width, height,
                          depth, id, xscale, yscale, colour});
    return id;
}

void RoomObject::ClearTileRecords()
{
    // Unsharing first means that a room holding the same record keeps its tiles.
    OwnData(m_data).tiles.clear();
}

void RoomObject::ClearInstanceRecords()
{
    // hasInstanceList keeps its value, so a room that had a list now has an empty one.
    OwnData(m_data).instances.clear();
}
