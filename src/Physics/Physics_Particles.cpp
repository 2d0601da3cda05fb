/*
 * Simulates particles as a fluid that also pushes and is pushed by Box2D bodies. Parallel buffers
 * hold the particles, one index meaning the same particle in each, and a group owns a contiguous
 * range of them. Step drives the rest: it drops marked particles, sorts the others into a grid of
 * cells, gathers contacts between particles and with fixtures, and lets each solver adjust
 * velocities from those lists. Positions move at the very end, so the grid and contacts stay true
 * for the solvers. Operations that reorder the buffers must carry groups and bonds along.
 */
#include "Physics/Physics_Particles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Mixes a cell's coordinates into a bucket number; mask must be a power of two less one. The casts
// to unsigned make negative cells and overflow wrap in a defined way. Different cells can share a
// bucket, so users must compare the coordinates too.
uint32_t BucketOf(int32_t x, int32_t y, uint32_t mask)
{
    return ((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u)) & mask;
}

b2Vec2 ClosestOnSegment(b2Vec2 p, b2Vec2 a, b2Vec2 b)
{
    const b2Vec2 e = b - a;
    const float length2 = b2Dot(e, e);
    // Clamping keeps the answer between the ends: from (0, 0) to (4, 0), the point (6, 3) gives t
    // = 24 / 16, cut to 1, hence (4, 0). A segment of no length answers a.
    const float t = length2 > 0 ? std::clamp(b2Dot(p - a, e) / length2, 0.0f, 1.0f) : 0.0f;
    return a + t * e;
}

// Signed distance from a shape's surface to a point and the unit direction
// from the surface towards the point (negative inside polygons and circles).
void ShapeDistance(const b2Shape& shape, const b2Transform& xf, int32_t child, b2Vec2 p, float* distance,
                   b2Vec2* normal)
{
    const auto fromSegment = [&](b2Vec2 a, b2Vec2 b, float radius) {
        const b2Vec2 closest = ClosestOnSegment(p, a, b);
        b2Vec2 d = p - closest;
        const float length = d.Normalize();
        // A point on the line itself has no direction away from it, so a perpendicular of the
        // segment is used.
        if (length == 0) d = b2Cross(b - a, 1.0f), d.Normalize();
        *distance = length - radius;
        *normal = d;
    };
    switch (shape.GetType()) {
    case b2Shape::e_circle: {
        const auto& circle = static_cast<const b2CircleShape&>(shape);
        b2Vec2 d = p - b2Mul(xf, circle.m_p);
        const float length = d.Normalize();
        // At the exact centre no direction is better than another; a fixed one keeps the normal at
        // unit length.
        if (length == 0) d.Set(0, -1);
        *distance = length - circle.m_radius;
        *normal = d;
        return;
    }
    case b2Shape::e_polygon: {
        const auto& polygon = static_cast<const b2PolygonShape&>(shape);
        // Measured in the polygon's own frame, where its vertices and normals are stored; the
        // normal is turned back to the world at the end.
        const b2Vec2 local = b2MulT(xf, p);
        float deepest = -FLT_MAX;
        int32_t face = 0;
        for (int32_t i = 0; i < polygon.m_count; ++i) {
            // Signed distance to this face's line. The largest one decides: if even that is not
            // positive, the point is inside, and that face is the nearest.
            const float s = b2Dot(polygon.m_normals[i], local - polygon.m_vertices[i]);
            if (s > deepest) deepest = s, face = i;
        }
        // In a box of half size 1 the point (0.8, 0) gives -0.2 for the right face, so it lies 0.2
        // deep and leaves along (1, 0).
        if (deepest <= 0) {
            *distance = deepest - polygon.m_radius;
            *normal = b2Mul(xf.q, polygon.m_normals[face]);
            return;
        }
        // Outside, the face distance is too short near corners. For the point (2, 2) and a box of
        // half size 1 it says 1, while the nearest edge point (1, 1) is about 1.414 away.
        float best = FLT_MAX;
        b2Vec2 away(0, 0);
        for (int32_t i = 0; i < polygon.m_count; ++i) {
            const b2Vec2 closest =
                ClosestOnSegment(local, polygon.m_vertices[i], polygon.m_vertices[(i + 1) % polygon.m_count]);
            const float d2 = b2DistanceSquared(local, closest);
            if (d2 < best) best = d2, away = local - closest;
        }
        away.Normalize();
        *distance = std::sqrt(best) - polygon.m_radius;
        *normal = b2Mul(xf.q, away);
        return;
    }
    case b2Shape::e_edge: {
        const auto& edge = static_cast<const b2EdgeShape&>(shape);
        fromSegment(b2Mul(xf, edge.m_vertex1), b2Mul(xf, edge.m_vertex2), edge.m_radius);
        return;
    }
    case b2Shape::e_chain: {
        // Chains do not store their segments as shapes, so the child's segment is copied into a
        // temporary edge.
        b2EdgeShape edge;
        static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
        fromSegment(b2Mul(xf, edge.m_vertex1), b2Mul(xf, edge.m_vertex2), edge.m_radius);
        return;
    }
    // An unknown shape is put infinitely far off, so FindBodyContacts rejects it by distance.
    default:
        *distance = FLT_MAX;
        *normal = b2Vec2(0, 0);
        return;
    }
}

// The fixtures whose proxies overlap a box, each once; sensors left out.
class FixtureQuery : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        // Sensors report overlaps without pushing, so they are kept from both contacts and
        // collision.
        if (!fixture->IsSensor()) found.push_back(fixture);
        // Returning true tells Box2D to go on with the query; false would end it at the first
        // fixture.
        return true;
    }
    std::vector<b2Fixture*> found;
};

b2AABB Expanded(b2AABB box, float by)
{
    box.lowerBound -= b2Vec2(by, by);
    box.upperBound += b2Vec2(by, by);
    return box;
}

} // namespace

// Rounds down rather than towards zero, so -0.5 falls in cell -1 and not in cell 0 beside 0.5. NaN
// goes to cell 0. The clamp keeps the conversion to int32_t defined and leaves room to add 1 for a
// neighbouring cell.
int32_t PhysicsParticleSystem::CellOf(float v, float inverseCell)
{
    const float f = std::floor(v * inverseCell);
    if (!(f == f)) return 0;
    return int32_t(std::clamp(f, -1.0e9f, 1.0e9f));
}

// Two passes are needed, since inertia and spin are taken about the centre and mean velocity that
// the first pass finds. Two unit masses at (1, 0) and (-1, 0) moving at (0, 2) and (0, -2) give
// inertia 2 and angular momentum 4, so an angular velocity of 2.
ParticleGroup::Statistics ParticleGroup::Measure() const
{
    Statistics s;
    const float m = m_system->ParticleMass();
    const b2Vec2* p = m_system->Positions();
    const b2Vec2* v = m_system->Velocities();
    for (int32_t i = m_first; i < m_last; ++i) {
        s.mass += m;
        s.centre += m * p[i];
        s.linearVelocity += m * v[i];
    }
    // An empty group has no mass, and dividing by it would fill the results with NaN.
    if (s.mass > 0) {
        s.centre *= 1.0f / s.mass;
        s.linearVelocity *= 1.0f / s.mass;
    }
    for (int32_t i = m_first; i < m_last; ++i) {
        const b2Vec2 r = p[i] - s.centre, u = v[i] - s.linearVelocity;
        s.inertia += m * b2Dot(r, r);
        s.angularVelocity += m * b2Cross(r, u);
    }
    if (s.inertia > 0) s.angularVelocity *= 1.0f / s.inertia;
    return s;
}

// Each of these getters measures the whole group again; a caller that needs several values does
// better to call Measure once.
float ParticleGroup::Mass() const { return Measure().mass; }
float ParticleGroup::Inertia() const { return Measure().inertia; }
b2Vec2 ParticleGroup::Centre() const { return Measure().centre; }
b2Vec2 ParticleGroup::LinearVelocity() const { return Measure().linearVelocity; }
float ParticleGroup::AngularVelocity() const { return Measure().angularVelocity; }

PhysicsParticleSystem::PhysicsParticleSystem(b2World* world) : m_world(world) {}

void PhysicsParticleSystem::SetGroupGoneListener(GroupGone listener, void* context)
{
    m_groupGone = listener;
    m_groupGoneContext = context;
}

void PhysicsParticleSystem::SetRadius(float radius)
{
    // The radius must stay above zero because cell sizes and contact weights are divided by it.
    // NaN fails the comparison too.
    if (radius > 0 && std::isfinite(radius)) m_radius = radius;
}

void PhysicsParticleSystem::SetDensity(float density)
{
    if (density > 0 && std::isfinite(density)) m_density = density;
}

void PhysicsParticleSystem::SetDamping(float damping)
{
    // Zero and negative values are let through here; only a value that is not finite is refused.
    if (std::isfinite(damping)) m_damping = damping;
}

void PhysicsParticleSystem::SetGravityScale(float scale)
{
    if (std::isfinite(scale)) m_gravityScale = scale;
}

float PhysicsParticleSystem::ParticleMass() const
{
    // A particle stands for a square of fluid one spacing wide, so changing the radius also
    // changes the mass where the spacing follows it.
    const float spacing = Spacing();
    return m_density * spacing * spacing;
}

int32_t PhysicsParticleSystem::CreateParticle(const ParticleDefinition& definition)
{
    // A limit of zero or less means no limit.
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    // The five buffers must grow together, or an index would mean different particles in them. The
    // new particle goes behind all group ranges and so belongs to none.
    m_flags.push_back(definition.flags);
    m_positions.push_back(definition.position);
    m_velocities.push_back(definition.velocity);
    m_colours.push_back(definition.colour);
    m_userData.push_back(definition.userData);
    return Count() - 1;
}

void PhysicsParticleSystem::DestroyParticle(int32_t index)
{
    // Removing it here would shift the indices that groups and bonds hold. RemoveZombies does that
    // for all marked particles at once, so Count does not change until then.
    if (index >= 0 && index < Count()) m_flags[size_t(index)] |= PARTICLE_ZOMBIE;
}

void PhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (shape.TestPoint(transform, m_positions[size_t(i)])) m_flags[size_t(i)] |= PARTICLE_ZOMBIE;
}

ParticleGroup* PhysicsParticleSystem::CreateGroup(const ParticleGroupDefinition& definition)
{
    auto group = std::make_unique<ParticleGroup>();
    group->m_system = this;
    group->m_groupFlags = definition.groupFlags;
    group->m_strength = definition.strength;
    group->m_destroyAutomatically = definition.destroyAutomatically;
    group->m_transform.Set(definition.position, definition.angle);
    // The range starts empty at the end of the buffers, where the particles made below are
    // appended, so it is contiguous from the start.
    group->m_first = group->m_last = Count();
    // Checking the size first bounds the loops below. Without a shape, or with one too large, the
    // group is still made but stays empty.
    if (definition.shape != nullptr && FillPoints(*definition.shape) <= kMaxGroupFill) {
        // Grid points of the spacing inside the shape, carried to the group's place.
        const b2Transform identity(b2Vec2(0, 0), b2Rot(0));
        b2AABB box;
        definition.shape->ComputeAABB(&box, identity, 0);
        const float spacing = Spacing();
        ParticleDefinition particle;
        particle.flags = definition.flags;
        particle.colour = definition.colour;
        particle.userData = definition.userData;
        // The grid is aligned to multiples of the spacing, not to the shape's edge. A lower bound
        // of -1 with spacing 0.75 starts at -1.5, so a centred shape gets points at -0.75, 0 and
        // 0.75.
        const float y0 = std::floor(box.lowerBound.y / spacing) * spacing;
        const float x0 = std::floor(box.lowerBound.x / spacing) * spacing;
        for (float y = y0; y < box.upperBound.y; y += spacing)
            for (float x = x0; x < box.upperBound.x; x += spacing) {
                const b2Vec2 local(x, y);
                if (!definition.shape->TestPoint(identity, local)) continue;
                particle.position = b2Mul(group->m_transform, local);
                // Linear velocity plus spin about the group's position: at angular velocity 2, a
                // particle offset by (1, 0) gains (0, 2).
                particle.velocity = definition.linearVelocity +
                                    b2Cross(definition.angularVelocity, particle.position - definition.position);
                // A full system ends this row; later rows stop at their first point inside the
                // shape, since Count no longer changes.
                if (CreateParticle(particle) < 0) break;
            }
        group->m_last = Count();
    }
    // The group must be in the list before it is bonded, because MakeBonds looks up bond strengths
    // through m_groups.
    m_groups.push_back(std::move(group));
    ParticleGroup* made = m_groups.back().get();
    BondGroup(made->m_first, made->m_last);
    return made;
}

// An upper estimate from the bounding box, not a count of points inside. A box 2 by 2 with spacing
// 0.75 gives ceil(2.67) + 1 = 4 columns and 4 rows, so 16. Doubles keep the product of large sizes
// from overflowing an integer.
double PhysicsParticleSystem::FillPoints(const b2Shape& shape) const
{
    b2AABB box;
    shape.ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    const double spacing = Spacing();
    const double columns = std::ceil((double(box.upperBound.x) - box.lowerBound.x) / spacing) + 1;
    const double rows = std::ceil((double(box.upperBound.y) - box.lowerBound.y) / spacing) + 1;
    const double points = columns * rows;
    // NaN would pass as small in a test against the limit; a huge value is rejected as it should
    // be.
    return std::isfinite(points) ? points : HUGE_VAL;
}

// Swaps the neighbouring blocks [start, middle) and [middle, end) in all buffers, keeping the
// order within each. If either is empty there is nothing to swap.
void PhysicsParticleSystem::Rotate(int32_t start, int32_t middle, int32_t end)
{
    if (start >= middle || middle >= end) return;
    const auto turn = [&](auto& buffer) {
        std::rotate(buffer.begin() + start, buffer.begin() + middle, buffer.begin() + end);
    };
    turn(m_flags);
    turn(m_positions);
    turn(m_velocities);
    turn(m_colours);
    turn(m_userData);
    // Bonds hold indices and must follow their particles. With start 2, middle 5 and end 7, index
    // 3 becomes 5 and index 6 becomes 3.
    MoveBonds([&](int32_t i) {
        if (i >= start && i < middle) return i + (end - middle);
        if (i >= middle && i < end) return i - (middle - start);
        return i;
    });
    // A group is shifted whole, judged by its first particle, so block borders must not cut
    // through a group. JoinGroups keeps to this by using the edges of groups as borders.
    for (const auto& g : m_groups) {
        int32_t shift = 0;
        if (g->m_first >= start && g->m_first < middle) shift = end - middle;
        else if (g->m_first >= middle && g->m_first < end) shift = start - middle;
        g->m_first += shift;
        g->m_last += shift;
    }
}

void PhysicsParticleSystem::JoinGroups(ParticleGroup* a, ParticleGroup* b)
{
    if (a == b || a->m_destroyed || b->m_destroyed) return;
    const int32_t count = b->Count();
    // Brings b's particles up against a's while whatever lay between moves past them. With a at 0
    // to 3, others at 3 to 5 and b at 5 to 7, b moves to 3 to 5 and the others to 5 to 7.
    if (b->m_first >= a->m_last) Rotate(a->m_last, b->m_first, b->m_last);
    else Rotate(b->m_first, b->m_last, a->m_first);
    // b's particles now sit just before or just after a's.
    const int32_t split = b->m_first < a->m_first ? a->m_first : a->m_last;
    if (b->m_first < a->m_first) a->m_first = b->m_first;
    else a->m_last += count;
    a->m_groupFlags |= b->m_groupFlags;
    // b gives up its range before it is removed, so the same particles are not claimed by two
    // groups.
    b->m_first = b->m_last = 0;
    // From here b is freed and must not be used. Bonding comes after, so that the particles are
    // mapped to a alone.
    RemoveGroup(b);
    BondAcross(a->m_first, split, a->m_last);
}

void PhysicsParticleSystem::DestroyGroup(ParticleGroup* group)
{
    // The group object outlives this call: RemoveZombies frees it, and the listener hears of it
    // then. Until that time JoinGroups refuses it.
    for (int32_t i = group->m_first; i < group->m_last; ++i) m_flags[size_t(i)] |= PARTICLE_ZOMBIE;
    group->m_destroyed = true;
}

void PhysicsParticleSystem::RemoveGroup(ParticleGroup* group)
{
    // The listener is told first, while the pointer is still valid; erasing the entry frees the
    // group.
    if (m_groupGone != nullptr) m_groupGone(m_groupGoneContext, group);
    const auto found = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto& g) { return g.get() == group; });
    if (found != m_groups.end()) m_groups.erase(found);
}

// Compacts the buffers in place, keeping the order of the survivors, then corrects bonds and group
// ranges through the same table. Keeping the order is what leaves groups contiguous.
void PhysicsParticleSystem::RemoveZombies()
{
    const int32_t n = Count();
    // survivorsBefore[i]: kept particles below index i.
    std::vector<int32_t> survivorsBefore(size_t(n) + 1);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        // If the second of four particles is marked, the table reads 0, 1, 1, 2 and finally 3. A
        // group at 1 to 3 then becomes 1 to 2.
        survivorsBefore[size_t(i)] = kept;
        if (m_flags[size_t(i)] & PARTICLE_ZOMBIE) continue;
        if (kept != i) {
            m_flags[size_t(kept)] = m_flags[size_t(i)];
            m_positions[size_t(kept)] = m_positions[size_t(i)];
            m_velocities[size_t(kept)] = m_velocities[size_t(i)];
            m_colours[size_t(kept)] = m_colours[size_t(i)];
            m_userData[size_t(kept)] = m_userData[size_t(i)];
        }
        ++kept;
    }
    // The extra entry is for ranges that end at n, which need a new end as well.
    survivorsBefore[size_t(n)] = kept;
    // An index whose count does not rise at the next entry was itself removed. It maps to -1, and
    // MoveBonds drops bonds with such an end.
    if (kept != n)
        MoveBonds([&](int32_t i) { return survivorsBefore[size_t(i)] == survivorsBefore[size_t(i) + 1] ? -1 : survivorsBefore[size_t(i)]; });
    m_flags.resize(size_t(kept));
    m_positions.resize(size_t(kept));
    m_velocities.resize(size_t(kept));
    m_colours.resize(size_t(kept));
    m_userData.resize(size_t(kept));
    // Groups are collected first because RemoveGroup erases from m_groups, which would break the
    // loop over it.
    std::vector<ParticleGroup*> gone;
    for (const auto& g : m_groups) {
        g->m_first = survivorsBefore[size_t(g->m_first)];
        g->m_last = survivorsBefore[size_t(g->m_last)];
        // A destroyed group goes in any case; one that has merely run empty goes only if it was
        // made to.
        if (g->m_destroyed || (g->m_first == g->m_last && g->m_destroyAutomatically)) gone.push_back(g.get());
    }
    for (ParticleGroup* g : gone) RemoveGroup(g);
}

// Sorts the particles by bucket with a counting sort, so each bucket is one run in m_proxies.
// ForCells, FindContacts and the solvers that use them need this to be current for the particles'
// positions.
void PhysicsParticleSystem::Hash()
{
    const int32_t n = Count();
    const float inverseCell = 1.0f / (2 * m_radius);
    // The table doubles from 16 until it has at least two buckets per particle, which keeps runs
    // short: 20 particles get 64. A power of two is needed for the mask.
    uint32_t buckets = 16;
    while (buckets < uint32_t(n) * 2) buckets <<= 1;
    m_bucketMask = buckets - 1;
    m_cellX.resize(size_t(n));
    m_cellY.resize(size_t(n));
    m_bucketStart.assign(size_t(buckets) + 1, 0);
    m_proxies.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        m_cellX[size_t(i)] = CellOf(m_positions[size_t(i)].x, inverseCell);
        m_cellY[size_t(i)] = CellOf(m_positions[size_t(i)].y, inverseCell);
        // Counting one place ahead makes the running sum below give starts: counts 2, 0, 3 become
        // 0, 2, 2, 5, and bucket b runs from entry b to entry b + 1.
        ++m_bucketStart[BucketOf(m_cellX[size_t(i)], m_cellY[size_t(i)], m_bucketMask) + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b) m_bucketStart[b + 1] += m_bucketStart[b];
    // A copy serves as the write cursors, since m_bucketStart itself must keep the starts for
    // later lookups.
    std::vector<int32_t> fill(m_bucketStart.begin(), m_bucketStart.end() - 1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = m_cellX[size_t(i)], y = m_cellY[size_t(i)];
        m_proxies[size_t(fill[BucketOf(x, y, m_bucketMask)]++)] = {x, y, i, m_positions[size_t(i)]};
    }
}

template <class Visit>
void PhysicsParticleSystem::ForCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit) const
{
    // Computed in 64 bits: cells reach a thousand million either way, and the product of two such
    // spans does not fit in 32.
    const int64_t cells = (int64_t(x1) - x0 + 1) * (int64_t(y1) - y0 + 1);
    // When the box has more cells than there are particles, testing each particle's cell is less
    // work than looking up the cells. The particles visited are the same, but their order can
    // differ.
    if (cells > int64_t(Count())) {
        for (int32_t i = 0; i < Count(); ++i)
            if (m_cellX[size_t(i)] >= x0 && m_cellX[size_t(i)] <= x1 && m_cellY[size_t(i)] >= y0 &&
                m_cellY[size_t(i)] <= y1)
                visit(i);
        return;
    }
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const uint32_t b = BucketOf(x, y, m_bucketMask);
            for (int32_t k = m_bucketStart[b]; k < m_bucketStart[b + 1]; ++k) {
                const Proxy& proxy = m_proxies[size_t(k)];
                // The bucket may also hold particles of other cells; without this test they would
                // be visited wrongly or more than once.
                if (proxy.x == x && proxy.y == y) visit(proxy.index);
            }
        }
}

void PhysicsParticleSystem::FindContacts()
{
    // Each pair is found once: within a cell, and from a cell towards four of
    // its eight neighbours (the other four find it from their side).
    constexpr int32_t kForward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // A particle takes part in at most kMaxContactsPerParticle contacts,
    // counted by its place among the proxies.
    m_contacts.clear();
    m_contactCount.assign(m_proxies.size(), 0);
    const float diameter = 2 * m_radius, diameter2 = diameter * diameter, inverseDiameter = 1.0f / diameter;
    const auto touch = [&](const Proxy& a, int32_t& countA, int32_t m) __attribute__((always_inline)) {
        const Proxy& b = m_proxies[size_t(m)];
        const b2Vec2 d = b.position - a.position;
        const float d2 = b2Dot(d, d);
        // Compared as squares, so the root is taken just for pairs that do touch.
        if (d2 >= diameter2) return;
        int32_t& countB = m_contactCount[size_t(m)];
        // The other particle may already be full through earlier contacts, although this one still
        // has room.
        if (countB >= kMaxContactsPerParticle) return;
        ++countA, ++countB;
        const float length = std::sqrt(d2);
        // Two particles on one spot have no direction between them; a fixed one lets the solvers
        // part them.
        const b2Vec2 normal = length > 0 ? (1.0f / length) * d : b2Vec2(0, 1);
        // The weight runs from 0 at a distance of one diameter to 1 on the same spot: with radius
        // 0.5, a distance of 0.25 gives 0.75. The normal points from a to b. The flags of both are
        // joined, so one flagged particle is enough for solvers that test c.flags.
        m_contacts.push_back({a.index, b.index, 1 - length * inverseDiameter, normal,
                              m_flags[size_t(a.index)] | m_flags[size_t(b.index)]});
    };
    const int32_t n = int32_t(m_proxies.size());
    for (int32_t k = 0; k < n; ++k) {
        const Proxy& a = m_proxies[size_t(k)];
        const uint32_t own = BucketOf(a.x, a.y, m_bucketMask);
        // Starts from the contacts this particle was given by earlier ones. It is counted in a
        // local here and written back after the loops.
        int32_t count = m_contactCount[size_t(k)];
        // Starting behind k meets each pair of the same cell once, and the run ends where the next
        // bucket starts.
        for (int32_t m = k + 1; m < m_bucketStart[own + 1] && count < kMaxContactsPerParticle; ++m)
            if (m_proxies[size_t(m)].x == a.x && m_proxies[size_t(m)].y == a.y) touch(a, count, m);
        for (const auto& step : kForward) {
            const int32_t x = a.x + step[0], y = a.y + step[1];
            const uint32_t b = BucketOf(x, y, m_bucketMask);
            for (int32_t m = m_bucketStart[b]; m < m_bucketStart[b + 1] && count < kMaxContactsPerParticle; ++m) {
                const Proxy& other = m_proxies[size_t(m)];
                if (other.x == x && other.y == y) touch(a, count, m);
            }
        }
        m_contactCount[size_t(k)] = count;
    }
}

void PhysicsParticleSystem::FindBodyContacts(std::vector<std::pair<b2Fixture*, int32_t>>& children)
{
    m_bodyContacts.clear();
    children.clear();
    const float diameter = 2 * m_radius, inverseDiameter = 1.0f / diameter;
    const float inverseMass = 1.0f / ParticleMass();
    // Every fixture near the particles or the paths they are about to take.
    b2AABB reach;
    // An inverted box, so that the first particle sets both corners.
    reach.lowerBound.Set(FLT_MAX, FLT_MAX);
    reach.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (int32_t i = 0; i < Count(); ++i) {
        const b2Vec2 p = m_positions[size_t(i)];
        reach.lowerBound = b2Min(reach.lowerBound, p);
        reach.upperBound = b2Max(reach.upperBound, p);
    }
    FixtureQuery query;
    // A step moves a particle at most its diameter (LimitVelocity).
    m_world->QueryAABB(&query, Expanded(reach, 2 * diameter));
    // A chain is reported once for each overlapping segment, so repeats are removed; otherwise its
    // children would be listed and solved several times. Sorting brings equal pointers together
    // for unique.
    std::sort(query.found.begin(), query.found.end());
    query.found.erase(std::unique(query.found.begin(), query.found.end()), query.found.end());
    for (b2Fixture* fixture : query.found)
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) children.emplace_back(fixture, child);

    // Named copies, not a structured binding: the lambda below captures them.
    for (const std::pair<b2Fixture*, int32_t>& entry : children) {
        b2Fixture* const fixture = entry.first;
        const int32_t child = entry.second;
        b2Body* body = fixture->GetBody();
        const b2Transform& xf = body->GetTransform();
        b2AABB box;
        fixture->GetShape()->ComputeAABB(&box, xf, child);
        // A contact begins one diameter from the surface, so particles that far outside the
        // shape's box must be visited too.
        box = Expanded(box, diameter);
        const float inverseCell = inverseDiameter;
        const bool dynamic = body->GetType() == b2_dynamicBody;
        const float bodyMass = body->GetMass();
        // Box2D gives inertia about the body's origin, and this moves it to the centre of mass.
        // With mass 2, centre (3, 0) and inertia 20 it is 20 - 2 * 9 = 2.
        const float inertia = body->GetInertia() - bodyMass * b2Dot(body->GetLocalCenter(), body->GetLocalCenter());
        // Static and kinematic bodies get an inverse of zero and so act as if infinitely heavy.
        const float inverseBodyMass = dynamic && bodyMass > 0 ? 1.0f / bodyMass : 0.0f;
        const float inverseInertia = dynamic && inertia > 0 ? 1.0f / inertia : 0.0f;
        const b2Vec2 centre = body->GetWorldCenter();
        ForCells(CellOf(box.lowerBound.x, inverseCell), CellOf(box.lowerBound.y, inverseCell),
                 CellOf(box.upperBound.x, inverseCell), CellOf(box.upperBound.y, inverseCell), [&](int32_t i) {
                     const b2Vec2 p = m_positions[size_t(i)];
                     float distance;
                     b2Vec2 outward;
                     ShapeDistance(*fixture->GetShape(), xf, child, p, &distance, &outward);
                     if (distance >= diameter) return;
                     // Turned to point from the particle into the body, matching contacts between
                     // particles, whose normal runs from a to b.
                     const b2Vec2 normal = -outward;
                     const float rn = b2Cross(p - centre, normal);
                     // How readily the contact point gives way along the normal, including the
                     // body's turning. Its inverse is the mass an impulse meets there: a particle
                     // and a body of mass 1 with no lever arm give 1 / (1 + 1) = 0.5.
                     const float inverse = inverseMass + inverseBodyMass + inverseInertia * rn * rn;
                     // The distance is negative inside a shape, so the weight may pass 1: with
                     // radius 0.5, a depth of 0.2 gives 1.2.
                     m_bodyContacts.push_back(
                         {i, body, 1 - distance * inverseDiameter, normal, inverse > 0 ? 1.0f / inverse : 0.0f});
                 });
    }
}

void PhysicsParticleSystem::SolveViscous()
{
    const float inverseMass = 1.0f / ParticleMass();
    for (const BodyContact& c : m_bodyContacts) {
        if (!(m_flags[size_t(c.index)] & PARTICLE_VISCOUS)) continue;
        const b2Vec2 p = m_positions[size_t(c.index)];
        const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p) - m_velocities[size_t(c.index)];
        const b2Vec2 f = kViscousStrength * c.mass * c.weight * v;
        m_velocities[size_t(c.index)] += inverseMass * f;
        // The body takes the opposite impulse, which keeps momentum, and true wakes it if asleep.
        // Its velocity changes at once, so the next contact already sees the result.
        c.body->ApplyLinearImpulse(-f, p, true);
    }
    for (const Contact& c : m_contacts) {
        if (!(c.flags & PARTICLE_VISCOUS)) continue;
        // Particles share one mass, so it cancels and velocities can be exchanged directly. Both
        // move towards each other's velocity by the same amount.
        const b2Vec2 f = kViscousStrength * c.weight * (m_velocities[size_t(c.b)] - m_velocities[size_t(c.a)]);
        m_velocities[size_t(c.a)] += f;
        m_velocities[size_t(c.b)] -= f;
    }
}

void PhysicsParticleSystem::SolvePowder(float dt)
{
    const float strength = kPowderStrength * (2 * m_radius / dt);
    // Grains repel only when closer than the resting spacing. If kSpacingRatio were 0.75, contacts
    // of weight 0.25 or less would be left alone.
    const float minWeight = 1.0f - kSpacingRatio;
    const float inverseMass = 1.0f / ParticleMass();
    for (const BodyContact& c : m_bodyContacts) {
        if (!(m_flags[size_t(c.index)] & PARTICLE_POWDER) || c.weight <= minWeight) continue;
        const b2Vec2 p = m_positions[size_t(c.index)];
        const b2Vec2 f = strength * c.mass * (c.weight - minWeight) * c.normal;
        m_velocities[size_t(c.index)] -= inverseMass * f;
        c.body->ApplyLinearImpulse(f, p, true);
    }
    for (const Contact& c : m_contacts) {
        if (!(c.flags & PARTICLE_POWDER) || c.weight <= minWeight) continue;
        const b2Vec2 f = strength * (c.weight - minWeight) * c.normal;
        m_velocities[size_t(c.a)] -= f;
        m_velocities[size_t(c.b)] += f;
    }
}

void PhysicsParticleSystem::SolveColourMixing()
{
    // A fixed-point factor, undone by the shift by 8 below. With a mixing strength of 0.5 it is
    // 64, and channels 0 and 200 move by 64 * 200 / 256 = 50 to 50 and 150, their sum unchanged.
    const int32_t strength = int32_t(128 * kColourMixingStrength);
    for (const Contact& c : m_contacts) {
        // Both particles must carry the flag here, so c.flags, which joins them, will not do.
        if (!(m_flags[size_t(c.a)] & m_flags[size_t(c.b)] & PARTICLE_COLOUR_MIXING)) continue;
        ParticleColour& a = m_colours[size_t(c.a)];
        ParticleColour& b = m_colours[size_t(c.b)];
        const auto mix = [&](uint8_t& x, uint8_t& y) {
            const int32_t d = (strength * (int32_t(y) - int32_t(x))) >> 8;
            x = uint8_t(x + d);
            y = uint8_t(y - d);
        };
        mix(a.r, b.r);
        mix(a.g, b.g);
        mix(a.b, b.b);
        mix(a.a, b.a);
    }
}

void PhysicsParticleSystem::SolvePressure(float dt, bool staticPressure)
{
    // Pressure grows linearly with how crowded a particle is, up to a limit
    // that keeps one step from throwing particles further than their size.
    const float diameter = 2 * m_radius;
    const float critical = m_density * diameter * diameter / (dt * dt);
    const float perWeight = kPressureStrength * critical, limit = kMaxPressure * critical;
    const int32_t n = Count();
    // The buffer is shared scratch space that SolveStaticPressure also writes, so it is filled
    // afresh for all particles below.
    m_accumulation.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Below kMinWeight the pressure is held at zero; a negative one would pull sparse
        // particles together.
        const float h = perWeight * std::max(0.0f, m_weights[size_t(i)] - kMinWeight);
        // Powder has no pressure of its own, since SolvePowder keeps its grains apart.
        m_accumulation[size_t(i)] = m_flags[size_t(i)] & PARTICLE_POWDER ? 0.0f : std::min(h, limit);
    }
    // Added after the limit above, so the two may exceed it together. SolveStaticPressure must
    // have run in this step.
    if (staticPressure)
        for (int32_t i = 0; i < n; ++i)
            if (m_flags[size_t(i)] & PARTICLE_STATIC_PRESSURE) m_accumulation[size_t(i)] += m_staticPressure[size_t(i)];
    const float velocityPerPressure = dt / (m_density * diameter);
    const float inverseMass = 1.0f / ParticleMass();
    for (const BodyContact& c : m_bodyContacts) {
        const b2Vec2 p = m_positions[size_t(c.index)];
        // A fixture has no pressure of its own, so the closeness of the contact stands in for its
        // share.
        const float h = m_accumulation[size_t(c.index)] + perWeight * c.weight;
        const b2Vec2 f = velocityPerPressure * c.weight * c.mass * h * c.normal;
        m_velocities[size_t(c.index)] -= inverseMass * f;
        c.body->ApplyLinearImpulse(f, p, true);
    }
    for (const Contact& c : m_contacts) {
        // The sum is the same for both, so the pushes are equal and opposite.
        const float h = m_accumulation[size_t(c.a)] + m_accumulation[size_t(c.b)];
        const b2Vec2 f = velocityPerPressure * c.weight * h * c.normal;
        m_velocities[size_t(c.a)] -= f;
        m_velocities[size_t(c.b)] += f;
    }
}

void PhysicsParticleSystem::SolveDamping(float dt)
{
    // The approach along each contact's normal is taken out, partly.
    const float linear = m_damping, quadratic = dt / (2 * m_radius);
    const float inverseMass = 1.0f / ParticleMass();
    for (const BodyContact& c : m_bodyContacts) {
        const b2Vec2 p = m_positions[size_t(c.index)];
        const b2Vec2 v = c.body->GetLinearVelocityFromWorldPoint(p) - m_velocities[size_t(c.index)];
        // Negative means the two are closing in, because the normal points from the particle to
        // the body. Contacts already parting are left alone, so damping does not hold them
        // together.
        const float vn = b2Dot(v, c.normal);
        if (vn >= 0) continue;
        // The stronger of two dampings: one grows with closeness, the other with speed. With
        // radius 0.5, dt 0.02 and an approach of 10 the second is 0.2. Its cap of 0.5 is the value
        // at which two particles together lose their whole approach, so more would make them
        // bounce.
        const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = damping * c.mass * vn * c.normal;
        m_velocities[size_t(c.index)] += inverseMass * f;
        c.body->ApplyLinearImpulse(-f, p, true);
    }
    for (const Contact& c : m_contacts) {
        const float vn = b2Dot(m_velocities[size_t(c.b)] - m_velocities[size_t(c.a)], c.normal);
        if (vn >= 0) continue;
        const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = damping * vn * c.normal;
        m_velocities[size_t(c.a)] += f;
        m_velocities[size_t(c.b)] -= f;
    }
}

void PhysicsParticleSystem::LimitVelocity(float dt)
{
    // No particle moves further than its diameter in a step. A velocity
    // whose square overflows is shortened through doubles; one that is not
    // finite stops.
    const float critical = 2 * m_radius / dt, critical2 = critical * critical;
    for (b2Vec2& v : m_velocities) {
        const float v2 = b2Dot(v, v);
        // Written so that a square that is NaN or has overflowed fails the comparison and goes on
        // to the cases below.
        if (v2 <= critical2) continue;
        if (std::isfinite(v.x) && std::isfinite(v.y)) v *= float(critical / std::hypot(double(v.x), double(v.y)));
        else v.SetZero();
    }
}

void PhysicsParticleSystem::SolveCollision(float dt, const std::vector<std::pair<b2Fixture*, int32_t>>& children)
{
    // A particle whose move would cross a fixture's surface stops just in
    // front of it, and the body takes the momentum it lost.
    const float inverseCell = 1.0f / (2 * m_radius);
    const float reach = 2 * m_radius; // the furthest a limited velocity moves in a step
    const float mass = ParticleMass();
    // Named copies, not a structured binding: the lambda below captures them.
    for (const std::pair<b2Fixture*, int32_t>& entry : children) {
        b2Fixture* const fixture = entry.first;
        const int32_t child = entry.second;
        b2Body* body = fixture->GetBody();
        b2AABB box;
        fixture->GetShape()->ComputeAABB(&box, body->GetTransform(), child);
        // Widened by the furthest possible move, which holds only because LimitVelocity ran
        // before. Faster particles could start outside the box and be missed.
        box = Expanded(box, reach);
        ForCells(CellOf(box.lowerBound.x, inverseCell), CellOf(box.lowerBound.y, inverseCell),
                 CellOf(box.upperBound.x, inverseCell), CellOf(box.upperBound.y, inverseCell), [&](int32_t i) {
                     const b2Vec2 from = m_positions[size_t(i)], v = m_velocities[size_t(i)];
                     b2RayCastInput input;
                     input.p1 = from;
                     input.p2 = from + dt * v;
                     input.maxFraction = 1;
                     b2RayCastOutput output;
                     // A particle that does not move has no path to cast.
                     if (input.p1 == input.p2 || !fixture->RayCast(&output, input, child)) return;
                     // The point of impact, moved back along the surface normal by Box2D's slop,
                     // so that the next step's ray starts outside the surface.
                     const b2Vec2 stop = (1 - output.fraction) * input.p1 + output.fraction * input.p2 +
                                         b2_linearSlop * output.normal;
                     // The velocity that ends exactly at the stopping point when Step moves the
                     // particle by dt.
                     const b2Vec2 stopped = (1.0f / dt) * (stop - from);
                     m_velocities[size_t(i)] = stopped;
                     body->ApplyLinearImpulse(mass * (v - stopped), stop, true);
                 });
    }
}

void PhysicsParticleSystem::SolveBarrier(float dt)
{
    // A particle whose path this step meets the moving line between two
    // bonded barrier particles takes the line's velocity where it meets it.
    const float reach = 2 * m_radius, inverseCell = 1.0f / (2 * m_radius);
    for (const Pair& p : m_pairs) {
        // Both ends must be barrier particles now. The flags are read afresh rather than from the
        // pair, which joins them and dates from when the bond was made.
        if (!(m_flags[size_t(p.a)] & m_flags[size_t(p.b)] & PARTICLE_BARRIER)) continue;
        const b2Vec2 pa = m_positions[size_t(p.a)], pb = m_positions[size_t(p.b)];
        const b2Vec2 va = m_velocities[size_t(p.a)], vb = m_velocities[size_t(p.b)];
        // The box holds the line at the start and end of the step, widened by the furthest a
        // particle can move. ForCells finds particles by their starting cells, which are still
        // valid because nothing has moved yet.
        const b2Vec2 lower = b2Min(b2Min(pa, pb), b2Min(pa + dt * va, pb + dt * vb)) - b2Vec2(reach, reach);
        const b2Vec2 upper = b2Max(b2Max(pa, pb), b2Max(pa + dt * va, pb + dt * vb)) + b2Vec2(reach, reach);
        // Needs m_groupOf, which Step maps whenever a barrier flag is present.
        const int32_t group = m_groupOf[size_t(p.a)];
        ForCells(CellOf(lower.x, inverseCell), CellOf(lower.y, inverseCell), CellOf(upper.x, inverseCell),
                 CellOf(upper.y, inverseCell), [&](int32_t i) {
                     // The line lets its own group through. Particles in no group share -1 but do
                     // not count as one group, hence the test of group.
                     if (i == p.a || i == p.b || (group >= 0 && m_groupOf[size_t(i)] == group)) return;
                     // Relative to a: the particle at r + t u meets the line
                     // e + t w at the time t in [0, 1] where they are parallel.
                     const b2Vec2 r = m_positions[size_t(i)] - pa, u = dt * (m_velocities[size_t(i)] - va);
                     const b2Vec2 e = pb - pa, w = dt * (vb - va);
                     // Coefficients of qa t^2 + qb t + qc = 0, from the cross product of r + t u
                     // and e + t w. For r = (1, 1), u = (0, -2), e = (2, 0) and a line that keeps
                     // its shape, they are 0, 4 and -2, so t = 0.5.
                     const float qa = b2Cross(u, w), qb = b2Cross(r, w) + b2Cross(u, e), qc = b2Cross(r, e);
                     float times[2];
                     int32_t count = 0;
                     // With almost no square term the equation is linear, and the quadratic
                     // formula would divide by nearly zero. If qb is zero too, there is no single
                     // meeting time and none is tried.
                     if (std::fabs(qa) < 1e-12f) {
                         if (qb != 0) times[count++] = -qc / qb;
                     } else {
                         const float disc = qb * qb - 4 * qa * qc;
                         if (disc < 0) return;
                         const float root = std::sqrt(disc);
                         times[count++] = (-qb - root) / (2 * qa);
                         times[count++] = (-qb + root) / (2 * qa);
                         // A negative qa turns the roots round; sorting them makes the earliest
                         // valid meeting win.
                         if (times[0] > times[1]) std::swap(times[0], times[1]);
                     }
                     for (int32_t k = 0; k < count; ++k) {
                         const float t = times[k];
                         if (!(t >= 0 && t <= 1)) continue;
                         const b2Vec2 at = r + t * u, line = e + t * w;
                         const float length2 = b2Dot(line, line);
                         if (!(length2 > 0)) continue;
                         // Where along the line they meet, 0 at a and 1 at b. Outside that range
                         // the particle passes beyond an end.
                         const float s = b2Dot(at, line) / length2;
                         if (s < 0 || s > 1) continue;
                         // Moving with that point of the line keeps the particle on its side for
                         // this step. The line's own velocities are not changed in return.
                         m_velocities[size_t(i)] = va + s * (vb - va);
                         return;
                     }
                 });
    }
}

void PhysicsParticleSystem::SolveRigid(float dt)
{
    for (const auto& g : m_groups) {
        if (!(g->m_groupFlags & PARTICLE_GROUP_RIGID) || g->Count() == 0) continue;
        // Measured from velocities the solvers have already changed, so the group answers to the
        // sum of what happened to its particles.
        const ParticleGroup::Statistics s = g->Measure();
        const b2Rot rotation(dt * s.angularVelocity);
        // A turn about the group's centre followed by its drift: a point x goes to R(x - c) + c +
        // dt v.
        const b2Transform motion(s.centre + dt * s.linearVelocity - b2Mul(rotation, s.centre), rotation);
        g->m_transform = b2Mul(motion, g->m_transform);
        // The velocity that carries each particle along the group's motion.
        const float inverseStep = 1.0f / dt;
        for (int32_t i = g->m_first; i < g->m_last; ++i) {
            const b2Vec2 p = m_positions[size_t(i)];
            // Replaces whatever each particle had, so after the step the distances within the
            // group are as before.
            m_velocities[size_t(i)] = inverseStep * (b2Mul(motion, p) - p);
        }
    }
}

void PhysicsParticleSystem::Step(float dt)
{
    RemoveZombies();
    const int32_t n = Count();
    // Marked particles are removed even when no time passes, but nothing else happens. The negated
    // test also stops a NaN step.
    if (n == 0 || !(dt > 0)) return;
    // The joined flags of all particles and groups let whole solvers be skipped when nothing asks
    // for them.
    uint32_t allFlags = 0;
    for (const uint32_t f : m_flags) allFlags |= f;
    uint32_t allGroupFlags = 0;
    for (const auto& g : m_groups) allGroupFlags |= g->m_groupFlags;

    // New bonds are made before the solvers run, so they act in this same step. MakeReactiveBonds
    // clears the flag from the particles, and the joined flags follow.
    if (allFlags & PARTICLE_REACTIVE) {
        MakeReactiveBonds();
        allFlags &= ~PARTICLE_REACTIVE;
    }
    const bool byGroup = (allGroupFlags & PARTICLE_GROUP_SOLID) || (allFlags & (PARTICLE_REPULSIVE | PARTICLE_BARRIER));
    // Groups may have gone or shifted since the last mapping, and the solid, repulsive and barrier
    // solvers read it.
    if (byGroup) MapGroups();

    Hash();
    FindContacts();
    std::vector<std::pair<b2Fixture*, int32_t>> children;
    FindBodyContacts(children);
    // A particle's weight is its crowding, summed over its contacts with particles and with
    // bodies. The tensile and pressure solvers read it, so it must be complete before them.
    m_weights.assign(size_t(n), 0.0f);
    for (const Contact& c : m_contacts) {
        m_weights[size_t(c.a)] += c.weight;
        m_weights[size_t(c.b)] += c.weight;
    }
    for (const BodyContact& c : m_bodyContacts) m_weights[size_t(c.index)] += c.weight;

    if (allFlags & PARTICLE_VISCOUS) SolveViscous();
    if (allFlags & PARTICLE_POWDER) SolvePowder(dt);
    if (allFlags & PARTICLE_COLOUR_MIXING) SolveColourMixing();
    const b2Vec2 gravity = dt * m_gravityScale * m_world->GetGravity();
    for (b2Vec2& v : m_velocities) v += gravity;
    if (allFlags & PARTICLE_REPULSIVE) SolveRepulsive(dt);
    if (allFlags & PARTICLE_TENSILE) SolveTensile(dt);
    if (allGroupFlags & PARTICLE_GROUP_SOLID) SolveSolid(dt);
    const bool staticPressure = (allFlags & PARTICLE_STATIC_PRESSURE) != 0;
    if (staticPressure) SolveStaticPressure(dt);
    SolvePressure(dt, staticPressure);
    SolveDamping(dt);
    // Correcting one bond disturbs others that share a particle; several rounds bring them closer
    // to agreement.
    for (int32_t round = 0; round < kBondIterations; ++round) {
        if (allFlags & PARTICLE_ELASTIC) SolveElastic(dt);
        if (allFlags & PARTICLE_SPRING) SolveSpring(dt);
    }
    // Must come after the solvers that add speed and before SolveCollision, whose search assumes
    // the limit.
    LimitVelocity(dt);
    SolveCollision(dt, children);
    if (allGroupFlags & PARTICLE_GROUP_RIGID) SolveRigid(dt);
    // Wall particles are stopped after the other forces have acted, so nothing added earlier can
    // move them.
    if (allFlags & PARTICLE_WALL)
        for (int32_t i = 0; i < n; ++i)
            if (m_flags[size_t(i)] & PARTICLE_WALL) m_velocities[size_t(i)].SetZero();
    // Last, once the barrier lines' own velocities are settled.
    if (allFlags & PARTICLE_BARRIER) SolveBarrier(dt);
    // Moves the particles by their final velocities. The grid and contacts no longer match after
    // this and are rebuilt by the next step.
    for (int32_t i = 0; i < n; ++i) m_positions[size_t(i)] += dt * m_velocities[size_t(i)];
}
