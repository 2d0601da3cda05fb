// Entry points the instance variables call before the physics module's own
// code is in place; the bodies answer neutrally until the module lands and
// replaces this file.
#include "Physics/Physics_RunnerHooks.h"

bool PhysicsBody_Read(void*, PhysicsBodyState*)
{
    return false;
}

void PhysicsBody_SetPosition(void*, float, float) {}
void PhysicsBody_SetRotation(void*, float) {}
void PhysicsBody_SetLinearVelocity(void*, float, float) {}
void PhysicsBody_SetAngularVelocity(void*, float) {}
void PhysicsBody_SetLinearDamping(void*, float) {}
void PhysicsBody_SetAngularDamping(void*, float) {}
void PhysicsBody_SetBullet(void*, bool) {}
void PhysicsBody_SetFixedRotation(void*, bool) {}
void PhysicsBody_SetActive(void*, bool) {}

float PhysicsWorld_GetScale(void*)
{
    return 1.0f;
}

int32_t PhysicsWorld_GetCollisionPointCount(void*, CInstance*)
{
    return 0;
}

bool PhysicsWorld_GetCollisionPoint(void*, CInstance*, int32_t, float*, float*)
{
    return false;
}

bool PhysicsWorld_GetCollisionNormal(void*, CInstance*, int32_t, float*, float*)
{
    return false;
}
