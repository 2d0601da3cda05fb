/*
 * Builds one primitive at a time in a single static array and hands it to the vertex batch or the
 * model recorder when it ends. The vertex calls differ in which normal, colour and coordinates
 * they fill in; they meet in Append, which splits a primitive that outgrows its limit. The solids
 * use the same array, so drawing one drops the vertices of a primitive begun before and not yet
 * ended. A begin has to come before the vertices, since it sets the kind, limit and texture they
 * use.
 */
#include "Graphics_API/Graphics_3D.h"

#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Model.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Primitive3D {
    int32_t kind = 0;
    int32_t limit = 0; // vertices of one piece
    PrimitiveTexture texture;
    int32_t count = 0;
    VertexPosNormalColourUV vertices[DRAW3D_PIECE_VERTICES];
};
Primitive3D g_primitive3D;

constexpr float kPi = 3.1415927f;
// kMaxSteps also sizes the arrays of Ring, so MakeRing must clamp to it.
constexpr int32_t kMinSteps = 3, kMaxSteps = 128;

int32_t PieceLimit(int32_t kind)
{
    // 999 vertices are 333 whole triangles; 1000 would cut the 334th in two. The other kinds can
    // use all 1000: it is even, which suits line pairs and keeps a strip's winding.
    if (kind == PRIM_TRIANGLELIST)
        return DRAW3D_PIECE_VERTICES - 1; // a whole number of triangles
    // With a limit of 0 each Append continues first, which draws nothing and empties the array, so
    // an unknown kind holds at most one vertex.
    return kind >= PRIM_POINTLIST && kind <= PRIM_TRIANGLEFAN ? DRAW3D_PIECE_VERTICES : 0;
}

uint32_t DrawColour()
{
    // Costs at most one step of blue: 0xFFFFFFFF becomes 0xFFFFFFFE.
    return g_drawState.colour & ~1u;
}

uint32_t OwnColour(uint32_t colour, float alpha)
{
    return Colour_ToARGB(colour, uint32_t(Colour_FloatToByte(alpha))) | 1u;
}

void Append(float x, float y, float z, float nx, float ny, float nz, uint32_t argb, float u, float v)
{
    Primitive3D& p = g_primitive3D;
    // A full piece is drawn when the next vertex arrives, not when the last one is stored, so a
    // primitive of exactly the limit stays whole.
    if (p.count >= p.limit)
        Draw3D_PrimitiveContinue();
    if (p.count >= DRAW3D_PIECE_VERTICES)
        return;
    // Coordinates are mapped once, on the way in; vertices carried over by a continuation are
    // copied already mapped.
    p.texture.Map(&u, &v);
    p.vertices[p.count++] = VertexPosNormalColourUV{x, y, z, nx, ny, nz, argb, u, v};
}

// A vertex of a solid: draw colour, normal and texture coordinates.
void Solid(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Draw3D_VertexNormalTexture(x, y, z, nx, ny, nz, u, v);
}

// Solids draw with texture repeat on and leave the batch flushed with the
// repeat setting as it was.
class SolidScope {
public:
    SolidScope() : m_repeat(Graphics_GetTextureRepeat())
    {
        // What was batched before is drawn under the old repeat setting, so the flush comes first.
        GraphicsFlush();
        Graphics_SetTextureRepeat(true);
    }
    ~SolidScope()
    {
        // The solid's own vertices are drawn while repeat is still on; then the setting goes back.
        GraphicsFlush();
        Graphics_SetTextureRepeat(m_repeat);
    }
    SolidScope(const SolidScope&) = delete;
    SolidScope& operator=(const SolidScope&) = delete;

private:
    bool m_repeat;
};

// cos and sin of i × 2π / steps for i = 0..steps.
struct Ring {
    int32_t steps;
    float cosines[kMaxSteps + 1];
    float sines[kMaxSteps + 1];
};

void MakeRing(Ring* ring, int32_t steps)
{
    // The ring stores both ends, so strips and fans close by running up to entry steps: 4 steps
    // give the angles 0, π/2, π, 3π/2 and 2π.
    ring->steps = std::clamp(steps, kMinSteps, kMaxSteps);
    for (int32_t i = 0; i <= ring->steps; ++i) {
        const float angle = float(i) * 2.0f * kPi / float(ring->steps);
        ring->cosines[i] = std::cos(angle);
        ring->sines[i] = std::sin(angle);
    }
}

// The closing fan of a cylinder or cone at height z, facing up or down.
void CapFan(const Ring& ring, float cx, float cy, float rx, float ry, float z, bool top, int64_t texture, float v)
{
    const float nz = top ? 1.0f : -1.0f;
    Draw3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    // The hub and steps + 1 rim vertices make 130 at most, so the fan fits in one piece.
    Solid(cx, cy, z, 0.0f, 0.0f, nz, 0.0f, v);
    for (int32_t k = 0; k <= ring.steps; ++k) {
        // The lower cap goes round the ring backwards, so that its winding seen from below matches
        // the upper cap's seen from above.
        const int32_t i = top ? k : ring.steps - k;
        Solid(ring.cosines[i] * rx + cx, ring.sines[i] * ry + cy, z, 0.0f, 0.0f, nz, 0.0f, v);
    }
    Draw3D_PrimitiveEnd();
}

// Cylinder and cone: the side strip from the ring (or apex) at z2 down to the
// ring at z1, with the caps when closed.
void RoundSolid(bool cone, float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                float hRepeat, float vRepeat, bool closed, int32_t steps)
{
    SolidScope scope;
    Ring ring;
    MakeRing(&ring, steps);
    // The two corners span a bounding box: x from 0 to 10 gives centre 5 and radius 5. Swapped
    // corners give a negative radius, which mirrors the ring about the same centre.
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
    if (closed && !cone)
        CapFan(ring, cx, cy, rx, ry, z2, true, texture, vRepeat);
    Draw3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
    for (int32_t i = 0; i <= ring.steps; ++i) {
        const float c = ring.cosines[i], s = ring.sines[i];
        // With 4 steps and hRepeat 2, u runs 0, 0.5, 1, 1.5, 2.
        const float u = float(i) * hRepeat / float(ring.steps);
        // The apex is sent again at each step because its u differs; every other triangle of the
        // strip then has no area.
        if (cone)
            Solid(cx, cy, z2, 0.0f, 0.0f, 1.0f, u, vRepeat);
        else
            Solid(c * rx + cx, s * ry + cy, z2, c, s, 0.0f, u, vRepeat);
        Solid(c * rx + cx, s * ry + cy, z1, c, s, 0.0f, u, 0.0f);
    }
    Draw3D_PrimitiveEnd();
    if (closed)
        CapFan(ring, cx, cy, rx, ry, z1, false, texture, 0.0f);
}

// A four-corner fan with one normal.
void Quad(const float corners[4][5], float nx, float ny, float nz, int64_t texture)
{
    // The corners must run round the edge, as the fan makes triangles 0, 1, 2 and 0, 2, 3 of them.
    Draw3D_PrimitiveBegin(PRIM_TRIANGLEFAN, texture);
    for (int i = 0; i < 4; ++i)
        Solid(corners[i][0], corners[i][1], corners[i][2], nx, ny, nz, corners[i][3], corners[i][4]);
    Draw3D_PrimitiveEnd();
}

} // namespace

void Draw3D_PrimitiveBegin(int32_t kind, int64_t texture)
{
    Primitive3D& p = g_primitive3D;
    p.count = 0;
    p.kind = kind;
    p.limit = PieceLimit(kind);
    PrimitiveTexture_Resolve(texture, &p.texture); // any other value draws untextured
}

// The count is left alone, so a second end without a begin between draws the same vertices again.
void Draw3D_PrimitiveEnd()
{
    const Primitive3D& p = g_primitive3D;
    if (p.kind < PRIM_POINTLIST || p.kind > PRIM_TRIANGLEFAN)
        return;
    // The recorder gets the vertices as built, incomplete primitives included; the checks below
    // apply to the batch alone.
    if (Recorder_IsActive()) {
        Recorder_AddPrimitive(p.kind, p.count, p.vertices);
        return;
    }
    const int32_t primitives = PrimitiveCount(p.kind, p.count);
    if (primitives < 1)
        return;
    // Leftover vertices of a list are cut off, because the batch may join the next list to this
    // one and they would shift its triangles. 7 vertices of a triangle list give 2 triangles and 6
    // used.
    const int32_t used = p.kind == PRIM_TRIANGLELIST ? primitives * 3 : p.kind == PRIM_LINELIST ? primitives * 2 : p.count;
    auto* out = Batch_ReserveVertices<VertexPosNormalColourUV>(p.kind, Texture_Get(p.texture.slot), used);
    std::memcpy(out, p.vertices, sizeof(VertexPosNormalColourUV) * size_t(used));
}

void Draw3D_PrimitiveContinue()
{
    // While a model is recorded, each piece therefore reaches the recorder as a primitive of its
    // own.
    Draw3D_PrimitiveEnd();
    Primitive3D& p = g_primitive3D;
    const int32_t n = p.count;
    VertexPosNormalColourUV* v = p.vertices;
    switch (p.kind) {
    case PRIM_LINESTRIP:
        if (n >= 1) {
            v[0] = v[n - 1];
            p.count = 1;
            return;
        }
        break;
    case PRIM_TRIANGLESTRIP:
        // An odd count repeats the first kept vertex so that later triangles
        // keep their winding.
        if (n >= 2) {
            // Copied before any write, since with 2 or 3 vertices the sources overlap the places
            // written.
            const VertexPosNormalColourUV a = v[n - 2], b = v[n - 1];
            const bool odd = n % 2 != 0;
            v[0] = a;
            v[1] = a;
            // Vertices 0 to 4 leave 3, 3, 4: the first triangle has no area and 3, 4, 5 keeps its
            // odd place. Append cuts at 1000, so the odd case comes from direct calls.
            v[odd ? 2 : 1] = b;
            p.count = odd ? 3 : 2;
            return;
        }
        break;
    case PRIM_TRIANGLEFAN:
        if (n >= 2) {
            // The hub stays in v[0], and the last rim vertex links the next one to it.
            v[1] = v[n - 1];
            p.count = 2;
            return;
        }
        break;
    default: break;
    }
    // At their limits, lists end on a whole primitive and points need no link, so these kinds
    // start afresh.
    p.count = 0;
}

void Draw3D_Vertex(float x, float y, float z)
{
    Append(x, y, z, 0.0f, 0.0f, 0.0f, DrawColour(), 0.0f, 0.0f);
}

void Draw3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha)
{
    Append(x, y, z, 0.0f, 0.0f, 0.0f, OwnColour(colour, alpha), 0.0f, 0.0f);
}

void Draw3D_VertexTexture(float x, float y, float z, float u, float v)
{
    Append(x, y, z, 0.0f, 0.0f, 0.0f, DrawColour(), u, v);
}

void Draw3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    Append(x, y, z, 0.0f, 0.0f, 0.0f, OwnColour(colour, alpha), u, v);
}

void Draw3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Append(x, y, z, nx, ny, nz, DrawColour(), 0.0f, 0.0f);
}

void Draw3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                               float alpha)
{
    Append(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0.0f, 0.0f);
}

void Draw3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Append(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

void Draw3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                      uint32_t colour, float alpha)
{
    Append(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v);
}

void Draw3D_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                  float vRepeat)
{
    SolidScope scope;
    const float h = hRepeat, v = vRepeat;
    // Each face: its normal and corners 1 to 4 (x, y, z, u, v), written as
    // the triangles 1, 2, 3 and 3, 4, 1.
    const struct {
        float normal[3];
        float corners[4][5];
    } faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, v}, {x2, y2, z1, h, v}, {x2, y1, z1, h, 0}}},
        {{0, 0, 1}, {{x1, y1, z2, 0, 0}, {x2, y1, z2, h, 0}, {x2, y2, z2, h, v}, {x1, y2, z2, 0, v}}},
        {{0, 1, 0}, {{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, v}, {x2, y2, z2, h, v}, {x2, y2, z1, h, 0}}},
        {{1, 0, 0}, {{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, v}, {x2, y1, z2, h, v}, {x2, y1, z1, h, 0}}},
        {{0, -1, 0}, {{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, v}, {x1, y1, z2, h, v}, {x1, y1, z1, h, 0}}},
        {{-1, 0, 0}, {{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, v}, {x1, y2, z2, h, v}, {x1, y2, z1, h, 0}}},
    };
    // All six faces share one list of 36 vertices.
    Draw3D_PrimitiveBegin(PRIM_TRIANGLELIST, texture);
    for (const auto& face : faces)
        for (int corner : {0, 1, 2, 2, 3, 0}) {
            const float* c = face.corners[corner];
            Solid(c[0], c[1], c[2], face.normal[0], face.normal[1], face.normal[2], c[3], c[4]);
        }
    Draw3D_PrimitiveEnd();
}

void Draw3D_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                     float vRepeat, bool closed, int32_t steps)
{
    RoundSolid(false, x1, y1, z1, x2, y2, z2, texture, hRepeat, vRepeat, closed, steps);
}

void Draw3D_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                 float vRepeat, bool closed, int32_t steps)
{
    RoundSolid(true, x1, y1, z1, x2, y2, z2, texture, hRepeat, vRepeat, closed, steps);
}

void Draw3D_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                      float vRepeat, int32_t steps)
{
    SolidScope scope;
    Ring ring;
    MakeRing(&ring, steps);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f, cz = (z1 + z2) / 2.0f;
    const float rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f, rz = (z2 - z1) / 2.0f;
    // Half as many bands from pole to pole as steps around, rounded up: 24 steps give 12 bands, 3
    // give 2.
    const int32_t rings = (ring.steps + 1) / 2;
    for (int32_t i = 0; i < rings; ++i) {
        Draw3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, texture);
        for (int32_t j = 0; j <= ring.steps; ++j) {
            const float u = float(j) * hRepeat / float(ring.steps);
            // Edge 0 is the pole at z2 and the last edge the pole at z1, so v grows downwards
            // here, opposite to the cylinder.
            for (int32_t edge = i; edge <= i + 1; ++edge) {
                const float theta = float(edge) * kPi / float(rings);
                const float nx = ring.cosines[j] * std::sin(theta), ny = ring.sines[j] * std::sin(theta);
                const float nz = std::cos(theta);
                Solid(nx * rx + cx, ny * ry + cy, nz * rz + cz, nx, ny, nz, u, float(edge) * vRepeat / float(rings));
            }
        }
        Draw3D_PrimitiveEnd();
    }
}

void Draw3D_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                 float vRepeat)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Tested before the scope opens, so an empty wall causes no flush, and the divisions below
    // cannot meet zero.
    if (length == 0.0f)
        return;
    SolidScope scope;
    const float corners[4][5] = {
        {x1, y1, z1, 0, 0}, {x2, y2, z1, hRepeat, 0}, {x2, y2, z2, hRepeat, vRepeat}, {x1, y1, z2, 0, vRepeat}};
    // The wall's direction turned a quarter: from (0, 0) to (10, 0) it faces (0, -1, 0), and
    // swapping the ends turns the normal round.
    Quad(corners, (y2 - y1) / length, -(x2 - x1) / length, 0.0f, texture);
}

void Draw3D_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                  float vRepeat)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (length == 0.0f)
        return;
    SolidScope scope;
    const float corners[4][5] = {
        {x1, y1, z1, 0, 0}, {x1, y2, z1, 0, vRepeat}, {x2, y2, z2, hRepeat, vRepeat}, {x2, y1, z2, hRepeat, 0}};
    // Perpendicular to the slope, which runs along x: 3 across and 4 up give (-0.8, 0, 0.6). A
    // level floor faces up when x2 > x1 and down otherwise.
    Quad(corners, -(z2 - z1) / length, 0.0f, (x2 - x1) / length, texture);
}

int32_t Draw3D_PrimitiveKind()
{
    return g_primitive3D.kind;
}

int32_t Draw3D_VertexCount()
{
    return g_primitive3D.count;
}

const VertexPosNormalColourUV* Draw3D_Vertices()
{
    // Points into the shared array: the first Draw3D_VertexCount entries count, and the next begin
    // or vertex changes them.
    return g_primitive3D.vertices;
}
