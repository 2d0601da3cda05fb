// The names the game's compiled code uses, as the link record hands them to
// the runtime: the instance slots, the built-in variables and the built-in
// routines. The runtime writes each record's id at load; the code reads the
// ids through these enumerations.
#pragma once

#include "Code/Code_Compiled.h"

#include <cstdint>

namespace Game {

// Instance-variable slots, in the order of the variable-name list with the
// built-in variables left out. The variable id of slot s is 100000 + s.
namespace slot {
enum : int32_t {
    type_grid, rot_grid, image_grid, volume, difficulty, cheat, p_l, back, fore, scale, first, win,
    menu_id_1, menu_id_2, menu_id_3, menu_id_4, gfx_sides_x, gfx_sides_target, last_x, last_y,
    control_type, menu_at, menu_highlight, menu_sway_x, menu_sway_dir, splash, heli_image,
    boom_time, win_x, win_y, win_lower, bomb_alpha, info_x, info_x_target, info_1, info_2, cloud_x,
    cloud_y, cloud_speed, cloud_scale, cloud_alpha, shake_y, spr_panel, panel_image, go, wait,
    display_panel, bomb_y, bomb_fall, bomb_speed, land_image, panel_y, panel_target, esc_time,
    esc_dir, retrans, trans, trans_alpha, ded_sway, ded_dir, ded_alpha, ded_show, ded_x,
    extra_damage, propel, ded, sur_bubble_x, sur_bubble_y, panel_length, panel_pos, panel_string,
    panel_match, intro_sequence, intro_x, intro_y, release, above, escape, input, intro, damage,
    damage_limit, rof, rof_i, scroll_y, scroll_dir, exp_create, big_create, pocket_create,
    solid_create, chain_create, obs_create, ran_x, ran_y, ran_r, cha_x, cha_y, cha_dir,
    target_angle, current_angle, cha_hspeed, cha_vspeed, bigrock_x, bigrock_y, bigrock_fall,
    bigrock_speed, exprock_x, exprock_y, exprock_hp, exprock_fall, exprock_speed, chain_x, chain_y,
    missile_id, missile_angle, missile_x, missile_y, missile_image, part_x, part_y, part_xvar,
    part_yvar, part_type, part_alpha, part_alphavar, part_bounce, part_flip, part_xscale,
    part_yscale, part_rot, part_rotvar, check_grid, hp_grid,
    COUNT
};
} // namespace slot
static_assert(slot::COUNT == 133);

// The built-in variables among the variable names.
namespace var {
enum : int32_t {
    view_xview, view_yview, room, mouse_x, mouse_y, room_width, room_height, alarm,
    background_visible, background_color, cursor_sprite, view_angle,
    COUNT
};
} // namespace var

// The built-in routines, in the order of the built-in-name list.
namespace fn {
enum : int32_t {
    keyboard_check_pressed, audio_play_sound, audio_stop_all, ds_list_create, ds_list_add,
    event_perform, ds_grid_width, ds_grid_height, ds_grid_destroy, ds_list_size, ds_list_set,
    string_width, ds_list_find_value, mouse_check_button_pressed, url_open, ds_list_replace,
    texture_set_interpolation, window_set_size, ds_list_destroy, draw_set_colour,
    draw_text_transformed, randomize, audio_stop_sound, string_length, string, real,
    make_colour_rgb, ds_grid_clear, ds_grid_set_disk, point_distance, ds_list_delete,
    audio_is_playing, clamp, ds_list_clear, mouse_check_button, ds_grid_set_post, ds_list_set_post,
    ds_grid_add_disk, draw_circle, draw_line_width, draw_text,
    COUNT
};
} // namespace fn
static_assert(fn::COUNT == 41);

// The id the runtime gave a built-in variable (its registry index).
int32_t VariableId(int32_t builtinVariable);
// The table index the runtime gave a built-in routine (-1 when unknown).
int32_t BuiltinId(int32_t builtinRoutine);

// The null-terminated lists the link record hands over: 145 variable names
// (slots and built-in variables interleaved in their fixed order) and the 41
// built-in names.
NameRecord** VariableNameList();
NameRecord** BuiltinNameList();

} // namespace Game
