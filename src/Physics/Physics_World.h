// A room's physics world: a Box2D world with the room's pixels-to-metres
// scale, the simulation steps per second, a pause switch, 32 collision
// category slots, and the contact stack that turns the step's contacts into
// collision events. Once a game step it is advanced, its instances are
// written back from their bodies and the contacts are dispatched.
#pragma once

#include "Physics/Physics_Contacts.h"
#include "Physics/Physics_Particles.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CPhysicsDebugRender;
class IBuffer;
class PhysicsBody;
class PhysicsFixture;

constexpr int32_t PHYSICS_CATEGORY_SLOTS = 32;
// The most simulation steps a second a world is given.
constexpr int32_t PHYSICS_MAX_UPDATE_SPEED = 10000;

// The shape of the particle group being described, in metres.
struct ParticleGroupShape {
    enum Kind { NONE, CIRCLE, BOX, POLYGON } kind = NONE;
    float radius = 0, halfWidth = 0, halfHeight = 0;
    std::vector<b2Vec2> points; // a polygon's, at most 8
};

// What physics_particle_get_data and its kin write per particle.
enum : uint32_t {
    PARTICLE_DATA_FLAGS = 1,
    PARTICLE_DATA_POSITION = 2,
    PARTICLE_DATA_VELOCITY = 4,
    PARTICLE_DATA_COLOUR = 8,
    PARTICLE_DATA_CATEGORY = 16,
};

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

    // Any non-zero component wakes every dynamic body. A component that is
    // not finite is refused with a line on the runner's log.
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

    // Particles. Positions, velocities and lengths in metres unless said;
    // colours are script colours (red in the low byte) with an alpha of 0 to 1.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                           int32_t category);
    void DeleteParticle(int32_t index);
    void DeleteParticlesInCircle(float x, float y, float radius);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    // At most 8 points, at the origin; fewer than 3 (or no area) delete nothing.
    void DeleteParticlesInPolygon(const std::vector<b2Vec2>& points);
    void SetParticleFlags(int32_t index, uint32_t flags);
    // Category 0 changes every particle.
    void SetCategoryFlags(int32_t category, uint32_t flags);
    // The group description: place and speeds in pixels, angles in degrees
    // (turned to the body convention, y down), shapes in pixels.
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx, float vy,
                            float angularVelocity, uint32_t colour, float alpha, float strength, int32_t category);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    // Makes the described group; its index in the group table.
    int32_t EndParticleGroup();
    // The first empty slot, or the old size after the table grows from n to
    // (3n + 3) / 2 slots.
    int32_t AllocParticleGroupSlot();
    void JoinParticleGroups(int32_t to, int32_t from);
    void DeleteParticleGroup(int32_t index);
    // The group in a slot; null for an index out of range or an empty slot.
    ParticleGroup* GroupAt(int32_t index) const;
    int32_t GroupTableSize() const { return int32_t(m_groupTable.size()); }
    // Particles first to last − 1 written at the buffer's position (PARTICLE_DATA
    // bits, pixels), the position put back; nothing for a range outside the particles.
    void WriteParticleData(IBuffer* buffer, uint32_t what, int32_t first, int32_t last) const;
    PhysicsParticleSystem& Particles() { return m_particles; }
    const PhysicsParticleSystem& Particles() const { return m_particles; }

    // Drawing (Physics_Draw.cpp), in pixels.
    // Box2D's own drawing of the parts the debug flags choose.
    void DrawDebug(uint32_t flags);
    // One quad of the sprite frame per selected particle: flags 0 or sharing a
    // bit with the mask, and category 0 or the particle's.
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame);
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);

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
    PhysicsParticleSystem m_particles;
    ParticleGroupDefinition m_groupDefinition;
    ParticleGroupShape m_groupShape;
    std::vector<ParticleGroup*> m_groupTable; // by script index; null for an empty slot
    std::unique_ptr<CPhysicsDebugRender> m_debugRender;
};

// The instance a Box2D body belongs to, or null.
CInstance* PhysicsBody_Instance(b2Body* body);
