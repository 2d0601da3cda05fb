// User-built primitives: draw_primitive_begin, the draw_vertex family and
// draw_primitive_end. Up to 1001 vertices are collected and then written to
// the open batch as one primitive of the chosen kind (1 point list to 6
// triangle fan), optionally textured by a slot or a texture-page entry.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t USER_PRIMITIVE_MAX_VERTICES = 1001;

// texture: a texture slot id, -1 for none or a texture-page handle; any other
// value is a fatal "Illegal texture supplied." and the primitive draws untextured.
void Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Draw_PrimitiveEnd();
// Vertices held by the primitive being built.
int32_t Draw_PrimitiveVertexCount();
