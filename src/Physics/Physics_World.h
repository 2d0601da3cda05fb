// A room's physics world: a Box2D world with the room's pixels-to-metres
// scale, the simulation steps per second, a pause switch, 32 collision
// category slots, and the contact stack that turns the step's contacts into
// collision events. Once a game step it is advanced, its instances are
// written back from their bodies and the contacts are dispatched.
#pragma once

#include "Physics/Physics_Contacts.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

class CInstance;
class PhysicsBody;
class PhysicsFixture;

constexpr int32_t PHYSICS_CATEGORY_SLOTS = 32;

struct PhysicsCategorySlot {
    int32_t objectIndex = -1; // -1: free
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class PhysicsWorld {
public:
    // Gravity (0, 10) metres per second squared until the room sets its own.
    PhysicsWorld(float scale, int32_t updateSpeed);
    // A duplicated room's world: the source's iterations, update speed, scale
    // and gravity; no bodies, categories or contacts, not paused.
    explicit PhysicsWorld(const PhysicsWorld& source);
    // Every instance with a body in this world loses it first.
    ~PhysicsWorld();
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Any non-zero component wakes every dynamic body.
    void SetGravity(float gx, float gy);
    // One game step at `fps` frames per second; `paths` when an instance of
    // the room follows a path.
    void Update(int32_t fps, bool paths);
    void SyncPathInstances();
    void StorePreviousPositions();
    void UpdateInstances();
    void UnbindInstances();

    // The slot for a new body of an instance of the object, or -1.
    int32_t CategoryForObject(int32_t objectIndex);
    int32_t AssignCategory(int32_t objectIndex);
    void RefreshFilters();

    // Binds a copy of the fixture to the instance, making its body when it
    // has none; the fixture's id within the body, or -1.
    int32_t BindFixture(PhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Destroys the wrapper's Box2D body; the contact stack forgets its fixtures.
    void DestroyBody(PhysicsBody* body);
    // Self's fixtures placed at (x, y, angle) against other's, where they are.
    bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);

    void PushContact(b2Contact* contact);
    void DispatchContacts();
    void ForgetFixture(const b2Fixture* fixture);
    int32_t CountCollisionPoints(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    b2World* World() const { return m_world.get(); }
    const PhysicsContactStack& Contacts() const { return m_contacts; }

    int32_t m_updateSpeed;
    int32_t m_iterations = 10;
    float m_scale;
    bool m_paused = false;
    PhysicsCategorySlot m_slots[PHYSICS_CATEGORY_SLOTS];

private:
    PhysicsWorld(float scale, int32_t updateSpeed, b2Vec2 gravity);
    // True while the instance's contact entry has its events performed.
    bool InCurrentContact(const CInstance* instance) const;
    // The manifold holding point n of the current contact for the instance.
    const PhysicsWorldManifold* FindPoint(const CInstance* instance, int32_t n, int32_t* pointInManifold) const;

    PhysicsContactStack m_contacts;
    PhysicsContact* m_currentContact = nullptr; // the entry whose events are running
    CRunnerContactListener m_listener;
    PhysicsContactFilter m_filter;
    std::unique_ptr<b2World> m_world;
};

// The instance a Box2D body belongs to, or null.
CInstance* PhysicsBody_Instance(b2Body* body);
