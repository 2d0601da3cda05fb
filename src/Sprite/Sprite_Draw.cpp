// Drawing sprite frames: the culled forms the instances use and the other
// forms of the drawing built-ins. Every frame ends as a quad of its
// texture-page entry (or of its own texture) in the vertex batch.
#include "Platform/Console.h"
#include "Base/ProfileMarkers.h"
#include "Graphics_API/Graphics_BackgroundMask.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Option/Option_Header.h"
#include "Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace {

// An angle of 90 degrees becomes about 1.5708. Entry and texture calls take radians, while vector
// and skeleton drawing take degrees.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// Drawn in spite of lying outside the visible rectangle: a perspective camera
// of the layer runtime may show it.
bool PerspectiveCameraShows()
{
    // The hook may be null, which counts as no perspective camera, so it is tested before the
    // call.
    return g_NewBehaviour && g_spriteHooks.perspectiveCameraActive && g_spriteHooks.perspectiveCameraActive();
}

// True when the box reaching rx and ry to each side of (x, y) meets the visible rectangle, edges
// included. With a left edge of 0 and rx 23, x = -23 still counts as inside and x = -24 does not.
bool InsideVisible(float x, float y, float rx, float ry)
{
    const IntRect& r = g_transformState.visibleRect;
    return float(r.top) - y <= ry && y - float(r.bottom) <= ry && float(r.left) - x <= rx && x - float(r.right) <= rx;
}

// The texture slot of a frame of a sprite holding its own textures; the frame
// wraps like every frame index (a negative one counts back from the end).
int32_t OwnTexture(const CSprite& sprite, int32_t frame)
{
    const int32_t f = sprite.WrapFrame(frame);
    // Both bounds are needed: without frames WrapFrame returns the index unchanged, and the slot
    // list may be shorter than the frame count.
    return f >= 0 && f < static_cast<int32_t>(sprite.m_textures.size()) ? sprite.m_textures[f] : -1;
}

// True when SpriteDraw leaves the sprite out: outside the visible rectangle
// by its radius, in 2-D and without a camera of the script's.
bool CulledAt(const CSprite& sprite, float x, float y, float xscale, float yscale)
{
    // Has to come first, so that the test below works with the current visible rectangle.
    Graphics_UpdateVisibleRect();
    const TransformState& t = g_transformState;
    if (t.mode3D || t.scriptCamera || sprite.m_type == SPRITE_SKELETON) return false;
    // The larger scale serves both axes, since a turned sprite can point its longer side anywhere.
    // Radius 23 at scales 2 and -3 reaches 69; fabs takes care of mirrored sprites.
    const float r = std::max(std::fabs(float(sprite.m_radius) * xscale), std::fabs(float(sprite.m_radius) * yscale));
    return !InsideVisible(x, y, r, r) && !PerspectiveCameraShows();
}

} // namespace

// Calls one of the two forms at once, which lets callers capture their locals by reference. The
// entry passed on can be null when the frame has none. A form that returns false is only logged;
// the caller learns nothing of it. The definition stands in this source file, so a call from
// another one would need it moved to the header.
template <class EntryForm, class SlotForm>
void CSprite::DrawFrame(int32_t frame, EntryForm entryForm, SlotForm slotForm) const
{
    const bool drawn = m_entries.empty() ? slotForm(OwnTexture(*this, frame)) : entryForm(GetEntry(frame));
    if (!drawn) g_runnerConsole->Output("Error attempting to draw sprite %s\n", m_name != nullptr ? m_name : "");
}

void SpriteDraw(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha)
{
    if (sprite->m_numFrames < 1) return;
    ProfilePhase profile(PHASE_SPRITE_DRAW);
    // Wrapped here because the skeleton hook gets the index as it is; the bitmap path would wrap
    // it anyway.
    frame = sprite->WrapFrame(frame);
    // Culling comes before the split by type, so vector sprites too depend on an up-to-date
    // m_radius.
    if (CulledAt(*sprite, x, y, xscale, yscale)) return;
    const float ox = float(sprite->m_xOrigin), oy = float(sprite->m_yOrigin);
    if (sprite->m_type == SPRITE_VECTOR) {
        sprite->DrawVector(frame, ox, oy, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (sprite->m_type == SPRITE_SKELETON) {
        if (sprite->m_skeleton != nullptr && g_spriteHooks.skeletonDrawSprite)
            g_spriteHooks.skeletonDrawSprite(sprite->m_skeleton, frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (sprite->m_type != SPRITE_BITMAP) return;
    const float radians = angle * kDegreesToRadians;
    sprite->DrawFrame(
        frame,
        [&](TexturePageEntry* e) { return TexturePageEntry_DrawExt(e, ox, oy, x, y, xscale, yscale, radians, colour, alpha); },
        [&](int32_t slot) { return Texture_DrawExt(slot, ox, oy, x, y, xscale, yscale, radians, colour, alpha); });
}

bool SpriteMarkOpaque(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle)
{
    // Uses the same CulledAt test as SpriteDraw: a sprite that will not be drawn must not mark
    // pixels, or the background would be left out where nothing covers it. Sprites without entries
    // are never marked, as the mask works from a page entry.
    if (sprite->m_numFrames < 1 || sprite->m_type != SPRITE_BITMAP || sprite->m_entries.empty() ||
        CulledAt(*sprite, x, y, xscale, yscale))
        return false;
    return BackgroundMask_AddEntry(sprite->GetEntry(sprite->WrapFrame(frame)), float(sprite->m_xOrigin),
                                   float(sprite->m_yOrigin), x, y, xscale, yscale, angle * kDegreesToRadians);
}

void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y)
{
    ProfilePhase profile(PHASE_SPRITE_DRAW_SIMPLE);
    if (sprite->m_numFrames < 1) return;
    frame = sprite->WrapFrame(frame);
    Graphics_UpdateVisibleRect();
    // At scale 1 the plain radius is the reach on both axes. Unlike CulledAt, this test does not
    // look at mode3D.
    if (!g_transformState.scriptCamera && sprite->m_type != SPRITE_SKELETON) {
        const float r = float(sprite->m_radius);
        if (!InsideVisible(x, y, r, r) && !PerspectiveCameraShows()) return;
    }
    if (sprite->m_type == SPRITE_VECTOR) {
        sprite->DrawVector(frame, float(sprite->m_xOrigin), float(sprite->m_yOrigin), x, y, 1, 1, 0, 0xFFFFFF,
                           g_drawState.alpha);
        return;
    }
    if (sprite->m_type == SPRITE_SKELETON) {
        if (sprite->m_skeleton != nullptr && g_spriteHooks.skeletonDrawSprite)
            g_spriteHooks.skeletonDrawSprite(sprite->m_skeleton, frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
        return;
    }
    if (sprite->m_type != SPRITE_BITMAP) return;
    // Without scale or turn the origin is just subtracted: x = 100 with an x origin of 16 puts the
    // left edge at 84.
    const float left = x - float(sprite->m_xOrigin), top = y - float(sprite->m_yOrigin);
    sprite->DrawFrame(
        frame, [&](TexturePageEntry* e) { return TexturePageEntry_Draw(e, left, top); },
        [&](int32_t slot) { return Texture_Draw(slot, left, top); });
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // The sprite's own size is tested as well because it is the divisor below.
    if (m_numFrames < 1 || width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0) return;
    // Turns the wanted size into scales: 64 pixels from a 32-pixel frame gives 2. The calls below
    // pass origin (0, 0), so (x, y) is the top left corner and the sprite's origin plays no part.
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    if (m_type == SPRITE_VECTOR) {
        DrawVector(frame, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
        return;
    }
    if (m_type != SPRITE_BITMAP) return;
    DrawFrame(
        frame,
        [&](TexturePageEntry* e) { return TexturePageEntry_DrawExt(e, 0, 0, x, y, xscale, yscale, 0, colour, alpha); },
        [&](int32_t slot) { return Texture_DrawExt(slot, 0, 0, x, y, xscale, yscale, 0, colour, alpha); });
}

void CSprite::DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha)
{
    // No culling and no use of the sprite's origin here; the frame index is wrapped inside
    // DrawFrame, by GetEntry or OwnTexture.
    if (m_numFrames < 1 || m_type != SPRITE_BITMAP) return;
    DrawFrame(
        frame,
        [&](TexturePageEntry* e) {
            return TexturePageEntry_DrawPart(e, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
        },
        [&](int32_t slot) {
            return Texture_DrawPart(slot, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
        });
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha)
{
    if (m_numFrames < 1 || m_type != SPRITE_BITMAP) return;
    Graphics_UpdateVisibleRect();
    if (!g_transformState.scriptCamera) {
        // Each axis has its own reach here, where CulledAt takes the larger for both: radius 23 at
        // scales 2 and 1 gives 46 and 23.
        const float rx = std::fabs(float(m_radius) * xscale), ry = std::fabs(float(m_radius) * yscale);
        if (!InsideVisible(x, y, rx, ry) && !PerspectiveCameraShows()) return;
    }
    const float radians = angle * kDegreesToRadians;
    DrawFrame(
        frame,
        [&](TexturePageEntry* e) {
            return TexturePageEntry_DrawGeneral(e, left, top, width, height, x, y, xscale, yscale, radians, c1, c2,
                                                c3, c4, alpha);
        },
        [&](int32_t slot) {
            return Texture_DrawGeneral(slot, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                                       alpha);
        });
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    // The four corners are given outright, so neither origin nor radius matters. Only entries can
    // be drawn this way; with the list known to be filled, the slot form below is there just to
    // complete the DrawFrame call.
    if (m_numFrames < 1 || m_entries.empty()) return;
    DrawFrame(
        frame,
        [&](TexturePageEntry* e) { return TexturePageEntry_DrawPos(e, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha); },
        [](int32_t) { return false; });
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                        float regionX, float regionY, float regionWidth, float regionHeight, uint32_t colour,
                        float alpha)
{
    if (m_numFrames < 1 || m_type != SPRITE_BITMAP) return;
    const float ox = float(m_xOrigin), oy = float(m_yOrigin);
    DrawFrame(
        WrapFrame(frame),
        [&](TexturePageEntry* e) {
            return TexturePageEntry_DrawTiled(e, ox, oy, x, y, xscale, yscale, horizontal, vertical, colour, alpha);
        },
        [&](int32_t slot) {
            // Only the slot form receives the region; for a sprite with entries the region
            // arguments have no effect.
            return Texture_DrawTiled(slot, ox, oy, x, y, xscale, yscale, horizontal, vertical, regionX, regionY,
                                     regionWidth, regionHeight, colour, alpha);
        });
}
