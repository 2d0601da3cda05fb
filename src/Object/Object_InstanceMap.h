// Instances by id (one process-wide map of 512 buckets, bucket = id AND 511)
// and the room's instance lists: the active list in ascending depth and the
// deactivated list in arrival order, both linked through the instances.
#pragma once

#include "Platform/Platform_Hash.h"

#include <cstdint>

class CInstance;

// Targets of instance commands: -1 self, -2 other, -3 all, -4 noone,
// 0 .. 99999 an object (with its descendants), 100000 and above an instance id.
constexpr int32_t INSTANCE_ID_BASE = 100000;
constexpr int32_t TARGET_SELF = -1, TARGET_OTHER = -2, TARGET_ALL = -3, TARGET_NOONE = -4;

class InstanceMap {
public:
    // Appends at the tail of the id's bucket.
    static void Insert(int32_t id, CInstance* instance);
    // The first instance entered under the id, or null.
    static CInstance* Find(int32_t id);
    // Unlinks the first node of the id; false when there is none.
    static bool Remove(int32_t id);
    // Unlinks the node that holds this very instance; false when it has none.
    static bool RemoveInstance(const CInstance* instance);
    // Detaches every chain, last bucket first; deletes the instances when asked.
    static void Clear(bool deleteInstances);
    static int32_t Count();
    // Frees the bucket array (program exit); the map is made again on next use.
    static void Release();

    // Visits every instance bucket by bucket, each chain in order.
    template <class Visit>
    static void ForEach(Visit visit);

    using Node = CHash<CInstance>::Node;
    static Node* BucketHead(int32_t bucket);
    static constexpr int32_t BUCKETS = 512;
};

template <class Visit>
void InstanceMap::ForEach(Visit visit)
{
    for (int32_t b = 0; b < BUCKETS; ++b) {
        for (Node* n = BucketHead(b); n != nullptr;) {
            Node* next = n->next;
            visit(n->value);
            n = next;
        }
    }
}

// Deletes every instance through the map and empties it (shutdown).
void Instance_FreeAll();

struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;
};

// Links the instance after the last one whose sort depth is not above its
// depth (equal depths keep insertion order); its sort depth becomes its depth.
void InstanceList_InsertByDepth(InstanceList& list, CInstance* instance);
// Links the instance at the tail.
void InstanceList_Append(InstanceList& list, CInstance* instance);
void InstanceList_Unlink(InstanceList& list, CInstance* instance);
// The instance takes the place (and sort depth) of `old`, which leaves the list.
void InstanceList_Replace(InstanceList& list, CInstance* old, CInstance* instance);
