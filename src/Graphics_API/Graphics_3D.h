// The legacy 3-D primitives: a primitive of 36-byte vertices (position,
// normal, ARGB colour, texture coordinates) is built vertex by vertex and
// handed, at its end, to the vertex batch or, while a model is being
// recorded, to the model recorder. A primitive longer than its piece limit is
// drawn in pieces that continue seamlessly. The solids (block, cylinder,
// cone, ellipsoid, wall, floor) are built from such primitives in the draw
// colour with texture repeat on. Main thread only.
//
// Vertex colours: a vertex in the draw colour carries it with bit 0 cleared;
// a vertex given its own colour has bit 0 set, so a model's recorded vertices
// can be told apart when the draw colour changes.
#pragma once

#include "Graphics_API/Graphics_Batch.h"

#include <cstdint>

constexpr int32_t DRAW3D_PIECE_VERTICES = 1000;

// kind: 1 point list .. 6 triangle fan. texture: a texture slot id, -1 for
// none, or a texture-page handle (texture coordinates are then mapped into
// the entry); any other value draws untextured.
void Draw3D_PrimitiveBegin(int32_t kind, int64_t texture);
// Draws what has been built (kinds outside 1..6 draw nothing); the vertices
// stay until the next begin.
void Draw3D_PrimitiveEnd();
// Draws what has been built and keeps what the kind needs to go on.
void Draw3D_PrimitiveContinue();

void Draw3D_Vertex(float x, float y, float z);
void Draw3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void Draw3D_VertexTexture(float x, float y, float z, float u, float v);
void Draw3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void Draw3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void Draw3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                               float alpha);
void Draw3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Draw3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                      uint32_t colour, float alpha);

// Solids between two corners; steps are kept between 3 and 128.
void Draw3D_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                  float vRepeat);
void Draw3D_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                     float vRepeat, bool closed, int32_t steps);
void Draw3D_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                 float vRepeat, bool closed, int32_t steps);
void Draw3D_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                      float vRepeat, int32_t steps);
// Nothing when the start and end points coincide in the plane of the shape.
void Draw3D_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                 float vRepeat);
void Draw3D_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hRepeat,
                  float vRepeat);

// The primitive being built (for tests): its kind and its vertices so far.
int32_t Draw3D_PrimitiveKind();
int32_t Draw3D_VertexCount();
const VertexPosNormalColourUV* Draw3D_Vertices();
