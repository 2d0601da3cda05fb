/*
 * Answers point and rectangle containment questions for scripts. Each F_ routine unpacks its
 * arguments as floats, hands them to the matching Geometry_ test and stores the answer as a real.
 * The tests keep no state, so they can be called in any order. The F_ routines ignore the argument
 * count, so the caller must supply every argument they read.
 */
#include "Function/Function_Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Closed intervals.
bool Within(float v, float low, float high)
{
    return v >= low && v <= high;
}

// Holds needs left <= right and top <= bottom; Normalised builds boxes that keep this order,
// whichever opposite corners it is given.
struct Box {
    float left, top, right, bottom;

    bool Holds(float x, float y) const { return Within(x, left, right) && Within(y, top, bottom); }
};

Box Normalised(float x1, float y1, float x2, float y2)
{
    return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// How many of a box's four corners lie in another box.
int CornersInside(const Box& corners, const Box& in)
{
    return in.Holds(corners.left, corners.top) + in.Holds(corners.right, corners.top) +
           in.Holds(corners.right, corners.bottom) + in.Holds(corners.left, corners.bottom);
}

// Whether a vertical edge of `v` crosses a horizontal edge of `h`.
bool EdgesCross(const Box& v, const Box& h)
{
    // Touching counts as crossing, since both interval checks are closed. Only vertical edges of v
    // are tried, so a caller that wants either orientation must ask twice with the boxes
    // exchanged.
    for (float x : {v.left, v.right})
        for (float y : {h.top, h.bottom})
            if (Within(x, h.left, h.right) && Within(y, v.top, v.bottom)) return true;
    return false;
}

GeometryPoint PointArg(RValue* args, int i)
{
    return GeometryPoint{GetArgFloat(args, i), GetArgFloat(args, i + 1)};
}

} // namespace

// The corners are used as given, so x1 <= x2 and y1 <= y2 is a precondition: with x1 = 10 and x2 =
// 0 no x passes.
bool Geometry_PointInRectangle(GeometryPoint p, float x1, float y1, float x2, float y2)
{
    return Within(p.x, x1, x2) && Within(p.y, y1, y2);
}

bool Geometry_PointInTriangle(GeometryPoint p, GeometryPoint p1, GeometryPoint p2, GeometryPoint p3)
{
    // Solves p - p1 = t * a + s * b, where a runs from p1 to p2 and b from p1 to p3.
    const float ax = p2.x - p1.x, ay = p2.y - p1.y;
    const float bx = p3.x - p1.x, by = p3.y - p1.y;
    const float wx = p.x - p1.x, wy = p.y - p1.y;
    const float aa = ax * ax + ay * ay, bb = bx * bx + by * by, ab = ax * bx + ay * by;
    const float wa = wx * ax + wy * ay, wb = wx * bx + wy * by;
    // The divisor is never negative in exact arithmetic, so either winding works. When it is
    // exactly zero, k is infinite, s and t become infinite or NaN, and the final test fails.
    const float k = 1.0f / (aa * bb - ab * ab);
    const float s = (aa * wb - ab * wa) * k;
    const float t = (bb * wa - ab * wb) * k;
    // For (0,0), (4,0), (0,4) the point (1,1) gives s = t = 0.25 and is inside; (2,2) gives a sum
    // of 1 and is not.
    return s >= 0.0f && t >= 0.0f && s + t < 1.0f;
}

bool Geometry_PointInCircle(GeometryPoint p, float cx, float cy, float radius)
{
    const float dx = p.x - cx, dy = p.y - cy;
    // The rim belongs to the circle: an offset of (3,4) has distance 5 and passes for radius 5. A
    // negative radius holds nothing.
    return radius >= std::sqrt(dx * dx + dy * dy);
}

int Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2)
{
    const Box source = Normalised(sx1, sy1, sx2, sy2);
    const Box destination = Normalised(dx1, dy1, dx2, dy2);
    const int inside = CornersInside(source, destination);
    if (inside == 4) return 1;
    // The second count catches a destination lying wholly within the source, where no source
    // corner is inside.
    if (inside > 0 || CornersInside(destination, source) > 0) return 2;
    // Two bars forming a plus sign have no corner in each other: 0,4..10,6 and 4,0..6,10 are found
    // here and give 2.
    return EdgesCross(destination, source) || EdgesCross(source, destination) ? 2 : 0;
}

int Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, GeometryPoint p1, GeometryPoint p2,
                                 GeometryPoint p3)
{
    const GeometryPoint corners[] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
    int inside = 0;
    // Each true adds 1. For the triangle (0,0), (4,0), (0,4) and the rectangle 1,1..2,2, corner
    // (2,2) lies on the excluded edge, so the count is 3 and the answer 2.
    for (const GeometryPoint& c : corners) inside += Geometry_PointInTriangle(c, p1, p2, p3);
    return inside == 4 ? 1 : inside > 0 ? 2 : 0;
}

int Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius)
{
    const float r2 = radius * radius;
    auto distance2 = [cx, cy](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // Clamping the centre to the rectangle gives its closest point, which needs sx1 <= sx2 and sy1
    // <= sy2.
    const float nearestX = std::min(std::max(cx, sx1), sx2);
    const float nearestY = std::min(std::max(cy, sy1), sy2);
    if (distance2(nearestX, nearestY) > r2) return 0;
    // A disc is convex, so four corners inside mean the whole rectangle is. With centre (0,0),
    // radius 5 and rectangle 3,0..4,3 the largest squared distance is 25, which gives 1.
    const bool all = distance2(sx1, sy1) <= r2 && distance2(sx2, sy1) <= r2 && distance2(sx2, sy2) <= r2 &&
                     distance2(sx1, sy2) <= r2;
    return all ? 1 : 2;
}

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, Geometry_PointInRectangle(PointArg(args, 0), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                    GetArgFloat(args, 4), GetArgFloat(args, 5)));
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, Geometry_PointInTriangle(PointArg(args, 0), PointArg(args, 2), PointArg(args, 4),
                                                   PointArg(args, 6)));
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, Geometry_PointInCircle(PointArg(args, 0), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                                 GetArgFloat(args, 4)));
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float a[8];
    // The loop converts the arguments in index order; C++ leaves the order open between arguments
    // of a single call.
    for (int i = 0; i < 8; ++i) a[i] = GetArgFloat(args, i);
    ValueMakeReal(result, Geometry_RectangleInRectangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, Geometry_RectangleInTriangle(GetArgFloat(args, 0), GetArgFloat(args, 1),
                                                       GetArgFloat(args, 2), GetArgFloat(args, 3), PointArg(args, 4),
                                                       PointArg(args, 6), PointArg(args, 8)));
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float a[7];
    for (int i = 0; i < 7; ++i) a[i] = GetArgFloat(args, i);
    ValueMakeReal(result, Geometry_RectangleInCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
}
