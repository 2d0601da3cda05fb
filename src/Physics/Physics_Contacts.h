// Contacts gathered while the Box2D world steps: merged per pair of
// fixtures into entries of up to 8 manifolds on a stack that the world
// empties after its step, each entry becoming a collision event for both
// instances. Also the contact filter that gives fixtures 32-bit category and
// mask bits (Box2D's own filter has 16).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class PhysicsWorld;

constexpr int32_t PHYSICS_CONTACT_MANIFOLDS = 8;

// One world manifold in metres: the unit normal from A towards B and the
// two contact points.
struct PhysicsWorldManifold {
    float normalX, normalY, point0X, point0Y, point1X, point1Y;
};

// One manifold of a contact: Box2D's own and its world form.
struct PhysicsContactManifold {
    b2Manifold manifold;
    PhysicsWorldManifold world;
};

// A pair's entry keeps its first manifold in place and the others in the
// stack's overflow store, so the entries of a step (nearly all with one
// manifold) stay small and close together.
struct PhysicsContact {
    int32_t manifoldCount;
    int32_t more; // the overflow slots of manifolds 2 to 8; -1 until the second arrives
    b2Fixture* fixtureA; // null once the fixture was destroyed
    b2Fixture* fixtureB;
    PhysicsContactManifold first;
};

// Entries in arrival order; the capacity grows by 10 and is never shrunk,
// so a busy world reuses its entries every step. The storage behind it
// doubles, so a world whose contacts grow by hundreds a step copies its
// entries a few times in all rather than several times a step. A table of the entries by fixture pair
// (open addressing, at least twice the capacity) finds a pair's entry
// without walking them all; it is emptied with the stack.
class PhysicsContactStack {
public:
    PhysicsContactStack();
    // Adds the manifold to the entry of (a, b) or (b, a), else to a new one.
    // A pair keeps 8 manifolds; a ninth is dropped with a warning on the
    // runner's log.
    void Push(b2Fixture* a, b2Fixture* b, const b2Manifold& manifold, const PhysicsWorldManifold& world);
    // The newest entry, taken off the stack; null when empty. The entry and
    // its manifolds stay valid until the next push.
    PhysicsContact* Pop();
    // Every entry naming the fixture forgets it.
    void ForgetFixture(const b2Fixture* fixture);
    int32_t Count() const { return m_count; }
    // Entry i in arrival order (0 the oldest), while in use.
    const PhysicsContact* Entry(int32_t i) const { return i >= 0 && i < m_count ? &m_entries[size_t(i)] : nullptr; }
    int32_t Capacity() const { return m_capacity; }
    // Manifold i (0 to manifoldCount - 1) of the entry.
    const PhysicsContactManifold& Manifold(const PhysicsContact& entry, int32_t i) const;
    int32_t PointCount(const PhysicsContact& entry) const;

private:
    static size_t PairHash(const b2Fixture* a, const b2Fixture* b);
    // The table slot of the pair's entry, or the empty slot where it goes.
    int32_t* FindSlot(const b2Fixture* a, const b2Fixture* b);
    void RebuildIndex();
    void AddManifold(PhysicsContact& entry, const b2Manifold& manifold, const PhysicsWorldManifold& world);

    std::unique_ptr<PhysicsContact[]> m_entries; // m_stored entries, at least m_capacity
    int32_t m_stored = 0;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    std::vector<int32_t> m_index; // entry index + 1; 0 for an empty slot
    // Manifolds after the first, PHYSICS_CONTACT_MANIFOLDS - 1 slots an entry
    // that has any; emptied when a push finds the stack empty.
    std::vector<PhysicsContactManifold> m_more;
};

// Hands the world's solved contacts (and beginning sensor contacts) to its
// stack.
class CRunnerContactListener final : public b2ContactListener {
public:
    explicit CRunnerContactListener(PhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    PhysicsWorld* m_world;
};

// The 32-bit collision bits of a fixture live in its user data (category in
// the high half, mask in the low half); the group index stays in Box2D's
// filter. Two fixtures of one non-zero group touch when the group is
// positive and never when it is negative; otherwise each one's mask must
// hold a bit of the other's category.
void PhysicsFilter_Set(b2Fixture* fixture, uint32_t categoryBits, uint32_t maskBits, int16_t group);
uint32_t PhysicsFilter_Category(b2Fixture* fixture);
uint32_t PhysicsFilter_Mask(b2Fixture* fixture);
b2FixtureUserData PhysicsFilter_UserData(uint32_t categoryBits, uint32_t maskBits);

class PhysicsContactFilter final : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
