/*
 * Gives the physics step's entry point an empty body.
 */
#include "Physics/Physics_Entry.h"

void PhysicsWorldUpdate(void*, int32_t, bool) {}
