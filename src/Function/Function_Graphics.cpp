// The graphics registration table and the helpers the graphics built-in
// files share.
#include "Function/Function_GraphicsRoutines.h"

#include "Base/Error.h"
#include "Object/Object_Instance.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Class.h"

#include <cmath>
#include <string>

namespace {

// Builds one table row: the script name, the routine wrapped in its argument guard, the registered
// argument count and the flag as a bool. The count and `reads` are separate because some names are
// registered with more arguments than their routine looks at. For example, background_get_uvs has
// count 2 and reads 1, so its guard asks for one argument while the table still states two.
// `reads` becomes a template argument and must therefore be a compile-time constant, and it must
// cover the highest argument index the routine touches.
#define LW_GFX_READS(name, routine, count, flag, reads) {name, Graphics_ReadsAtLeast<routine, reads>, count, flag != 0}
// The usual case, where the routine reads every argument it is registered with:
// LW_GFX("draw_line", F_DrawLine, 4, 0) becomes {"draw_line", Graphics_ReadsAtLeast<F_DrawLine,
// 4>, 4, false}. If a routine starts to read fewer or more arguments than its count, its row has
// to change to the longer form with the right number. Both macros are undefined after the table,
// so they are usable only for its rows.
#define LW_GFX(name, routine, count, flag) LW_GFX_READS(name, routine, count, flag, count)

// In registration order; the order fixes each routine's table index.
const BuiltinTableEntry kGraphicsBuiltins[] = {
    LW_GFX("display_get_width", F_DisplayGetWidth, 0, 0),
    LW_GFX("display_get_height", F_DisplayGetHeight, 0, 0),
    LW_GFX("display_get_colordepth", F_DisplayGetColourDepth, 0, 0),
    LW_GFX("display_get_frequency", F_DisplayGetFrequency, 0, 0),
    LW_GFX("display_get_orientation", F_DisplayGetOrientation, 0, 0),
    LW_GFX("display_set_size", F_DisplaySetSize, 2, 1),
    LW_GFX("display_set_colordepth", F_DisplaySetColourDepth, 1, 1),
    LW_GFX("display_set_frequency", F_DisplaySetFrequency, 1, 1),
    LW_GFX("display_set_all", F_DisplaySetAll, 4, 1),
    LW_GFX("display_test_all", F_DisplayTestAll, 4, 1),
    LW_GFX("display_reset", F_DisplayReset, 2, 1),
    LW_GFX("display_mouse_get_x", F_DisplayMouseGetX, 0, 0),
    LW_GFX("display_mouse_get_y", F_DisplayMouseGetY, 0, 0),
    LW_GFX("display_mouse_set", F_DisplayMouseSet, 2, 0),
    LW_GFX("draw_enable_drawevent", F_DrawEnableDrawEvent, 1, 0),
    LW_GFX("display_get_windows_vertex_buffer_method", F_DisplayGetVertexBufferMethod, 0, 0),
    LW_GFX("display_get_windows_alternate_sync", F_DisplayGetAlternateSync, 0, 0),
    LW_GFX("display_set_windows_vertex_buffer_method", F_DisplaySetVertexBufferMethod, 1, 0),
    LW_GFX("display_set_windows_alternate_sync", F_DisplaySetAlternateSync, 1, 0),
    LW_GFX_READS("display_set_ui_visibility", F_ResultZero, 1, 0, 0),
    LW_GFX_READS("window_set_visible", F_Nothing, 1, 0, 0),
    LW_GFX("window_get_visible", F_ResultOne, 0, 0),
    LW_GFX("window_set_fullscreen", F_WindowSetFullscreen, 1, 0),
    LW_GFX("window_get_fullscreen", F_WindowGetFullscreen, 0, 0),
    LW_GFX_READS("window_set_showborder", F_Nothing, 1, 0, 0),
    LW_GFX("window_get_showborder", F_ResultZero, 0, 0),
    LW_GFX_READS("window_set_showicons", F_Nothing, 1, 0, 0),
    LW_GFX("window_get_showicons", F_ResultZero, 0, 0),
    LW_GFX_READS("window_set_stayontop", F_Nothing, 1, 0, 0),
    LW_GFX("window_get_stayontop", F_ResultZero, 0, 0),
    LW_GFX_READS("window_set_sizeable", F_Nothing, 1, 0, 0),
    LW_GFX("window_get_sizeable", F_ResultZero, 0, 0),
    LW_GFX("window_set_caption", F_WindowSetCaption, 1, 0),
    LW_GFX("window_get_caption", F_WindowGetCaption, 0, 0),
    LW_GFX("window_set_cursor", F_WindowSetCursor, 1, 0),
    LW_GFX("window_get_cursor", F_WindowGetCursor, 0, 0),
    LW_GFX("window_set_color", F_WindowSetColour, 1, 0),
    LW_GFX("window_set_colour", F_WindowSetColour, 1, 0),
    LW_GFX("window_get_color", F_WindowGetColour, 0, 0),
    LW_GFX("window_get_colour", F_WindowGetColour, 0, 0),
    LW_GFX("window_set_min_width", F_WindowSetMinWidth, 1, 0),
    LW_GFX("window_set_max_width", F_WindowSetMaxWidth, 1, 0),
    LW_GFX("window_set_min_height", F_WindowSetMinHeight, 1, 0),
    LW_GFX("window_set_max_height", F_WindowSetMaxHeight, 1, 0),
    LW_GFX("window_set_position", F_WindowSetPosition, 2, 0),
    LW_GFX("window_set_size", F_WindowSetSize, 2, 0),
    LW_GFX("window_set_rectangle", F_WindowSetRectangle, 4, 0),
    LW_GFX("window_center", F_WindowCenter, 0, 0),
    LW_GFX("window_default", F_Nothing, 0, 0),
    LW_GFX("window_get_x", F_WindowGetX, 0, 0),
    LW_GFX("window_get_y", F_WindowGetY, 0, 0),
    LW_GFX("window_get_width", F_WindowGetWidth, 0, 0),
    LW_GFX("window_get_height", F_WindowGetHeight, 0, 0),
    LW_GFX("window_get_visible_rects", F_WindowGetVisibleRects, 4, 0),
    LW_GFX("window_mouse_get_x", F_WindowMouseGetX, 0, 0),
    LW_GFX("window_mouse_get_y", F_WindowMouseGetY, 0, 0),
    LW_GFX("window_mouse_set", F_WindowMouseSet, 2, 0),
    LW_GFX("window_view_mouse_get_x", F_WindowViewMouseGetX, 1, 0),
    LW_GFX("window_view_mouse_get_y", F_WindowViewMouseGetY, 1, 0),
    LW_GFX_READS("window_view_mouse_set", F_Nothing, 3, 0, 0),
    LW_GFX("window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, 0),
    LW_GFX("window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, 0),
    LW_GFX_READS("window_views_mouse_set", F_Nothing, 2, 0, 0),
    LW_GFX("screen_save", F_ScreenSave, 1, 0),
    LW_GFX("screen_save_part", F_ScreenSavePart, 5, 0),
    LW_GFX("draw_getpixel", F_DrawGetPixel, 2, 0),
    LW_GFX("draw_getpixel_ext", F_DrawGetPixelExt, 2, 0),
    LW_GFX("draw_set_color", F_DrawSetColour, 1, 0),
    LW_GFX("draw_set_colour", F_DrawSetColour, 1, 0),
    LW_GFX("draw_set_alpha", F_DrawSetAlpha, 1, 0),
    LW_GFX("draw_get_color", F_DrawGetColour, 0, 0),
    LW_GFX("draw_get_colour", F_DrawGetColour, 0, 0),
    LW_GFX("draw_get_alpha", F_DrawGetAlpha, 0, 0),
    LW_GFX("make_color", F_MakeColourRGB, 3, 0),
    LW_GFX("make_colour", F_MakeColourRGB, 3, 0),
    LW_GFX("make_color_rgb", F_MakeColourRGB, 3, 0),
    LW_GFX("make_colour_rgb", F_MakeColourRGB, 3, 0),
    LW_GFX("make_color_hsv", F_MakeColourHSV, 3, 0),
    LW_GFX("make_colour_hsv", F_MakeColourHSV, 3, 0),
    LW_GFX("color_get_red", F_ColourGetRed, 1, 0),
    LW_GFX("colour_get_red", F_ColourGetRed, 1, 0),
    LW_GFX("color_get_green", F_ColourGetGreen, 1, 0),
    LW_GFX("colour_get_green", F_ColourGetGreen, 1, 0),
    LW_GFX("color_get_blue", F_ColourGetBlue, 1, 0),
    LW_GFX("colour_get_blue", F_ColourGetBlue, 1, 0),
    LW_GFX("color_get_hue", F_ColourGetHue, 1, 0),
    LW_GFX("colour_get_hue", F_ColourGetHue, 1, 0),
    LW_GFX("color_get_saturation", F_ColourGetSaturation, 1, 0),
    LW_GFX("colour_get_saturation", F_ColourGetSaturation, 1, 0),
    LW_GFX("color_get_value", F_ColourGetValue, 1, 0),
    LW_GFX("colour_get_value", F_ColourGetValue, 1, 0),
    LW_GFX("merge_color", F_MergeColour, 3, 0),
    LW_GFX("merge_colour", F_MergeColour, 3, 0),
    LW_GFX("draw_set_blend_mode", F_DrawSetBlendMode, 1, 1),
    LW_GFX("draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2, 1),
    LW_GFX("draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4, 1),
    LW_GFX("draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4, 1),
    LW_GFX("draw_set_alpha_test", F_DrawSetAlphaTest, 1, 0),
    LW_GFX("draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1, 0),
    LW_GFX("draw_get_alpha_test", F_DrawGetAlphaTest, 0, 0),
    LW_GFX("draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0, 0),
    LW_GFX("draw_clear", F_DrawClear, 1, 0),
    LW_GFX("draw_clear_alpha", F_DrawClearAlpha, 2, 0),
    LW_GFX("draw_point", F_DrawPoint, 2, 0),
    LW_GFX("draw_line", F_DrawLine, 4, 0),
    LW_GFX("draw_line_width", F_DrawLineWidth, 5, 0),
    LW_GFX("draw_rectangle", F_DrawRectangle, 5, 0),
    LW_GFX("draw_roundrect", F_DrawRoundRect, 5, 0),
    LW_GFX("draw_roundrect_ext", F_DrawRoundRectExt, 7, 0),
    LW_GFX("draw_triangle", F_DrawTriangle, 7, 0),
    LW_GFX("draw_circle", F_DrawCircle, 4, 0),
    LW_GFX("draw_ellipse", F_DrawEllipse, 5, 0),
    LW_GFX("draw_arrow", F_DrawArrow, 5, 0),
    LW_GFX("draw_button", F_DrawButton, 5, 0),
    LW_GFX("draw_healthbar", F_DrawHealthBar, 11, 0),
    LW_GFX("draw_path", F_DrawPath, 4, 0),
    LW_GFX("draw_point_color", F_DrawPointColour, 3, 1),
    LW_GFX("draw_point_colour", F_DrawPointColour, 3, 1),
    LW_GFX("draw_line_color", F_DrawLineColour, 6, 1),
    LW_GFX("draw_line_colour", F_DrawLineColour, 6, 1),
    LW_GFX("draw_line_width_color", F_DrawLineWidthColour, 7, 1),
    LW_GFX("draw_line_width_colour", F_DrawLineWidthColour, 7, 1),
    LW_GFX("draw_rectangle_color", F_DrawRectangleColour, 9, 1),
    LW_GFX("draw_rectangle_colour", F_DrawRectangleColour, 9, 1),
    LW_GFX("draw_roundrect_color", F_DrawRoundRectColour, 7, 1),
    LW_GFX("draw_roundrect_colour", F_DrawRoundRectColour, 7, 1),
    LW_GFX("draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9, 1),
    LW_GFX("draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9, 1),
    LW_GFX("draw_triangle_color", F_DrawTriangleColour, 10, 1),
    LW_GFX("draw_triangle_colour", F_DrawTriangleColour, 10, 1),
    LW_GFX("draw_circle_color", F_DrawCircleColour, 6, 1),
    LW_GFX("draw_circle_colour", F_DrawCircleColour, 6, 1),
    LW_GFX("draw_ellipse_color", F_DrawEllipseColour, 7, 1),
    LW_GFX("draw_ellipse_colour", F_DrawEllipseColour, 7, 1),
    LW_GFX("draw_set_circle_precision", F_DrawSetCirclePrecision, 1, 1),
    LW_GFX("draw_primitive_begin", F_DrawPrimitiveBegin, 1, 1),
    LW_GFX("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, 1),
    LW_GFX("draw_primitive_end", F_DrawPrimitiveEnd, 0, 1),
    LW_GFX("draw_vertex", F_DrawVertex, 2, 1),
    LW_GFX("draw_vertex_color", F_DrawVertexColour, 4, 1),
    LW_GFX("draw_vertex_colour", F_DrawVertexColour, 4, 1),
    LW_GFX("draw_vertex_texture", F_DrawVertexTexture, 4, 1),
    LW_GFX("draw_vertex_texture_color", F_DrawVertexTextureColour, 6, 1),
    LW_GFX("draw_vertex_texture_colour", F_DrawVertexTextureColour, 6, 1),
    LW_GFX("sprite_get_uvs", F_SpriteGetUVs, 2, 1),
    LW_GFX_READS("background_get_uvs", F_BackgroundGetUVs, 2, 1, 1),
    LW_GFX_READS("font_get_uvs", F_FontGetUVs, 2, 1, 1),
    LW_GFX("sprite_get_texture", F_SpriteGetTexture, 2, 1),
    LW_GFX("background_get_texture", F_BackgroundGetTexture, 1, 1),
    LW_GFX("font_get_texture", F_FontGetTexture, 1, 1),
    LW_GFX("texture_exists", F_TextureExists, 1, 1),
    LW_GFX("texture_set_interpolation", F_TextureSetInterpolation, 1, 1),
    LW_GFX("texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2, 1),
    LW_GFX("texture_set_blending", F_TextureSetBlending, 1, 1),
    LW_GFX("texture_set_repeat", F_TextureSetRepeat, 1, 1),
    LW_GFX("texture_set_repeat_ext", F_TextureSetRepeatExt, 2, 1),
    LW_GFX("texture_get_width", F_TextureGetWidth, 1, 1),
    LW_GFX("texture_get_height", F_TextureGetHeight, 1, 1),
    LW_GFX("texture_preload", F_TexturePreload, 1, 1),
    LW_GFX("texture_set_priority", F_TextureSetPriority, 2, 1),
    LW_GFX("texture_global_scale", F_TextureGlobalScale, 1, 1),
    LW_GFX("texture_get_uvs", F_TextureGetUVs, 1, 1),
    LW_GFX("draw_set_font", F_DrawSetFont, 1, 0),
    LW_GFX("draw_set_halign", F_DrawSetHAlign, 1, 0),
    LW_GFX("draw_set_valign", F_DrawSetVAlign, 1, 0),
    LW_GFX("string_width", F_StringWidth, 1, 0),
    LW_GFX("string_height", F_StringHeight, 1, 0),
    LW_GFX("string_width_ext", F_StringWidthExt, 3, 0),
    LW_GFX("string_height_ext", F_StringHeightExt, 3, 0),
    LW_GFX("draw_text", F_DrawText, 3, 0),
    LW_GFX("draw_text_ext", F_DrawTextExt, 5, 0),
    LW_GFX("draw_text_transformed", F_DrawTextTransformed, 6, 1),
    LW_GFX("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, 1),
    LW_GFX("draw_text_color", F_DrawTextColour, 8, 1),
    LW_GFX("draw_text_colour", F_DrawTextColour, 8, 1),
    LW_GFX("draw_text_transformed_color", F_DrawTextTransformedColour, 11, 1),
    LW_GFX("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, 1),
    LW_GFX("draw_text_ext_color", F_DrawTextExtColour, 10, 1),
    LW_GFX("draw_text_ext_colour", F_DrawTextExtColour, 10, 1),
    LW_GFX("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, 1),
    LW_GFX("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, 1),
    LW_GFX("draw_self", F_DrawSelf, 0, 0),
    LW_GFX("draw_sprite", F_DrawSprite, 4, 0),
    LW_GFX("draw_sprite_ext", F_DrawSpriteExt, 9, 1),
    LW_GFX("draw_sprite_pos", F_DrawSpritePos, 11, 0),
    LW_GFX("draw_sprite_stretched", F_DrawSpriteStretched, 6, 0),
    LW_GFX("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, 1),
    LW_GFX("draw_sprite_part", F_DrawSpritePart, 8, 0),
    LW_GFX("draw_sprite_part_ext", F_DrawSpritePartExt, 12, 1),
    LW_GFX("draw_sprite_general", F_DrawSpriteGeneral, 16, 1),
    LW_GFX("draw_sprite_tiled", F_DrawSpriteTiled, 4, 0),
    LW_GFX("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 1),
    LW_GFX("draw_background", F_DrawBackground, 3, 0),
    LW_GFX("draw_background_ext", F_DrawBackgroundExt, 8, 1),
    LW_GFX("draw_background_stretched", F_DrawBackgroundStretched, 5, 0),
    LW_GFX("draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7, 1),
    LW_GFX("draw_background_part", F_DrawBackgroundPart, 7, 0),
    LW_GFX("draw_background_part_ext", F_DrawBackgroundPartExt, 11, 1),
    LW_GFX("draw_background_general", F_DrawBackgroundGeneral, 15, 1),
    LW_GFX("draw_background_tiled", F_DrawBackgroundTiled, 3, 0),
    LW_GFX("draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7, 1),
    LW_GFX("shader_enable_corner_id", F_ShaderEnableCornerId, 1, 1),
    LW_GFX("tile_get_x", F_TileGetX, 1, 0),
    LW_GFX("tile_get_y", F_TileGetY, 1, 0),
    LW_GFX("tile_get_left", F_TileGetLeft, 1, 0),
    LW_GFX("tile_get_top", F_TileGetTop, 1, 0),
    LW_GFX("tile_get_width", F_TileGetWidth, 1, 0),
    LW_GFX("tile_get_height", F_TileGetHeight, 1, 0),
    LW_GFX("tile_get_depth", F_TileGetDepth, 1, 0),
    LW_GFX("tile_get_visible", F_TileGetVisible, 1, 0),
    LW_GFX("tile_get_xscale", F_TileGetXScale, 1, 0),
    LW_GFX("tile_get_yscale", F_TileGetYScale, 1, 0),
    LW_GFX("tile_get_blend", F_TileGetBlend, 1, 0),
    LW_GFX("tile_get_alpha", F_TileGetAlpha, 1, 0),
    LW_GFX("tile_get_background", F_TileGetBackground, 1, 0),
    LW_GFX("tile_set_visible", F_TileSetVisible, 2, 0),
    LW_GFX("tile_set_background", F_TileSetBackground, 2, 0),
    LW_GFX("tile_set_region", F_TileSetRegion, 5, 0),
    LW_GFX("tile_set_position", F_TileSetPosition, 3, 0),
    LW_GFX("tile_set_depth", F_TileSetDepth, 2, 0),
    LW_GFX("tile_set_scale", F_TileSetScale, 3, 0),
    LW_GFX("tile_set_blend", F_TileSetBlend, 2, 1),
    LW_GFX("tile_set_alpha", F_TileSetAlpha, 2, 0),
    LW_GFX("tile_get_count", F_TileGetCount, 0, 0),
    LW_GFX("tile_get_id", F_TileGetId, 1, 0),
    LW_GFX("tile_get_ids", F_TileGetIds, 0, 0),
    LW_GFX("tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1, 0),
    LW_GFX("tile_add", F_TileAdd, 8, 0),
    LW_GFX("tile_exists", F_TileExists, 1, 0),
    LW_GFX("tile_delete", F_TileDelete, 1, 0),
    LW_GFX("tile_layer_hide", F_TileLayerHide, 1, 0),
    LW_GFX("tile_layer_show", F_TileLayerShow, 1, 0),
    LW_GFX("tile_layer_delete", F_TileLayerDelete, 1, 0),
    LW_GFX("tile_layer_shift", F_TileLayerShift, 3, 0),
    LW_GFX("tile_layer_find", F_TileLayerFind, 3, 0),
    LW_GFX("tile_layer_delete_at", F_TileLayerDeleteAt, 3, 0),
    LW_GFX("tile_layer_depth", F_TileLayerDepth, 2, 0),
    LW_GFX("surface_create", F_SurfaceCreate, 2, 1),
    LW_GFX("surface_create_ext", F_SurfaceCreateExt, 3, 1),
    LW_GFX("surface_create_special", F_SurfaceCreateSpecial, 3, 1),
    LW_GFX("surface_resize", F_SurfaceResize, 3, 1),
    LW_GFX("surface_free", F_SurfaceFree, 1, 1),
    LW_GFX("surface_exists", F_SurfaceExists, 1, 1),
    LW_GFX("surface_get_width", F_SurfaceGetWidth, 1, 1),
    LW_GFX("surface_get_height", F_SurfaceGetHeight, 1, 1),
    LW_GFX("surface_get_texture", F_SurfaceGetTexture, 1, 1),
    LW_GFX("surface_set_target", F_SurfaceSetTarget, 1, 1),
    LW_GFX("surface_set_target_ext", F_SurfaceSetTargetExt, 2, 1),
    LW_GFX("surface_reset_target", F_SurfaceResetTarget, 0, 1),
    LW_GFX("draw_surface", F_DrawSurface, 3, 1),
    LW_GFX("draw_surface_ext", F_DrawSurfaceExt, 8, 1),
    LW_GFX("draw_surface_stretched", F_DrawSurfaceStretched, 5, 1),
    LW_GFX("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, 1),
    LW_GFX("draw_surface_part", F_DrawSurfacePart, 7, 1),
    LW_GFX("draw_surface_part_ext", F_DrawSurfacePartExt, 11, 1),
    LW_GFX("draw_surface_general", F_DrawSurfaceGeneral, 15, 1),
    LW_GFX("draw_surface_tiled", F_DrawSurfaceTiled, 3, 1),
    LW_GFX("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, 1),
    LW_GFX("surface_save", F_SurfaceSave, 2, 1),
    LW_GFX("surface_save_part", F_SurfaceSavePart, 6, 1),
    LW_GFX("surface_getpixel", F_SurfaceGetPixel, 3, 1),
    LW_GFX("surface_getpixel_ext", F_SurfaceGetPixelExt, 3, 1),
    LW_GFX("surface_copy", F_SurfaceCopy, 4, 1),
    LW_GFX("surface_copy_part", F_SurfaceCopyPart, 8, 1),
    LW_GFX("skeleton_animation_set", F_SkeletonAnimationSet, 1, 1),
    LW_GFX("skeleton_animation_get", F_SkeletonAnimationGet, 0, 1),
    LW_GFX("skeleton_animation_mix", F_SkeletonAnimationMix, 3, 1),
    LW_GFX("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, 1),
    LW_GFX_READS("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1, 1, 0),
    LW_GFX("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, 1),
    LW_GFX("skeleton_animation_clear", F_SkeletonAnimationClear, 1, 1),
    LW_GFX_READS("skeleton_skin_set", F_SkeletonSkinSet, 2, 1, 1),
    LW_GFX_READS("skeleton_skin_get", F_SkeletonSkinGet, 2, 1, 0),
    LW_GFX("skeleton_attachment_set", F_SkeletonAttachmentSet, 2, 1),
    LW_GFX_READS("skeleton_attachment_get", F_SkeletonAttachmentGet, 2, 1, 1),
    LW_GFX("skeleton_attachment_create", F_SkeletonAttachmentCreate, 8, 1),
    LW_GFX("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, 1),
    LW_GFX("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2, 1),
    LW_GFX("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2, 1),
    LW_GFX("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2, 1),
    LW_GFX("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2, 1),
    LW_GFX("draw_skeleton", F_DrawSkeleton, 11, 1),
    LW_GFX("draw_skeleton_time", F_DrawSkeletonTime, 11, 1),
    LW_GFX("draw_skeleton_collision", F_DrawSkeletonCollision, 9, 1),
    LW_GFX("skeleton_animation_list", F_SkeletonAnimationList, 2, 1),
    LW_GFX("skeleton_skin_list", F_SkeletonSkinList, 2, 1),
    LW_GFX("skeleton_slot_data", F_SkeletonSlotData, 2, 1),
    LW_GFX("draw_enable_swf_aa", F_DrawEnableVectorAntialias, 1, 1),
    LW_GFX("draw_set_swf_aa_level", F_DrawSetVectorAntialiasLevel, 1, 1),
    LW_GFX("draw_get_swf_aa_level", F_DrawGetVectorAntialiasLevel, 0, 1),
};

#undef LW_GFX
#undef LW_GFX_READS

} // namespace

// Hands over the whole table in one call. Names that differ only in the color and colour spelling
// occupy rows of their own but share a routine, so a change to that routine reaches both. A row
// inserted in the middle moves the index of every row after it; a row added at the end leaves the
// existing indices alone.
void Graphics_RegisterBuiltins()
{
    // The table is a constant with static storage duration, so its rows remain valid for as long
    // as the program runs, whether or not the registration keeps pointers to them.
    Builtin_RegisterTable(kGraphicsBuiltins);
}

// Replaces whatever the result held with a fresh array and writes the values into it element by
// element. `values` must point to at least n doubles and must not lie in storage owned by the old
// result, because that is released before the first value is read. With n equal to 0 the loop does
// not run, `values` is never touched, and the result is the array just as ArrayCreate returned it.
void Graphics_MakeArrayResult(RValue& result, int32_t n, const double* values)
{
    // The old content has to go first: the next two lines overwrite the kind and the pointer,
    // after which an earlier string or array could no longer be found through this value.
    ValueFree(result);
    result.kind = VALUE_ARRAY;
    // The kind and the pointer belong together. Both are set before the loop, because
    // ArrayElementForWrite is given the result itself and has to find an array there.
    result.pArray = ArrayCreate(&result);
    for (int32_t i = n - 1; i >= 0; --i) { // the last first: the row grows once
        // With n = 3 the indices are written in the order 2, 1, 0. The index also selects the
        // source value, so the backward walk does not reverse the contents: values[0] still ends
        // up at element 0.
        RValue* element = ArrayElementForWrite(result, i);
        // An element that cannot be obtained is skipped and the loop goes on with the next lower
        // index, so one missing element does not stop the others from being written.
        if (element != nullptr) ValueSetReal(*element, values[i]);
    }
}

// Converts between the two usual 32-bit channel orders, red first and blue first. The exchange is
// its own inverse: running it twice over the same pixels restores them, so the same function
// serves both directions, and calling it once too often undoes the work. The buffer must hold
// width * height pixels in one unbroken run, since no padding between rows is skipped.
void Pixels_SwapRedBlue(uint32_t* pixels, int32_t width, int32_t height)
{
    // One factor is widened before the multiplication, so the product is computed in 64 bits. A
    // size of 65536 by 32768 gives 2147483648, which a 32-bit signed product could not hold. A
    // width or height of zero gives a count of 0 and leaves the buffer untouched.
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i) {
        // The pixel is copied first because both moved channels are taken from the old value while
        // the same slot is being overwritten.
        const uint32_t p = pixels[i];
        // The mask keeps bits 8 to 15 and 24 to 31 in place, and the two shifts carry the outer
        // colour bytes across. For 0x80112233 the three parts are 0x80002200, 0x00000011 and
        // 0x00330000, which combine to 0x80332211. The parts share no bits, so the OR loses
        // nothing. The shifts act on the value, so the masked bits are bytes 0 and 2 in memory on
        // a little-endian machine.
        pixels[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

// Changes only the top byte of each pixel, which Pixels_SwapRedBlue leaves where it is, so the two
// functions can be applied to a buffer in either order with the same outcome. The buffer layout is
// the same as there: width * height pixels with no gaps between rows.
void Pixels_SetOpaque(uint32_t* pixels, int32_t width, int32_t height)
{
    // Computed in 64 bits for the same reason as in Pixels_SwapRedBlue, and a zero dimension
    // likewise means no pixel is written.
    const int64_t count = int64_t(width) * height;
    // The OR forces all eight alpha bits on and keeps the colour: 0x00123456 becomes 0xFF123456,
    // and a pixel that is already opaque stays as it is. The earlier alpha cannot be recovered
    // afterwards.
    for (int64_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
}

// The argument is read as a signed integer and its bits are reinterpreted, so the conversion
// cannot fail: -1 becomes 0xFFFFFFFF and 255 stays 0x000000FF. The top byte is not masked off
// here, so a caller that wants just the three colour bytes has to drop it itself. Index i must be
// within the arguments that the routine's guard has checked.
uint32_t Graphics_ArgColour(RValue* args, int i)
{
    return static_cast<uint32_t>(GetArgInt32(args, i));
}

// The pointer kind is used purely as a carrier for a number. The value does not point to memory,
// so code that receives it must turn it back into an integer and must not dereference it.
void Graphics_SetTextureResult(RValue& result, int64_t texture)
{
    // Releases the earlier content before it is replaced. The texture number was passed by value,
    // so it is unaffected even if it was originally taken from this same result.
    ValueFree(result);
    // Going through intptr_t first matches the integer to the width of a pointer. It is signed, so
    // -1 keeps its meaning at either width and reads back as -1 through the same type. Where
    // pointers have 32 bits, the upper half of the 64-bit number is dropped.
    ValueMakePointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(texture)));
}

// Lets a script pass a negative subimage to mean the frame the calling instance is showing. The
// returned number is not checked against the sprite's frame count, so a caller must still bring it
// into range before using it as an index.
int32_t Graphics_SubimageArg(CInstance* self, RValue* args, int i)
{
    const int32_t subimage = GetArgInt32(args, i);
    // Zero and above are explicit frames and pass unchanged. Without an instance there is no
    // current frame to substitute, so the negative number itself is returned, and callers have to
    // be prepared for that.
    if (subimage >= 0 || self == nullptr) return subimage;
    // Rounds down, so an image_index of 2.7 selects frame 2. For negative positions this differs
    // from truncation: -0.5 becomes -1 here, where a plain cast would give 0.
    return static_cast<int32_t>(std::floor(self->image_index));
}

// Writes both outputs on every path, so callers need not initialise them, but neither pointer may
// be null. The room is looked up on each call and nothing is cached, so the numbers follow a
// change of the current room. A caller that divides by the size or steps across it has to allow
// for zero, the answer when no room is set.
void Graphics_RoomSize(float* width, float* height)
{
    *width = g_currentRoom.room != nullptr ? float(g_currentRoom.room->m_width) : 0.0f;
    *height = g_currentRoom.room != nullptr ? float(g_currentRoom.room->m_height) : 0.0f;
}

// A guard for routines that can handle only bitmap sprites. It reports the error itself, so a
// caller just has to stop when the answer is false and needs no message of its own. The sprite is
// read without a null check, so the lookup that produced it must be tested beforehand.
bool Graphics_IsBitmapSprite(const CSprite* sprite, bool skeletonWording)
{
    // The accepted case leaves before any text is built, so ordinary bitmap drawing pays for one
    // comparison and no string allocation.
    if (sprite->m_type == SPRITE_BITMAP) return true;
    // A skeleton sprite gets its own wording only when the caller asks for it. With
    // skeletonWording false it is reported as "vector", as is every other type that is not a
    // bitmap.
    const char* kind = skeletonWording && sprite->m_type == SPRITE_SKELETON ? "skeleton based" : "vector";
    // Names the built-in being run, so a helper shared by many routines still points the script
    // author to the right call. If that name were draw_sprite_pos, a vector sprite would give
    // "draw_sprite_pos: not supported for vector sprites". The placeholder covers a call made
    // while no built-in is current. Wrapping the first piece in std::string makes the additions
    // concatenate; two plain character pointers cannot be added.
    const std::string text = std::string(g_currentBuiltin != nullptr ? g_currentBuiltin->name : "(null)") +
                             ": not supported for " + kind + " sprites";
    // The pointer passed here belongs to the local string and is valid only until this function
    // returns.
    Error_ReportRuntime(text.c_str(), false);
    // When the report returns, execution continues in the caller, which must therefore check this
    // result before it touches bitmap data.
    return false;
}
