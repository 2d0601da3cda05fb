// Entry points of the physics layer: the world's step that the motion phase
// calls, and what the instance built-in variables read and write of an
// instance's body and of the current room's world. Bodies and worlds are the
// opaque pointers kept in CInstance::m_physicsBody and
// RoomObject::m_physicsWorld. Until the physics module lands, no instance has
// a body and every entry answers neutrally.
#pragma once

#include <cstdint>

// Steps a room's physics world for one frame at `rate` frames per second.
inline void PhysicsWorldUpdate(void*, int32_t, bool) {}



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
inline bool PhysicsBody_Read(void*, PhysicsBodyState*) { return false; }
// Moves the body (world units), keeping its angle; wakes it.
inline void PhysicsBody_SetPosition(void*, float, float) {}
// Sets the angle in degrees, keeping the position; wakes it.
inline void PhysicsBody_SetRotation(void*, float) {}
// World units per second; a non-zero velocity makes a static body dynamic.
inline void PhysicsBody_SetLinearVelocity(void*, float, float) {}
// Degrees per second; nothing for a static body.
inline void PhysicsBody_SetAngularVelocity(void*, float) {}
inline void PhysicsBody_SetLinearDamping(void*, float) {}
inline void PhysicsBody_SetAngularDamping(void*, float) {}
inline void PhysicsBody_SetBullet(void*, bool) {}
inline void PhysicsBody_SetFixedRotation(void*, bool) {}
inline void PhysicsBody_SetActive(void*, bool) {}

// World units per pixel.
inline float PhysicsWorld_GetScale(void*) { return 1.0f; }
// Points of the contact being dispatched when the instance is one of its two
// instances, else 0; the point and normal lookups answer false when there is
// no such point (points divided by the world scale).
inline int32_t PhysicsWorld_GetCollisionPointCount(void*, CInstance*) { return 0; }
inline bool PhysicsWorld_GetCollisionPoint(void*, CInstance*, int32_t, float*, float*) { return false; }
inline bool PhysicsWorld_GetCollisionNormal(void*, CInstance*, int32_t, float*, float*) { return false; }
