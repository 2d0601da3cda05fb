// Tests of points and axis-aligned rectangles against rectangles, triangles
// and circles, on 32-bit floats. The rectangle tests answer 0 (apart), 1 (the
// rectangle lies wholly inside) or 2 (they overlap).
#pragma once

#include "Code/Code_Function.h"

struct GeometryPoint {
    float x, y;
};

bool Geometry_PointInRectangle(GeometryPoint p, float x1, float y1, float x2, float y2);
// Barycentric test; the edge from p2 to p3 is outside, a degenerate triangle
// holds no point.
bool Geometry_PointInTriangle(GeometryPoint p, GeometryPoint p1, GeometryPoint p2, GeometryPoint p3);
bool Geometry_PointInCircle(GeometryPoint p, float cx, float cy, float radius);
int Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2);
int Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, GeometryPoint p1, GeometryPoint p2,
                                 GeometryPoint p3);
int Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius);

void F_PointInRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointInTriangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointInCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RectangleInRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RectangleInTriangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RectangleInCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
