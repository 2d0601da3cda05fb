// Fixtures: free-standing descriptions of one collision shape with its
// material, kept in a table by id for the whole run. Binding one to an
// instance (PhysicsWorld::BindFixture) copies it into a Box2D fixture; the
// description does not change what was made from it afterwards.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;

enum class PhysicsShapeKind : int32_t { None, Circle, Box, Polygon, Edge, Chain };

class PhysicsFixture {
public:
    explicit PhysicsFixture(int32_t id);
    PhysicsFixture(const PhysicsFixture&) = delete;
    PhysicsFixture& operator=(const PhysicsFixture&) = delete;

    // Shapes in metres; each setter first drops the current shape and points.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetPolygonShape();
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetChainShape(bool loop);
    // A polygon takes up to 8 points and answers whether they are still
    // convex and clockwise on screen; a chain takes any number.
    bool AddPoint(float x, float y);
    bool IsConvexClockwise() const;
    // Hands the collected points to the polygon or chain before a binding.
    void ApplyVertices(CInstance* instance);
    // Null when there is no shape at all.
    const b2Shape* Shape() const { return m_shape.get(); }
    // False for a shape Box2D would refuse (too few points, a polygon
    // without area, chain points that coincide), each reported once through
    // the assertion hook.
    bool ShapeIsSound() const;

    PhysicsShapeKind Kind() const { return m_kind; }
    int32_t PointCount() const { return int32_t(m_points.size()); }
    int32_t PointCapacity() const { return m_pointCapacity; }

    float m_linearDamping = 0, m_angularDamping = 0;
    bool m_awake = true;
    bool m_kinematic = false;
    bool m_chainLoop = false;
    const int32_t m_id;
    // Material, sensor flag and group; the shape and the collision bits are
    // filled in at binding.
    b2FixtureDef m_definition;

private:
    void DropShape();

    PhysicsShapeKind m_kind = PhysicsShapeKind::None;
    std::unique_ptr<b2Shape> m_shape;
    std::vector<b2Vec2> m_points;
    int32_t m_pointCapacity = 0;
};

// A new fixture with the next id (1, 2, ...; never reused), in the table.
PhysicsFixture* PhysicsFixture_Create();
PhysicsFixture* PhysicsFixture_Find(int32_t id);
// Removes and frees the fixture; an id not in the table is ignored.
void PhysicsFixture_Delete(int32_t id);
// Empties the table (shutdown); ids start again from 1.
void PhysicsFixture_FreeAll();
// A convex polygon from points in any order, as Box2D's builder makes it;
// false (nothing made) when the points would make Box2D refuse it: fewer than
// 3 after welding close ones, or no area.
bool Physics_PolygonFromPoints(const std::vector<b2Vec2>& points, b2PolygonShape* polygon);
