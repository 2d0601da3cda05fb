/*
 * Converts physics positions from metres to pixels and draws them by two routes. Outlines and
 * debug shapes go through the function table g_physicsDrawLayer: PhysicsWorld::DrawDebug sets
 * Box2D's draw flags and Box2D calls back into CPhysicsDebugRender, while PhysicsBody::DrawDebug
 * walks one body's fixtures and joints itself in the current draw colour. Particles skip the
 * table: ChooseParticleSprite settles the frame and the particles, then EmitQuads writes vertices,
 * asking a callback for each particle's corners and colour.
 */
#include "Physics/Physics_Draw.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_Joint.h"
#include "Physics/Physics_World.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <algorithm>
#include <cmath>
#include <vector>

PhysicsDrawLayer g_physicsDrawLayer = {Draw_SetColour, Draw_Line, Draw_Ellipse, Draw_Triangle, Draw_Point};

namespace {

// Multiplies by 256 and keeps the low 8 bits, without clamping: 0.5 gives 128, while 1.0 gives
// 256, whose low 8 bits are 0.
uint32_t ColourByte(float component)
{
    return uint32_t(int32_t(component * 256.0f)) & 0xFF;
}

// Debug flags of the scripts and the Box2D draw bits they switch on.
constexpr struct {
    // Box2D numbers its bits differently, so script flags are translated through this table and
    // cannot be handed over as they are.
    uint32_t script, library;
} kDebugFlags[] = {
    {1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
    {8, b2Draw::e_aabbBit},  {64, b2Draw::e_pairBit},
};

// The quad of one particle: left, top, right, bottom in pixels.
struct ParticleQuad {
    float x[4], y[4]; // top-left, top-right, bottom-right, bottom-left
    uint32_t argb;
};

// The particles the mask and category select, zombies left out.
std::vector<int32_t> Selected(const PhysicsParticleSystem& particles, uint32_t typeMask, int32_t category)
{
    std::vector<int32_t> chosen;
    for (int32_t i = 0; i < particles.Count(); ++i) {
        const uint32_t flags = particles.Flags()[i];
        if (flags & PARTICLE_ZOMBIE) continue;
        // A particle without flags has no bit to match, so it passes under any mask. With mask 4,
        // flags 6 pass and flags 2 do not.
        if (flags != 0 && !(flags & typeMask)) continue;
        // Category 0 means no restriction.
        if (category != 0 && particles.UserData()[i] != category) continue;
        chosen.push_back(i);
    }
    return chosen;
}

// What drawing particles with one sprite frame needs: the frame's sprite,
// texture-page entry and page, and the particles chosen.
struct ParticleSprite {
    const CSprite* sprite = nullptr;
    // Not const, because ChooseParticleSprite may write a missing size into the entry.
    TexturePageEntry* entry = nullptr;
    const TextureSlot* page = nullptr;
    std::vector<int32_t> chosen;
};

// False when the sprite, the frame or its page does not exist, or no
// particle is chosen; a frame with no size is drawn one pixel wide and high.
bool ChooseParticleSprite(const PhysicsParticleSystem& particles, uint32_t typeMask, int32_t category, int32_t sprite,
                          int32_t frame, ParticleSprite* out)
{
    out->sprite = Sprite_ByIndex(sprite);
    if (out->sprite == nullptr || frame < 0 || frame >= out->sprite->m_numFrames) return false;
    out->entry = out->sprite->GetEntry(frame);
    out->page = out->entry != nullptr ? Texture_GetSlot(out->entry->texture) : nullptr;
    if (out->page == nullptr || out->page->texture == nullptr) return false;
    // The walk over all particles comes after the cheaper sprite and page checks.
    out->chosen = Selected(particles, typeMask, category);
    if (out->chosen.empty()) return false;
    // Written through the pointer into the entry itself, so the size of 1 outlasts this draw.
    if (out->entry->targetWidth == 0) out->entry->targetWidth = 1;
    if (out->entry->targetHeight == 0) out->entry->targetHeight = 1;
    return true;
}

// Six vertices a quad, written in reservations the batch can take.
template <class Corners>
void EmitQuads(const std::vector<int32_t>& chosen, const TexturePageEntry& e, const TextureSlot& page,
               Corners corners)
{
    // The frame's rectangle in page pixels, scaled to the 0 to 1 range of texture coordinates; all
    // quads share it.
    const float u0 = e.sourceX * page.inverseWidth, v0 = e.sourceY * page.inverseHeight;
    const float u1 = (e.sourceX + e.sourceWidth) * page.inverseWidth;
    const float v1 = (e.sourceY + e.sourceHeight) * page.inverseHeight;
    const float z = g_transformState.depth;
    // Rounded down to whole quads, so no quad is split between two reservations: a limit of 1000
    // vertices would give 166 quads, or 996 vertices.
    constexpr size_t kPerReservation = size_t(Batch_MaxVertices / 6);
    for (size_t start = 0; start < chosen.size(); start += kPerReservation) {
        const size_t n = std::min(kPerReservation, chosen.size() - start);
        auto* v = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLELIST, page.texture, int32_t(n * 6));
        for (size_t k = 0; k < n; ++k, v += 6) {
            const ParticleQuad q = corners(chosen[start + k]);
            // Two triangles, corners 0-1-2 and 2-3-0, share the diagonal from top-left to
            // bottom-right. The corner order of ParticleQuad must match the texture coordinates
            // given here.
            v[0] = {q.x[0], q.y[0], z, q.argb, u0, v0};
            v[1] = {q.x[1], q.y[1], z, q.argb, u1, v0};
            v[2] = {q.x[2], q.y[2], z, q.argb, u1, v1};
            v[3] = {q.x[2], q.y[2], z, q.argb, u1, v1};
            v[4] = {q.x[3], q.y[3], z, q.argb, u0, v1};
            v[5] = {q.x[0], q.y[0], z, q.argb, u0, v0};
        }
    }
}

} // namespace

// Red 0.5, green 0.25 and blue 0 give 128 | 64 << 8, which is 0x004080.
uint32_t PhysicsDraw_Colour(const b2Color& colour)
{
    return ColourByte(colour.r) | ColourByte(colour.g) << 8 | ColourByte(colour.b) << 16;
}

// The scale is metres per pixel, so 0.1 gives 10 pixels a metre. It must not be zero, and it is
// read afresh by each drawing method.
float CPhysicsDebugRender::ToPixels() const
{
    return 1.0f / m_world->m_scale;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    g_physicsDrawLayer.setColour(PhysicsDraw_Colour(colour));
    const float k = ToPixels();
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = vertices[i];
        // The modulo closes the outline: with 4 vertices the last line runs from vertex 3 back to
        // vertex 0.
        const b2Vec2& b = vertices[(i + 1) % count];
        g_physicsDrawLayer.line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    g_physicsDrawLayer.setColour(PhysicsDraw_Colour(colour));
    const float k = ToPixels();
    // Four vertices give the triangles 0-1-2 and 0-2-3. The fan covers the shape exactly because
    // Box2D's polygons are convex.
    for (int32 i = 1; i + 1 < count; ++i)
        g_physicsDrawLayer.triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                                    vertices[i + 1].x * k, vertices[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    g_physicsDrawLayer.setColour(PhysicsDraw_Colour(colour));
    const float k = ToPixels();
    // The ellipse takes its bounding box: centre (2, 3) and radius 1 at 10 pixels a metre give
    // (10, 20) to (30, 40).
    g_physicsDrawLayer.ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                               (centre.y + radius) * k, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour)
{
    g_physicsDrawLayer.setColour(PhysicsDraw_Colour(colour));
    const float k = ToPixels();
    g_physicsDrawLayer.ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                               (centre.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    g_physicsDrawLayer.setColour(PhysicsDraw_Colour(colour));
    const float k = ToPixels();
    g_physicsDrawLayer.line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform)
{
    const float k = ToPixels(), length = 0.4f;
    // The rotation's axes have unit length, so multiplying by length sets how far each line
    // reaches from the origin.
    const b2Vec2 o = transform.p, x = o + length * transform.q.GetXAxis(), y = o + length * transform.q.GetYAxis();
    // Draw colours hold red in the low byte, so this is red and 0xFF0000 below is blue.
    g_physicsDrawLayer.setColour(0x0000FF);
    g_physicsDrawLayer.line(o.x * k, o.y * k, x.x * k, x.y * k);
    g_physicsDrawLayer.setColour(0xFF0000);
    g_physicsDrawLayer.line(o.x * k, o.y * k, y.x * k, y.y * k);
}

// Box2D's point size is ignored; the layer's point takes only a position.
void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float, const b2Color& colour)
{
    g_physicsDrawLayer.setColour(PhysicsDraw_Colour(colour));
    const float k = ToPixels();
    g_physicsDrawLayer.point(p.x * k, p.y * k);
}

void PhysicsWorld::DrawDebug(uint32_t flags)
{
    uint32_t library = 0;
    // Bits outside the table are ignored. Script flags 5 switch on shapes and centres of mass.
    for (const auto& f : kDebugFlags)
        if (flags & f.script) library |= f.library;
    // DebugDraw reads the renderer's flags to decide what to draw, so they must be set first. They
    // are cleared afterwards and hold for this call only.
    m_debugRender->SetFlags(library);
    m_world->DebugDraw();
    m_debugRender->SetFlags(0);
}

// k is pixels per metre, supplied by the caller. Circles and polygons are outlined; edge and chain
// fixtures are passed over.
void PhysicsBody::DrawDebug(float k) const
{
    const b2Vec2 origin = m_body->GetPosition();
    const b2Rot rotation(m_body->GetAngle());
    for (const b2Fixture* f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            // Centred on the body's origin, wherever the circle's own centre is.
            const float r = shape->m_radius;
            g_physicsDrawLayer.ellipse((origin.x - r) * k, (origin.y - r) * k, (origin.x + r) * k, (origin.y + r) * k,
                                       true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < polygon->m_count; ++i) {
                // Vertices are stored relative to the body, so each is rotated first and then
                // moved by the body's origin.
                const b2Vec2 a = b2Mul(rotation, polygon->m_vertices[i]) + origin;
                const b2Vec2 b = b2Mul(rotation, polygon->m_vertices[(i + 1) % polygon->m_count]) + origin;
                g_physicsDrawLayer.line(a.x * k, a.y * k, b.x * k, b.y * k);
            }
        }
    }
    for (const b2JointEdge* edge = m_body->GetJointList(); edge != nullptr; edge = edge->next) {
        // The joint kind comes from the runtime's own record; a Box2D joint without one is not
        // drawn.
        const PhysicsJoint* joint = PhysicsJoint_FindByLibraryJoint(edge->joint);
        if (joint == nullptr) continue;
        const b2Vec2 a = edge->joint->GetAnchorA(), b = edge->joint->GetAnchorB();
        switch (joint->m_kind) {
        case PHYSICS_JOINT_REVOLUTE:
            // A cross at the anchor. The 2 is added after scaling, so it stays 4 pixels wide at
            // any world scale.
            g_physicsDrawLayer.line(a.x * k - 2, a.y * k - 2, a.x * k + 2, a.y * k + 2);
            g_physicsDrawLayer.line(a.x * k - 2, a.y * k + 2, a.x * k + 2, a.y * k - 2);
            break;
        // Joins the joint's first anchor to this body's origin, whichever side of the joint the
        // body is on.
        case PHYSICS_JOINT_PRISMATIC: g_physicsDrawLayer.line(a.x * k, a.y * k, origin.x * k, origin.y * k); break;
        case PHYSICS_JOINT_DISTANCE: g_physicsDrawLayer.line(a.x * k, a.y * k, b.x * k, b.y * k); break;
        case PHYSICS_JOINT_PULLEY: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(edge->joint);
            // The body may be either end of the pulley, so its own side picks the anchor and the
            // ground point that its rope runs to.
            const bool sideA = edge->joint->GetBodyA() == m_body;
            const b2Vec2 anchor = sideA ? a : b;
            const b2Vec2 ground = sideA ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB();
            g_physicsDrawLayer.line(anchor.x * k, anchor.y * k, ground.x * k, ground.y * k);
            // A second line joins the two ground anchors, whichever body is being drawn.
            const b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
            g_physicsDrawLayer.line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
            break;
        }
        default: break;
        }
    }
}

void PhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame)
{
    ParticleSprite drawn;
    if (!ChooseParticleSprite(m_particles, typeMask, category, sprite, frame, &drawn)) return;
    const TexturePageEntry* e = drawn.entry;
    const CSprite* s = drawn.sprite;
    const float k = 1.0f / m_scale;
    // Offsets the quad so that the sprite's origin falls on the particle. With targetX 2 and an
    // origin of 16 the quad starts 14 pixels left of it.
    const float dx = float(e->targetX - s->m_xOrigin), dy = float(e->targetY - s->m_yOrigin);
    EmitQuads(drawn.chosen, *e, *drawn.page, [&](int32_t i) {
        const b2Vec2 p = m_particles.Positions()[i];
        const ParticleColour c = m_particles.Colours()[i];
        // A particle at 1.5 metres, with 10 pixels a metre and dx -14, has its left edge at 1; a
        // frame 4 wide ends at 5.
        const float l = p.x * k + dx, t = p.y * k + dy, r = l + e->targetWidth, b = t + e->targetHeight;
        // Each particle brings its own colour and alpha, packed as ARGB: alpha 255, red 255, green
        // 128 and blue 0 make 0xFFFF8000.
        return ParticleQuad{{l, r, r, l}, {t, t, b, b},
                            uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b};
    });
}

// Selects particles as DrawParticles does, but scales and turns each quad about its particle and
// gives them all one colour and alpha in place of their own.
void PhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xScale,
                                    float yScale, float angle, uint32_t colour, float alpha)
{
    ParticleSprite drawn;
    if (!ChooseParticleSprite(m_particles, typeMask, category, sprite, frame, &drawn)) return;
    const TexturePageEntry* e = drawn.entry;
    const CSprite* s = drawn.sprite;
    const float k = 1.0f / m_scale;
    // The offset from the origin is scaled along with the size, which keeps the sprite's origin on
    // the particle at any scale.
    const float l = (e->targetX - s->m_xOrigin) * xScale, t = (e->targetY - s->m_yOrigin) * yScale;
    const float r = l + xScale * e->targetWidth, b = t + yScale * e->targetHeight;
    // Clamped before the conversion so that alpha cannot spill into the colour bits; 0.5 becomes
    // 127.
    const uint32_t a = uint32_t(std::clamp(alpha * 255.0f, 0.0f, 255.0f));
    // Draw colours hold red in the low byte and vertices hold it in the third, so red and blue
    // change places: 0x0000FF becomes 0xFF0000.
    const uint32_t argb = a << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    // The angle is in radians. Below 0.001 either way the corners are only shifted.
    const bool turned = std::fabs(angle) >= 0.001f;
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    const float ox[4] = {l, r, r, l}, oy[4] = {t, t, b, b};
    EmitQuads(drawn.chosen, *e, *drawn.page, [&](int32_t i) {
        const b2Vec2 p = m_particles.Positions()[i];
        const float px = p.x * k, py = p.y * k;
        ParticleQuad q{{}, {}, argb};
        for (int c = 0; c < 4; ++c) {
            // Since y grows downwards, a positive angle turns the quad anticlockwise on screen: at
            // a quarter turn the offset (10, 0) becomes (0, -10), above the particle.
            q.x[c] = turned ? px + ox[c] * cosA + oy[c] * sinA : px + ox[c];
            q.y[c] = turned ? py - ox[c] * sinA + oy[c] * cosA : py + oy[c];
        }
        return q;
    });
}
