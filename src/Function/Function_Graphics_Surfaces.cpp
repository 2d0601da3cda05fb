// The surface built-ins (create, target, draw, save, read and copy) and the
// texture built-ins (the texture behind a resource, its texture
// coordinates, and the sampler switches). Surface ids and texture values
// are table indices and handles, checked before use.
#include "Function/Function_GraphicsRoutines.h"

#include "Background/Background_Main.h"
#include "Base/Error.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Main.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
// Largest width or height that F_SurfaceResize accepts.
constexpr int32_t SURFACE_SIDE_MAX = 8192;

float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

// The surface of argument i, or -1 after "Trying to use non-existing surface.".
int32_t ExistingSurface(RValue* args, int i)
{
    // Callers test for id >= 0, so surface 0 counts as a real surface and -1 is the only failure
    // value produced here.
    const int32_t id = GetArgInt32(args, i);
    if (Surface_Exists(id)) return id;
    Error_ReportRuntime("Trying to use non-existing surface.", false);
    return -1;
}

// Goes from surface id to texture value to texture object. The read and copy built-ins call it
// after ExistingSurface has accepted the id.
TextureObject* SurfaceTexture(int32_t id)
{
    return Texture_Get(Surface_GetTexture(id));
}

// A rectangle of the surface as a PNG file, its alpha kept.
void SaveSurface(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A missing name or an empty rectangle ends quietly, before a buffer is requested.
    if (name == nullptr || width <= 0 || height <= 0) return;
    // The returned buffer belongs to this function and must be released with MemoryManager::Free
    // on every path after the null test.
    uint32_t* pixels = TextureObject_ReadPixels(SurfaceTexture(id), x, y, width, height);
    if (pixels == nullptr) return;
    // The channels are swapped in the copy, so the surface itself keeps its pixels. This has to
    // happen before the file is written.
    Pixels_SwapRedBlue(pixels, width, height);
    write_png_file(name, pixels, width, height);
    MemoryManager::Free(pixels);
}

// One pixel with alpha on top and red in the low byte; 0 when unreadable.
uint32_t SurfacePixel(int32_t id, int32_t x, int32_t y)
{
    uint32_t* pixels = TextureObject_ReadPixels(SurfaceTexture(id), x, y, 1, 1);
    if (pixels == nullptr) return 0;
    // The word is copied out before the buffer is freed, and the swap then works on the local
    // copy. A pixel read as 0xAA112233 becomes 0xAA332211: alpha stays on top, and the 0x11 that
    // was in the red place moves to the low byte.
    uint32_t word = pixels[0];
    MemoryManager::Free(pixels);
    Pixels_SwapRedBlue(&word, 1, 1);
    return word;
}

// The sprite of argument 0 and the subimage of argument 1 (a negative one is
// the caller's frame); null after "Trying to get texture from non-existing sprite.".
CSprite* TextureSprite(CInstance* self, RValue* args, int32_t* subimage)
{
    // The index is read before the subimage, the reverse of the order used by the sprite drawing
    // built-ins. The subimage is stored even when null is returned.
    const int32_t index = GetArgInt32(args, 0);
    *subimage = Graphics_SubimageArg(self, args, 1);
    if (Sprite_IsValid(index)) return Sprite_ByIndex(index);
    Error_ReportRuntime("Trying to get texture from non-existing sprite.", false);
    return nullptr;
}

// Searches the background table only. On null the report is already made, so callers just leave
// their result alone.
Background* TextureBackground(RValue* args)
{
    const int32_t index = GetArgInt32(args, 0);
    if (Background_Exists(index)) return Background_Get(index);
    Error_ReportRuntime("Trying to get texture from non-existing background.", false);
    return nullptr;
}

// Narrows a texture argument to a slot index. Values that do not fit in 32 bits become -1, because
// cutting them off could name an unrelated slot: 0x100000002 would turn into slot 2.
int32_t SlotArg(RValue* args, int i)
{
    const int64_t value = GetArgIntOrPointer(args, i);
    return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, while 6
// & 5 is 4. Testing n > 0 first rejects zero and negatives and keeps n - 1 from overflowing.
bool IsPowerOfTwo(int32_t n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

// Builds eight numbers and hands over count, which the callers set to 4 or 8: left, top, right and
// bottom as texture fractions, then the x and y offset, then the width and height ratio.
void Graphics_TextureUVsResult(RValue& result, int64_t texture, int32_t count)
{
    // The answer when no page entry or slot is found: the whole texture, no offset, and a ratio of
    // 1 both ways.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    // Values up to the slot count are taken as plain slot indices and keep the defaults. Only
    // larger ones are looked up as page entry handles.
    const TexturePageEntry* entry =
        texture > Texture_SlotCount() ? TexturePageEntry_FromHandle(texture) : nullptr;
    const TextureSlot* slot = entry != nullptr ? Texture_GetSlot(entry->texture) : nullptr;
    if (slot != nullptr) {
        // Multiplying by the inverse size turns pixels into fractions. With an inverse width of
        // 1/1024, a sourceX of 256 and a targetWidth of 128, the left edge is 0.25 and the right
        // edge 384/1024 = 0.375.
        const float rw = slot->inverseWidth, rh = slot->inverseHeight;
        uvs[0] = float(entry->sourceX) * rw;
        uvs[1] = float(entry->sourceY) * rh;
        uvs[2] = float(entry->sourceX + entry->targetWidth) * rw;
        uvs[3] = float(entry->sourceY + entry->targetHeight) * rh;
        // These two stay in page entry units and are not scaled to fractions like the four before
        // them.
        uvs[4] = entry->targetX;
        uvs[5] = entry->targetY;
        // The share of the full bounding size that the stored image covers: 48 out of 64 gives
        // 0.75. The casts keep this from being a whole-number division.
        uvs[6] = float(entry->sourceWidth) / float(entry->boundingWidth);
        uvs[7] = float(entry->sourceHeight) / float(entry->boundingHeight);
    }
    Graphics_MakeArrayResult(result, count, uvs);
}

// ---------------------------------------------------------------------------
// Surfaces.

LW_GRAPHICS_ROUTINE(F_SurfaceCreate) { ValueSetReal(result, Surface_Create(GetArgInt32(args, 0), GetArgInt32(args, 1), -1)); }

LW_GRAPHICS_ROUTINE(F_SurfaceCreateSpecial)
{
    // The script's third argument goes last; the -1 before it is the same value F_SurfaceCreate
    // passes in that place.
    ValueSetReal(result, Surface_CreateSpecial(GetArgInt32(args, 0), GetArgInt32(args, 1), -1, GetArgInt32(args, 2)));
}

// Creates nothing. The script gets -1, the value this code also uses for a surface that was not
// found.
LW_GRAPHICS_ROUTINE(F_SurfaceCreateExt)
{
    Error_ReportRuntime("surface_create_ext() not supported", false);
    ValueSetReal(result, -1);
}

LW_GRAPHICS_ROUTINE(F_SurfaceResize)
{
    const int32_t id = GetArgInt32(args, 0), width = GetArgInt32(args, 1), height = GetArgInt32(args, 2);
    // Checked before the id is looked at, so the limits hold for the application surface as well.
    // A side of 8192 is accepted, 8193 is refused.
    if (width < 0 || height <= 0 || width > SURFACE_SIDE_MAX || height > SURFACE_SIDE_MAX) {
        Error_ReportRuntime("Invalid surface dimensions", false);
        return;
    }
    // The application surface is not resized directly but through a request, and this branch
    // returns before the existence test. The 1 means that the request was passed on.
    if (id == g_applicationSurface.id) {
        ApplicationSurface_RequestResize(width, height);
        ValueSetReal(result, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        Error_ReportRuntime("Surface does not exist", false);
        return;
    }
    // The result is written only on success; a failed resize leaves it as it came in, like the
    // reported errors above.
    if (Surface_Resize(id, width, height)) ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SurfaceFree) { Surface_Free(GetArgInt32(args, 0), false); }
LW_GRAPHICS_ROUTINE(F_SurfaceExists) { ValueSetReal(result, Surface_Exists(GetArgInt32(args, 0)) ? 1 : 0); }
LW_GRAPHICS_ROUTINE(F_SurfaceGetWidth) { ValueSetReal(result, Surface_GetWidth(GetArgInt32(args, 0))); }
LW_GRAPHICS_ROUTINE(F_SurfaceGetHeight) { ValueSetReal(result, Surface_GetHeight(GetArgInt32(args, 0))); }

LW_GRAPHICS_ROUTINE(F_SurfaceGetTexture)
{
    // Goes through Graphics_SetTextureResult and not ValueSetReal, as do the other built-ins that
    // return a texture.
    Graphics_SetTextureResult(result, Surface_GetTexture(GetArgInt32(args, 0)));
}

// Always uses target 0; F_SurfaceSetTargetExt takes the target number from argument 0 and the
// surface from argument 1.
LW_GRAPHICS_ROUTINE(F_SurfaceSetTarget)
{
    ValueSetReal(result, Surface_SetTarget(0, GetArgInt32(args, 0)) ? 1 : 0);
}

LW_GRAPHICS_ROUTINE(F_SurfaceSetTargetExt)
{
    ValueSetReal(result, Surface_SetTarget(GetArgInt32(args, 0), GetArgInt32(args, 1)) ? 1 : 0);
}

LW_GRAPHICS_ROUTINE(F_SurfaceResetTarget) { ValueSetReal(result, Surface_ResetTarget() ? 1 : 0); }

LW_GRAPHICS_ROUTINE(F_DrawSurface)
{
    const int32_t id = ExistingSurface(args, 0);
    // The remaining arguments are read only once the surface is known to exist.
    if (id >= 0) Surface_Draw(id, F(args, 1), F(args, 2));
}

// Position in arguments 1 and 2, scales in 3 and 4, angle in 5, then colour and alpha.
LW_GRAPHICS_ROUTINE(F_DrawSurfaceExt)
{
    const int32_t id = ExistingSurface(args, 0);
    if (id >= 0)
        Surface_DrawExt(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Graphics_ArgColour(args, 6),
                        F(args, 7));
}

// Arguments 3 and 4 are the final width and height. The Ext form adds colour and alpha after them.
LW_GRAPHICS_ROUTINE(F_DrawSurfaceStretched)
{
    const int32_t id = ExistingSurface(args, 0);
    if (id >= 0) Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), WHITE, Draw_GetAlpha());
}

LW_GRAPHICS_ROUTINE(F_DrawSurfaceStretchedExt)
{
    const int32_t id = ExistingSurface(args, 0);
    if (id >= 0)
        Surface_DrawStretched(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), Graphics_ArgColour(args, 5),
                              F(args, 6));
}

// Arguments 1 to 4 are the source rectangle, 5 and 6 the position. The Ext form reads the scales
// from 7 and 8, which are fixed at 1 here.
LW_GRAPHICS_ROUTINE(F_DrawSurfacePart)
{
    Surface_DrawPart(GetArgInt32(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1,
                     1, WHITE, Draw_GetAlpha());
}

LW_GRAPHICS_ROUTINE(F_DrawSurfacePartExt)
{
    Surface_DrawPart(GetArgInt32(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                     F(args, 7), F(args, 8), Graphics_ArgColour(args, 9), F(args, 10));
}

// Source rectangle, position, scales and angle fill arguments 1 to 9; the four colours in 10 to 13
// must stay in order, with the alpha last.
LW_GRAPHICS_ROUTINE(F_DrawSurfaceGeneral)
{
    const int32_t id = ExistingSurface(args, 0);
    if (id >= 0)
        Surface_DrawGeneral(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                            F(args, 8), F(args, 9), Graphics_ArgColour(args, 10), Graphics_ArgColour(args, 11),
                            Graphics_ArgColour(args, 12), Graphics_ArgColour(args, 13), F(args, 14));
}

LW_GRAPHICS_ROUTINE(F_DrawSurfaceTiled)
{
    const int32_t id = ExistingSurface(args, 0);
    float width, height;
    // Filled in before the existence test, but used only when the surface exists. As with tiled
    // sprites, the room size goes along with the origin 0, 0.
    Graphics_RoomSize(&width, &height);
    if (id >= 0)
        Surface_DrawTiled(id, F(args, 1), F(args, 2), 1, 1, true, true, 0, 0, width, height, WHITE, Draw_GetAlpha());
}

LW_GRAPHICS_ROUTINE(F_DrawSurfaceTiledExt)
{
    const int32_t id = ExistingSurface(args, 0);
    float width, height;
    Graphics_RoomSize(&width, &height);
    if (id >= 0)
        Surface_DrawTiled(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), true, true, 0, 0, width, height,
                          Graphics_ArgColour(args, 5), F(args, 6));
}

LW_GRAPHICS_ROUTINE(F_SurfaceSave)
{
    const int32_t id = ExistingSurface(args, 0);
    // Saves the full surface by passing its own size; a size of zero makes SaveSurface write
    // nothing.
    if (id >= 0) SaveSurface(id, GetArgString(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

// Arguments 2 to 5 are x, y, width and height of the part, in whole pixels.
LW_GRAPHICS_ROUTINE(F_SurfaceSavePart)
{
    const int32_t id = ExistingSurface(args, 0);
    if (id >= 0)
        SaveSurface(id, GetArgString(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4),
                    GetArgInt32(args, 5));
}

LW_GRAPHICS_ROUTINE(F_SurfaceGetPixelExt)
{
    const int32_t id = ExistingSurface(args, 0);
    // A double holds every 32-bit value exactly, and the unsigned type keeps high alpha values
    // positive: 0xFF000000 comes back as 4278190080.
    if (id >= 0) ValueSetReal(result, double(SurfacePixel(id, GetArgInt32(args, 1), GetArgInt32(args, 2))));
}

LW_GRAPHICS_ROUTINE(F_SurfaceGetPixel)
{
    const int32_t id = ExistingSurface(args, 0);
    const uint32_t pixel = id >= 0 ? SurfacePixel(id, GetArgInt32(args, 1), GetArgInt32(args, 2)) : 0;
    // The mask drops alpha, so 0xFF332211 gives 0x332211. Unlike the Ext form, this one also
    // writes a result, 0, when the surface is missing.
    ValueSetReal(result, double(pixel & 0xFFFFFFu));
}

LW_GRAPHICS_ROUTINE(F_SurfaceCopy)
{
    const int32_t destination = ExistingSurface(args, 0);
    // The source is looked up only if the destination exists, so one call reports at most one
    // missing surface. Either failure leaves source at -1, which the next test catches.
    const int32_t source = destination >= 0 ? ExistingSurface(args, 3) : -1;
    if (source < 0) return;
    TextureObject_CopyRect(SurfaceTexture(destination), GetArgInt32(args, 1), GetArgInt32(args, 2),
                           SurfaceTexture(source), 0, 0, Surface_GetWidth(source), Surface_GetHeight(source));
}

LW_GRAPHICS_ROUTINE(F_SurfaceCopyPart)
{
    const int32_t destination = ExistingSurface(args, 0);
    const int32_t source = destination >= 0 ? ExistingSurface(args, 3) : -1;
    if (source < 0) return;
    // Arguments 4 to 7 are the source x, y, width and height; 1 and 2 place the copy in the
    // destination. F_SurfaceCopy fills that rectangle with the whole source instead.
    TextureObject_CopyRect(SurfaceTexture(destination), GetArgInt32(args, 1), GetArgInt32(args, 2),
                           SurfaceTexture(source), GetArgInt32(args, 4), GetArgInt32(args, 5), GetArgInt32(args, 6),
                           GetArgInt32(args, 7));
}

// ---------------------------------------------------------------------------
// Textures of resources.

LW_GRAPHICS_ROUTINE(F_SpriteGetTexture)
{
    int32_t subimage;
    const CSprite* sprite = TextureSprite(self, args, &subimage);
    // A missing sprite was already reported and leaves the result alone, while an existing sprite
    // of another kind returns -1.
    if (sprite == nullptr) return;
    if (!Graphics_IsBitmapSprite(sprite, true)) {
        ValueSetReal(result, -1);
        return;
    }
    Graphics_SetTextureResult(result, sprite->GetTexture(subimage));
}

LW_GRAPHICS_ROUTINE(F_BackgroundGetTexture)
{
    if (const Background* background = TextureBackground(args))
        Graphics_SetTextureResult(result, background->GetTexture());
}

LW_GRAPHICS_ROUTINE(F_SpriteGetUVs)
{
    int32_t subimage;
    const CSprite* sprite = TextureSprite(self, args, &subimage);
    // Here a sprite that is not a bitmap writes no result, in contrast to the -1 from
    // F_SpriteGetTexture.
    if (sprite != nullptr && Graphics_IsBitmapSprite(sprite, false))
        Graphics_TextureUVsResult(result, sprite->GetTexture(subimage), 8);
}

LW_GRAPHICS_ROUTINE(F_BackgroundGetUVs)
{
    // Only the four edge fractions are returned for a background; the offset and the ratio are
    // left out.
    if (const Background* background = TextureBackground(args))
        Graphics_TextureUVsResult(result, background->GetTexture(), 4);
}

// Passes the full-width value and not SlotArg, because a page entry handle has to arrive whole to
// be recognised.
LW_GRAPHICS_ROUTINE(F_TextureGetUVs) { Graphics_TextureUVsResult(result, GetArgIntOrPointer(args, 0), 8); }
// A value too wide for a slot index arrives as -1, so the existence test decides on that and not
// on a shortened number.
LW_GRAPHICS_ROUTINE(F_TextureExists) { ValueSetReal(result, Texture_Exists(SlotArg(args, 0)) ? 1 : 0); }
LW_GRAPHICS_ROUTINE(F_TextureGetWidth) { ValueSetReal(result, Texture_GetWidthFraction(SlotArg(args, 0))); }
LW_GRAPHICS_ROUTINE(F_TextureGetHeight) { ValueSetReal(result, Texture_GetHeightFraction(SlotArg(args, 0))); }

// ---------------------------------------------------------------------------
// Texture settings.

LW_GRAPHICS_ROUTINE(F_TextureSetInterpolation) { Graphics_SetTextureInterpolation(GetArgBool(args, 0)); }

LW_GRAPHICS_ROUTINE(F_TextureSetInterpolationExt)
{
    // The stage number becomes unsigned here, so a negative argument turns into a very large
    // stage: -1 becomes 4294967295.
    Graphics_SetTextureInterpolationStage(static_cast<uint32_t>(GetArgInt32(args, 0)), GetArgBool(args, 1));
}

LW_GRAPHICS_ROUTINE(F_TextureSetRepeat) { Graphics_SetTextureRepeat(GetArgBool(args, 0)); }

LW_GRAPHICS_ROUTINE(F_TextureSetRepeatExt)
{
    Graphics_SetTextureRepeatStage(static_cast<uint32_t>(GetArgInt32(args, 0)), GetArgBool(args, 1));
}

LW_GRAPHICS_ROUTINE(F_TextureSetBlending) { Graphics_SetTextureBlending(GetArgBool(args, 0)); }
LW_GRAPHICS_ROUTINE(F_TexturePreload) { Texture_Preload(SlotArg(args, 0)); }
LW_GRAPHICS_ROUTINE(F_TextureSetPriority) { Texture_SetPriority(SlotArg(args, 0), GetArgInt32(args, 1)); }

LW_GRAPHICS_ROUTINE(F_TextureGlobalScale)
{
    const int32_t scale = GetArgInt32(args, 0);
    // Zero, negative numbers and values such as 6 lead to the report; 1, 2 and 4 do not.
    if (!IsPowerOfTwo(scale))
        Error_ReportRuntime("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)",
                            false);
    g_textureSettings.globalScale = scale;
}

LW_GRAPHICS_ROUTINE(F_ShaderEnableCornerId) { Texture_SetCornerIds(GetArgBool(args, 0)); }
