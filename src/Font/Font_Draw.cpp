// One line of text with a font: the glyph quads of page-entry and TrueType
// fonts written straight into the vertex batch, sprite fonts through the
// sprite drawing, and the four-colour forms through the general part draws.
#include "Font/Font_Class.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Quad.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Below this angle (degrees) text is drawn unturned.
constexpr float kTurnThreshold = 0.001f;

} // namespace

// Glyphs are placed along a baseline that the angle turns about (x, y). For a sprite font the
// glyph's width field is handed to the sprite draw as the image to show, so it must not be read as
// a measure here.
void CFontLW::DrawSpriteRun(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                            uint32_t colour, float alpha)
{
    CSprite* sprite = Sprite_ByIndex(m_sprite);
    if (sprite == nullptr) return;
    const float a = angle * kDegreesToRadians;
    // The step along the line per unscaled unit. Screen y grows downward, hence the minus on y
    // below: at 90 degrees with xscale 2, a shift of 10 leaves x and lowers y by 20, so the text
    // climbs.
    const float cx = xscale * std::cos(a), sx = xscale * std::sin(a);
    for (; *text != 0; ++text) {
        const FontGlyph* glyph = FindGlyph(*text);
        // A character without a glyph leaves no gap, since the pen does not move for it.
        if (glyph == nullptr) continue;
        if (glyph->character != ' ')
            SpriteDraw(sprite, glyph->width, x + cx * glyph->offset, y - sx * glyph->offset, xscale, yscale, angle,
                       colour, alpha);
        x += cx * glyph->shift;
        y -= sx * glyph->shift;
    }
}

// Plain text takes the font's own scale and angle 0.
void CFontLW::DrawText(float x, float y, const uint16_t* text, uint32_t colour, float alpha)
{
    DrawTextTransformed(x, y, text, m_xScale, m_yScale, 0.0f, colour, alpha);
}

void CFontLW::DrawTextTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha)
{
    if (text == nullptr || *text == 0) return;
    // Sprite fonts leave before GetSource, which is needed only for the quads written below.
    if (m_sprite >= 0) {
        DrawSpriteRun(x, y, text, xscale, yscale, angle, colour, alpha);
        return;
    }
    Source source;
    if (!GetSource(source)) return;
    uint32_t colours[4];
    Quad_Colours(Colour_WithAlpha(colour, alpha), Texture_GetCornerIds(), colours);
    const float b = m_border;
    // Unturned text gets exactly 1 and 0 instead of computed values, so its quads stay upright. An
    // angle of 360 still counts as turned.
    const bool turned = std::fabs(angle) >= kTurnThreshold;
    const float a = angle * kDegreesToRadians;
    const float cosA = turned ? std::cos(a) : 1.0f, sinA = turned ? std::sin(a) : 0.0f;
    for (; *text != 0; ++text) {
        const FontGlyph* glyph = FindGlyph(*text);
        if (glyph == nullptr) continue;
        // A glyph with a negative position has no image to draw but still advances the pen below.
        if (glyph->x >= 0 && glyph->y >= 0) {
            const float width = glyph->width, height = glyph->height;
            const float ox = x + cosA * xscale * glyph->offset, oy = y - sinA * xscale * glyph->offset;
            float corners[8];
            if (!turned) {
                // The border widens the quad on both sides and is not scaled: ox 100, width 10,
                // xscale 2 and border 1 give edges at 99 and 121.
                const float right = ox + width * xscale + b, bottom = oy + height * yscale + b;
                const float quad[8] = {ox - b, oy - b, right, oy - b, right, bottom, ox - b, bottom};
                std::copy(quad, quad + 8, corners);
            } else {
                // (wx, wy) is the glyph's top edge and (hx, hy) its left edge as vectors. At 90
                // degrees the top edge points up the screen and the left edge points right. The
                // corners go top left, top right, bottom right, bottom left, as in the unturned
                // case.
                const float wx = cosA * xscale * width, wy = -sinA * xscale * width;
                const float hx = sinA * yscale * height, hy = cosA * yscale * height;
                const float quad[8] = {ox - b,           oy - b,           ox + wx - b,      oy + wy - b,
                                       ox + wx + hx + b, oy + wy + hy + b, ox + hx + b,      oy + hy + b};
                std::copy(quad, quad + 8, corners);
            }
            // The texture area grows by the same border as the quad. With pageX 64, glyph x 10,
            // width 8, border 1 and a texel width of 1/256, u runs from 73/256 to 83/256.
            const float u0 = (source.pageX + glyph->x - b) * source.texelWidth;
            const float v0 = (source.pageY + glyph->y - b) * source.texelHeight;
            const float u1 = (source.pageX + glyph->x + width + b) * source.texelWidth;
            const float v1 = (source.pageY + glyph->y + height + b) * source.texelHeight;
            // A quad is reserved only once its glyph is known to be drawn, so a skipped glyph
            // leaves no unfilled quad in the batch.
            Quad_Write(Quad_Reserve(source.texture, colours), corners, u0, v0, u1, v1, colours);
        }
        x += cosA * xscale * glyph->shift;
        y -= sinA * xscale * glyph->shift;
    }
}

void CFontLW::DrawTextColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha)
{
    DrawColourRun(x, y, text, m_xScale, m_yScale, 0.0f, c1, c2, c3, c4, alpha);
}

void CFontLW::DrawTextColourTransformed(float x, float y, const uint16_t* text, float xscale, float yscale,
                                        float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    DrawColourRun(x, y, text, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

// The corner colours run across the whole line: each glyph takes the blend
// at its left and right edge, measured in unscaled advances.
void CFontLW::DrawColourRun(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                            uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (text == nullptr || *text == 0) return;
    CSprite* sprite = m_sprite >= 0 ? Sprite_ByIndex(m_sprite) : nullptr;
    // Without this return a font whose sprite is gone would fall through to the texture branches
    // below.
    if (m_sprite >= 0 && sprite == nullptr) return;
    const float total = float(StringWidth(text));
    const float a = angle * kDegreesToRadians;
    const float cosA = std::cos(a), sinA = std::sin(a);
    float advanced = 0.0f;
    for (; *text != 0; ++text) {
        const FontGlyph* glyph = FindGlyph(*text);
        if (glyph == nullptr) continue;
        // With a total of 40, a glyph of shift 10 that starts at 20 blends from 0.5 to 0.75. A
        // total of zero uses 0 at both edges, which avoids the division.
        const float left = total > 0 ? advanced / total : 0.0f;
        const float right = total > 0 ? (advanced + glyph->shift) / total : 0.0f;
        const uint32_t tl = Colour_Merge(c1, c2, left), tr = Colour_Merge(c1, c2, right);
        // The colours run clockwise from the top left, so the bottom edge blends from c4 on the
        // left to c3 on the right.
        const uint32_t br = Colour_Merge(c4, c3, right), bl = Colour_Merge(c4, c3, left);
        const float ox = x + cosA * xscale * glyph->offset, oy = y - sinA * xscale * glyph->offset;
        if (sprite != nullptr) {
            if (glyph->character != ' ')
                sprite->DrawGeneral(glyph->width, 0, 0, float(sprite->m_width), float(sprite->m_height), ox, oy,
                                    xscale, yscale, angle, tl, tr, br, bl, alpha);
        } else if (m_entry != nullptr) {
            // These part draws take the angle in radians, while the sprite draw above takes it in
            // degrees.
            TexturePageEntry_DrawGeneral(m_entry, glyph->x, glyph->y, glyph->width, glyph->height, ox, oy, xscale,
                                         yscale, a, tl, tr, br, bl, alpha);
        } else if (glyph->x >= 0 && glyph->y >= 0) {
            Texture_DrawGeneral(m_textureSlot, glyph->x, glyph->y, glyph->width, glyph->height, ox, oy, xscale,
                                yscale, a, tl, tr, br, bl, alpha);
        }
        // Advanced stays unscaled to match the total, while x and y move by the scaled shift.
        advanced += glyph->shift;
        x += cosA * xscale * glyph->shift;
        y -= sinA * xscale * glyph->shift;
    }
}
