/*
 * Works out ahead of time which objects respond to which event, by putting every object through
 * the inherited event search, so that a step can walk short index lists. Collisions are kept apart
 * as object pairs that hold raw record pointers. Lists and pairs are process-wide and handed out
 * by reference, so an object has to be forgotten here before its record is deleted. A rebuild
 * reuses the lists' storage but frees the pair array first.
 */
#include "Object/Object_Lists.h"

#include "Object/Object_Main.h"
#include "Option/Option_RunnerOptions.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

namespace {

constexpr int32_t LIST_GROWTH = 5;

ObjectIndexList g_lists[EVENT_TYPE_COUNT][OBJECT_LIST_SUBEVENTS];
CollisionPairList g_pairs = {};

// The highest sub-event that gets a list, per type (-1: none).
constexpr int32_t LAST_LISTED_SUB[EVENT_TYPE_COUNT] = {
    0,   // create
    0,   // destroy
    12,  // alarm
    16,  // step
    -1,  // collision: pairs instead
    128, // keyboard
    128, // mouse
    128, // other
    0,   // draw
    128, // key press
    128, // key release
    -1,  // type 11
};

void Append(ObjectIndexList& list, int32_t index)
{
    // Capacity runs 0, 5, 10 and so on. Growing may move the array, so no pointer into items may
    // be held across an append.
    if (list.count == list.capacity) {
        list.capacity += LIST_GROWTH;
        MemoryManager::ResizeVar(list.items, sizeof(int32_t) * static_cast<size_t>(list.capacity),
                                 "Object/Object_Lists", __LINE__);
    }
    list.items[list.count++] = index;
}

void AppendPair(const CollisionPair& pair)
{
    if (g_pairs.count == g_pairs.capacity) {
        g_pairs.capacity += LIST_GROWTH;
        MemoryManager::ResizeVar(g_pairs.pairs, sizeof(CollisionPair) * static_cast<size_t>(g_pairs.capacity),
                                 "Object/Object_Lists", __LINE__);
    }
    g_pairs.pairs[g_pairs.count++] = pair;
}

void FreePairs()
{
    MemoryManager::Free(g_pairs.pairs);
    g_pairs = {};
}

bool HasPair(int32_t low, int32_t high)
{
    for (int32_t i = 0; i < g_pairs.count; ++i)
        if (g_pairs.pairs[i].first == low && g_pairs.pairs[i].second == high) return true;
    return false;
}

} // namespace

const ObjectIndexList* ObjectLists_Get(int32_t type, int32_t sub)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0 || sub >= OBJECT_LIST_SUBEVENTS) return nullptr;
    return &g_lists[type][sub];
}

const CollisionPairList& ObjectLists_Pairs()
{
    return g_pairs;
}

void ObjectLists_Build()
{
    const int32_t count = Object_Count();
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
        // Zeroes all 256 counts, also those past the listed range, and keeps items and capacity
        // for the refill.
        for (ObjectIndexList& list : g_lists[type]) list.count = 0;
        for (int32_t sub = 0; sub <= LAST_LISTED_SUB[type]; ++sub) {
            for (int32_t i = 0; i < count; ++i) {
                const ObjectRecord* o = Object_Get(i);
                // The search climbs the parents, so a child without a step event of its own is
                // listed when its parent has one.
                if (o != nullptr && Object_FindEvent(o, type, sub) != nullptr) Append(g_lists[type][sub], i);
            }
        }
    }
    ObjectLists_BuildCollisionPairs();
}

void ObjectLists_BuildCollisionPairs()
{
    FreePairs();
    const int32_t count = Object_Count();
    bool someWithoutPhysics = false;
    Object_ForEach([&](ObjectRecord* o) { someWithoutPhysics |= o->m_usesPhysics == 0; });
    // In this mode objects only get the collision flag and no pair is stored.
    const bool indexOnly = someWithoutPhysics && (g_RunnerOptions.flags & OPTION_COLLISION_RTREE) != 0;
    for (int32_t i = 0; i < count; ++i) {
        ObjectRecord* first = Object_Get(i);
        if (first == nullptr) continue;
        for (int32_t j = 0; j < count; ++j) {
            if (Object_FindEvent(first, EVENT_COLLISION, j) == nullptr) continue;
            ObjectRecord* second = Object_Get(j);
            // When 2 and 5 each have an event against the other, {2, 5} is stored at i = 2 and the
            // visit at i = 5, j = 2 is skipped. If only 5 has one, {5, 2} is stored.
            if (!indexOnly && HasPair(std::min(i, j), std::max(i, j))) continue;
            first->m_flags |= OBJECT_FLAG_COLLISION_PAIR;
            if (second != nullptr) second->m_flags |= OBJECT_FLAG_COLLISION_PAIR;
            if (!indexOnly) AppendPair({i, j, first, second, 1});
        }
    }
}

void ObjectLists_ForgetObject(int32_t index)
{
    for (auto& type : g_lists) {
        for (ObjectIndexList& list : type) {
            // Compacts in place: kept never passes i, so survivors move down or stay and their
            // order holds.
            int32_t kept = 0;
            for (int32_t i = 0; i < list.count; ++i)
                if (list.items[i] != index) list.items[kept++] = list.items[i];
            list.count = kept;
        }
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < g_pairs.count; ++i) {
        const CollisionPair& p = g_pairs.pairs[i];
        if (p.first != index && p.second != index) g_pairs.pairs[kept++] = p;
    }
    g_pairs.count = kept;
}

void ObjectLists_Free()
{
    for (auto& type : g_lists) {
        for (ObjectIndexList& list : type) {
            MemoryManager::Free(list.items);
            list = {};
        }
    }
    FreePairs();
}
