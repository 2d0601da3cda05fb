// The object table (objects by index), the "OBJT" chunk reader, the event
// search with inheritance through the parent chain, and the per-object
// instance lists.
#pragma once

#include "Object/Object_Class.h"

#include <cstdint>

// Creates the empty table; the object count becomes 0 (start of chunk loading).
void Object_InitTable();
// Registers the OBJT reader and the table reset with the chunk dispatcher.
void Object_RegisterReaders();
// The OBJT reader: fills the table, links the parents and refuses (file marked
// damaged) a record that does not fit the file or a parent chain that loops.
bool Object_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// Lists the objects on the runner's console and prepares every event.
bool Object_Prepare();
// object_add: an empty object named "__newobject<index>" at index = count.
int32_t Object_Add();
// object_delete: removes and deletes the record (true whether or not it was
// there). Instances, event lists and children stop referring to it.
bool Object_Delete(int32_t index);
bool Object_Exists(int32_t index);
ObjectRecord* Object_Get(int32_t index);
// "<undefined>" when the index has no record.
const char* Object_GetName(int32_t index);
// The first object in table order whose name is exactly `name`, or -1.
int32_t Object_Find(const char* name);
// The number of object slots (indices below it may be empty).
int32_t Object_Count();
// Frees the nodes of both instance lists of every object (before a game load).
void Object_ClearAllInstanceLists();
// Deletes every record and the table (shutdown).
void Object_FreeAll();
// Sets each object's parent pointer from its parent index (0 .. 99999).
void Object_LinkParents();

// True when the loaded game carries code (a code chunk, or compiled routines).
bool Object_GameHasCode();

// The event that fires for the object: its own or an ancestor's, and for a
// collision with another object also one defined against an ancestor of it.
CEvent* Object_FindEvent(const ObjectRecord* record, int32_t type, int32_t sub);
// The same, answering the index of the object whose table held the event.
CEvent* Object_FindEventOwner(const ObjectRecord* record, int32_t type, int32_t sub, int32_t* owner);
// True when the object or an ancestor has an event with code; no bounds check
// and no collision fallback.
bool Object_HasEvent(const ObjectRecord* record, int32_t type, int32_t sub);

// Appends to the object's own list and to the descendant lists of the object
// and every ancestor, nearest first; removal undoes it.
void Object_AddInstance(ObjectRecord* record, CInstance* instance);
void Object_RemoveInstance(ObjectRecord* record, CInstance* instance);

// Visits every object in table order.
template <class Visit>
void Object_ForEach(Visit visit);

// ---------------------------------------------------------------------------

#include "Platform/Platform_Hash.h"

CHash<ObjectRecord>* Object_Table();

template <class Visit>
void Object_ForEach(Visit visit)
{
    if (CHash<ObjectRecord>* table = Object_Table()) table->ForEach([&](int32_t, ObjectRecord* o) {
            if (o != nullptr) visit(o);
        });
}
