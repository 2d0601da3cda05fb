// The routines behind the graphics names, for the registration table and the
// tests, and the helpers the graphics built-in files share. Each routine has
// the built-in signature; the registration refuses calls with fewer
// arguments than the routine reads, so a routine reads its arguments freely.
#pragma once

#include "Function/Function_Arguments.h"
#include "Function/Function_Graphics.h"

// A forward declaration is enough, because this header uses the class only through a pointer. Code
// that reads members, as Graphics_IsBitmapSprite does, has to include the full definition.
class CSprite;

// Spells out the common signature once. Followed by a semicolon it declares a routine; followed by
// a body it can define one. The [[maybe_unused]] marks keep compilers quiet about parameters a
// routine ignores. The parameter list has to stay in step with TRoutine, since the routines are
// passed as template arguments of that type.
#define LW_GRAPHICS_ROUTINE(name)                                                                              \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                              \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The routine registered for a built-in that reads `reads` arguments: a call
// with fewer is refused with "<name>() - wrong number of arguments", so no
// routine reads past the argument array.
template <TRoutine routine, int reads>
constexpr TRoutine Graphics_ReadsAtLeast = Builtin_ReadsAtLeast<routine, reads>;

// Shared helpers.
// Argument i as a colour value (a 32-bit integer, red in the low byte).
uint32_t Graphics_ArgColour(RValue* args, int i);
// A texture value as scripts see it: a pointer-kind value holding the
// number (a slot id, a texture-page handle, or -1).
void Graphics_SetTextureResult(RValue& result, int64_t texture);
// The 8 reals of sprite_get_uvs for a texture value (0, 0, 1, 1, 0, 0, 1, 1
// for a whole texture); with four the first four.
void Graphics_TextureUVsResult(RValue& result, int64_t texture, int32_t count);
// The subimage argument: a negative one is the self instance's frame.
int32_t Graphics_SubimageArg(CInstance* self, RValue* args, int i);
// True for a bitmap sprite; otherwise false after "<routine>: not supported
// for vector sprites" (or "skeleton based sprites", when asked, for a
// skeleton sprite).
bool Graphics_IsBitmapSprite(const CSprite* sprite, bool skeletonWording);
// The room size, the region the tiled forms cover; 0 × 0 without a room.
void Graphics_RoomSize(float* width, float* height);

// Display, window, mouse, screen capture and switches (Function_Graphics_Display.cpp).
LW_GRAPHICS_ROUTINE(F_DisplayGetWidth);
LW_GRAPHICS_ROUTINE(F_DisplayGetHeight);
LW_GRAPHICS_ROUTINE(F_DisplayGetColourDepth);
LW_GRAPHICS_ROUTINE(F_DisplayGetFrequency);
LW_GRAPHICS_ROUTINE(F_DisplayGetOrientation);
LW_GRAPHICS_ROUTINE(F_DisplaySetSize);
LW_GRAPHICS_ROUTINE(F_DisplaySetColourDepth);
LW_GRAPHICS_ROUTINE(F_DisplaySetFrequency);
LW_GRAPHICS_ROUTINE(F_DisplaySetAll);
// Takes four arguments, the same number as F_DisplaySetAll, so mixing up the two in the table
// would not show in the counts.
LW_GRAPHICS_ROUTINE(F_DisplayTestAll);
LW_GRAPHICS_ROUTINE(F_DisplayReset);
LW_GRAPHICS_ROUTINE(F_DisplayMouseGetX);
LW_GRAPHICS_ROUTINE(F_DisplayMouseGetY);
LW_GRAPHICS_ROUTINE(F_DisplayMouseSet);
LW_GRAPHICS_ROUTINE(F_DrawEnableDrawEvent);
// The script names of this routine and the next three contain "windows", as in
// display_get_windows_vertex_buffer_method; search the table for that form.
LW_GRAPHICS_ROUTINE(F_DisplayGetVertexBufferMethod);
LW_GRAPHICS_ROUTINE(F_DisplayGetAlternateSync);
LW_GRAPHICS_ROUTINE(F_DisplaySetVertexBufferMethod);
LW_GRAPHICS_ROUTINE(F_DisplaySetAlternateSync);
// Shared by window_get_showborder, window_get_showicons, window_get_stayontop, window_get_sizeable
// and display_set_ui_visibility. The first four pass no arguments, so it must not read any.
LW_GRAPHICS_ROUTINE(F_ResultZero);
// Stands behind window setters such as window_set_visible and window_set_sizeable, behind
// window_default, and behind both window_view_mouse_set and window_views_mouse_set. Their counts
// run from 0 to 3 and the guard requires none, so it must leave args alone.
LW_GRAPHICS_ROUTINE(F_Nothing);
// Registered for window_get_visible alone, whose setter goes to F_Nothing.
LW_GRAPHICS_ROUTINE(F_ResultOne);
LW_GRAPHICS_ROUTINE(F_WindowSetFullscreen);
LW_GRAPHICS_ROUTINE(F_WindowGetFullscreen);
LW_GRAPHICS_ROUTINE(F_WindowSetCaption);
LW_GRAPHICS_ROUTINE(F_WindowGetCaption);
LW_GRAPHICS_ROUTINE(F_WindowSetCursor);
LW_GRAPHICS_ROUTINE(F_WindowGetCursor);
LW_GRAPHICS_ROUTINE(F_WindowSetColour);
LW_GRAPHICS_ROUTINE(F_WindowGetColour);
LW_GRAPHICS_ROUTINE(F_WindowSetMinWidth);
LW_GRAPHICS_ROUTINE(F_WindowSetMaxWidth);
LW_GRAPHICS_ROUTINE(F_WindowSetMinHeight);
LW_GRAPHICS_ROUTINE(F_WindowSetMaxHeight);
LW_GRAPHICS_ROUTINE(F_WindowSetPosition);
LW_GRAPHICS_ROUTINE(F_WindowSetSize);
LW_GRAPHICS_ROUTINE(F_WindowSetRectangle);
LW_GRAPHICS_ROUTINE(F_WindowCenter);
LW_GRAPHICS_ROUTINE(F_WindowGetX);
LW_GRAPHICS_ROUTINE(F_WindowGetY);
LW_GRAPHICS_ROUTINE(F_WindowGetWidth);
LW_GRAPHICS_ROUTINE(F_WindowGetHeight);
LW_GRAPHICS_ROUTINE(F_WindowGetVisibleRects);
LW_GRAPHICS_ROUTINE(F_WindowMouseGetX);
LW_GRAPHICS_ROUTINE(F_WindowMouseGetY);
LW_GRAPHICS_ROUTINE(F_WindowMouseSet);
// The view forms take one argument, while the views forms below take none. The setters of both
// pairs are registered with F_Nothing.
LW_GRAPHICS_ROUTINE(F_WindowViewMouseGetX);
LW_GRAPHICS_ROUTINE(F_WindowViewMouseGetY);
LW_GRAPHICS_ROUTINE(F_WindowViewsMouseGetX);
LW_GRAPHICS_ROUTINE(F_WindowViewsMouseGetY);
LW_GRAPHICS_ROUTINE(F_ScreenSave);
LW_GRAPHICS_ROUTINE(F_ScreenSavePart);
LW_GRAPHICS_ROUTINE(F_DrawGetPixel);
LW_GRAPHICS_ROUTINE(F_DrawGetPixelExt);
// This and the next two are registered under names with "swf_aa", such as draw_enable_swf_aa, in
// the last rows of the table.
LW_GRAPHICS_ROUTINE(F_DrawEnableVectorAntialias);
LW_GRAPHICS_ROUTINE(F_DrawSetVectorAntialiasLevel);
LW_GRAPHICS_ROUTINE(F_DrawGetVectorAntialiasLevel);

// Colours, render states, clears, shapes and user primitives (Function_Graphics_Shapes.cpp).
LW_GRAPHICS_ROUTINE(F_DrawSetColour);
LW_GRAPHICS_ROUTINE(F_DrawSetAlpha);
LW_GRAPHICS_ROUTINE(F_DrawGetColour);
LW_GRAPHICS_ROUTINE(F_DrawGetAlpha);
// Serves four script names: make_color, make_colour, make_color_rgb and make_colour_rgb.
LW_GRAPHICS_ROUTINE(F_MakeColourRGB);
LW_GRAPHICS_ROUTINE(F_MakeColourHSV);
LW_GRAPHICS_ROUTINE(F_ColourGetRed);
LW_GRAPHICS_ROUTINE(F_ColourGetGreen);
LW_GRAPHICS_ROUTINE(F_ColourGetBlue);
LW_GRAPHICS_ROUTINE(F_ColourGetHue);
LW_GRAPHICS_ROUTINE(F_ColourGetSaturation);
LW_GRAPHICS_ROUTINE(F_ColourGetValue);
LW_GRAPHICS_ROUTINE(F_MergeColour);
LW_GRAPHICS_ROUTINE(F_DrawSetBlendMode);
LW_GRAPHICS_ROUTINE(F_DrawSetBlendModeExt);
LW_GRAPHICS_ROUTINE(F_DrawSetColourWriteEnable);
LW_GRAPHICS_ROUTINE(F_DrawSetAlphaTest);
LW_GRAPHICS_ROUTINE(F_DrawSetAlphaTestRefValue);
LW_GRAPHICS_ROUTINE(F_DrawGetAlphaTest);
LW_GRAPHICS_ROUTINE(F_DrawGetAlphaTestRefValue);
LW_GRAPHICS_ROUTINE(F_DrawClear);
LW_GRAPHICS_ROUTINE(F_DrawClearAlpha);
LW_GRAPHICS_ROUTINE(F_DrawPoint);
LW_GRAPHICS_ROUTINE(F_DrawLine);
LW_GRAPHICS_ROUTINE(F_DrawLineWidth);
LW_GRAPHICS_ROUTINE(F_DrawRectangle);
LW_GRAPHICS_ROUTINE(F_DrawRoundRect);
LW_GRAPHICS_ROUTINE(F_DrawRoundRectExt);
LW_GRAPHICS_ROUTINE(F_DrawTriangle);
LW_GRAPHICS_ROUTINE(F_DrawCircle);
LW_GRAPHICS_ROUTINE(F_DrawEllipse);
LW_GRAPHICS_ROUTINE(F_DrawArrow);
LW_GRAPHICS_ROUTINE(F_DrawButton);
LW_GRAPHICS_ROUTINE(F_DrawHealthBar);
LW_GRAPHICS_ROUTINE(F_DrawPath);
// From here to F_DrawEllipseColour each routine has two script names, one per spelling, and is
// registered with the flag set, unlike its plain counterpart. It also takes more arguments than
// that counterpart: a line goes from 4 to 6 and a rectangle from 5 to 9.
LW_GRAPHICS_ROUTINE(F_DrawPointColour);
LW_GRAPHICS_ROUTINE(F_DrawLineColour);
LW_GRAPHICS_ROUTINE(F_DrawLineWidthColour);
LW_GRAPHICS_ROUTINE(F_DrawRectangleColour);
LW_GRAPHICS_ROUTINE(F_DrawRoundRectColour);
// The word order differs from the script names, draw_roundrect_color_ext and
// draw_roundrect_colour_ext.
LW_GRAPHICS_ROUTINE(F_DrawRoundRectColourExt);
LW_GRAPHICS_ROUTINE(F_DrawTriangleColour);
LW_GRAPHICS_ROUTINE(F_DrawCircleColour);
LW_GRAPHICS_ROUTINE(F_DrawEllipseColour);
LW_GRAPHICS_ROUTINE(F_DrawSetCirclePrecision);
LW_GRAPHICS_ROUTINE(F_DrawPrimitiveBegin);
LW_GRAPHICS_ROUTINE(F_DrawPrimitiveBeginTexture);
LW_GRAPHICS_ROUTINE(F_DrawPrimitiveEnd);
LW_GRAPHICS_ROUTINE(F_DrawVertex);
// Has four arguments, as does F_DrawVertexTexture, so the count alone cannot tell the two apart.
LW_GRAPHICS_ROUTINE(F_DrawVertexColour);
LW_GRAPHICS_ROUTINE(F_DrawVertexTexture);
LW_GRAPHICS_ROUTINE(F_DrawVertexTextureColour);

// Sprites and backgrounds (Function_Graphics_Sprites.cpp).
LW_GRAPHICS_ROUTINE(F_DrawSelf);
LW_GRAPHICS_ROUTINE(F_DrawSprite);
LW_GRAPHICS_ROUTINE(F_DrawSpriteExt);
LW_GRAPHICS_ROUTINE(F_DrawSpritePos);
LW_GRAPHICS_ROUTINE(F_DrawSpriteStretched);
LW_GRAPHICS_ROUTINE(F_DrawSpriteStretchedExt);
LW_GRAPHICS_ROUTINE(F_DrawSpritePart);
LW_GRAPHICS_ROUTINE(F_DrawSpritePartExt);
LW_GRAPHICS_ROUTINE(F_DrawSpriteGeneral);
LW_GRAPHICS_ROUTINE(F_DrawSpriteTiled);
LW_GRAPHICS_ROUTINE(F_DrawSpriteTiledExt);
// Each background routine takes one argument fewer than the sprite routine of the same form, for
// example 3 against 4 for the plain draw and 15 against 16 for the general one. Argument indices
// therefore cannot be copied unchanged between the two families.
LW_GRAPHICS_ROUTINE(F_DrawBackground);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundExt);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundStretched);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundStretchedExt);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundPart);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundPartExt);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundGeneral);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundTiled);
LW_GRAPHICS_ROUTINE(F_DrawBackgroundTiledExt);

// Fonts, alignment, measuring and drawing text (Function_Graphics_Text.cpp).
LW_GRAPHICS_ROUTINE(F_DrawSetFont);
LW_GRAPHICS_ROUTINE(F_DrawSetHAlign);
LW_GRAPHICS_ROUTINE(F_DrawSetVAlign);
LW_GRAPHICS_ROUTINE(F_StringWidth);
LW_GRAPHICS_ROUTINE(F_StringHeight);
LW_GRAPHICS_ROUTINE(F_StringWidthExt);
LW_GRAPHICS_ROUTINE(F_StringHeightExt);
LW_GRAPHICS_ROUTINE(F_DrawText);
LW_GRAPHICS_ROUTINE(F_DrawTextExt);
LW_GRAPHICS_ROUTINE(F_DrawTextTransformed);
LW_GRAPHICS_ROUTINE(F_DrawTextExtTransformed);
// Each colour form takes five arguments more than the form without colours: 3 becomes 8, 5 becomes
// 10, 6 becomes 11 and 8 becomes 13.
LW_GRAPHICS_ROUTINE(F_DrawTextColour);
LW_GRAPHICS_ROUTINE(F_DrawTextTransformedColour);
LW_GRAPHICS_ROUTINE(F_DrawTextExtColour);
LW_GRAPHICS_ROUTINE(F_DrawTextExtTransformedColour);

// Surfaces, textures of resources and sampler switches (Function_Graphics_Surfaces.cpp).
LW_GRAPHICS_ROUTINE(F_SpriteGetUVs);
// Registered with two arguments but guarded for one, as is F_FontGetUVs, so only args[0] may be
// read.
LW_GRAPHICS_ROUTINE(F_BackgroundGetUVs);
LW_GRAPHICS_ROUTINE(F_FontGetUVs);
LW_GRAPHICS_ROUTINE(F_SpriteGetTexture);
LW_GRAPHICS_ROUTINE(F_BackgroundGetTexture);
LW_GRAPHICS_ROUTINE(F_FontGetTexture);
LW_GRAPHICS_ROUTINE(F_TextureExists);
LW_GRAPHICS_ROUTINE(F_TextureSetInterpolation);
LW_GRAPHICS_ROUTINE(F_TextureSetInterpolationExt);
LW_GRAPHICS_ROUTINE(F_TextureSetBlending);
LW_GRAPHICS_ROUTINE(F_TextureSetRepeat);
LW_GRAPHICS_ROUTINE(F_TextureSetRepeatExt);
LW_GRAPHICS_ROUTINE(F_TextureGetWidth);
LW_GRAPHICS_ROUTINE(F_TextureGetHeight);
LW_GRAPHICS_ROUTINE(F_TexturePreload);
LW_GRAPHICS_ROUTINE(F_TextureSetPriority);
LW_GRAPHICS_ROUTINE(F_TextureGlobalScale);
LW_GRAPHICS_ROUTINE(F_TextureGetUVs);
// Declared among the texture switches, although its table row stands between the background and
// tile rows.
LW_GRAPHICS_ROUTINE(F_ShaderEnableCornerId);
LW_GRAPHICS_ROUTINE(F_SurfaceCreate);
LW_GRAPHICS_ROUTINE(F_SurfaceCreateExt);
LW_GRAPHICS_ROUTINE(F_SurfaceCreateSpecial);
LW_GRAPHICS_ROUTINE(F_SurfaceResize);
LW_GRAPHICS_ROUTINE(F_SurfaceFree);
LW_GRAPHICS_ROUTINE(F_SurfaceExists);
LW_GRAPHICS_ROUTINE(F_SurfaceGetWidth);
LW_GRAPHICS_ROUTINE(F_SurfaceGetHeight);
LW_GRAPHICS_ROUTINE(F_SurfaceGetTexture);
LW_GRAPHICS_ROUTINE(F_SurfaceSetTarget);
LW_GRAPHICS_ROUTINE(F_SurfaceSetTargetExt);
LW_GRAPHICS_ROUTINE(F_SurfaceResetTarget);
// The draw_surface family has the same argument counts as the background family, form by form,
// from 3 for the plain draw to 15 for the general one.
LW_GRAPHICS_ROUTINE(F_DrawSurface);
LW_GRAPHICS_ROUTINE(F_DrawSurfaceExt);
LW_GRAPHICS_ROUTINE(F_DrawSurfaceStretched);
LW_GRAPHICS_ROUTINE(F_DrawSurfaceStretchedExt);
LW_GRAPHICS_ROUTINE(F_DrawSurfacePart);
LW_GRAPHICS_ROUTINE(F_DrawSurfacePartExt);
LW_GRAPHICS_ROUTINE(F_DrawSurfaceGeneral);
LW_GRAPHICS_ROUTINE(F_DrawSurfaceTiled);
LW_GRAPHICS_ROUTINE(F_DrawSurfaceTiledExt);
LW_GRAPHICS_ROUTINE(F_SurfaceSave);
LW_GRAPHICS_ROUTINE(F_SurfaceSavePart);
LW_GRAPHICS_ROUTINE(F_SurfaceGetPixel);
LW_GRAPHICS_ROUTINE(F_SurfaceGetPixelExt);
LW_GRAPHICS_ROUTINE(F_SurfaceCopy);
LW_GRAPHICS_ROUTINE(F_SurfaceCopyPart);

// The current room's tiles (Function_Graphics_Tiles.cpp).
LW_GRAPHICS_ROUTINE(F_TileGetX);
LW_GRAPHICS_ROUTINE(F_TileGetY);
LW_GRAPHICS_ROUTINE(F_TileGetLeft);
LW_GRAPHICS_ROUTINE(F_TileGetTop);
LW_GRAPHICS_ROUTINE(F_TileGetWidth);
LW_GRAPHICS_ROUTINE(F_TileGetHeight);
LW_GRAPHICS_ROUTINE(F_TileGetDepth);
LW_GRAPHICS_ROUTINE(F_TileGetVisible);
LW_GRAPHICS_ROUTINE(F_TileGetXScale);
LW_GRAPHICS_ROUTINE(F_TileGetYScale);
LW_GRAPHICS_ROUTINE(F_TileGetBlend);
LW_GRAPHICS_ROUTINE(F_TileGetAlpha);
LW_GRAPHICS_ROUTINE(F_TileGetBackground);
LW_GRAPHICS_ROUTINE(F_TileSetVisible);
LW_GRAPHICS_ROUTINE(F_TileSetBackground);
LW_GRAPHICS_ROUTINE(F_TileSetRegion);
LW_GRAPHICS_ROUTINE(F_TileSetPosition);
LW_GRAPHICS_ROUTINE(F_TileSetDepth);
LW_GRAPHICS_ROUTINE(F_TileSetScale);
// The one tile routine whose row has the flag set.
LW_GRAPHICS_ROUTINE(F_TileSetBlend);
LW_GRAPHICS_ROUTINE(F_TileSetAlpha);
LW_GRAPHICS_ROUTINE(F_TileGetCount);
LW_GRAPHICS_ROUTINE(F_TileGetId);
LW_GRAPHICS_ROUTINE(F_TileGetIds);
LW_GRAPHICS_ROUTINE(F_TileGetIdsAtDepth);
LW_GRAPHICS_ROUTINE(F_TileAdd);
LW_GRAPHICS_ROUTINE(F_TileExists);
LW_GRAPHICS_ROUTINE(F_TileDelete);
LW_GRAPHICS_ROUTINE(F_TileLayerHide);
LW_GRAPHICS_ROUTINE(F_TileLayerShow);
LW_GRAPHICS_ROUTINE(F_TileLayerDelete);
// The shift, find and delete_at routines all take three arguments, whereas F_TileLayerDepth takes
// two.
LW_GRAPHICS_ROUTINE(F_TileLayerShift);
LW_GRAPHICS_ROUTINE(F_TileLayerFind);
LW_GRAPHICS_ROUTINE(F_TileLayerDeleteAt);
LW_GRAPHICS_ROUTINE(F_TileLayerDepth);

// Skeleton animation (Function_Graphics_Skeleton.cpp).
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationSet);
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationSetExt);
// Serves both skeleton_animation_get, with no arguments, and skeleton_animation_get_ext, with one.
// It must not read args, because a call under the first name supplies none.
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationGet);
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationGetDuration);
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationClear);
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationMix);
// Registered with two arguments but guarded for one, so args[1] may be absent.
LW_GRAPHICS_ROUTINE(F_SkeletonSkinSet);
// Registered with two arguments while the guard requires none, so args must not be read here at
// all.
LW_GRAPHICS_ROUTINE(F_SkeletonSkinGet);
LW_GRAPHICS_ROUTINE(F_SkeletonAttachmentSet);
// Guarded for its first argument only, although two are registered; F_SkeletonAttachmentSet is
// guarded for both.
LW_GRAPHICS_ROUTINE(F_SkeletonAttachmentGet);
LW_GRAPHICS_ROUTINE(F_SkeletonAttachmentCreate);
LW_GRAPHICS_ROUTINE(F_SkeletonCollisionDrawSet);
LW_GRAPHICS_ROUTINE(F_SkeletonBoneDataGet);
LW_GRAPHICS_ROUTINE(F_SkeletonBoneDataSet);
LW_GRAPHICS_ROUTINE(F_SkeletonBoneStateGet);
LW_GRAPHICS_ROUTINE(F_SkeletonBoneStateSet);
LW_GRAPHICS_ROUTINE(F_DrawSkeleton);
// Takes eleven arguments like F_DrawSkeleton, while the collision form below takes nine.
LW_GRAPHICS_ROUTINE(F_DrawSkeletonTime);
LW_GRAPHICS_ROUTINE(F_DrawSkeletonCollision);
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationList);
LW_GRAPHICS_ROUTINE(F_SkeletonSkinList);
LW_GRAPHICS_ROUTINE(F_SkeletonSlotData);
