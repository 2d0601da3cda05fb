// Texture-page entries: one image placed on a shared texture page, possibly
// trimmed, read in place from the loaded data file, and the quad forms that
// draw one. Scripts never see an entry's address: they hold a texture-page
// handle, a validated number above any slot id (see TexturePageEntry_Handle).
// Main thread only.
#pragma once

#include <cstdint>

struct TextureObject;

// Eleven little-endian signed 16-bit values (22 bytes), unaligned in the file.
struct __attribute__((packed)) TexturePageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight;
    int16_t targetX, targetY, targetWidth, targetHeight;
    int16_t boundingWidth, boundingHeight;
    int16_t texture; // the page index in the file; after loading, the page's texture slot id
};
static_assert(sizeof(TexturePageEntry) == 22);

// Script handles of entries: TEXTURE_PAGE_HANDLE_BASE + the entry's index in
// the handle table. Every handle lies above 16384 and above any slot id.
constexpr int32_t TEXTURE_PAGE_HANDLE_BASE = 0x40000000;
// The entry's handle (registered on first use); -1 for null.
int32_t TexturePageEntry_Handle(TexturePageEntry* entry);
// The entry a handle names, or null when the value is no live handle.
TexturePageEntry* TexturePageEntry_FromHandle(int64_t value);
// Forgets an entry that is being freed (run-time sprites): its handle stops
// resolving and is not handed out again.
void TexturePageEntry_ReleaseHandle(TexturePageEntry* entry);
// Forgets every handle (game restart and shutdown).
void TexturePageEntry_ClearHandles();
// The texture slot a script texture value names: a valid slot id as it is,
// a texture-page handle its page's slot; -1 for anything else.
int32_t Texture_SlotOfValue(int64_t value);

// The texture of a primitive built vertex by vertex: its slot (-1 for none)
// and, for a texture-page entry, the mapping of texture coordinates into the
// entry's rectangle: u' = (target width × u + source x) / page width.
struct PrimitiveTexture {
    int32_t slot = -1;
    bool mapped = false;
    float sourceX = 0.0f, sourceY = 0.0f, targetWidth = 1.0f, targetHeight = 1.0f;
    float pageWidth = 1.0f, pageHeight = 1.0f;

    void Map(float* u, float* v) const
    {
        if (!mapped)
            return;
        *u = (targetWidth * *u + sourceX) / pageWidth;
        *v = (targetHeight * *v + sourceY) / pageHeight;
    }
};
// A texture value (-1, a slot id or a texture-page handle) as a primitive's
// texture; false (no texture) for any other value.
bool PrimitiveTexture_Resolve(int64_t value, PrimitiveTexture* out);

// Forms: true when drawn (or nothing to draw), false for a null entry or an
// invalid page slot. Angles in radians; colours are colour values.
bool TexturePageEntry_Draw(TexturePageEntry* entry, float x, float y);
bool TexturePageEntry_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha);
bool TexturePageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                               float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
bool TexturePageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                                  float y, float xScale, float yScale, float angle, uint32_t colourTopLeft,
                                  uint32_t colourTopRight, uint32_t colourBottomRight, uint32_t colourBottomLeft,
                                  float alpha);
// Corners top-left, top-right, bottom-right, bottom-left.
bool TexturePageEntry_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, uint32_t colour, float alpha);
// Tiles over the current view bounds (the region arguments are not used).
bool TexturePageEntry_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y,
                                float xScale, float yScale, bool horizontal, bool vertical, uint32_t colour,
                                float alpha);
// One quad from four corners (top-left, top-right, bottom-right, bottom-left),
// texture coordinates and four ARGB corner colours.
void TexturePageEntry_EmitQuad(TextureObject* texture, const float corners[8], float left, float top, float right,
                               float bottom, const uint32_t argb[4]);
