// The collision index and the step's collision pass. Without the index the
// pass walks the object pairs that have collision events and tests every
// instance of one against every instance of the other; with it, only the
// instances on the check list (new, moved, recently collided, or with an
// animated precise mask) query the R-tree, and each pair is proposed once.
#include "Run/Run_Collision.h"

#include "Object/Object_Instance.h"
#include "Object/Object_Lists.h"
#include "Option/Option_RunnerOptions.h"
#include "Room/Room_Main.h"
#include "Run/Run_Dispatch.h"
#include "Sprite/Sprite_Main.h"

#include <utility>
#include <vector>

namespace {

// Circular lists of instance links with a sentinel each.
struct LinkList {
    // An empty list is the sentinel pointing at itself, and queued links hold its address, so a
    // list must not be copied or moved while in use.
    InstanceLink sentinel;
    LinkList()
    {
        sentinel.Reset();
        sentinel.instance = nullptr;
    }
    bool Empty() const { return sentinel.next == &sentinel; }
    void Unlink(InstanceLink& link)
    {
        // A link that is in no list, or in another one, is left alone, so callers may unlink
        // without asking whether it is queued.
        if (link.owner != this) return;
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.Reset();
    }
    void PushFront(InstanceLink& link)
    {
        // A queued link is taken out first, so an instance marked twice still has one entry, now
        // at the front.
        if (link.owner == this) Unlink(link);
        else if (link.owner != nullptr) static_cast<LinkList*>(link.owner)->Unlink(link);
        link.next = sentinel.next;
        link.previous = &sentinel;
        sentinel.next->previous = &link;
        sentinel.next = &link;
        link.owner = this;
    }
    // The first instance, unlinked; null when empty.
    CInstance* PopFront()
    {
        if (Empty()) return nullptr;
        InstanceLink* link = sentinel.next;
        Unlink(*link);
        // Read after the link was reset, so Reset must leave this field alone. A null here would
        // also end the drain loops early.
        return link->instance;
    }
    void Clear()
    {
        while (PopFront() != nullptr) {
        }
    }
};

struct CollisionState {
    RTree* index = nullptr;
    LinkList checkList, movedList;
    int32_t passNumber = 0;
    // Pairs are gathered in full before the first event fires, since events can move instances and
    // so change the tree under a search.
    std::vector<std::pair<CInstance*, CInstance*>> candidates;
    std::vector<CInstance*> keep;
    int32_t callbacks = 0, tests = 0; // statistics of the last pass
};
CollisionState g_collision;

bool Gone(const CInstance* i)
{
    return i->m_markedForDeletion || i->m_deactivated;
}

bool CollisionsEnabled(const CInstance* i)
{
    return i->m_object != nullptr && (i->m_object->m_flags & OBJECT_FLAG_COLLISIONS) != 0;
}

void EnsureIndex()
{
    // Built on first need, so code that searches the tree must allow for a null index.
    if (g_collision.index == nullptr) g_collision.index = new RTree(1024);
}

// One direction is enough: if only b's object has an event for a's object, the pair still counts,
// and FirePair offers it both ways.
bool HasCollisionEvent(const CInstance* a, const CInstance* b)
{
    return Object_FindEvent(a->m_object, EVENT_COLLISION, b->object_index) != nullptr ||
           Object_FindEvent(b->m_object, EVENT_COLLISION, a->object_index) != nullptr;
}

// A precise mask that changes with the frame keeps the instance on the check list.
bool HasAnimatedPreciseMask(const CInstance* i)
{
    // A negative mask_index falls back to the instance's own sprite.
    const CSprite* sprite = Sprite_ByIndex(i->mask_index >= 0 ? i->mask_index : i->sprite_index);
    return i->precise && sprite != nullptr && sprite->m_numFrames > 1;
}

void MoveBack(CInstance* i)
{
    i->SetPosition(i->xprevious, i->yprevious);
    i->path_position = i->path_positionprevious;
}

// The collision events of a pair, solid instances moved back around them.
void FirePair(CInstance* a, CInstance* b)
{
    const bool solid = a->solid || b->solid;
    if (solid) {
        // The handlers of a solid pair run with both instances at their previous positions.
        MoveBack(a);
        MoveBack(b);
    }
    Event_Perform(a, b, EVENT_COLLISION, b->object_index);
    Event_Perform(b, a, EVENT_COLLISION, a->object_index);
    if (!solid) return;
    if (g_instanceHooks.motionPathStep) {
        g_instanceHooks.motionPathStep(a);
        g_instanceHooks.motionPathStep(b);
    }
    // The step is replayed with the speeds as the events left them. With xprevious 10 and hspeed 4
    // the instance returns to 10 and then goes to 14, but to 6 if its event turned hspeed into -4.
    a->SetPosition(a->x + a->hspeed, a->y + a->vspeed);
    b->SetPosition(b->x + b->hspeed, b->y + b->vspeed);
    // If the replayed step makes them meet again, both stay at their previous positions.
    if (Collision_Instance(a, b, true)) {
        MoveBack(a);
        MoveBack(b);
    }
}

// Works in two halves: the check list is drained into candidate pairs by box overlap, then each
// pair gets the precise test and its events.
void IndexPass()
{
    CollisionState& c = g_collision;
    c.candidates.clear();
    c.keep.clear();
    if (c.index != nullptr) {
        // Pending moves must reach the tree first, or the searches would compare against old
        // boxes.
        Collision_UpdateMoved();
        while (CInstance* a = c.checkList.PopFront()) {
            if (Gone(a)) continue;
            c.index->Search(Collision_Key(a), [a, &c](CInstance* b) {
                ++c.callbacks;
                if (a != b && b->m_collisionStamp != c.passNumber && HasCollisionEvent(a, b))
                    c.candidates.emplace_back(a, b);
                return true;
            });
            // Held in a separate array because a link pushed back now would be the next one
            // popped, and the loop would not end.
            if (HasAnimatedPreciseMask(a)) c.keep.push_back(a);
            // Marks a as searched, so that a later search does not propose the pair again. In pass
            // 7, a's search yields (a, b); when b is searched, a already carries 7 and is skipped.
            a->m_collisionStamp = c.passNumber;
        }
    }
    // Raising the number makes the stamps of this pass stale without visiting the instances.
    ++c.passNumber;
    c.callbacks = c.tests = 0;
    c.checkList.Clear();
    for (CInstance* k : c.keep) c.checkList.PushFront(k->m_checkLink);
    // Events may add candidates' instances to the check list; the array itself
    // is not touched while it is walked.
    for (size_t n = 0; n < c.candidates.size(); ++n) {
        auto [a, b] = c.candidates[n];
        ++c.tests;
        // Tested only now, because the events of earlier pairs may have moved or deleted either
        // instance.
        if (!Collision_Instance(a, b, true)) continue;
        // Queuing b is enough to have the pair looked at again in the next pass, as b's search can
        // find a.
        c.checkList.PushFront(b->m_checkLink);
        FirePair(a, b);
    }
}

template <class Visit>
void ForEachInstance(ObjectRecord* object, Visit visit)
{
    for (auto* node = object->m_instances.First(); node != nullptr;) {
        // Taken before the visit, since an event may remove the current node from the list.
        auto* next = node->next;
        visit(node->value);
        node = next;
    }
}

void PairPass()
{
    const CollisionPairList& list = ObjectLists_Pairs();
    for (int32_t p = 0; p < list.count; ++p) {
        const CollisionPair& pair = list.pairs[p];
        if (!pair.active || pair.secondRecord == nullptr || pair.firstRecord == nullptr) continue;
        if (pair.firstRecord->m_instances.Count() == 0) continue;
        // Instances with a creation stamp above this one are left out of the pair, so that those
        // created by its events do not join it midway.
        const int64_t stamp = EventStamp_Take();
        const auto admitted = [stamp](const CInstance* i) { return !Gone(i) && i->m_creationStamp <= stamp; };
        ForEachInstance(pair.firstRecord, [&](CInstance* s) {
            if (!admitted(s)) return;
            ForEachInstance(pair.secondRecord, [&](CInstance* t) {
                // s is checked again for each t, because the event of an earlier t may have
                // deleted or deactivated it.
                if (admitted(t) && admitted(s) && Collision_Instance(s, t, true)) FirePair(s, t);
            });
        });
    }
}

} // namespace

bool Collision_IndexOn()
{
    return (g_RunnerOptions.flags & OPTION_COLLISION_RTREE) != 0;
}

RTree* Collision_Index()
{
    return g_collision.index;
}

// The edges are put in order for the tree: a box with left 30 and right 10 gets the span 10 to 30.
RTreeRect Collision_Key(const CInstance* i)
{
    return RTreeRect{std::min(i->bbox_left, i->bbox_right), std::min(i->bbox_top, i->bbox_bottom),
                     std::max(i->bbox_left, i->bbox_right), std::max(i->bbox_top, i->bbox_bottom)};
}

void Collision_Pass()
{
    ProfilePhase profile(PHASE_HANDLE_COLLISION);
    if (Collision_IndexOn()) IndexPass();
    else PairPass();
}

void Collision_AddInstance(CInstance* instance)
{
    if (!Collision_IndexOn()) return;
    EnsureIndex();
    Compute_BoundingBox(instance, true);
    g_collision.checkList.PushFront(instance->m_checkLink);
}

// Only queues the work: the moved list has the box recomputed by Collision_UpdateMoved, the check
// list has the instance searched in the next pass. Several moves in between cost one update.
void Collision_MarkMoved(CInstance* instance)
{
    if (!Collision_IndexOn()) return;
    g_collision.movedList.PushFront(instance->m_movedLink);
    g_collision.checkList.PushFront(instance->m_checkLink);
}

// For an instance whose box is still right but whose overlaps need another look.
void Collision_MarkForCheck(CInstance* instance)
{
    if (!Collision_IndexOn()) return;
    g_collision.checkList.PushFront(instance->m_checkLink);
}

void Collision_UpdateMoved()
{
    while (CInstance* i = g_collision.movedList.PopFront())
        if (!Gone(i)) Compute_BoundingBox(i, true);
}

// oldBox should be the key the entry was filed under; the entry is removed there and inserted
// again under the current box.
void Collision_UpdateInstance(CInstance* instance, const RTreeRect& oldBox)
{
    if (!Collision_IndexOn() || Gone(instance) || !CollisionsEnabled(instance)) return;
    EnsureIndex();
    RTree* index = g_collision.index;
    // A stale key still finds the entry under the whole tree's cover.
    if (instance->m_inCollisionIndex && index->Remove(oldBox, instance)) index->Remove(index->Cover(), instance);
    index->Insert(Collision_Key(instance), instance);
    instance->m_inCollisionIndex = 1;
}

void Collision_RemoveInstance(CInstance* instance)
{
    // Done whatever the option says now, so that no entry or link outlives the
    // instance.
    RTree* index = g_collision.index;
    if (index != nullptr && instance->m_inCollisionIndex) {
        // A true answer from Remove leads to a second try over the whole tree, for an entry filed
        // under an older box than the current one.
        if (index->Remove(Collision_Key(instance), instance)) index->Remove(index->Cover(), instance);
    }
    instance->m_inCollisionIndex = 0;
    g_collision.movedList.Unlink(instance->m_movedLink);
    g_collision.checkList.Unlink(instance->m_checkLink);
}

void Collision_DeleteIndex()
{
    delete g_collision.index;
    g_collision.index = nullptr;
    if (g_currentRoom.room == nullptr) return;
    // The flags must fall with the tree, or the next update would try to remove entries that the
    // new tree does not hold.
    for (InstanceList* list : {&g_currentRoom.room->m_active, &g_currentRoom.room->m_deactivated})
        for (CInstance* i = list->head; i != nullptr; i = i->m_next) i->m_inCollisionIndex = 0;
}

void Collision_RebuildIndex()
{
    Collision_DeleteIndex();
    if (!Collision_IndexOn()) return;
    EnsureIndex();
    if (g_currentRoom.room == nullptr) return;
    for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next) {
        if (Gone(i) || !CollisionsEnabled(i)) continue;
        // A dirty box is computed first and its index update enters the instance; a clean box can
        // be filed as it is.
        if (i->m_bboxDirty) {
            Compute_BoundingBox(i, true);
        } else {
            g_collision.index->Insert(Collision_Key(i), i);
            i->m_inCollisionIndex = 1;
        }
    }
}

void Collision_Free()
{
    // Comes before the lists are cleared and also resets the index flags of the current room's
    // instances.
    Collision_DeleteIndex();
    g_collision.checkList.Clear();
    g_collision.movedList.Clear();
    g_collision.candidates = {};
    g_collision.keep = {};
    g_collision.passNumber = 0;
}

void Collision_InstallHooks()
{
    g_instanceHooks.collisionMarkMoved = Collision_MarkMoved;
    g_instanceHooks.collisionAddInstance = Collision_AddInstance;
    g_instanceHooks.collisionRemoveInstance = Collision_RemoveInstance;
    // The hook takes only the instance, so the index update is fixed to on here.
    g_instanceHooks.computeBoundingBox = [](CInstance* i) { Compute_BoundingBox(i, true); };
    g_roomHooks.collisionDeleteIndex = Collision_DeleteIndex;
    g_roomHooks.collisionRebuildIndex = Collision_RebuildIndex;
}
