// What the step and the instance variables reach of the physics layer: the
// world's step that the motion phase calls, and the reads and writes of an
// instance's body and of the current room's world. Bodies and worlds are the
// opaque pointers kept in CInstance::m_physicsBody and
// RoomObject::m_physicsWorld.
#pragma once

#include <cstdint>

class CInstance;

// Steps a room's physics world for one frame at `rate` frames per second;
// `paths` when an instance of the room follows a path.
void PhysicsWorldUpdate(void* world, int32_t rate, bool paths);

enum : int32_t {
    PHYSICS_BODY_STATIC = 0,
    PHYSICS_BODY_KINEMATIC = 1,
    PHYSICS_BODY_DYNAMIC = 2,
};

// A Box2D body's state in world units and radians.
struct PhysicsBodyState {
    int32_t type = PHYSICS_BODY_STATIC;
    bool awake = false, bullet = false, fixedRotation = false, active = false;
    float x = 0, y = 0, angle = 0;
    float linearVelocityX = 0, linearVelocityY = 0, angularVelocity = 0;
    float worldCentreX = 0, worldCentreY = 0, localCentreX = 0, localCentreY = 0;
    float mass = 0, inertia = 0; // inertia about the centre of mass
    float linearDamping = 0, angularDamping = 0;
    float previousX = 0, previousY = 0; // the body's position at the start of the world's last update
};

// False when there is no body to read.
bool PhysicsBody_Read(void* body, PhysicsBodyState* state);
// Moves the body (world units), keeping its angle; wakes it.
void PhysicsBody_SetPosition(void* body, float x, float y);
// Sets the angle in degrees, keeping the position; wakes it.
void PhysicsBody_SetRotation(void* body, float degrees);
// World units per second; a non-zero velocity makes a static body kinematic.
void PhysicsBody_SetLinearVelocity(void* body, float vx, float vy);
// Degrees per second; nothing for a static body.
void PhysicsBody_SetAngularVelocity(void* body, float degreesPerSecond);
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
