// What the instance built-in variables read and write of an instance's
// physics body and of the current room's physics world. Bodies and worlds are
// the opaque pointers kept in CInstance::m_physicsBody and
// RoomObject::m_physicsWorld. Until the physics module lands, no instance has
// a body and every entry answers neutrally.
#pragma once

#include <cstdint>

class CInstance;

enum : int32_t {
    PHYSICS_BODY_STATIC = 0,
    PHYSICS_BODY_KINEMATIC = 1,
    PHYSICS_BODY_DYNAMIC = 2,
};

// A library body's state in world units and radians.
struct PhysicsBodyState {
    int32_t type = PHYSICS_BODY_STATIC;
    bool awake = false, bullet = false, fixedRotation = false, active = false;
    float x = 0, y = 0, angle = 0;
    float linearVelocityX = 0, linearVelocityY = 0, angularVelocity = 0;
    float worldCentreX = 0, worldCentreY = 0, localCentreX = 0, localCentreY = 0;
    float mass = 0, inertia = 0; // inertia about the centre of mass
    float linearDamping = 0, angularDamping = 0;
    float previousX = 0, previousY = 0; // the body record's previous position
};

// False when there is no body to read.
bool PhysicsBody_Read(void* body, PhysicsBodyState* out);
// Moves the body (world units), keeping its angle; wakes it.
void PhysicsBody_SetPosition(void* body, float x, float y);
// Sets the angle in degrees, keeping the position; wakes it.
void PhysicsBody_SetRotation(void* body, float degrees);
// World units per second; a non-zero velocity makes a static body dynamic.
void PhysicsBody_SetLinearVelocity(void* body, float x, float y);
// Degrees per second; nothing for a static body.
void PhysicsBody_SetAngularVelocity(void* body, float degrees);
void PhysicsBody_SetLinearDamping(void* body, float damping);
void PhysicsBody_SetAngularDamping(void* body, float damping);
void PhysicsBody_SetBullet(void* body, bool on);
void PhysicsBody_SetFixedRotation(void* body, bool on);
void PhysicsBody_SetActive(void* body, bool on);

// World units per pixel.
float PhysicsWorld_GetScale(void* world);
// Points of the contact being dispatched when the instance is one of its two
// instances, else 0; the point and normal lookups answer false when there is
// no such point (points divided by the world scale).
int32_t PhysicsWorld_GetCollisionPointCount(void* world, CInstance* instance);
bool PhysicsWorld_GetCollisionPoint(void* world, CInstance* instance, int32_t n, float* x, float* y);
bool PhysicsWorld_GetCollisionNormal(void* world, CInstance* instance, int32_t n, float* x, float* y);
