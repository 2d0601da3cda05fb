// The order, argument counts and flags the graphics and camera built-ins are
// registered with (their table indices are what compiled code calls), and
// the refusal of calls with fewer arguments than a routine reads.
#include "Function/GraphicsBuiltinsFixture.h"

#include <iterator>

namespace GraphicsRegistrationTests {

// One expected row of the routine table. A row holds no index of its own: its place in the array
// is the index it is checked against, so adding, removing or moving a row shifts the expectation
// for the rows after it.
struct Registration {
    const char* name;
    // The argument count given at registration, compared exactly: draw_line has 4, for instance,
    // and draw_line_width 5.
    int count;
    // Written as 0 or 1; ExpectAt turns it into a bool before comparing it with the registered
    // flag.
    int flag;
};

// The graphics names from index 0, three to a line, so line n of the rows, counted from 0, begins
// at index 3n: display_get_width is 0, display_get_frequency 3 and draw_enable_drawevent 14. Where
// a name has a British and an American spelling, the two take a row each: draw_set_color is 67 and
// draw_set_colour 68. A row added at the end moves no other index; one added earlier renumbers
// everything behind it. The 96 full lines and the last two rows make up the 290 entries the test
// asks for.
const Registration kGraphics[] = {
{"display_get_width", 0, 0}, {"display_get_height", 0, 0}, {"display_get_colordepth", 0, 0}, 
{"display_get_frequency", 0, 0}, {"display_get_orientation", 0, 0}, {"display_set_size", 2, 1}, 
{"display_set_colordepth", 1, 1}, {"display_set_frequency", 1, 1}, {"display_set_all", 4, 1}, 
{"display_test_all", 4, 1}, {"display_reset", 2, 1}, {"display_mouse_get_x", 0, 0}, 
{"display_mouse_get_y", 0, 0}, {"display_mouse_set", 2, 0}, {"draw_enable_drawevent", 1, 0}, 
{"display_get_windows_vertex_buffer_method", 0, 0}, {"display_get_windows_alternate_sync", 0, 0}, {"display_set_windows_vertex_buffer_method", 1, 0}, 
{"display_set_windows_alternate_sync", 1, 0}, {"display_set_ui_visibility", 1, 0}, {"window_set_visible", 1, 0}, 
{"window_get_visible", 0, 0}, {"window_set_fullscreen", 1, 0}, {"window_get_fullscreen", 0, 0}, 
{"window_set_showborder", 1, 0}, {"window_get_showborder", 0, 0}, {"window_set_showicons", 1, 0}, 
{"window_get_showicons", 0, 0}, {"window_set_stayontop", 1, 0}, {"window_get_stayontop", 0, 0}, 
{"window_set_sizeable", 1, 0}, {"window_get_sizeable", 0, 0}, {"window_set_caption", 1, 0}, 
{"window_get_caption", 0, 0}, {"window_set_cursor", 1, 0}, {"window_get_cursor", 0, 0}, 
{"window_set_color", 1, 0}, {"window_set_colour", 1, 0}, {"window_get_color", 0, 0}, 
{"window_get_colour", 0, 0}, {"window_set_min_width", 1, 0}, {"window_set_max_width", 1, 0}, 
{"window_set_min_height", 1, 0}, {"window_set_max_height", 1, 0}, {"window_set_position", 2, 0}, 
{"window_set_size", 2, 0}, {"window_set_rectangle", 4, 0}, {"window_center", 0, 0}, 
{"window_default", 0, 0}, {"window_get_x", 0, 0}, {"window_get_y", 0, 0}, 
{"window_get_width", 0, 0}, {"window_get_height", 0, 0}, {"window_get_visible_rects", 4, 0}, 
{"window_mouse_get_x", 0, 0}, {"window_mouse_get_y", 0, 0}, {"window_mouse_set", 2, 0}, 
{"window_view_mouse_get_x", 1, 0}, {"window_view_mouse_get_y", 1, 0}, {"window_view_mouse_set", 3, 0}, 
{"window_views_mouse_get_x", 0, 0}, {"window_views_mouse_get_y", 0, 0}, {"window_views_mouse_set", 2, 0}, 
{"screen_save", 1, 0}, {"screen_save_part", 5, 0}, {"draw_getpixel", 2, 0}, 
{"draw_getpixel_ext", 2, 0}, {"draw_set_color", 1, 0}, {"draw_set_colour", 1, 0}, 
{"draw_set_alpha", 1, 0}, {"draw_get_color", 0, 0}, {"draw_get_colour", 0, 0}, 
{"draw_get_alpha", 0, 0}, {"make_color", 3, 0}, {"make_colour", 3, 0}, 
{"make_color_rgb", 3, 0}, {"make_colour_rgb", 3, 0}, {"make_color_hsv", 3, 0}, 
{"make_colour_hsv", 3, 0}, {"color_get_red", 1, 0}, {"colour_get_red", 1, 0}, 
{"color_get_green", 1, 0}, {"colour_get_green", 1, 0}, {"color_get_blue", 1, 0}, 
{"colour_get_blue", 1, 0}, {"color_get_hue", 1, 0}, {"colour_get_hue", 1, 0}, 
{"color_get_saturation", 1, 0}, {"colour_get_saturation", 1, 0}, {"color_get_value", 1, 0}, 
{"colour_get_value", 1, 0}, {"merge_color", 3, 0}, {"merge_colour", 3, 0}, 
{"draw_set_blend_mode", 1, 1}, {"draw_set_blend_mode_ext", 2, 1}, {"draw_set_color_write_enable", 4, 1}, 
{"draw_set_colour_write_enable", 4, 1}, {"draw_set_alpha_test", 1, 0}, {"draw_set_alpha_test_ref_value", 1, 0}, 
{"draw_get_alpha_test", 0, 0}, {"draw_get_alpha_test_ref_value", 0, 0}, {"draw_clear", 1, 0}, 
{"draw_clear_alpha", 2, 0}, {"draw_point", 2, 0}, {"draw_line", 4, 0}, 
{"draw_line_width", 5, 0}, {"draw_rectangle", 5, 0}, {"draw_roundrect", 5, 0}, 
{"draw_roundrect_ext", 7, 0}, {"draw_triangle", 7, 0}, {"draw_circle", 4, 0}, 
{"draw_ellipse", 5, 0}, {"draw_arrow", 5, 0}, {"draw_button", 5, 0}, 
{"draw_healthbar", 11, 0}, {"draw_path", 4, 0}, {"draw_point_color", 3, 1}, 
{"draw_point_colour", 3, 1}, {"draw_line_color", 6, 1}, {"draw_line_colour", 6, 1}, 
{"draw_line_width_color", 7, 1}, {"draw_line_width_colour", 7, 1}, {"draw_rectangle_color", 9, 1}, 
{"draw_rectangle_colour", 9, 1}, {"draw_roundrect_color", 7, 1}, {"draw_roundrect_colour", 7, 1}, 
{"draw_roundrect_color_ext", 9, 1}, {"draw_roundrect_colour_ext", 9, 1}, {"draw_triangle_color", 10, 1}, 
{"draw_triangle_colour", 10, 1}, {"draw_circle_color", 6, 1}, {"draw_circle_colour", 6, 1}, 
{"draw_ellipse_color", 7, 1}, {"draw_ellipse_colour", 7, 1}, {"draw_set_circle_precision", 1, 1}, 
{"draw_primitive_begin", 1, 1}, {"draw_primitive_begin_texture", 2, 1}, {"draw_primitive_end", 0, 1}, 
{"draw_vertex", 2, 1}, {"draw_vertex_color", 4, 1}, {"draw_vertex_colour", 4, 1}, 
{"draw_vertex_texture", 4, 1}, {"draw_vertex_texture_color", 6, 1}, {"draw_vertex_texture_colour", 6, 1}, 
{"sprite_get_uvs", 2, 1}, {"background_get_uvs", 2, 1}, {"font_get_uvs", 2, 1}, 
{"sprite_get_texture", 2, 1}, {"background_get_texture", 1, 1}, {"font_get_texture", 1, 1}, 
{"texture_exists", 1, 1}, {"texture_set_interpolation", 1, 1}, {"texture_set_interpolation_ext", 2, 1}, 
{"texture_set_blending", 1, 1}, {"texture_set_repeat", 1, 1}, {"texture_set_repeat_ext", 2, 1}, 
{"texture_get_width", 1, 1}, {"texture_get_height", 1, 1}, {"texture_preload", 1, 1}, 
{"texture_set_priority", 2, 1}, {"texture_global_scale", 1, 1}, {"texture_get_uvs", 1, 1}, 
{"draw_set_font", 1, 0}, {"draw_set_halign", 1, 0}, {"draw_set_valign", 1, 0}, 
{"string_width", 1, 0}, {"string_height", 1, 0}, {"string_width_ext", 3, 0}, 
{"string_height_ext", 3, 0}, {"draw_text", 3, 0}, {"draw_text_ext", 5, 0}, 
{"draw_text_transformed", 6, 1}, {"draw_text_ext_transformed", 8, 1}, {"draw_text_color", 8, 1}, 
{"draw_text_colour", 8, 1}, {"draw_text_transformed_color", 11, 1}, {"draw_text_transformed_colour", 11, 1}, 
{"draw_text_ext_color", 10, 1}, {"draw_text_ext_colour", 10, 1}, {"draw_text_ext_transformed_color", 13, 1}, 
{"draw_text_ext_transformed_colour", 13, 1}, {"draw_self", 0, 0}, {"draw_sprite", 4, 0}, 
{"draw_sprite_ext", 9, 1}, {"draw_sprite_pos", 11, 0}, {"draw_sprite_stretched", 6, 0}, 
{"draw_sprite_stretched_ext", 8, 1}, {"draw_sprite_part", 8, 0}, {"draw_sprite_part_ext", 12, 1}, 
{"draw_sprite_general", 16, 1}, {"draw_sprite_tiled", 4, 0}, {"draw_sprite_tiled_ext", 8, 1}, 
{"draw_background", 3, 0}, {"draw_background_ext", 8, 1}, {"draw_background_stretched", 5, 0}, 
{"draw_background_stretched_ext", 7, 1}, {"draw_background_part", 7, 0}, {"draw_background_part_ext", 11, 1}, 
{"draw_background_general", 15, 1}, {"draw_background_tiled", 3, 0}, {"draw_background_tiled_ext", 7, 1}, 
{"shader_enable_corner_id", 1, 1}, {"tile_get_x", 1, 0}, {"tile_get_y", 1, 0}, 
{"tile_get_left", 1, 0}, {"tile_get_top", 1, 0}, {"tile_get_width", 1, 0}, 
{"tile_get_height", 1, 0}, {"tile_get_depth", 1, 0}, {"tile_get_visible", 1, 0}, 
{"tile_get_xscale", 1, 0}, {"tile_get_yscale", 1, 0}, {"tile_get_blend", 1, 0}, 
{"tile_get_alpha", 1, 0}, {"tile_get_background", 1, 0}, {"tile_set_visible", 2, 0}, 
{"tile_set_background", 2, 0}, {"tile_set_region", 5, 0}, {"tile_set_position", 3, 0}, 
{"tile_set_depth", 2, 0}, {"tile_set_scale", 3, 0}, {"tile_set_blend", 2, 1}, 
{"tile_set_alpha", 2, 0}, {"tile_get_count", 0, 0}, {"tile_get_id", 1, 0}, 
{"tile_get_ids", 0, 0}, {"tile_get_ids_at_depth", 1, 0}, {"tile_add", 8, 0}, 
{"tile_exists", 1, 0}, {"tile_delete", 1, 0}, {"tile_layer_hide", 1, 0}, 
{"tile_layer_show", 1, 0}, {"tile_layer_delete", 1, 0}, {"tile_layer_shift", 3, 0}, 
{"tile_layer_find", 3, 0}, {"tile_layer_delete_at", 3, 0}, {"tile_layer_depth", 2, 0}, 
{"surface_create", 2, 1}, {"surface_create_ext", 3, 1}, {"surface_create_special", 3, 1}, 
{"surface_resize", 3, 1}, {"surface_free", 1, 1}, {"surface_exists", 1, 1}, 
{"surface_get_width", 1, 1}, {"surface_get_height", 1, 1}, {"surface_get_texture", 1, 1}, 
{"surface_set_target", 1, 1}, {"surface_set_target_ext", 2, 1}, {"surface_reset_target", 0, 1}, 
{"draw_surface", 3, 1}, {"draw_surface_ext", 8, 1}, {"draw_surface_stretched", 5, 1}, 
{"draw_surface_stretched_ext", 7, 1}, {"draw_surface_part", 7, 1}, {"draw_surface_part_ext", 11, 1}, 
{"draw_surface_general", 15, 1}, {"draw_surface_tiled", 3, 1}, {"draw_surface_tiled_ext", 7, 1}, 
{"surface_save", 2, 1}, {"surface_save_part", 6, 1}, {"surface_getpixel", 3, 1}, 
{"surface_getpixel_ext", 3, 1}, {"surface_copy", 4, 1}, {"surface_copy_part", 8, 1}, 
{"skeleton_animation_set", 1, 1}, {"skeleton_animation_get", 0, 1}, {"skeleton_animation_mix", 3, 1}, 
{"skeleton_animation_set_ext", 2, 1}, {"skeleton_animation_get_ext", 1, 1}, {"skeleton_animation_get_duration", 1, 1}, 
{"skeleton_animation_clear", 1, 1}, {"skeleton_skin_set", 2, 1}, {"skeleton_skin_get", 2, 1}, 
{"skeleton_attachment_set", 2, 1}, {"skeleton_attachment_get", 2, 1}, {"skeleton_attachment_create", 8, 1}, 
{"skeleton_collision_draw_set", 1, 1}, {"skeleton_bone_data_get", 2, 1}, {"skeleton_bone_data_set", 2, 1}, 
{"skeleton_bone_state_get", 2, 1}, {"skeleton_bone_state_set", 2, 1}, {"draw_skeleton", 11, 1}, 
{"draw_skeleton_time", 11, 1}, {"draw_skeleton_collision", 9, 1}, {"skeleton_animation_list", 2, 1}, 
{"skeleton_skin_list", 2, 1}, {"skeleton_slot_data", 2, 1}, {"draw_enable_swf_aa", 1, 1}, 
{"draw_set_swf_aa_level", 1, 1}, {"draw_get_swf_aa_level", 0, 1}, };

// The camera names take indices 0 to 32, and the view names follow from view_get_camera at 33 to
// view_set_surface_id at 46. These indices hold for a table that was empty before the cameras were
// registered. Flag 1 is set on all of these rows.
const Registration kCameras[] = {
    {"camera_create", 0, 1}, {"camera_create_view", 4, 1}, {"camera_destroy", 1, 1}, {"camera_apply", 1, 1},
    {"camera_get_active", 0, 1}, {"camera_get_default", 0, 1}, {"camera_set_default", 1, 1},
    {"camera_set_view_mat", 2, 1}, {"camera_set_proj_mat", 2, 1}, {"camera_set_update_script", 2, 1},
    {"camera_set_begin_script", 2, 1}, {"camera_set_end_script", 2, 1}, {"camera_set_view_pos", 3, 1},
    {"camera_set_view_size", 3, 1}, {"camera_set_view_speed", 3, 1}, {"camera_set_view_border", 3, 1},
    {"camera_set_view_angle", 2, 1}, {"camera_set_view_target", 2, 1}, {"camera_get_view_mat", 1, 1},
    {"camera_get_proj_mat", 1, 1}, {"camera_get_update_script", 1, 1}, {"camera_get_begin_script", 1, 1},
    {"camera_get_end_script", 1, 1}, {"camera_get_view_x", 1, 1}, {"camera_get_view_y", 1, 1},
    {"camera_get_view_width", 1, 1}, {"camera_get_view_height", 1, 1}, {"camera_get_view_speed_x", 1, 1},
    {"camera_get_view_speed_y", 1, 1}, {"camera_get_view_border_x", 1, 1}, {"camera_get_view_border_y", 1, 1},
    {"camera_get_view_angle", 1, 1}, {"camera_get_view_target", 1, 1}, {"view_get_camera", 1, 1},
    {"view_get_visible", 1, 1}, {"view_get_xport", 1, 1}, {"view_get_yport", 1, 1}, {"view_get_wport", 1, 1},
    {"view_get_hport", 1, 1}, {"view_get_surface_id", 1, 1}, {"view_set_camera", 2, 1}, {"view_set_visible", 2, 1},
    {"view_set_xport", 2, 1}, {"view_set_yport", 2, 1}, {"view_set_wport", 2, 1}, {"view_set_hport", 2, 1},
    {"view_set_surface_id", 2, 1},
};

// Looks the entry up by index and not by name, so a routine that is registered with the right
// count but in the wrong place still fails. A missing index ends only this helper, because
// ASSERT_TRUE returns from the function it stands in, and the calling loop goes on with the next
// row. One name inserted in the middle therefore shows up as a run of failures, the first of which
// marks the place.
void ExpectAt(int index, const char* name, int count, int flag)
{
    const char* registered = nullptr;
    // No row expects -2, so a count that was never filled in cannot pass for a registered one.
    int registeredCount = -2;
    bool registeredFlag = false;
    // The null stands in the place of the routine pointer, which is not compared here; the
    // graphics test fetches it for one pair of spellings.
    ASSERT_TRUE(Builtin_GetInfo(index, &registered, nullptr, &registeredCount, &registeredFlag)) << name;
    // The index goes into the message because the two names alone would not tell where in the
    // table the order broke.
    EXPECT_STREQ(registered, name) << "at " << index;
    EXPECT_EQ(registeredCount, count) << name;
    EXPECT_EQ(registeredFlag, flag != 0) << name;
}


// A plain TEST and not one on GraphicsBuiltinsTest, because that fixture registers the cameras
// first and the graphics names would then no longer start at index 0. The routines are only looked
// up here and not called.
TEST(GraphicsRegistration, GraphicsNamesInOrderWithCountsAndFlags)
{
    // Empties what an earlier test in the same process may have left in the table. Leftover
    // entries would throw off both the total and the indices.
    Builtin_FreeAll();
    Graphics_RegisterBuiltins();
    // Catches routines registered after the last row of kGraphics, which the loop below would not
    // reach. As an ASSERT it ends the test at once, so a wrong total is not followed by a long
    // list of row failures. The closing Builtin_FreeAll is then skipped too, which is one more
    // reason why the tests empty the table before they register.
    ASSERT_EQ(Builtin_Count(), 290);
    for (int i = 0; i < int(std::size(kGraphics)); ++i)
        ExpectAt(i, kGraphics[i].name, kGraphics[i].count, kGraphics[i].flag);
    // British and American names share one routine.
    TRoutine colour = nullptr, color = nullptr;
    // Receives the table index of a name. The two spellings have different indices, so it is the
    // routine pointers behind them that are compared and not the ids.
    int id = -1;
    ASSERT_TRUE(Builtin_Find("draw_set_colour", &id));
    Builtin_GetInfo(id, nullptr, &colour, nullptr, nullptr);
    // ASSERT_TRUE stops the test if the name is not found, so that id is not used for a second
    // look-up while it may still hold the index of the other spelling.
    ASSERT_TRUE(Builtin_Find("draw_set_color", &id));
    Builtin_GetInfo(id, nullptr, &color, nullptr, nullptr);
    EXPECT_EQ(colour, color);
    // Leaves the table empty for whichever test runs next.
    Builtin_FreeAll();
}

TEST(GraphicsRegistration, CameraAndViewNamesInOrder)
{
    Builtin_FreeAll();
    Camera_RegisterBuiltins();
    // 33 camera names and 14 view names, the latter being seven getters and seven setters.
    ASSERT_EQ(Builtin_Count(), 47);
    // The flag is passed as a plain 1 and not read from the row. This matches the table as long as
    // its rows all have flag 1; a row with flag 0 would need kCameras[i].flag here.
    for (int i = 0; i < int(std::size(kCameras)); ++i) ExpectAt(i, kCameras[i].name, kCameras[i].count, 1);
    Builtin_FreeAll();
}

// draw_rectangle is registered with five arguments and gets three. The refusal is checked by its
// three effects: the result stays undefined, the report names the routine, and nothing is drawn.
TEST_F(GraphicsBuiltinsTest, FewerArgumentsThanReadAreRefused)
{
    Value result = CallNamed("draw_rectangle", {Real(0), Real(0), Real(10)});
    EXPECT_EQ(ValueKind(result.v), VALUE_UNDEFINED);
    EXPECT_TRUE(Reported("draw_rectangle() - wrong number of arguments"));
    // Any rectangle from (0, 0) that reached x = 10 and a few rows down would cover this pixel, so
    // opaque black shows that the call stopped before drawing.
    EXPECT_EQ(At(5, 5), 0xFF000000u);
    // Arguments the routine does not read may be left out.
    EXPECT_EQ(Reals(CallNamed("camera_get_view_mat", {Real(99)})).size(), 0u);
    // Number gives -12345 for a result that is not a real, so the 0 also proves that a real came
    // back.
    EXPECT_EQ(Number(CallNamed("window_get_showborder", {})), 0);
}

} // namespace GraphicsRegistrationTests
