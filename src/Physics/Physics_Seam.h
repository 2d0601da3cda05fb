// The physics module's side of the seam that the step and the instance
// variables reach through g_physicsSeamHooks (Run/Run_PhysicsSeam.h).
#pragma once

#include "Run/Run_PhysicsSeam.h"

#include <cstdint>

class CInstance;

// Steps a room's physics world for one frame at `rate` frames per second;
// `paths` when an instance of the room follows a path.
void PhysicsWorldUpdate(void* world, int32_t rate, bool paths);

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
