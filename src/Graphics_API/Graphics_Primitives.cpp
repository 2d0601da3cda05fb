/*
 * Turns shape calls into vertices in the open batch, using the white texture and the current
 * depth. The exported calls first settle an ARGB colour, either the stored draw colour or an
 * argument given the draw alpha, then pass it to a shared builder that reserves vertices and fills
 * them at once. The shared draw state also holds the cosine and sine tables for round shapes.
 * Those tables start as zeros, so the state must be initialised before circles, ellipses or
 * rounded rectangles are drawn, or their edge points collapse. Clears bypass the batch, so they
 * flush it first.
 */
#include "Graphics_API/Graphics_Primitives.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Transform.h"

#include <algorithm>
#include <cmath>

DrawState g_drawState;

namespace {

constexpr float kPi = 3.1415927f;

// The offset is added for points, lines, wide lines and plain rectangle outlines. Triangles,
// filled rectangles and the round shapes do not use it.
float OffsetX() { return g_transformState.primitiveOffsetX; }
float OffsetY() { return g_transformState.primitiveOffsetY; }
float Depth() { return g_transformState.depth; }

// Turns a colour argument, red in the low byte, into the ARGB form the vertices take. Stored draw
// colours are already in that form and must not pass through here again.
uint32_t WithDrawAlpha(uint32_t colour)
{
    return Colour_ToARGB(colour, g_drawState.alpha);
}

// Room for count vertices of the layout in the open batch, with the white texture.
template <class Vertex>
Vertex* Reserve(int32_t kind, int32_t count)
{
    return Batch_ReserveVertices<Vertex>(kind, Texture_White(), count);
}

void Set(VertexPosColour& v, float x, float y, uint32_t colour)
{
    v = VertexPosColour{x, y, Depth(), colour};
}

// Texture coordinates stay at 0, 0 because the white texture adds nothing to the vertex colour.
void Set(VertexPosColourUV& v, float x, float y, uint32_t colour)
{
    v = VertexPosColourUV{x, y, Depth(), colour, 0.0f, 0.0f};
}

void PointArgb(float x, float y, uint32_t argb)
{
    auto* v = Reserve<VertexPosColour>(PRIM_POINTLIST, 1);
    Set(v[0], x + OffsetX(), y + OffsetY(), argb);
}

void LineArgb(float x1, float y1, float x2, float y2, uint32_t argb1, uint32_t argb2)
{
    auto* v = Reserve<VertexPosColour>(PRIM_LINELIST, 2);
    Set(v[0], x1 + OffsetX(), y1 + OffsetY(), argb1);
    Set(v[1], x2 + OffsetX(), y2 + OffsetY(), argb2);
}

// Builds a four-cornered strip whose long sides lie half the width to either side of the line.
// With no offset, (0,0) to (10,0) at width 4 gives half 2, t 0 and u 2, so the corners are (0,2),
// (10,2), (10,-2) and (0,-2).
void LineWidthArgb(float x1, float y1, float x2, float y2, float width, uint32_t argb1, uint32_t argb2)
{
    float ax = x1 + OffsetX(), ay = y1 + OffsetY();
    float bx = x2 + OffsetX(), by = y2 + OffsetY();
    float length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    // A line without length has no direction and would divide by zero below. It leaves before
    // reserving, so no unfilled vertices stay in the batch.
    if (length == 0.0f)
        return;
    float half = width / 2.0f;
    float t = (by - ay) * half / length;
    float u = (bx - ax) * half / length;
    // The corners run round the outline in order, as a fan needs; swapping two of them would fold
    // the shape over itself.
    auto* v = Reserve<VertexPosColour>(PRIM_TRIANGLEFAN, 4);
    Set(v[0], ax - t, ay + u, argb1);
    Set(v[1], bx - t, by + u, argb2);
    Set(v[2], bx + t, by - u, argb2);
    Set(v[3], ax + t, ay - u, argb1);
}

// The outline is a line strip, so it takes a fourth vertex, a copy of the first, to draw the
// closing side.
void TriangleArgb(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t argb1, uint32_t argb2,
                  uint32_t argb3, bool outline)
{
    auto* v = Reserve<VertexPosColourUV>(outline ? PRIM_LINESTRIP : PRIM_TRIANGLELIST, outline ? 4 : 3);
    Set(v[0], x1, y1, argb1);
    Set(v[1], x2, y2, argb2);
    Set(v[2], x3, y3, argb3);
    if (outline)
        Set(v[3], x1, y1, argb1);
}

// One colour on all corners: the plain rectangle's vertices.
void RectangleArgb(float x1, float y1, float x2, float y2, uint32_t argb, bool outline)
{
    // Ordering comes first because the filled form adds one to the larger edge. Corners 19 and 10
    // become 10 and 19 and fill from 10 to 20; unordered they would span 19 to 11.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (outline) {
        float left = x1 + OffsetX(), top = y1 + OffsetY();
        float right = x2 + OffsetX(), bottom = y2 + OffsetY();
        const float corners[5][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
        auto* strip = Reserve<VertexPosColourUV>(PRIM_LINESTRIP, 5);
        for (int i = 0; i < 5; ++i)
            Set(strip[i], corners[i][0], corners[i][1], argb);
        // The corner pixels are lit whatever the line rasteriser leaves out.
        auto* points = Reserve<VertexPosColourUV>(PRIM_POINTLIST, 4);
        for (int i = 0; i < 4; ++i)
            Set(points[i], corners[i][0], corners[i][1], argb);
        return;
    }
    // The left and top edges are not offset.
    float right = x2 + 1.0f, bottom = y2 + 1.0f;
    auto* v = Reserve<VertexPosColourUV>(PRIM_TRIANGLELIST, 6);
    Set(v[0], x1, y1, argb);
    Set(v[1], right, y1, argb);
    Set(v[2], right, bottom, argb);
    Set(v[3], right, bottom, argb);
    Set(v[4], x1, bottom, argb);
    Set(v[5], x1, y1, argb);
}

// A whole-number right or bottom edge moves in by a hundredth so that the
// last column and row are covered exactly once.
float NudgeWhole(float value)
{
    // 20.0 becomes 20.01, while 20.5 is returned unchanged.
    return std::floor(value) == value ? value + 0.01f : value;
}

// Colours belong to positions, not to the corners as passed: argb[0] goes to the top left even
// when the edges were exchanged. For x from 10 to 19 the right edge becomes 20, then 20.01.
void RectangleColourArgb(float x1, float y1, float x2, float y2, const uint32_t argb[4], bool outline)
{
    float left = x1, top = y1, right = x2 + 1.0f, bottom = y2 + 1.0f;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    right = NudgeWhole(right);
    bottom = NudgeWhole(bottom);
    // Five vertices serve both forms. The strip needs the repeated first corner to close, and in
    // the fan it only adds a triangle of no area.
    auto* v = Reserve<VertexPosColourUV>(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, 5);
    Set(v[0], left, top, argb[0]);
    Set(v[1], right, top, argb[1]);
    Set(v[2], right, bottom, argb[2]);
    Set(v[3], left, bottom, argb[3]);
    Set(v[4], left, top, argb[0]);
}

void RectangleColourValues(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, bool outline)
{
    const uint32_t argb[4] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4)};
    RectangleColourArgb(x1, y1, x2, y2, argb, outline);
}

} // namespace

void Draw_InitState()
{
    // The assignment also zeroes the circle tables, so they have to be rebuilt after it, not
    // before.
    g_drawState = DrawState{};
    Draw_InitCirclePrecision();
}

void Draw_SetColour(uint32_t colour)
{
    // The top byte is fixed here from the current alpha; Draw_SetAlpha later patches it, so the
    // calls may come in either order.
    g_drawState.colour = Colour_ToARGB(colour, g_drawState.alpha);
}

void Draw_SetAlpha(float alpha)
{
    // NaN is turned into 0 first, since clamp would let it through and converting it to an integer
    // is undefined. An alpha of 0.5 gives 127.5, stored as 127.
    alpha = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
    g_drawState.alpha = static_cast<uint32_t>(alpha * 255.0f);
    // The stored colour carries its own copy of the alpha, which must change together with the
    // field.
    g_drawState.colour = Colour_SetAlpha(g_drawState.colour, g_drawState.alpha);
}

uint32_t Draw_GetColour()
{
    // Exchanges red and blue and keeps green and alpha, so 0xFF112233 is returned as 0xFF332211.
    uint32_t argb = g_drawState.colour;
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

float Draw_GetAlpha()
{
    // Returns the stored byte, not the number that was set: 0.5 comes back as 127/255, about
    // 0.498.
    return float(g_drawState.alpha) / 255.0f;
}

void Draw_SetCirclePrecision(int32_t precision)
{
    // The rounded rectangle takes a quarter of the table per corner, hence the multiple of 4; 30
    // becomes 28. The lower limit also keeps the division below away from zero.
    precision = std::clamp(precision, 4, CIRCLE_PRECISION_MAX) & ~3;
    g_drawState.circlePrecision = precision;
    // The loop includes the entry at precision, which repeats the starting angle. Shapes read
    // entry i + 1 and close on it, and the arrays have one extra element for it.
    for (int32_t i = 0; i <= precision; ++i) {
        float angle = float(i) * 2.0f * kPi / float(precision);
        g_drawState.circleCos[i] = std::cos(angle);
        g_drawState.circleSin[i] = std::sin(angle);
    }
}

void Draw_InitCirclePrecision()
{
    Draw_SetCirclePrecision(24);
}

void Draw_Clear(uint32_t colour)
{
    // Shapes still waiting in the batch must reach the target before the clear, or they would be
    // drawn on top of it.
    GraphicsFlush();
    Device_Clear(colour, 1.0f, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
}

void Draw_ClearAlpha(uint32_t colour, float alpha)
{
    // The alpha argument replaces the top byte; the draw alpha plays no part in clears.
    Draw_Clear((colour & 0x00FFFFFFu) | (uint32_t(Colour_FloatToByte(alpha)) << 24));
}

void Draw_Point(float x, float y)
{
    PointArgb(x, y, g_drawState.colour);
}

void Draw_PointColour(float x, float y, uint32_t colour)
{
    PointArgb(x, y, WithDrawAlpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    LineArgb(x1, y1, x2, y2, g_drawState.colour, g_drawState.colour);
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    LineArgb(x1, y1, x2, y2, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    LineWidthArgb(x1, y1, x2, y2, width, g_drawState.colour, g_drawState.colour);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    LineWidthArgb(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    uint32_t c = g_drawState.colour;
    TriangleArgb(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, bool outline)
{
    TriangleArgb(x1, y1, x2, y2, x3, y3, WithDrawAlpha(colour1), WithDrawAlpha(colour2), WithDrawAlpha(colour3),
                 outline);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    RectangleArgb(x1, y1, x2, y2, g_drawState.colour, outline);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, bool outline)
{
    RectangleColourValues(x1, y1, x2, y2, colour1, colour2, colour3, colour4, outline);
}

// The box gives centre and radii, and taking absolute differences lets the corners come in any
// order. The whole box moves by one first: a circle at 50, 50 with radius 10 has the box 40 to 60,
// moved to 41 to 61, so its centre is 51 and its radius 10. An outline ignores the centre colour.
void Draw_EllipseShape(float x1, float y1, float x2, float y2, uint32_t centreArgb, uint32_t edgeArgb, bool outline)
{
    x1 += 1.0f, y1 += 1.0f, x2 += 1.0f, y2 += 1.0f;
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    const DrawState& s = g_drawState;
    int32_t precision = s.circlePrecision;
    if (outline) {
        auto* v = Reserve<VertexPosColour>(PRIM_LINESTRIP, precision + 1);
        for (int32_t i = 0; i <= precision; ++i)
            Set(v[i], s.circleCos[i] * rx + cx, s.circleSin[i] * ry + cy, edgeArgb);
        return;
    }
    // Each segment is its own triangle of centre, edge point and next edge point, so precision 24
    // takes 72 vertices.
    auto* v = Reserve<VertexPosColour>(PRIM_TRIANGLELIST, precision * 3);
    for (int32_t i = 0; i < precision; ++i) {
        Set(v[i * 3], cx, cy, centreArgb);
        Set(v[i * 3 + 1], s.circleCos[i] * rx + cx, s.circleSin[i] * ry + cy, edgeArgb);
        Set(v[i * 3 + 2], s.circleCos[i + 1] * rx + cx, s.circleSin[i + 1] * ry + cy, edgeArgb);
    }
}

void Draw_Circle(float x, float y, float radius, bool outline)
{
    Draw_EllipseShape(x - radius, y - radius, x + radius, y + radius, g_drawState.colour, g_drawState.colour,
                      outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    Draw_EllipseShape(x - radius, y - radius, x + radius, y + radius, WithDrawAlpha(centreColour),
                      WithDrawAlpha(edgeColour), outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    Draw_EllipseShape(x1, y1, x2, y2, g_drawState.colour, g_drawState.colour, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                        bool outline)
{
    Draw_EllipseShape(x1, y1, x2, y2, WithDrawAlpha(centreColour), WithDrawAlpha(edgeColour), outline);
}

// The radii are full widths of the corner ellipses, halved where the arcs are placed. With x from
// 0 to 99.5 and radiusX 20, the edges become 1 and 100.5, cx is 50.75 and ex 39.75; the rightmost
// arc point is 50.75 + 39.75 + 10 = 100.5, exactly the right edge.
void Draw_RoundRectShape(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centreArgb,
                         uint32_t edgeArgb, bool outline)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    x2 = NudgeWhole(x2) + 1.0f;
    y2 = NudgeWhole(y2) + 1.0f;
    x1 += 1.0f, y1 += 1.0f;
    float width = x2 - x1, height = y2 - y1;
    // Capping at the side length keeps ex and ey from going negative, which would make opposite
    // corners cross. At the cap the arcs meet and no straight side remains.
    float rx = std::min(radiusX, width), ry = std::min(radiusY, height);
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    float ex = width / 2.0f - rx / 2.0f, ey = height / 2.0f - ry / 2.0f;

    const DrawState& s = g_drawState;
    int32_t precision = s.circlePrecision;
    int32_t quarter = precision / 4;
    // One centre, four arcs of quarter + 1 points and one closing point make precision + 6; at 24
    // that is 1 + 28 + 1 = 30. The count must match the writes below.
    auto* v = Reserve<VertexPosColourUV>(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, precision + 6);
    Set(v[0], cx, cy, centreArgb);
    int32_t n = 1;
    // The four corner arcs, each a quarter of the circle tables, moved out to
    // its corner: bottom right, bottom left, top left, top right.
    const float shift[4][2] = {{ex, ey}, {-ex, ey}, {-ex, -ey}, {ex, -ey}};
    // Both ends of each arc are included, so neighbouring arcs share a table entry under different
    // shifts, and the join between them is the straight side.
    for (int32_t arc = 0; arc < 4; ++arc)
        for (int32_t i = arc * quarter; i <= (arc + 1) * quarter; ++i)
            Set(v[n++], s.circleCos[i] * rx / 2.0f + cx + shift[arc][0], s.circleSin[i] * ry / 2.0f + cy + shift[arc][1],
                edgeArgb);
    // Returning to the first arc point closes the shape. An outline must not start at the centre,
    // so its first vertex is then overwritten with that same edge point.
    v[n] = v[1];
    if (outline)
        v[0] = v[1];
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline)
{
    Draw_RoundRectShape(x1, y1, x2, y2, radiusX, radiusY, g_drawState.colour, g_drawState.colour, outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centreColour,
                          uint32_t edgeColour, bool outline)
{
    Draw_RoundRectShape(x1, y1, x2, y2, radiusX, radiusY, WithDrawAlpha(centreColour), WithDrawAlpha(edgeColour),
                        outline);
}

// Draws the shaft, then a head with its tip at the end point. From (0,0) to (10,0) with size 3, dx
// is 3 and dy 0, so the head is (7,1), (10,0), (7,-1): as long as size and two thirds as wide.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f)
        return;
    // The head may not be longer than the shaft.
    size = std::min(size, length);
    uint32_t c = g_drawState.colour;
    LineArgb(x1, y1, x2, y2, c, c);
    float dx = size * (x2 - x1) / length;
    float dy = size * (y2 - y1) / length;
    TriangleArgb(x2 - dx - dy / 3.0f, y2 - dy + dx / 3.0f, x2, y2, x2 - dx + dy / 3.0f, y2 - dy - dx / 3.0f, c, c, c,
                 false);
}

// Two triangles split the button along the diagonal from top right to bottom left, light above and
// dark below when up, exchanged when pressed. The face in the draw colour must come last, as it
// covers all but the rim.
void Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    uint32_t light = up ? 0xFFFFFFu : 0x808080u;
    uint32_t dark = up ? 0x808080u : 0xFFFFFFu;
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minimumColour,
                    uint32_t middleColour, uint32_t maximumColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        RectangleColourValues(x1, y1, x2, y2, backColour, backColour, backColour, backColour, false);
        if (showBorder)
            RectangleColourValues(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // Written as a negated test so that NaN also becomes 0.
    if (!(amount >= 0.0f))
        amount = 0.0f;
    if (amount > 100.0f)
        amount = 100.0f;
    // An empty bar still shows its background, which was drawn above.
    if (amount == 0.0f)
        return;
    float f = amount / 100.0f;
    // One edge moves so that the given share of the box remains. For x from 0 to 200 and amount
    // 25, direction 1 keeps 150 to 200 and the default keeps 0 to 50.
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * f; break;
    case 2: y2 = y1 + (y2 - y1) * f; break;
    case 3: y1 = y2 - (y2 - y1) * f; break;
    default: x2 = x1 + (x2 - x1) * f; break;
    }
    // The colour runs through two halves that meet in the middle colour at 50. Amount 25 is
    // halfway from minimum to middle, and 75 halfway from middle to maximum.
    uint32_t colour = amount <= 50.0f ? Colour_MergeRounded(minimumColour, middleColour, amount / 50.0f)
                                      : Colour_MergeRounded(middleColour, maximumColour, (amount - 50.0f) / 50.0f);
    RectangleColourValues(x1, y1, x2, y2, colour, colour, colour, colour, false);
    // This border follows the filled part only, since the edges have moved by now. Colour 0 is
    // black at the draw alpha.
    if (showBorder)
        RectangleColourValues(x1, y1, x2, y2, 0, 0, 0, 0, true);
}
