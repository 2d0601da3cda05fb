// The quad forms that draw a whole texture slot (or a part of it).
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Quad.h"
#include "Graphics_API/Graphics_Texture.h"

#include <cmath>

namespace {

void EmitSlotQuad(const TextureSlot* slot, const float corners[8], float left, float top, float right, float bottom,
                  const uint32_t colours[4])
{
    // The same colours go to the reservation and to the write, so both calls see one set of corner
    // values.
    Quad_Write(Quad_Reserve(slot->texture, colours), corners, left, top, right, bottom, colours);
}

// A part of the slot, its top-left corner at (x, y), rotated about it.
void DrawSlotPart(const TextureSlot* slot, float left, float top, float width, float height, float x, float y,
                  float xScale, float yScale, float angle, float threshold, const uint32_t colours[4])
{
    float corners[8];
    // The near corner offset is 0, 0, which puts the part's top-left corner on the point it turns
    // about. The far offset is the scaled size of the part.
    Quad_Corners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, threshold, corners);
    // Pixel positions become texture coordinates through the inverse size: a part from 16 to 48 in
    // a 128 wide texture runs from 0.125 to 0.375. The part is not clipped to the image here.
    EmitSlotQuad(slot, corners, left * slot->inverseWidth, top * slot->inverseHeight,
                 (left + width) * slot->inverseWidth, (top + height) * slot->inverseHeight, colours);
}

} // namespace

bool Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha)
{
    TextureSlot* slot = Texture_GetSlot(id);
    if (!slot)
        return false;
    // An empty slot is drawn as 8 × 8 with the full texture range, since 8 × 0.125 is 1. The
    // change is written to the slot, so later calls see the new size too.
    if (slot->width == 0 || slot->height == 0) {
        slot->width = slot->height = 8;
        slot->inverseWidth = slot->inverseHeight = 0.125f;
    }
    // The origin is scaled with the image: origin 16 at scale 2 on a 64 pixel wide image gives a
    // left edge of -32 and a right edge of 96 around x.
    const float left = -xOrigin * xScale, top = -yOrigin * yScale;
    float corners[8];
    Quad_Corners(x, y, left, top, left + slot->width * xScale, top + slot->height * yScale, angle,
                 QUAD_ROTATION_THRESHOLD, corners);
    uint32_t colours[4];
    Quad_Colours(Colour_WithAlpha(colour, alpha), false, colours);
    // The far coordinates stop at the image's share of the texture, which leaves out padding from
    // rounded sides.
    EmitSlotQuad(slot, corners, 0.0f, 0.0f, slot->width * slot->inverseWidth, slot->height * slot->inverseHeight,
                 colours);
    return true;
}

bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot)
        return false;
    uint32_t colours[4];
    Quad_Colours(Colour_WithAlpha(colour, alpha), false, colours);
    DrawSlotPart(slot, left, top, width, height, x, y, xScale, yScale, angle, QUAD_ROTATION_THRESHOLD, colours);
    return true;
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colourTopLeft, uint32_t colourTopRight,
                         uint32_t colourBottomRight, uint32_t colourBottomLeft, float alpha)
{
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot)
        return false;
    // The order is clockwise from the top left, the same as the fan vertices in Texture_DrawTiled.
    const uint32_t colours[4] = {Colour_WithAlpha(colourTopLeft, alpha), Colour_WithAlpha(colourTopRight, alpha),
                                 Colour_WithAlpha(colourBottomRight, alpha), Colour_WithAlpha(colourBottomLeft, alpha)};
    DrawSlotPart(slot, left, top, width, height, x, y, xScale, yScale, angle, QUAD_GENERAL_ROTATION_THRESHOLD,
                 colours);
    return true;
}

bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool horizontal, bool vertical, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha)
{
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot)
        return false;
    // The step between tiles is cut to whole pixels while the quads keep their exact size: 10
    // pixels at scale 1.25 step by 12 but draw 12.5 wide.
    const int32_t tileWidth = int32_t(slot->width * xScale), tileHeight = int32_t(slot->height * yScale);
    // The loops below need a positive step to end, so tiny or negative scales stop here.
    if (tileWidth <= 0 || tileHeight <= 0)
        return false;
    const uint32_t argb = Quad_RoundedAlpha(colour, alpha);
    const float left = -xOrigin * xScale, right = slot->width * xScale + left;
    const float top = -yOrigin * yScale, bottom = slot->height * yScale + top;
    const float u = slot->width * slot->inverseWidth, v = slot->height * slot->inverseHeight;
    // The first column and row at or before the region's start.
    auto start = [](float position, int32_t step, float regionStart, bool tiled) {
        // With position 70, step 32 and region start 100, the remainder 6 is moved back to -26,
        // then stepped forward through 6 and 38 to 70. It stops there because the next tile, at
        // 102, lies past the region's start.
        int32_t at = int32_t(std::lround(position));
        if (!tiled)
            return at;
        at -= (at / step) * step;
        if (at > 0)
            at -= step;
        while (regionStart > at + step)
            at += step;
        return at;
    };
    const int32_t firstX = start(x, tileWidth, regionLeft, horizontal);
    const int32_t firstY = start(y, tileHeight, regionTop, vertical);
    const float z = g_transformState.depth;
    // Untiled directions draw their one column or row wherever it lies.
    for (int64_t tx = firstX; horizontal ? tx < regionLeft + regionWidth : tx == firstX; tx += tileWidth) {
        // The 64-bit counter can step past the int32_t range without overflow. In an untiled
        // direction the first step moves it off firstY and ends the loop.
        for (int64_t ty = firstY; vertical ? ty < regionTop + regionHeight : ty == firstY; ty += tileHeight) {
            auto* fan = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLEFAN, slot->texture, 4);
            const float px = float(tx), py = float(ty);
            // The edges already include the scaled origin, so each tile is its grid point plus the
            // same offsets.
            Quad_Vertex(fan[0], px + left, py + top, z, argb, 0.0f, 0.0f);
            Quad_Vertex(fan[1], px + right, py + top, z, argb, u, 0.0f);
            Quad_Vertex(fan[2], px + right, py + bottom, z, argb, u, v);
            Quad_Vertex(fan[3], px + left, py + bottom, z, argb, 0.0f, v);
        }
    }
    return true;
}
