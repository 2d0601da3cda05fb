// The particle system of a physics world: fluid, powder and wall particles
// that push each other apart by a pressure that grows with how crowded they
// are, damp their approach, optionally share their velocities (viscosity),
// and collide with the world's fixtures, pushing dynamic bodies back.
// Particles live in parallel buffers (flags, positions, velocities, colours,
// user data) indexed by particle index; a group is a contiguous range of
// them made by filling a shape, and a rigid group moves as one body.
// Spring, elastic and barrier particles are bonded to their neighbours
// (Physics_ParticleBehaviours.cpp), and the bonds follow the particles
// through deletions and joins. Destroyed particles are marked and leave the buffers at the next step, so
// indices stay put while scripts work through them. Units are Box2D's
// (metres, seconds). Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Particle flags (bits of each particle's flags entry).
enum : uint32_t {
    PARTICLE_WATER = 0,
    PARTICLE_ZOMBIE = 1u << 1,  // leaves at the next step
    PARTICLE_WALL = 1u << 2,    // never moves
    PARTICLE_SPRING = 1u << 3,  // held at its first distance from the neighbours it was made with
    PARTICLE_ELASTIC = 1u << 4, // keeps the shape of the triangles it was made in, turning freely
    PARTICLE_VISCOUS = 1u << 5, // shares its velocity with its neighbours
    PARTICLE_POWDER = 1u << 6,  // no pressure; pushed apart only when closer than the spacing
    PARTICLE_TENSILE = 1u << 7, // surface tension: its fluid pulls itself into beads
    PARTICLE_COLOUR_MIXING = 1u << 8,
    PARTICLE_BARRIER = 1u << 10, // the line between two bonded barrier particles stops others crossing it
    PARTICLE_STATIC_PRESSURE = 1u << 11, // pressure passed on through a resting pool, so deep water is not squeezed
    PARTICLE_REACTIVE = 1u << 12,        // bonds with what it touches at its next step, then loses the flag
    PARTICLE_REPULSIVE = 1u << 13,       // pushes hard against particles of other groups
};
// Group flags.
enum : uint32_t {
    PARTICLE_GROUP_SOLID = 1u << 0, // other groups' particles are pushed out of it
    PARTICLE_GROUP_RIGID = 1u << 1,
};

struct ParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct ParticleDefinition {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    ParticleColour colour;
    int32_t userData = 0;
};

struct ParticleGroupDefinition {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    ParticleColour colour;
    float strength = 1;
    const b2Shape* shape = nullptr; // filled with particles; none makes an empty group
    bool destroyAutomatically = true; // the group goes once it has no particles
    int32_t userData = 0;
};

class PhysicsParticleSystem;

class ParticleGroup {
public:
    int32_t First() const { return m_first; }
    int32_t Last() const { return m_last; }
    int32_t Count() const { return m_last - m_first; }
    uint32_t GroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    // Sums over the group's particles: mass, rotational inertia about the
    // centre, centre of mass, mean velocity and angular velocity.
    float Mass() const;
    float Inertia() const;
    b2Vec2 Centre() const;
    b2Vec2 LinearVelocity() const;
    float AngularVelocity() const;
    // Where the group was made, carried along with a rigid group's motion.
    const b2Transform& Transform() const { return m_transform; }

private:
    friend class PhysicsParticleSystem;
    struct Statistics {
        float mass = 0, inertia = 0, angularVelocity = 0;
        b2Vec2 centre{0, 0}, linearVelocity{0, 0};
    };
    Statistics Measure() const;

    const PhysicsParticleSystem* m_system = nullptr;
    int32_t m_first = 0, m_last = 0;
    uint32_t m_groupFlags = 0;
    float m_strength = 1;
    b2Transform m_transform;
    bool m_destroyAutomatically = true;
    bool m_destroyed = false; // emptied by DestroyGroup or joined away
};

class PhysicsParticleSystem {
public:
    // Told when a group leaves the system (emptied, destroyed or joined into
    // another), so that nothing keeps its pointer.
    using GroupGone = void (*)(void* context, const ParticleGroup* group);

    explicit PhysicsParticleSystem(b2World* world);
    PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
    PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

    void SetGroupGoneListener(GroupGone listener, void* context);

    // The new particle's index, or -1 when the maximum count is reached.
    int32_t CreateParticle(const ParticleDefinition& definition);
    // Marks the particle; nothing for an index outside 0 to Count() − 1.
    void DestroyParticle(int32_t index);
    // Marks every particle inside the shape placed by the transform.
    void DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform);
    // A shape whose box would hold more than kMaxGroupFill grid points (or
    // is not finite) makes a group without particles.
    ParticleGroup* CreateGroup(const ParticleGroupDefinition& definition);
    // Grid points of the spacing over the shape's box (infinite when the box is not finite).
    double FillPoints(const b2Shape& shape) const;
    static constexpr double kMaxGroupFill = 1.0e6;
    // Moves b's particles next to a's and makes them a's; b goes.
    void JoinGroups(ParticleGroup* a, ParticleGroup* b);
    // Marks the group's particles; the group goes with them.
    void DestroyGroup(ParticleGroup* group);

    // One solver step of dt seconds under the world's gravity.
    void Step(float dt);

    // Particles in the buffers, marked ones included until the next step.
    int32_t Count() const { return int32_t(m_flags.size()); }
    uint32_t* Flags() { return m_flags.data(); }
    const uint32_t* Flags() const { return m_flags.data(); }
    const b2Vec2* Positions() const { return m_positions.data(); }
    b2Vec2* Positions() { return m_positions.data(); }
    const b2Vec2* Velocities() const { return m_velocities.data(); }
    b2Vec2* Velocities() { return m_velocities.data(); }
    const ParticleColour* Colours() const { return m_colours.data(); }
    const int32_t* UserData() const { return m_userData.data(); }
    int32_t GroupCount() const { return int32_t(m_groups.size()); }

    // Parameters. The radius sets the spacing and reach of particles; the
    // mass of a particle is the density times the square of its spacing.
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    float Density() const { return m_density; }
    void SetDensity(float density);
    float Damping() const { return m_damping; }
    // Parameters that are not finite are ignored, as they would carry into
    // every velocity and every body the particles touch.
    void SetDamping(float damping);
    float GravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    // 0 for no limit.
    int32_t MaxCount() const { return m_maxCount; }
    void SetMaxCount(int32_t count) { m_maxCount = count > 0 ? count : 0; }
    float ParticleMass() const;
    // Distance between neighbouring particles of a filled group.
    float Spacing() const { return kSpacingRatio * 2 * m_radius; }

    static constexpr float kSpacingRatio = 0.75f;
    // The most contacts and bonds one particle takes part in, so that a
    // crowd of particles at one point costs memory in proportion to its size.
    static constexpr int32_t kMaxContactsPerParticle = 32;
    // Bonds (spring pairs, barrier lines and elastic triangles) join
    // particles closer than this many diameters when made: a filled group's
    // neighbours along the grid and across its diagonals.
    static constexpr float kBondReach = 1.25f;
    // A bond of two particles kept at their first distance (spring) or
    // closing a line others cannot cross (barrier).
    struct Pair {
        int32_t a, b;
        uint32_t flags; // both particles' flags when made
        float strength, distance;
    };
    // A bond of three particles keeping their first shape (elastic): each
    // one's place relative to the triangle's centre when made.
    struct Triad {
        int32_t a, b, c;
        uint32_t flags;
        float strength;
        b2Vec2 restA, restB, restC;
    };
    const std::vector<Pair>& Pairs() const { return m_pairs; }
    const std::vector<Triad>& Triads() const { return m_triads; }
    // Contacts between particles found by the last step.
    int32_t ContactCount() const { return int32_t(m_contacts.size()); }

private:
    struct Contact {
        int32_t a, b;
        float weight;
        b2Vec2 normal; // from a towards b
        uint32_t flags;
    };
    struct BodyContact {
        int32_t index;
        b2Body* body;
        float weight;
        b2Vec2 normal; // from the particle into the body
        float mass;
    };

    void RemoveZombies();
    // Index of each particle's group in m_groups, -1 for none.
    void MapGroups();
    // Bonds between particles of [first, last) closer than kBondReach
    // diameters, one of them carrying a bond flag, for the pairs and
    // triples the two tests let through.
    template <class AcceptPair, class AcceptTriad>
    void MakeBonds(int32_t first, int32_t last, AcceptPair acceptPair, AcceptTriad acceptTriad);
    // Bonds within a new group; bonds between [first, split) and [split, last) after a join.
    void BondGroup(int32_t first, int32_t last);
    void BondAcross(int32_t first, int32_t split, int32_t last);
    void MakeReactiveBonds();
    // Carries bond ends along when particles move in the buffers; to(i) is
    // the new index, or -1 when the particle is gone (its bonds go too).
    void MoveBonds(const std::function<int32_t(int32_t)>& to);
    // A cell coordinate of a position, kept finite and within int32 for any input.
    static int32_t CellOf(float v, float inverseCell);
    void SolveRepulsive(float dt);
    void SolveTensile(float dt);
    void SolveSolid(float dt);
    void SolveStaticPressure(float dt);
    void SolveElastic(float dt);
    void SolveSpring(float dt);
    void SolveBarrier(float dt);
    void Hash();
    // Calls visit(i) for every particle whose cell lies in the box of cells.
    template <class Visit>
    void ForCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit) const;
    void FindContacts();
    void FindBodyContacts(std::vector<std::pair<b2Fixture*, int32_t>>& children);
    void SolveViscous();
    void SolvePowder(float dt);
    void SolveColourMixing();
    // With staticPressure, static-pressure particles add what SolveStaticPressure found.
    void SolvePressure(float dt, bool staticPressure);
    void SolveDamping(float dt);
    void LimitVelocity(float dt);
    void SolveCollision(float dt, const std::vector<std::pair<b2Fixture*, int32_t>>& children);
    void SolveRigid(float dt);
    void Rotate(int32_t start, int32_t middle, int32_t end);
    void RemoveGroup(ParticleGroup* group);

    b2World* m_world;
    GroupGone m_groupGone = nullptr;
    void* m_groupGoneContext = nullptr;

    float m_radius = 1.0f, m_density = 1.0f, m_damping = 1.0f, m_gravityScale = 1.0f;
    int32_t m_maxCount = 0;
    static constexpr float kPressureStrength = 0.05f;
    static constexpr float kMaxPressure = 0.25f;
    static constexpr float kMinWeight = 1.0f;
    static constexpr float kViscousStrength = 0.25f;
    static constexpr float kPowderStrength = 0.5f;
    static constexpr float kColourMixingStrength = 0.5f;
    static constexpr float kSpringStrength = 0.25f;
    static constexpr float kElasticStrength = 0.25f;
    // Passes of the bond solvers per step: a tall soft body carries its
    // weight down through many bonds in one step.
    static constexpr int32_t kBondIterations = 8;
    static constexpr float kTensionPressureStrength = 0.2f;
    static constexpr float kTensionNormalStrength = 0.2f;
    static constexpr float kMaxTension = 0.25f;
    static constexpr float kRepulsiveStrength = 1.0f;
    static constexpr float kEjectionStrength = 0.5f;
    static constexpr float kStaticPressureStrength = 0.2f;
    static constexpr float kStaticPressureRelaxation = 0.2f;
    static constexpr int32_t kStaticPressureIterations = 8;

    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_positions, m_velocities;
    std::vector<ParticleColour> m_colours;
    std::vector<int32_t> m_userData;
    std::vector<std::unique_ptr<ParticleGroup>> m_groups;
    std::vector<Pair> m_pairs;
    std::vector<Triad> m_triads;

    // A particle's entry in the spatial hash, kept together for the
    // neighbour search: its cell, its index and a copy of its position.
    struct Proxy {
        int32_t x, y, index;
        b2Vec2 position;
    };

    // Per step.
    std::vector<int32_t> m_cellX, m_cellY, m_bucketStart;
    std::vector<Proxy> m_proxies; // by bucket
    uint32_t m_bucketMask = 0;
    std::vector<float> m_weights, m_accumulation, m_staticPressure;
    std::vector<b2Vec2> m_tension;
    std::vector<int32_t> m_groupOf, m_contactCount;
    std::vector<Contact> m_contacts;
    std::vector<BodyContact> m_bodyContacts;
};
