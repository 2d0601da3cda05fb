// Copying an instance and its saved form.
#include "Object/Object_Instance.h"

#include "Platform/Console.h"
#include "Buffer/Buffer_SaveForm.h"
#include "Code/Code_SlotMap.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Object/Object_Main.h"

#include <initializer_list>

namespace {

// The fixed part of the saved form: 63 four-byte items.
constexpr int64_t SAVED_FIXED_BYTES = 63 * 4;
// The least a saved value takes (its kind word).
constexpr int64_t SAVED_VALUE_MIN_BYTES = 4;

} // namespace

// Makes this instance a copy of `s`, including its id, so two instances share that id afterwards.
// Script values and the skeleton are duplicated instead of shared, and the object lists are joined
// only on request.
void CInstance::CopyFrom(const CInstance* s, bool addToObjectLists)
{
    // The old object's list must be left while m_object still names it; further down the pointer
    // is overwritten.
    if (m_object != nullptr) {
        Object_RemoveInstance(m_object, this);
        m_object = nullptr;
    }
    m_roomStartCreation = 0;
    id = s->id;
    sprite_index = s->sprite_index;
    image_index = s->image_index;
    image_speed = s->image_speed;
    image_xscale = s->image_xscale;
    image_yscale = s->image_yscale;
    image_angle = s->image_angle;
    image_alpha = s->image_alpha;
    image_blend = s->image_blend;
    mask_index = s->mask_index;
    depth = s->depth;
    precise = s->precise;
    x = s->x;
    y = s->y;
    xstart = s->xstart;
    ystart = s->ystart;
    xprevious = s->xprevious;
    yprevious = s->yprevious;
    direction = s->direction;
    speed = s->speed;
    friction = s->friction;
    gravity_direction = s->gravity_direction;
    gravity = s->gravity;
    hspeed = s->hspeed;
    vspeed = s->vspeed;
    m_bboxDirty = s->m_bboxDirty;
    // A copied out-of-date flag is also announced through the hook, because setting the field
    // alone tells the collision side nothing.
    if (m_bboxDirty && g_instanceHooks.collisionMarkMoved) g_instanceHooks.collisionMarkMoved(this);
    bbox_left = s->bbox_left;
    bbox_top = s->bbox_top;
    bbox_right = s->bbox_right;
    bbox_bottom = s->bbox_bottom;
    visible = s->visible;
    solid = s->solid;
    persistent = s->persistent;
    object_index = s->object_index;
    m_object = s->m_object;
    if (addToObjectLists && m_object != nullptr) Object_AddInstance(m_object, this);
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) alarm[i] = s->alarm[i];
    // Copied only when both sides have a property store; none is created here.
    if (m_properties != nullptr && s->m_properties != nullptr) m_properties->CopyFrom(*s->m_properties);
    if (s->m_sparse != nullptr) {
        // The old map is released before the new one is made, so its values are not mixed with the
        // source's.
        ReleaseSparse();
        m_sparse = new SparseSlotMap;
        m_sparseScratch = 0;
        // The walk covers the table's capacity, not its number of values, because filled entries
        // can lie anywhere. A hash of 0 marks an empty one.
        for (int32_t i = 0; i < s->m_sparse->capacity; ++i) {
            const SparseSlotEntry& e = s->m_sparse->entries[i];
            if (e.hash == 0) continue;
            // Each value gets a cell of its own, so a later write to one instance's variable does
            // not show in the other.
            RValue* cell = ValueCellPool_Take();
            ValueMakeUndefined(*cell);
            ValueCopy(*cell, *e.cell);
            m_sparse->Insert(e.key, cell);
        }
    }
    m_markedForDeletion = s->m_markedForDeletion;
    m_deactivated = s->m_deactivated;
    path_index = s->path_index;
    path_position = s->path_position;
    path_positionprevious = s->path_positionprevious;
    path_speed = s->path_speed;
    path_scale = s->path_scale;
    path_orientation = s->path_orientation;
    path_endaction = s->path_endaction;
    timeline_index = s->timeline_index;
    m_timelinePrevious = s->m_timelinePrevious;
    timeline_position = s->timeline_position;
    timeline_speed = s->timeline_speed;
    timeline_running = s->timeline_running;
    timeline_loop = s->timeline_loop;
    m_creationCode = s->m_creationCode;
    m_outsideRoom = s->m_outsideRoom;
    if (s->m_skeleton != nullptr) {
        if (m_skeleton != nullptr && g_instanceHooks.skeletonDelete) g_instanceHooks.skeletonDelete(m_skeleton);
        // Without a copy hook the instance has no skeleton; it must not hold the source's pointer,
        // which either side could then delete.
        m_skeleton = g_instanceHooks.skeletonCopy ? g_instanceHooks.skeletonCopy(s->m_skeleton) : nullptr;
    }
    layer = s->layer;
}

// Writes the fixed items, then the properties, the variables by slot and the run-time values.
// Deserialise reads them back in the same order with no tags between them, so a change here needs
// the same change there and in SAVED_FIXED_BYTES.
void CInstance::Serialise(IBuffer* buffer, const SavedNameList& names)
{
    // The out-of-date flag is not saved, so the box is brought up to date before its edges are
    // written.
    if (m_bboxDirty && g_instanceHooks.computeBoundingBox) g_instanceHooks.computeBoundingBox(this);
    SaveWriter w(buffer);
    w.I32(id);
    w.Flag(m_deactivated);
    w.I32(object_index);
    w.I32(sprite_index);
    for (float v : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) w.F32(v);
    w.U32(image_blend);
    w.I32(mask_index);
    w.F32(depth);
    w.Flag(precise);
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction, gravity,
                    hspeed, vspeed})
        w.F32(v);
    // The order is left, right, top, bottom, and the reader follows it.
    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) w.I32(v);
    w.Flag(visible);
    w.Flag(solid);
    w.Flag(persistent);
    for (int32_t a : alarm) w.I32(a);
    w.Flag(m_markedForDeletion);
    w.I32(path_index);
    for (float v : {path_position, path_positionprevious, path_speed, path_scale, path_orientation}) w.F32(v);
    w.I32(path_endaction);
    w.F32(m_pathStartX);
    w.F32(m_pathStartY);
    w.I32(timeline_index);
    for (float v : {m_timelinePrevious, timeline_position, timeline_speed}) w.F32(v);
    w.Flag(timeline_running);
    w.Flag(timeline_loop);
    w.Flag(m_outsideRoom);
    // Nothing in the save tells whether this part or the slots are present, so the loading
    // instance must have the same parts as the saved one.
    if (m_properties != nullptr) m_properties->Serialise(buffer);
    if (m_slotCount > 0) {
        // The count is that of the game's variables, not of this instance's slots, so a value is
        // written for each index, set or not.
        const int32_t count = Instance_VariableCount();
        w.I32(count);
        // A slot never set is written as such without making a cell for it:
        // most instances use few of the game's variables.
        RValue neverSet;
        neverSet.v64 = 0;
        neverSet.flags = 0;
        neverSet.kind = m_defaultKind;
        for (int32_t i = 0; i < count; ++i) {
            // The slot array is used when there is one, otherwise the sparse map. An index past
            // the array, or absent from the map, gives null and is written as never set.
            const RValue* cell = m_slots != nullptr    ? (i < m_slotCount ? &m_slots[i] : nullptr)
                                 : m_sparse != nullptr ? m_sparse->Find(i)
                                                       : nullptr;
            ValueSerialise(cell != nullptr ? *cell : neverSet, buffer);
        }
    }
    Variable_SaveRunTimeValues(buffer, names, this, Instance_VariableCount());
}

// Reads what Serialise wrote. On false after the size check the instance may be partly
// overwritten, so the caller must discard it.
bool CInstance::Deserialise(IBuffer* buffer, bool addToObjectLists, const SavedNameList& names)
{
    SaveReader r(buffer);
    // One check covers all 252 bytes of the fixed part before any field changes.
    if (!r.Fits(1, SAVED_FIXED_BYTES)) return false;
    id = r.I32();
    m_deactivated = r.Flag();
    // The deactivated flag has to be read first, because a deactivated instance is kept out of the
    // object lists.
    SetObject(r.I32(), addToObjectLists && !m_deactivated);
    sprite_index = r.I32();
    for (float* v : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha}) *v = r.F32();
    image_blend = r.U32();
    mask_index = r.I32();
    depth = r.F32();
    precise = r.Flag();
    for (float* v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *v = r.F32();
    for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = r.I32();
    visible = r.Flag();
    solid = r.Flag();
    persistent = r.Flag();
    for (int32_t& a : alarm) a = r.I32();
    m_markedForDeletion = r.Flag();
    path_index = r.I32();
    for (float* v : {&path_position, &path_positionprevious, &path_speed, &path_scale, &path_orientation}) *v = r.F32();
    path_endaction = r.I32();
    m_pathStartX = r.F32();
    m_pathStartY = r.F32();
    timeline_index = r.I32();
    for (float* v : {&m_timelinePrevious, &timeline_position, &timeline_speed}) *v = r.F32();
    timeline_running = r.Flag();
    timeline_loop = r.Flag();
    m_outsideRoom = r.Flag();
    // Read errors are collected by the reader and checked once here, before the parts of variable
    // length.
    if (r.Failed()) return false;
    if (m_properties != nullptr && !m_properties->Deserialise(buffer)) return false;
    if (m_slotCount > 0) {
        const int32_t count = r.I32();
        // The count is checked against the bytes left before the loop trusts it: 1000 values need
        // at least 4000 bytes.
        if (r.Failed() || !r.Fits(count, SAVED_VALUE_MIN_BYTES)) return false;
        // A differing count only warns. The saved number of values is still read, each into the
        // slot of the same index, so the reader stays in step with the data that follows.
        if (count != Instance_VariableCount())
            g_runnerConsole->Output("WARNING! game_load variable mismatch - unpredictable results!");
        for (int32_t i = 0; i < count; ++i) {
            if (!ValueDeserialise(*GetSlot(i), buffer)) return false;
        }
    }
    return Variable_LoadRunTimeValues(buffer, names, this);
}
