/*
 * Carries out the commands that activate and deactivate instances of the current room by target or
 * by region. Each sweep first collects candidates into one shared vector, then changes their flag
 * and puts them in the activation queue. The room's lists are not touched here;
 * RoomObject::ApplyActivation later moves the instances according to the flag. Until then the flag
 * and the list an instance is on can disagree, which is why collecting goes through both lists.
 */
#include "Run/Run_Activation.h"

#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Main.h"

namespace {

// Shared by both collect functions: a result is valid only until the next collect call, so a loop
// over it must not start another.
std::vector<CInstance*> s_scratch;

template <class Keep>
const std::vector<CInstance*>& Collect(Keep keep)
{
    if (s_scratch.capacity() == 0) s_scratch.reserve(32);
    s_scratch.clear();
    // Without a current room the result is empty and the sweeps do nothing.
    if (g_currentRoom.room == nullptr) return s_scratch;
    for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next)
        if (keep(i)) s_scratch.push_back(i);
    for (CInstance* i = g_currentRoom.room->m_deactivated.head; i != nullptr; i = i->m_next)
        if (keep(i)) s_scratch.push_back(i);
    return s_scratch;
}

// Matches the object itself and those that have it as an ancestor, so a command aimed at a parent
// object also reaches its children.
bool IsOfObject(const CInstance* instance, int32_t objectIndex)
{
    if (instance->object_index == objectIndex) return true;
    return instance->m_object != nullptr && instance->m_object->HasAncestor(objectIndex);
}

// The region test of one candidate: by its bounding box when it has a sprite
// or a mask, else by its position (the region closed).
struct Region {
    float left, top, right, bottom;
    bool inside;

    bool Changes(CInstance* i) const
    {
        bool outside;
        if (Sprite_IsValid(i->sprite_index) || Sprite_IsValid(i->mask_index)) {
            // A stale box is recomputed before the comparison, or an instance that has moved would
            // be tested at its old place.
            if (i->m_bboxDirty && g_instanceHooks.computeBoundingBox) g_instanceHooks.computeBoundingBox(i);
            outside = left > static_cast<float>(i->bbox_right) || static_cast<float>(i->bbox_left) > right ||
                      top > static_cast<float>(i->bbox_bottom) || static_cast<float>(i->bbox_top) > bottom;
        } else {
            outside = i->x < left || i->x > right || i->y < top || i->y > bottom;
        }
        // True when the instance lies on the side asked for. With inside true, one within the
        // region has outside false, and false != true selects it; with inside false the ones
        // beyond the region are selected. Touching counts as within: for a region from 0 to 100, a
        // box starting at 100 is inside.
        return outside != inside;
    }
};

Region MakeRegion(float left, float top, float width, float height, bool inside)
{
    return Region{left, top, left + width, top + height, inside};
}

// Keeps self active after a deactivation sweep that was told to spare it.
void SpareSelf(CInstance* self, bool notMe)
{
    // The check of m_deactivated limits this to a self that is deactivated now, so an instance the
    // sweep did not reach is not queued for nothing.
    if (self != nullptr && notMe && !self->m_markedForDeletion && self->m_deactivated) Activation_Activate(self);
}

} // namespace

const std::vector<CInstance*>& Activation_CollectActive()
{
    return Collect([](const CInstance* i) { return Instance_IsLive(i); });
}

const std::vector<CInstance*>& Activation_CollectInactive()
{
    return Collect([](const CInstance* i) { return !i->m_markedForDeletion && i->m_deactivated; });
}

bool Activation_PendingOfObject(int32_t objectIndex)
{
    // Looks only at instances waiting in the activation queue, not at the whole room.
    for (int32_t k = 0; k < g_ActivationQueue.count; ++k) {
        const auto* i = static_cast<const CInstance*>(g_ActivationQueue.items[k]);
        if (Instance_IsLive(i) && IsOfObject(i, objectIndex)) return true;
    }
    return false;
}

void Activation_Deactivate(CInstance* instance)
{
    // An instance enters the queue once, however often it is switched before the lists are
    // updated. The last flag set is the one that counts.
    PointerList_AddUnique(g_ActivationQueue, instance);
    instance->m_deactivated = 1;
}

void Activation_Activate(CInstance* instance)
{
    PointerList_AddUnique(g_ActivationQueue, instance);
    instance->m_deactivated = 0;
}

void Command_DeactivateAll(CInstance* self, bool notMe)
{
    // Changing the flag does not alter the collected vector or the room's lists, so the loop can
    // go through it directly.
    for (CInstance* i : Activation_CollectActive()) Activation_Deactivate(i);
    // Self is deactivated with the others and then switched back, so it ends up active but is
    // still in the queue. An instance marked for deletion is not brought back.
    if (self != nullptr && notMe && !self->m_markedForDeletion) Activation_Activate(self);
}

void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target)
{
    // The special targets are tested first, then instance ids from INSTANCE_ID_BASE upward, and
    // what remains from 0 on is an object index. Other negative values do nothing.
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* i = target == TARGET_SELF ? self : other;
        if (i != nullptr) Activation_Deactivate(i);
    } else if (target == TARGET_ALL) {
        // Self is not spared here, since notMe is passed as false.
        Command_DeactivateAll(self, false);
    } else if (target >= INSTANCE_ID_BASE) {
        CInstance* i = InstanceMap::Find(target);
        if (i != nullptr && Instance_IsLive(i)) Activation_Deactivate(i);
    } else if (target >= 0 && Object_Exists(target)) {
        for (CInstance* i : Activation_CollectActive())
            if (IsOfObject(i, target)) Activation_Deactivate(i);
    }
}

void Command_ActivateAll()
{
    for (CInstance* i : Activation_CollectInactive()) Activation_Activate(i);
}

void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target)
{
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* i = target == TARGET_SELF ? self : other;
        // Unlike the branch for instance ids, this also queues an instance that is already active.
        if (i != nullptr && !i->m_markedForDeletion) Activation_Activate(i);
    } else if (target == TARGET_ALL) {
        Command_ActivateAll();
    } else if (target >= INSTANCE_ID_BASE) {
        // Moving to the deactivated list does not remove an instance from the map, so it can still
        // be found by its id.
        CInstance* i = InstanceMap::Find(target);
        if (i != nullptr && !i->m_markedForDeletion && i->m_deactivated) Activation_Activate(i);
    } else if (target >= 0) {
        for (CInstance* i : Activation_CollectInactive())
            if (IsOfObject(i, target)) Activation_Activate(i);
    }
}

void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notMe)
{
    const Region region = MakeRegion(left, top, width, height, inside);
    for (CInstance* i : Activation_CollectActive())
        if (region.Changes(i)) Activation_Deactivate(i);
    // Comes after the sweep, because only then is it known whether self was hit.
    SpareSelf(self, notMe);
}

void Command_ActivateRegion(float left, float top, float width, float height, bool inside)
{
    const Region region = MakeRegion(left, top, width, height, inside);
    for (CInstance* i : Activation_CollectInactive())
        if (region.Changes(i)) Activation_Activate(i);
}

void Activation_Free()
{
    // Swapping with an empty vector gives the memory back, which clear would not do. The next
    // collect call reserves space again.
    std::vector<CInstance*>().swap(s_scratch);
}
