// A room's part of a game save, with its background, view and tile sub-records.
#include "Room/Room_Class.h"

#include "Base/Error.h"
#include "Buffer/Buffer_SaveForm.h"
#include "Code/Code_Variable.h"
#include "Object/Object_Instance.h"
#include "Option/Option_Header.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"

#include <initializer_list>

#include <cstdlib>
#include <cstring>

namespace {

// RoomTile::Save writes 14 values of four bytes. This number has to follow any change there, as do
// the 13 per background and 16 per view below, because the size checks in Deserialise rest on
// them.
constexpr int64_t TILE_SAVED_BYTES = 14 * 4;
// The background slots, the views-enabled flag and the view slots.
constexpr int64_t SLOTS_SAVED_BYTES = (ROOM_BACKGROUND_SLOTS * 13 + 1 + ROOM_VIEW_SLOTS * 16) * 4;
// The size counted per instance when a saved count is checked, before any instance is made.
constexpr int64_t INSTANCE_SAVED_BYTES = 63 * 4;

// Texts come back as written; the null text is written as "\x04".
char* ReadText(SaveReader& r)
{
    // The reader's text is released through MemoryManager, while the room's text fields are
    // released with free, hence the strdup. A null result may be a saved null or a text that could
    // not be read, so the caller has to ask the reader whether it failed.
    char* text = r.Text();
    if (text == nullptr) return nullptr;
    char* copy = std::strcmp(text, "\x04") == 0 ? nullptr : strdup(text);
    MemoryManager::Free(text);
    return copy;
}

// Reads `count` instances (each checked to fit) into a list of the room.
bool ReadInstances(SaveReader& r, RoomObject* room, bool deactivated, bool registerInstances,
                   const SavedNameList& names)
{
    const int32_t count = r.I32();
    // A count that cannot fit is refused before anything is allocated: 10 instances ask for 10 *
    // 252 = 2520 bytes.
    if (r.Failed() || !r.Fits(count, INSTANCE_SAVED_BYTES)) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(0, 0, 0, -1, false);
        // The instance is told to register only when it is active as well; deactivated ones are
        // still entered in the map and layers below.
        if (!instance->Deserialise(r.Buffer(), registerInstances && !deactivated, names)) {
            // The failed instance is not on any list yet, so it can be deleted directly. Those
            // read before it stay in the room.
            delete instance;
            return false;
        }
        if (deactivated) {
            InstanceList_Append(room->m_deactivated, instance);
            // Keeps the flag in step with the list, as TakeOut relies on it to unlink the
            // instance.
            instance->m_onDeactivatedList = 1;
        } else {
            InstanceList_InsertByDepth(room->m_active, instance);
        }
        // This has to follow Deserialise, since the instance is constructed with id 0 and the map
        // is keyed by the saved id.
        if (registerInstances) {
            InstanceMap::Insert(instance->id, instance);
            if (g_roomHooks.layerAddInstance) g_roomHooks.layerAddInstance(room, instance);
        }
    }
    return true;
}

} // namespace

// The values carry no names or tags, so Load must read them in exactly this order and with the
// same types. The same holds for the view and tile pairs below.
void RoomBackground::Save(IBuffer* buffer) const
{
    SaveWriter w(buffer);
    w.Flag(visible);
    w.Flag(foreground);
    w.I32(index);
    w.F32(x);
    w.F32(y);
    w.Flag(tileHorizontal);
    w.Flag(tileVertical);
    w.F32(hspeed);
    w.F32(vspeed);
    w.F32(xscale);
    w.F32(yscale);
    // The colour passes through a signed integer and is cast back in Load, which keeps all 32
    // bits.
    w.I32(static_cast<int32_t>(blend));
    w.F32(alpha);
}

void RoomBackground::Load(IBuffer* buffer)
{
    // This reader is separate from the one in Deserialise, but both work on the same buffer, so
    // the read position carries on from one to the other.
    SaveReader r(buffer);
    visible = r.Flag();
    foreground = r.Flag();
    index = r.I32();
    x = r.F32();
    y = r.F32();
    tileHorizontal = r.Flag();
    tileVertical = r.Flag();
    hspeed = r.F32();
    vspeed = r.F32();
    xscale = r.F32();
    yscale = r.F32();
    blend = static_cast<uint32_t>(r.I32());
    alpha = r.F32();
}

void RoomView::Save(IBuffer* buffer) const
{
    SaveWriter w(buffer);
    w.Flag(visible);
    // The view rectangle is stored in whole units: an xview of 10.75 is saved as 10 and comes back
    // as 10.0. The camera id is not saved at all.
    for (float v : {xview, yview, wview, hview}) w.I32(static_cast<int32_t>(v));
    for (int32_t v : {xport, yport, wport, hport}) w.I32(v);
    w.F32(angle);
    for (int32_t v : {hborder, vborder, hspeed, vspeed, object, surfaceId}) w.I32(v);
}

void RoomView::Load(IBuffer* buffer)
{
    SaveReader r(buffer);
    visible = r.Flag();
    for (float* v : {&xview, &yview, &wview, &hview}) *v = float(r.I32());
    for (int32_t* v : {&xport, &yport, &wport, &hport}) *v = r.I32();
    angle = r.F32();
    for (int32_t* v : {&hborder, &vborder, &hspeed, &vspeed, &object, &surfaceId}) *v = r.I32();
}

void RoomTile::Save(IBuffer* buffer) const
{
    SaveWriter w(buffer);
    w.F32(x);
    w.F32(y);
    for (int32_t v : {background, left, top, width, height}) w.I32(v);
    w.F32(depth);
    w.I32(id);
    w.F32(xscale);
    w.F32(yscale);
    w.I32(static_cast<int32_t>(blend));
    w.F32(alpha);
    w.Flag(visible);
}

void RoomTile::Load(IBuffer* buffer)
{
    SaveReader r(buffer);
    x = r.F32();
    y = r.F32();
    for (int32_t* v : {&background, &left, &top, &width, &height}) *v = r.I32();
    depth = r.F32();
    id = r.I32();
    xscale = r.F32();
    yscale = r.F32();
    blend = static_cast<uint32_t>(r.I32());
    alpha = r.F32();
    visible = r.Flag();
}

void RoomObject::Serialise(IBuffer* buffer, const SavedNameList& names)
{
    // No physics state is written below, so a room that uses physics is reported instead of being
    // saved without it.
    if (m_usesPhysics) Error_Report("ERROR: game_save unavailable for rooms using physics", true);
    SaveWriter w(buffer);
    w.Text(m_caption);
    w.I32(m_width);
    w.I32(m_height);
    w.I32(m_speed);
    w.Flag(m_persistent);
    w.U32(m_colour);
    w.Flag(m_drawBackgroundColour);
    w.Text(m_creationCodeText);
    for (const RoomBackground* b : m_backgrounds) b->Save(buffer);
    w.Flag(m_viewsEnabled);
    for (const RoomView* v : m_views) v->Save(buffer);
    // The count goes ahead of the tiles, as it does for both instance lists, because the reader
    // has no other mark for where a list ends.
    w.I32(m_tileCount);
    for (int32_t i = 0; i < m_tileCount; ++i) m_tiles[i].Save(buffer);
    // The count must match the number of linked instances, or the reader would take the following
    // values for the wrong thing.
    w.I32(m_active.count);
    for (CInstance* i = m_active.head; i != nullptr; i = i->m_next) i->Serialise(buffer, names);
    w.I32(m_deactivated.count);
    for (CInstance* i = m_deactivated.head; i != nullptr; i = i->m_next) i->Serialise(buffer, names);
}

// Reads back what Serialise wrote, in the same order. Tiles and instances are added to those
// already in the room, so the room should hold none beforehand. A false result leaves the values
// read so far in place.
bool RoomObject::Deserialise(IBuffer* buffer, bool registerInstances, const SavedNameList& names)
{
    SaveReader r(buffer);
    std::free(m_caption);
    m_caption = ReadText(r);
    m_width = r.I32();
    m_height = r.I32();
    m_speed = r.I32();
    m_persistent = r.Flag();
    m_colour = r.U32();
    m_drawBackgroundColour = r.Flag();
    std::free(m_creationCodeText);
    m_creationCodeText = ReadText(r);
    // One check covers all background and view slots, because their Load methods return nothing
    // that could tell of a short buffer.
    if (r.Failed() || !r.Fits(1, SLOTS_SAVED_BYTES)) return false;
    for (RoomBackground* b : m_backgrounds) b->Load(buffer);
    m_viewsEnabled = r.Flag();
    for (RoomView* v : m_views) {
        v->Load(buffer);
        // The layer runtime draws views through cameras: each loaded view
        // gets one made from it, as the room reader gives the file's views.
        if (g_GameHeader.major >= 2 && g_roomHooks.cameraCreateFromView) v->cameraId = g_roomHooks.cameraCreateFromView(*v);
    }
    const int32_t tiles = r.I32();
    // Checked before the loop, so a wrong count does not make the tile array grow without data
    // behind it.
    if (r.Failed() || !r.Fits(tiles, TILE_SAVED_BYTES)) return false;
    for (int32_t i = 0; i < tiles; ++i) {
        RoomTile tile{};
        tile.Load(buffer);
        AppendTile(tile);
    }
    // Active instances come first, as Serialise wrote them. If they fail, the deactivated list is
    // not read.
    return ReadInstances(r, this, false, registerInstances, names) &&
           ReadInstances(r, this, true, registerInstances, names);
}
