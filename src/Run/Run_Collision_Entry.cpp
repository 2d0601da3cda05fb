/*
 * Supplies a collision pass that does nothing and a point test that answers false.
 */
#include "Run/Run_Collision_Entry.h"

void Collision_Pass() {}

bool Instance_CollisionPoint(CInstance*, float, float, bool)
{
    return false;
}
