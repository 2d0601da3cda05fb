// Drawing of the physics state, in pixels: Box2D's own debug drawing routed
// through the world's debug renderer into the runtime's primitive drawing,
// the outline of one body with its joints, and the particles drawn as
// quads of a sprite frame straight into the vertex batch.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class PhysicsWorld;

// The primitive drawing the debug renderer and the body outline go
// through: the runtime's draw colour (alpha kept), lines, ellipses in a box,
// triangles and points, in the current draw colour.
struct PhysicsDrawLayer {
    void (*setColour)(uint32_t colour);
    void (*line)(float x1, float y1, float x2, float y2);
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline);
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
    void (*point)(float x, float y);
};
// The runtime's own primitives from the start.
extern PhysicsDrawLayer g_physicsDrawLayer;

// Box2D's debug-draw interface for one world: every method but the frame's
// axes first makes Box2D's colour the draw colour (each component × 256,
// low 8 bits; red in the low byte) and leaves it so.
class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(PhysicsWorld* world) : m_world(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    // Filled triangles fanned from the first vertex; nothing below 3 vertices.
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    // Filled; the axis is not drawn.
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    // The x axis in red and the y axis in blue, 0.4 metres long.
    void DrawTransform(const b2Transform& transform) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

private:
    float ToPixels() const;
    PhysicsWorld* m_world;
};

// Box2D's colour as a draw colour.
uint32_t PhysicsDraw_Colour(const b2Color& colour);
