/*
 * Holds fixture definitions by id and builds the Box2D shape of each. Setting a shape discards the
 * previous one; circles, boxes and edges are complete at once, while polygons and chains collect
 * points through AddPoint until ApplyVertices passes them to Box2D. Points are screened for
 * welding, area and spacing beforehand, because Box2D asserts on degenerate input. ShapeIsSound
 * then answers whether the result can be used, so it belongs after ApplyVertices for those two
 * kinds.
 */
#include "Physics/Physics_Fixture.h"

#include "Base/Error.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Assert.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

// The table owns the fixtures. Ids count up from 1 and a deleted id is not handed out again until
// PhysicsFixture_FreeAll restarts the count.
struct FixtureTable {
    std::unordered_map<int32_t, std::unique_ptr<PhysicsFixture>> fixtures;
    int32_t nextId = 1;
};
FixtureTable g_fixtures;

constexpr int32_t kPolygonPointLimit = b2_maxPolygonVertices;

// Points closer than Box2D's weld distance become one, as its polygon
// builder merges them.
std::vector<b2Vec2> Welded(const std::vector<b2Vec2>& points)
{
    const float weld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> kept;
    for (const b2Vec2& p : points) {
        bool unique = true;
        // Compared with the points already kept, so the first of a cluster survives. At a weld
        // distance of 0.0025, points at 0, 0.002 and 0.004 on a line leave 0 and 0.004.
        for (const b2Vec2& k : kept)
            if (b2DistanceSquared(p, k) < weld * weld) unique = false;
        if (unique) kept.push_back(p);
    }
    return kept;
}

// True when some three of the points span more than Box2D's smallest area,
// so its hull and centroid are defined.
bool SpansArea(const std::vector<b2Vec2>& points)
{
    // Tries each triple, at most 56 for the 8 points a Box2D polygon normally allows. The absolute
    // value makes the winding irrelevant.
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                if (0.5f * std::fabs(b2Cross(points[j] - points[i], points[k] - points[i])) > b2_epsilon)
                    return true;
    return false;
}

// Sums the cross products along the edges, positive for the anticlockwise order Box2D stores. The
// unit square gives 0 + 1 + 1 + 0, so an area of 1.
float PolygonArea(const b2PolygonShape& polygon)
{
    float twiceArea = 0;
    for (int32 i = 0; i < polygon.m_count; ++i)
        twiceArea += b2Cross(polygon.m_vertices[i], polygon.m_vertices[(i + 1) % polygon.m_count]);
    return 0.5f * twiceArea;
}

bool ChainPointsApart(const std::vector<b2Vec2>& points, bool loop)
{
    for (size_t i = 1; i < points.size(); ++i)
        if (b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop) return false;
    // A loop also has the edge from last point to first, so repeating the first point at the end
    // fails here.
    return !loop || points.size() < 2 || b2DistanceSquared(points.back(), points.front()) > b2_linearSlop * b2_linearSlop;
}

} // namespace

bool Physics_PolygonFromPoints(const std::vector<b2Vec2>& points, b2PolygonShape* polygon)
{
    const std::vector<b2Vec2> welded = Welded(points);
    // The count is tested before SpansArea, which bounds its triple loop. On failure the caller's
    // polygon is left untouched.
    if (welded.size() < 3 || welded.size() > size_t(kPolygonPointLimit) || !SpansArea(welded)) return false;
    polygon->Set(welded.data(), int32(welded.size()));
    return true;
}

PhysicsFixture::PhysicsFixture(int32_t id) : m_id(id)
{
    m_definition.friction = 0.2f;
    m_definition.restitution = 0;
    m_definition.density = 0;
    m_definition.isSensor = false;
    m_definition.filter.groupIndex = 0;
}

// Each shape setter calls this first, so points of an earlier kind cannot reach the new shape.
void PhysicsFixture::DropShape()
{
    m_shape.reset();
    m_kind = PhysicsShapeKind::None;
    m_points.clear();
    m_points.shrink_to_fit();
    m_pointCapacity = 0;
}

void PhysicsFixture::SetCircleShape(float radius)
{
    DropShape();
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = radius;
    m_shape = std::move(circle);
    m_kind = PhysicsShapeKind::Circle;
}

void PhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    DropShape();
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfWidth, halfHeight);
    m_shape = std::move(box);
    m_kind = PhysicsShapeKind::Box;
}

void PhysicsFixture::SetPolygonShape()
{
    DropShape();
    m_shape = std::make_unique<b2PolygonShape>();
    m_kind = PhysicsShapeKind::Polygon;
    m_pointCapacity = kPolygonPointLimit;
    m_points.reserve(size_t(m_pointCapacity));
}

void PhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    DropShape();
    auto edge = std::make_unique<b2EdgeShape>();
    // A two-sided edge collides from either side and needs no neighbouring vertices.
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_shape = std::move(edge);
    m_kind = PhysicsShapeKind::Edge;
    m_points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    m_pointCapacity = 2;
}

void PhysicsFixture::SetChainShape(bool loop)
{
    DropShape();
    m_shape = std::make_unique<b2ChainShape>();
    m_kind = PhysicsShapeKind::Chain;
    m_chainLoop = loop;
    m_pointCapacity = 8;
    m_points.reserve(size_t(m_pointCapacity));
}

bool PhysicsFixture::AddPoint(float x, float y)
{
    if (m_kind == PhysicsShapeKind::Polygon) {
        // A polygon at Box2D's limit refuses the point without raising an error. A point that
        // fails the convexity test below is reported but stays in the list.
        if (PointCount() >= kPolygonPointLimit) return false;
        m_points.emplace_back(x, y);
        return IsConvexClockwise();
    }
    if (m_kind == PhysicsShapeKind::Chain) {
        if (PointCount() == m_pointCapacity) {
            // Grows by half: 8, 12, 18, 27.
            m_pointCapacity = PointCount() * 3 / 2;
            m_points.reserve(size_t(m_pointCapacity));
        }
        m_points.emplace_back(x, y);
        return true;
    }
    return false;
}

// Takes each edge in turn and requires all other points on its inner side. It can run after each
// added point because the leading points of a convex outline are convex too.
bool PhysicsFixture::IsConvexClockwise() const
{
    const int32_t n = PointCount();
    if (n <= 2) return true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = (i + 1) % n;
        const b2Vec2 pi = m_points[size_t(i)], pk = m_points[size_t(k)];
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || j == k) continue;
            const b2Vec2 pj = m_points[size_t(j)];
            const float dyj = pj.y - pi.y, dxk = pk.x - pi.x, dxj = pj.x - pi.x, dyk = pk.y - pi.y;
            // With y downwards, clockwise gives positive values: for (0,0), (1,0), (1,1) the first
            // edge gives 1, while the reverse order gives -1 and fails. The small tolerance admits
            // points in line.
            const float cross = dyj * dxk - dxj * dyk;
            if (cross <= -0.00001f) {
                Error_Raise("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
                return false;
            }
        }
    }
    return true;
}

void PhysicsFixture::ApplyVertices(CInstance* instance)
{
    // An empty polygon goes on, so that it gets the error about too few vertices.
    if (m_points.empty() && m_kind != PhysicsShapeKind::Polygon) return;
    if (m_kind == PhysicsShapeKind::Polygon) {
        if (PointCount() <= 2) {
            char text[1024];
            std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s",
                          Object_GetName(instance != nullptr ? instance->object_index : -1));
            Error_ReportRuntime(text, true);
            return;
        }
        const std::vector<b2Vec2> welded = Welded(m_points);
        if (!Physics_Check(welded.size() >= 3 && SpansArea(welded), L"polygon points span an area")) return;
        // Set receives the original points because it welds them itself; the welded copy only
        // served the check.
        static_cast<b2PolygonShape*>(m_shape.get())->Set(m_points.data(), PointCount());
    } else if (m_kind == PhysicsShapeKind::Chain) {
        auto* chain = static_cast<b2ChainShape*>(m_shape.get());
        // Box2D asserts that a chain is empty before it is created. Clearing first also means that
        // a failed check leaves no vertices, which ShapeIsSound then rejects.
        chain->Clear();
        const int32_t n = PointCount();
        if (!Physics_Check(n >= (m_chainLoop ? 3 : 2), L"count >= (loop ? 3 : 2)")) return;
        if (!Physics_Check(ChainPointsApart(m_points, m_chainLoop),
                           L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"))
            return;
        if (m_chainLoop) {
            chain->CreateLoop(m_points.data(), n);
        } else {
            // Ghost vertices continue the first and last edges.
            const b2Vec2 before = 2.0f * m_points[0] - m_points[1];
            // Last points at x 1 and 3 put the ghost at 2 * 3 - 1 = 5, straight on, so the chain's
            // end does not act as a corner.
            const b2Vec2 after = 2.0f * m_points[size_t(n - 1)] - m_points[size_t(n - 2)];
            chain->CreateChain(m_points.data(), n, before, after);
        }
    }
}

bool PhysicsFixture::ShapeIsSound() const
{
    switch (m_kind) {
    case PhysicsShapeKind::None: return false;
    // Points that could not make a shape were reported when they were applied.
    case PhysicsShapeKind::Polygon:
        // Without three vertices there is no area to measure, so this test comes before the one
        // shared with boxes.
        if (static_cast<const b2PolygonShape*>(m_shape.get())->m_count < 3) return false;
        [[fallthrough]];
    case PhysicsShapeKind::Box:
        // Catches a box with a zero half width or height, whose area is 0.
        return Physics_Check(PolygonArea(*static_cast<const b2PolygonShape*>(m_shape.get())) > b2_epsilon,
                             L"area > b2_epsilon");
    case PhysicsShapeKind::Chain: return static_cast<const b2ChainShape*>(m_shape.get())->m_count >= 2;
    default: return true;
    }
}

// The table keeps ownership; the returned pointer is good until the fixture is deleted.
PhysicsFixture* PhysicsFixture_Create()
{
    const int32_t id = g_fixtures.nextId++;
    auto fixture = std::make_unique<PhysicsFixture>(id);
    PhysicsFixture* made = fixture.get();
    g_fixtures.fixtures[id] = std::move(fixture);
    return made;
}

PhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    const auto found = g_fixtures.fixtures.find(id);
    return found != g_fixtures.fixtures.end() ? found->second.get() : nullptr;
}

void PhysicsFixture_Delete(int32_t id)
{
    g_fixtures.fixtures.erase(id);
}

void PhysicsFixture_FreeAll()
{
    g_fixtures.fixtures.clear();
    // Ids start over, so an id kept from before may later name a different fixture.
    g_fixtures.nextId = 1;
}
