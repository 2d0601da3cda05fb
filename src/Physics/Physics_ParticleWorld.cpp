// The world's side of its particles: particles and regions in script terms,
// the group being described and the table of groups by script index, and
// the export of particle data into a binary buffer.
#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_World.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
// Eight is also Box2D's usual limit on the vertices of one polygon.
constexpr size_t kPolygonPoints = 8;

// Red sits in the lowest byte of colour: 0xFF8000 gives red 0, green 128, blue 255. Alpha is
// expected between 0 and 1, and its fraction is cut off, so 0.5 becomes 127.
ParticleColour ColourOf(uint32_t colour, float alpha)
{
    return {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF),
            uint8_t(alpha * 255.0f)};
}

} // namespace

// Returns the new particle's index, or -1 when the system is full. Position and velocity are
// passed on unscaled, unlike those of a group. The index holds only until removals or group joins
// reorder the buffers.
int32_t PhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                     float alpha, int32_t category)
{
    ParticleDefinition definition;
    definition.flags = flags;
    definition.position.Set(x, y);
    definition.velocity.Set(vx, vy);
    definition.colour = ColourOf(colour, alpha);
    definition.userData = category;
    return m_particles.CreateParticle(definition);
}

void PhysicsWorld::DeleteParticle(int32_t index)
{
    // This only marks the particle; it leaves the buffers at the start of the next step, and an
    // index out of range is ignored.
    m_particles.DestroyParticle(index);
}

void PhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    circle.m_radius = std::fabs(radius);
    m_particles.DestroyParticlesInShape(circle, b2Transform(b2Vec2(x, y), b2Rot(0)));
}

void PhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    // The negated comparison refuses NaN as well as zero, either of which would give a box without
    // a usable area.
    if (!(std::fabs(halfWidth) > 0) || !(std::fabs(halfHeight) > 0)) return;
    b2PolygonShape box;
    box.SetAsBox(std::fabs(halfWidth), std::fabs(halfHeight));
    m_particles.DestroyParticlesInShape(box, b2Transform(b2Vec2(x, y), b2Rot(0)));
}

void PhysicsWorld::DeleteParticlesInPolygon(const std::vector<b2Vec2>& points)
{
    // Points after the eighth are dropped before the polygon is built; if no polygon can be made
    // of the rest, nothing is deleted.
    const std::vector<b2Vec2> first(points.begin(), points.begin() + std::min(points.size(), kPolygonPoints));
    b2PolygonShape polygon;
    if (Physics_PolygonFromPoints(first, &polygon))
        m_particles.DestroyParticlesInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void PhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    // The whole flag word is replaced, so flags to be kept must be passed in again.
    if (index >= 0 && index < m_particles.Count()) m_particles.Flags()[index] = flags;
}

void PhysicsWorld::SetCategoryFlags(int32_t category, uint32_t flags)
{
    const int32_t* categories = m_particles.UserData();
    // Category 0 matches every particle, whatever its own category.
    for (int32_t i = 0; i < m_particles.Count(); ++i)
        if (category == 0 || categories[i] == category) m_particles.Flags()[i] = flags;
}

void PhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                      float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                                      int32_t category)
{
    // The description stays in m_groupDefinition across calls: begin, then choose a shape, then
    // EndParticleGroup makes the group from both.
    ParticleGroupDefinition& d = m_groupDefinition;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position.Set(x * m_scale, y * m_scale);
    // Degrees become radians with the sign turned, so 90 gives about -1.571.
    d.angle = -angle * kPi / 180.0f;
    d.linearVelocity.Set(vx * m_scale, vy * m_scale);
    d.angularVelocity = angularVelocity * kPi / 180.0f;
    d.colour = ColourOf(colour, alpha);
    d.strength = strength;
    // Lets RemoveZombies drop the group once its last particle is gone.
    d.destroyAutomatically = true;
    d.userData = category;
}

void PhysicsWorld::SetParticleGroupCircle(float radius)
{
    // Starting from an empty shape clears points and sizes left by an earlier description.
    m_groupShape = {};
    m_groupShape.kind = ParticleGroupShape::CIRCLE;
    m_groupShape.radius = std::fabs(radius * m_scale);
}

void PhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight)
{
    m_groupShape = {};
    m_groupShape.kind = ParticleGroupShape::BOX;
    // A zero half size counts as 1 before scaling, so the box keeps some area. A negative one is
    // stored as it is and made positive in EndParticleGroup.
    m_groupShape.halfWidth = (halfWidth == 0 ? 1 : halfWidth) * m_scale;
    m_groupShape.halfHeight = (halfHeight == 0 ? 1 : halfHeight) * m_scale;
}

void PhysicsWorld::SetParticleGroupPolygon()
{
    m_groupShape = {};
    m_groupShape.kind = ParticleGroupShape::POLYGON;
}

void PhysicsWorld::AddParticleGroupPoint(float x, float y)
{
    // Points count only after SetParticleGroupPolygon, and from the ninth on they are ignored.
    if (m_groupShape.kind == ParticleGroupShape::POLYGON && m_groupShape.points.size() < kPolygonPoints)
        m_groupShape.points.emplace_back(x * m_scale, y * m_scale);
}

int32_t PhysicsWorld::EndParticleGroup()
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    switch (m_groupShape.kind) {
    case ParticleGroupShape::CIRCLE:
        circle.m_radius = m_groupShape.radius;
        shape = &circle;
        break;
    case ParticleGroupShape::BOX:
        // Box2D keeps a box's half sizes positive.
        polygon.SetAsBox(std::fabs(m_groupShape.halfWidth), std::fabs(m_groupShape.halfHeight));
        shape = &polygon;
        break;
    case ParticleGroupShape::POLYGON:
        // Too few points or no area: a group without particles, as with no shape.
        if (Physics_PolygonFromPoints(m_groupShape.points, &polygon)) shape = &polygon;
        break;
    case ParticleGroupShape::NONE:
        break;
    }
    // CreateGroup applies the same limit by itself; testing here first allows the error to be
    // reported.
    if (shape != nullptr && m_particles.FillPoints(*shape) > PhysicsParticleSystem::kMaxGroupFill) {
        Error_ReportRuntime("physics_particle_group_end() The group's shape is too large for its particles; the "
                            "group is made without any",
                            false);
        shape = nullptr;
    }
    m_groupDefinition.shape = shape;
    ParticleGroup* group = m_particles.CreateGroup(m_groupDefinition);
    // The shape is a local of this function, so the kept definition must not go on pointing at it.
    m_groupDefinition.shape = nullptr;
    const int32_t slot = AllocParticleGroupSlot();
    m_groupTable[size_t(slot)] = group;
    return slot;
}

// Reuses the first empty slot or grows the table by about half, from 0 to 1, 3, 6 and then 10. The
// old size is then the first new slot. The slot is not reserved until the caller stores a group in
// it.
int32_t PhysicsWorld::AllocParticleGroupSlot()
{
    for (size_t i = 0; i < m_groupTable.size(); ++i)
        if (m_groupTable[i] == nullptr) return int32_t(i);
    const size_t size = m_groupTable.size();
    m_groupTable.resize((size * 3 + 3) / 2, nullptr);
    return int32_t(size);
}

ParticleGroup* PhysicsWorld::GroupAt(int32_t index) const
{
    return index >= 0 && size_t(index) < m_groupTable.size() ? m_groupTable[size_t(index)] : nullptr;
}

void PhysicsWorld::JoinParticleGroups(int32_t to, int32_t from)
{
    ParticleGroup* a = GroupAt(to);
    ParticleGroup* b = GroupAt(from);
    if (a == nullptr || b == nullptr || a == b) return;
    m_particles.JoinGroups(a, b);
    // The joined group lives on under the index to, while from becomes free for a new group.
    m_groupTable[size_t(from)] = nullptr;
}

void PhysicsWorld::DeleteParticleGroup(int32_t index)
{
    ParticleGroup* group = GroupAt(index);
    if (group == nullptr) return;
    m_particles.DestroyGroup(group);
    // The group's particles are only marked so far, but its index can be reused at once.
    m_groupTable[size_t(index)] = nullptr;
}

void PhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t what, int32_t first, int32_t last) const
{
    const int32_t count = m_particles.Count();
    // The range runs from first up to but not including last. A bad range writes nothing, and
    // neither does a system without particles.
    if (first < 0 || first >= count || last < first || last > count) return;
    // Noted before the writes and handed to Seek after them, so that writing does not leave the
    // buffer at a different offset.
    const int32_t kept = buffer->ReadOffset();
    const float toPixels = 1.0f / m_scale;
    const auto write = [&](int32_t type, double value) {
        RValue v;
        ValueMakeReal(v, value);
        buffer->Write(type, &v);
    };
    constexpr int32_t kU32 = 5, kS32 = 6, kF32 = 8;
    // Values are interleaved by particle, in the order of the tests below. Asking for position and
    // category gives x, y, category, then the next particle's x; a reader must follow the same
    // order.
    for (int32_t i = first; i < last; ++i) {
        if (what & PARTICLE_DATA_FLAGS) write(kU32, m_particles.Flags()[i]);
        if (what & PARTICLE_DATA_POSITION) {
            write(kF32, m_particles.Positions()[i].x * toPixels);
            write(kF32, m_particles.Positions()[i].y * toPixels);
        }
        if (what & PARTICLE_DATA_VELOCITY) {
            write(kF32, m_particles.Velocities()[i].x * toPixels);
            write(kF32, m_particles.Velocities()[i].y * toPixels);
        }
        if (what & PARTICLE_DATA_COLOUR) {
            const ParticleColour& c = m_particles.Colours()[i];
            // Packed with alpha highest and blue lowest, which is not the order ColourOf reads: a
            // 255, r 1, g 2, b 3 gives 0xFF010203.
            write(kU32, double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
        }
        if (what & PARTICLE_DATA_CATEGORY) write(kS32, m_particles.UserData()[i]);
    }
    buffer->Seek(0, kept);
}
