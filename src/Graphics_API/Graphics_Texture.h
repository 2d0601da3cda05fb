// Texture slots: every texture the engine draws is addressed by a small
// integer, the index of a TextureSlot (freed ids are reused lowest first).
// A slot holds a TextureObject with the image size and the inverse texture
// size used for texture coordinates. The quad forms that draw a whole slot
// live here too; the texture-page forms are in Graphics_TexturePage.h.
// Main thread only.
#pragma once

#include <cstdint>

struct TextureObject;
class CBitmap32;

struct TextureSlot {
    TextureObject* texture = nullptr;
    int16_t width = 0;
    int16_t height = 0;
    float inverseWidth = 0.0f;  // 1 / width of the device texture
    float inverseHeight = 0.0f; // 1 / height of the device texture
    bool inUse = false;
};

// Slot management; creators return the slot id or -1.
int32_t TextureSlot_Alloc();
// Raw 32-bit ARGB pixels when byteCount is width × height × 4, else an
// encoded image.
int32_t Texture_Create(int32_t width, int32_t height, const void* data, uint32_t byteCount);
// An encoded image or "RAW " block (texture pages of the data file).
int32_t Texture_CreateFromImageData(const uint8_t* data, uint32_t byteCount);
int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap);
// Format selector 1: format code 12, 2: code 13, else 6 (A8R8G8B8).
int32_t Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget, bool depth, int32_t formatSelector);
int32_t Texture_CreateFromObject(TextureObject* object, int32_t width, int32_t height);
// White pixels with each coverage byte (rows of width bytes) as alpha.
int32_t Texture_CreateFromCoverage(int32_t width, int32_t height, const uint8_t* coverage);
bool Texture_Exists(int32_t id);
TextureObject* Texture_Get(int32_t id);
// The slot record of a valid id, else null.
TextureSlot* Texture_GetSlot(int32_t id);
void Texture_Free(int32_t id);
float Texture_GetWidthFraction(int32_t id);
float Texture_GetHeightFraction(int32_t id);
void Texture_Preload(int32_t id);
void Texture_SetPriority(int32_t id, int32_t priority);
void Texture_FlushAll();
// Forgets every slot record (start of graphics; textures are not released).
void Texture_ResetTable();
// Releases every slot's texture and the table, and the texture-page handles.
void Texture_FreeAll();
void Texture_Shutdown();
int32_t Texture_SlotCount();

// The 1 × 1 opaque white texture made at graphics start (untextured shapes
// draw with it); null before then.
TextureObject* Texture_White();
int32_t Texture_WhiteSlot();
// Makes the white texture when it does not exist yet.
void Texture_EnsureWhite();
// Frees the white texture's slot (graphics shutdown).
void Texture_FreeWhite();

// Corner ids in the quad colours (shader_enable_corner_id).
void Texture_SetCornerIds(bool on);
bool Texture_GetCornerIds();

// Slot forms: true when drawn (or nothing to draw), false for an invalid slot.
// Angles are in radians; colours are colour values (red in the low byte).
bool Texture_Draw(int32_t id, float x, float y);
bool Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha);
bool Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha);
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colourTopLeft, uint32_t colourTopRight,
                         uint32_t colourBottomRight, uint32_t colourBottomLeft, float alpha);
bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool horizontal, bool vertical, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, uint32_t colour, float alpha);
