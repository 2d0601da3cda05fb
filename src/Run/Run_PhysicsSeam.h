// What the step and the instance variables reach of the physics module: the
// world's step that the motion phase calls, and the reads and writes of an
// instance's body and of the current room's world. Bodies and worlds are the
// opaque pointers kept in CInstance::m_physicsBody and
// RoomObject::m_physicsWorld. The physics module fills the table at start-up;
// without it no world steps, no body is read and nothing is written.
#pragma once

#include <cstdint>

class CInstance;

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

struct PhysicsSeamHooks {
    void (*worldUpdate)(void* world, int32_t rate, bool paths);
    bool (*bodyRead)(void* body, PhysicsBodyState* state);
    void (*bodySetPosition)(void* body, float x, float y);
    void (*bodySetRotation)(void* body, float degrees);
    void (*bodySetLinearVelocity)(void* body, float vx, float vy);
    void (*bodySetAngularVelocity)(void* body, float degreesPerSecond);
    void (*bodySetLinearDamping)(void* body, float damping);
    void (*bodySetAngularDamping)(void* body, float damping);
    void (*bodySetBullet)(void* body, bool on);
    void (*bodySetFixedRotation)(void* body, bool on);
    void (*bodySetActive)(void* body, bool on);
    float (*worldScale)(void* world);
    int32_t (*worldCollisionPointCount)(void* world, CInstance* instance);
    bool (*worldCollisionPoint)(void* world, CInstance* instance, int32_t n, float* x, float* y);
    bool (*worldCollisionNormal)(void* world, CInstance* instance, int32_t n, float* x, float* y);
};
extern PhysicsSeamHooks g_physicsSeamHooks;
