// The lists the step's dispatch walks: for each event type and sub-event the
// indices of the objects that have that event (directly or through a parent),
// in ascending index, and the object pairs that have collision events.
#pragma once

#include <cstdint>

class ObjectRecord;

constexpr int32_t OBJECT_LIST_SUBEVENTS = 256;

struct ObjectIndexList {
    int32_t capacity;
    int32_t* items;
    int32_t count;
};

struct CollisionPair {
    int32_t first, second;
    ObjectRecord* firstRecord;
    ObjectRecord* secondRecord; // null when the second index names no object
    uint8_t active;             // always 1
};

struct CollisionPairList {
    int32_t count;
    int32_t capacity;
    CollisionPair* pairs;
};

// The object list of (type, sub); null outside the table.
const ObjectIndexList* ObjectLists_Get(int32_t type, int32_t sub);
const CollisionPairList& ObjectLists_Pairs();

// Rebuilds every list (play start, parent changes, event clears).
void ObjectLists_Build();
void ObjectLists_BuildCollisionPairs();
// Takes a deleted object out of every list and pair.
void ObjectLists_ForgetObject(int32_t index);
// Frees every list and the pair list (shutdown).
void ObjectLists_Free();
