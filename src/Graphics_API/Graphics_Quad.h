// Helpers shared by the textured quad forms: corner placement with rotation,
// the two triangles of a quad, corner ids in vertex colours.
#pragma once

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Rotation is skipped below these angles (radians).
constexpr float QUAD_ROTATION_THRESHOLD = 0.001f;
constexpr float QUAD_GENERAL_ROTATION_THRESHOLD = 0.01f;

// Corners top-left, top-right, bottom-right, bottom-left as x, y pairs: the
// offsets (left, top) .. (right, bottom) from (x, y), rotated about (x, y).
inline void Quad_Corners(float x, float y, float left, float top, float right, float bottom, float angle,
                         float threshold, float out[8])
{
    const float local[8] = {left, top, right, top, right, bottom, left, bottom};
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 8; i += 2) {
            out[i] = x + local[i];
            out[i + 1] = y + local[i + 1];
        }
        return;
    }
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 8; i += 2) {
        const float u = local[i], v = local[i + 1];
        out[i] = x + u * c + v * s;
        out[i + 1] = y - u * s + v * c;
    }
}

// The corner number in a colour: bit 0 into blue's lowest bit, bit 1 into red's.
inline uint32_t Quad_WithCornerId(uint32_t argb, uint32_t id)
{
    return (argb & ~0x00010001u) | (id & 1) | ((id & 2) << 15);
}

inline void Quad_Vertex(VertexPosColourUV& v, float x, float y, float z, uint32_t colour, float u, float t)
{
    v.x = x;
    v.y = y;
    v.z = z;
    v.colour = colour;
    v.u = u;
    v.v = t;
}

// The four corners of a quad reserved with Batch_ReserveQuads: top-left,
// top-right, bottom-right, bottom-left, drawn as the triangles top-left,
// top-right, bottom-right and bottom-right, bottom-left, top-left; colours
// per corner in the same order.
inline void Quad_Write(VertexPosColourUV* v, const float c[8], float left, float top, float right, float bottom,
                       const uint32_t colours[4])
{
    const float z = g_transformState.depth;
    Quad_Vertex(v[0], c[0], c[1], z, colours[0], left, top);
    Quad_Vertex(v[1], c[2], c[3], z, colours[1], right, top);
    Quad_Vertex(v[2], c[4], c[5], z, colours[2], right, bottom);
    Quad_Vertex(v[3], c[6], c[7], z, colours[3], left, bottom);
}

// Room for one quad of Quad_Write's vertices, to be written in these corner colours.
inline VertexPosColourUV* Quad_Reserve(TextureObject* texture, const uint32_t colours[4])
{
    return Batch_ReserveColouredQuadVertices<VertexPosColourUV>(texture, 1,
                                                                colours[0] & colours[1] & colours[2] & colours[3]);
}

// One colour on every corner, with the corner ids when asked.
inline void Quad_Colours(uint32_t argb, bool cornerIds, uint32_t out[4])
{
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = cornerIds ? Quad_WithCornerId(argb, i) : argb;
}

// An ARGB colour whose alpha byte is alpha × 255 kept in 0..255 and rounded.
inline uint32_t Quad_RoundedAlpha(uint32_t colour, float alpha)
{
    const float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return uint32_t(std::lround(a)) << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
