// The plain forms: an image at a position, white, with the draw alpha.
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Quad.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"

bool Texture_Draw(int32_t id, float x, float y)
{
    const TextureSlot* slot = Texture_GetSlot(id);
    if (!slot)
        return false;
    float corners[8];
    Quad_Corners(x, y, 0.0f, 0.0f, slot->width, slot->height, 0.0f, QUAD_ROTATION_THRESHOLD, corners);
    uint32_t colours[4];
    Quad_Colours(Colour_WithAlpha(0xFFFFFF, Draw_GetAlpha()), Texture_GetCornerIds(), colours);
    Quad_Write(Quad_Reserve(slot->texture, colours), corners, 0.0f, 0.0f, slot->width * slot->inverseWidth,
               slot->height * slot->inverseHeight, colours);
    return true;
}

bool TexturePageEntry_Draw(TexturePageEntry* entry, float x, float y)
{
    // The extended form at scale 1 and angle 0 places the same quad.
    return TexturePageEntry_DrawExt(entry, 0.0f, 0.0f, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, Draw_GetAlpha());
}
