// The particle behaviours beyond plain fluid: bonds (spring pairs, barrier
// lines, elastic triangles) made between neighbours and kept through the
// buffers' changes, surface tension, pressure passed on through resting
// pools, and the push between groups (solid groups, repulsive particles).
// Barrier lines, which stop particles crossing them however fast they move,
// are solved beside the collision with fixtures in Physics_Particles.cpp.
// Every solver changes velocities only; the step moves particles after.
#include "Physics/Physics_Particles.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_set>

namespace {

uint64_t PairKey(int32_t a, int32_t b)
{
    return uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b));
}

std::tuple<int32_t, int32_t, int32_t> TriadKey(int32_t a, int32_t b, int32_t c)
{
    int32_t k[3] = {a, b, c};
    std::sort(k, k + 3);
    return {k[0], k[1], k[2]};
}

} // namespace

void PhysicsParticleSystem::MapGroups()
{
    m_groupOf.assign(size_t(Count()), -1);
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (int32_t i = m_groups[g]->m_first; i < m_groups[g]->m_last; ++i) m_groupOf[size_t(i)] = int32_t(g);
}

template <class AcceptPair, class AcceptTriad>
void PhysicsParticleSystem::MakeBonds(int32_t first, int32_t last, AcceptPair acceptPair, AcceptTriad acceptTriad)
{
    const auto strengthOf = [&](int32_t i) {
        const int32_t g = m_groupOf[size_t(i)];
        return g >= 0 ? m_groups[size_t(g)]->m_strength : 1.0f;
    };
    // Neighbours within reach, found through cells of the reach's size
    // sorted row by row; each particle keeps at most kMaxContactsPerParticle.
    const float reach = kBondReach * 2 * m_radius, reach2 = reach * reach, inverseCell = 1.0f / reach;
    struct Entry {
        int32_t y, x, index;
        bool operator<(const Entry& o) const { return std::tie(y, x, index) < std::tie(o.y, o.x, o.index); }
    };
    // A bond needs one of its particles to carry a bond flag.
    bool any = false;
    for (int32_t i = first; i < last && !any; ++i)
        any = (m_flags[size_t(i)] & (PARTICLE_SPRING | PARTICLE_BARRIER | PARTICLE_ELASTIC)) != 0;
    if (!any) return;
    std::vector<Entry> entries;
    for (int32_t i = first; i < last; ++i)
        if (!(m_flags[size_t(i)] & PARTICLE_ZOMBIE))
            entries.push_back({CellOf(m_positions[size_t(i)].y, inverseCell),
                               CellOf(m_positions[size_t(i)].x, inverseCell), i});
    MapGroups();
    std::sort(entries.begin(), entries.end());
    std::vector<std::vector<int32_t>> neighbours(size_t(last - first));
    const auto near = [&](int32_t i) -> std::vector<int32_t>& { return neighbours[size_t(i - first)]; };
    constexpr int32_t kForward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        const auto link = [&](int32_t other) {
            if (int32_t(near(e.index).size()) >= kMaxContactsPerParticle ||
                int32_t(near(other).size()) >= kMaxContactsPerParticle)
                return;
            if (b2DistanceSquared(m_positions[size_t(e.index)], m_positions[size_t(other)]) >= reach2) return;
            near(e.index).push_back(other);
            near(other).push_back(e.index);
        };
        for (size_t m = k + 1; m < entries.size() && entries[m].y == e.y && entries[m].x == e.x; ++m) {
            if (int32_t(near(e.index).size()) >= kMaxContactsPerParticle) break;
            link(entries[m].index);
        }
        for (const auto& step : kForward) {
            const Entry from{e.y + step[1], e.x + step[0], INT32_MIN};
            for (auto m = std::lower_bound(entries.begin(), entries.end(), from);
                 m != entries.end() && m->y == from.y && m->x == from.x; ++m) {
                if (int32_t(near(e.index).size()) >= kMaxContactsPerParticle) break;
                link(m->index);
            }
        }
    }
    for (auto& list : neighbours) std::sort(list.begin(), list.end());
    for (int32_t a = first; a < last; ++a)
        for (const int32_t b : near(a)) {
            if (b < a) continue;
            const uint32_t flags = m_flags[size_t(a)] | m_flags[size_t(b)];
            if ((flags & (PARTICLE_SPRING | PARTICLE_BARRIER)) && acceptPair(a, b))
                m_pairs.push_back({a, b, flags, std::min(strengthOf(a), strengthOf(b)),
                                   b2Distance(m_positions[size_t(a)], m_positions[size_t(b)])});
            for (const int32_t c : near(a)) {
                if (c <= b || !std::binary_search(near(b).begin(), near(b).end(), c)) continue;
                const uint32_t all = flags | m_flags[size_t(c)];
                if (!(all & PARTICLE_ELASTIC) || !acceptTriad(a, b, c)) continue;
                const b2Vec2 pa = m_positions[size_t(a)], pb = m_positions[size_t(b)], pc = m_positions[size_t(c)];
                const b2Vec2 centre = (1.0f / 3) * (pa + pb + pc);
                m_triads.push_back({a, b, c, all, std::min({strengthOf(a), strengthOf(b), strengthOf(c)}),
                                    pa - centre, pb - centre, pc - centre});
            }
        }
}

void PhysicsParticleSystem::BondGroup(int32_t first, int32_t last)
{
    const auto any = [](auto...) { return true; };
    MakeBonds(first, last, any, any);
}

void PhysicsParticleSystem::BondAcross(int32_t first, int32_t split, int32_t last)
{
    // Only bonds with ends on both sides of split are new.
    const auto across = [split](int32_t a, int32_t b) { return (a < split) != (b < split); };
    MakeBonds(first, last, across,
              [&](int32_t a, int32_t b, int32_t c) { return across(a, b) || across(a, c) || across(b, c); });
}

void PhysicsParticleSystem::MakeReactiveBonds()
{
    std::unordered_set<uint64_t> pairs;
    for (const Pair& p : m_pairs) pairs.insert(PairKey(p.a, p.b));
    std::set<std::tuple<int32_t, int32_t, int32_t>> triads;
    for (const Triad& t : m_triads) triads.insert(TriadKey(t.a, t.b, t.c));
    const auto reactive = [&](int32_t i) { return (m_flags[size_t(i)] & PARTICLE_REACTIVE) != 0; };
    MakeBonds(
        0, Count(), [&](int32_t a, int32_t b) { return (reactive(a) || reactive(b)) && !pairs.count(PairKey(a, b)); },
        [&](int32_t a, int32_t b, int32_t c) {
            return (reactive(a) || reactive(b) || reactive(c)) && !triads.count(TriadKey(a, b, c));
        });
    for (uint32_t& f : m_flags) f &= ~PARTICLE_REACTIVE;
}

void PhysicsParticleSystem::MoveBonds(const std::function<int32_t(int32_t)>& to)
{
    std::erase_if(m_pairs, [&](Pair& p) {
        p.a = to(p.a), p.b = to(p.b);
        return p.a < 0 || p.b < 0;
    });
    std::erase_if(m_triads, [&](Triad& t) {
        t.a = to(t.a), t.b = to(t.b), t.c = to(t.c);
        return t.a < 0 || t.b < 0 || t.c < 0;
    });
}

void PhysicsParticleSystem::SolveRepulsive(float dt)
{
    // Particles of different groups that touch, one of them repulsive, are
    // pushed apart by more than pressure would.
    const float strength = kRepulsiveStrength * (2 * m_radius / dt);
    for (const Contact& c : m_contacts) {
        if (!(c.flags & PARTICLE_REPULSIVE) || m_groupOf[size_t(c.a)] == m_groupOf[size_t(c.b)]) continue;
        const b2Vec2 f = strength * c.weight * c.normal;
        m_velocities[size_t(c.a)] -= f;
        m_velocities[size_t(c.b)] += f;
    }
}

void PhysicsParticleSystem::SolveSolid(float dt)
{
    // Touching particles of different groups, one group solid, are pushed
    // apart so that the solid group's particles stay its own.
    const float strength = kEjectionStrength * (2 * m_radius / dt);
    const auto solid = [&](int32_t g) {
        return g >= 0 && (m_groups[size_t(g)]->m_groupFlags & PARTICLE_GROUP_SOLID) != 0;
    };
    for (const Contact& c : m_contacts) {
        const int32_t ga = m_groupOf[size_t(c.a)], gb = m_groupOf[size_t(c.b)];
        if (ga == gb || !(solid(ga) || solid(gb))) continue;
        const b2Vec2 f = strength * c.weight * c.normal;
        m_velocities[size_t(c.a)] -= f;
        m_velocities[size_t(c.b)] += f;
    }
}

void PhysicsParticleSystem::SolveTensile(float dt)
{
    // Each tensile particle's lopsidedness: the weighted sum of directions
    // to its neighbours, large at a surface and none inside. Pairs are
    // pulled together when less crowded than at rest and pushed along the
    // difference of their lopsidedness, which rounds surfaces into beads.
    const int32_t n = Count();
    m_tension.assign(size_t(n), b2Vec2(0, 0));
    for (const Contact& c : m_contacts) {
        if (!(c.flags & PARTICLE_TENSILE)) continue;
        const b2Vec2 side = (1 - c.weight) * c.weight * c.normal;
        m_tension[size_t(c.a)] -= side;
        m_tension[size_t(c.b)] += side;
    }
    const float critical = 2 * m_radius / dt;
    for (const Contact& c : m_contacts) {
        if (!(c.flags & PARTICLE_TENSILE)) continue;
        const float h = m_weights[size_t(c.a)] + m_weights[size_t(c.b)];
        const b2Vec2 s = m_tension[size_t(c.b)] - m_tension[size_t(c.a)];
        const float push = std::min(kTensionPressureStrength * (h - 2) + kTensionNormalStrength * b2Dot(s, c.normal),
                                    kMaxTension);
        const b2Vec2 f = critical * push * c.weight * c.normal;
        m_velocities[size_t(c.a)] -= f;
        m_velocities[size_t(c.b)] += f;
    }
}

void PhysicsParticleSystem::SolveStaticPressure(float dt)
{
    // Each static-pressure particle's pressure relaxes towards the weighted
    // sum of its neighbours' plus its own crowding, so the weight of a
    // resting pool is carried down through it instead of squeezing its floor.
    const float diameter = 2 * m_radius;
    const float critical = m_density * diameter * diameter / (dt * dt);
    const float perWeight = kStaticPressureStrength * critical, limit = kMaxPressure * critical;
    const int32_t n = Count();
    m_staticPressure.assign(size_t(n), 0.0f);
    for (int32_t round = 0; round < kStaticPressureIterations; ++round) {
        m_accumulation.assign(size_t(n), 0.0f);
        for (const Contact& c : m_contacts) {
            if (!(c.flags & PARTICLE_STATIC_PRESSURE)) continue;
            m_accumulation[size_t(c.a)] += c.weight * m_staticPressure[size_t(c.b)];
            m_accumulation[size_t(c.b)] += c.weight * m_staticPressure[size_t(c.a)];
        }
        for (int32_t i = 0; i < n; ++i) {
            if (!(m_flags[size_t(i)] & PARTICLE_STATIC_PRESSURE)) continue;
            const float w = m_weights[size_t(i)];
            const float h = (m_accumulation[size_t(i)] + perWeight * (w - kMinWeight)) / (w + kStaticPressureRelaxation);
            m_staticPressure[size_t(i)] = std::clamp(h, 0.0f, limit);
        }
    }
}

void PhysicsParticleSystem::SolveElastic(float dt)
{
    // Each triangle is matched to its first shape turned to fit where its
    // corners are heading, and its corners are drawn towards that shape.
    const float inverseStep = 1.0f / dt;
    for (const Triad& t : m_triads) {
        if (!(t.flags & PARTICLE_ELASTIC)) continue;
        b2Vec2& va = m_velocities[size_t(t.a)];
        b2Vec2& vb = m_velocities[size_t(t.b)];
        b2Vec2& vc = m_velocities[size_t(t.c)];
        const b2Vec2 qa = m_positions[size_t(t.a)] + dt * va, qb = m_positions[size_t(t.b)] + dt * vb,
                     qc = m_positions[size_t(t.c)] + dt * vc;
        const b2Vec2 centre = (1.0f / 3) * (qa + qb + qc);
        const b2Vec2 ra = qa - centre, rb = qb - centre, rc = qc - centre;
        const float s = b2Cross(t.restA, ra) + b2Cross(t.restB, rb) + b2Cross(t.restC, rc);
        const float c = b2Dot(t.restA, ra) + b2Dot(t.restB, rb) + b2Dot(t.restC, rc);
        const float length = std::sqrt(s * s + c * c);
        if (!(length > 0)) continue;
        b2Rot turn;
        turn.s = s / length;
        turn.c = c / length;
        const float k = kElasticStrength * t.strength * inverseStep;
        va += k * (b2Mul(turn, t.restA) - ra);
        vb += k * (b2Mul(turn, t.restB) - rb);
        vc += k * (b2Mul(turn, t.restC) - rc);
    }
}

void PhysicsParticleSystem::SolveSpring(float dt)
{
    // Each spring pair is drawn towards its first distance along the line
    // between where its ends are heading.
    const float inverseStep = 1.0f / dt;
    for (const Pair& p : m_pairs) {
        if (!(p.flags & PARTICLE_SPRING)) continue;
        b2Vec2& va = m_velocities[size_t(p.a)];
        b2Vec2& vb = m_velocities[size_t(p.b)];
        const b2Vec2 d = (m_positions[size_t(p.b)] + dt * vb) - (m_positions[size_t(p.a)] + dt * va);
        const float length = d.Length();
        if (!(length > 0)) continue;
        const b2Vec2 f = (kSpringStrength * p.strength * (p.distance - length) / length * inverseStep) * d;
        va -= f;
        vb += f;
    }
}
