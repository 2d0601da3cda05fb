// Collisions: the bounding box of an instance and the test of two instances
// (Run_InstanceCollision.cpp), the collision index that keeps the boxes in an
// R-tree when the game's options ask for it, and the step's collision pass
// that fires the collision events of overlapping pairs (Run_Collision.cpp).
#pragma once

#include "Run/Run_RTree.h"

#include <cstdint>

class CInstance;

// The instance's box from its mask sprite (or its position without one);
// with updateIndex the collision index entry follows.
void Compute_BoundingBox(CInstance* instance, bool updateIndex);
// The box refreshed when it is dirty (with the index update).
void Collision_RefreshBox(CInstance* instance);
// Whether two instances' masks meet; never for one instance or one marked
// for deletion.
bool Collision_Instance(CInstance* a, CInstance* b, bool precise);

// True when the game's options switch the index on.
bool Collision_IndexOn();
// The index; null until the first instance joins it.
RTree* Collision_Index();
// The index key of an instance: its box, min and max per axis.
RTreeRect Collision_Key(const CInstance* instance);

void Collision_Pass();
void Collision_AddInstance(CInstance* instance);
void Collision_MarkMoved(CInstance* instance);
void Collision_MarkForCheck(CInstance* instance);
// Brings the index entries of the instances moved since the last call up to date.
void Collision_UpdateMoved();
void Collision_UpdateInstance(CInstance* instance, const RTreeRect& oldBox);
void Collision_RemoveInstance(CInstance* instance);
void Collision_DeleteIndex();
void Collision_RebuildIndex();
// Shutdown: the index and the candidate pairs released.
void Collision_Free();

// Installs the instance and room hooks of the collision index and boxes.
void Collision_InstallHooks();
