/*
 * Keeps two tables of names with their ids and turns the program's own small indexes into those
 * ids. The ids start at 0 and nothing here assigns them, so they arrive through the pointer lists,
 * which point at the same records the lookups read. Until they are filled in, a lookup answers 0.
 * Built-in variables go through a position table, while routines are indexed directly, so the
 * order of both tables matters.
 */
#include "Game_Names.h"

#include <array>

namespace Game {
namespace {

// Every variable name in list order; a built-in variable's id is below 10000,
// a slot's 100000 + its slot.
NameRecord variableRecords[] = {
    {"type_grid", 0}, {"rot_grid", 0}, {"image_grid", 0}, {"view_xview", 0}, {"view_yview", 0},
    {"volume", 0}, {"difficulty", 0}, {"cheat", 0}, {"p_l", 0}, {"back", 0}, {"fore", 0},
    {"scale", 0}, {"first", 0}, {"win", 0}, {"room", 0}, {"menu_id_1", 0}, {"menu_id_2", 0},
    {"menu_id_3", 0}, {"menu_id_4", 0}, {"gfx_sides_x", 0}, {"gfx_sides_target", 0},
    {"mouse_x", 0}, {"last_x", 0}, {"mouse_y", 0}, {"last_y", 0}, {"control_type", 0},
    {"menu_at", 0}, {"menu_highlight", 0}, {"menu_sway_x", 0}, {"menu_sway_dir", 0},
    {"room_width", 0}, {"splash", 0}, {"heli_image", 0}, {"boom_time", 0}, {"win_x", 0},
    {"win_y", 0}, {"win_lower", 0}, {"bomb_alpha", 0}, {"info_x", 0}, {"info_x_target", 0},
    {"info_1", 0}, {"info_2", 0}, {"cloud_x", 0}, {"cloud_y", 0}, {"cloud_speed", 0},
    {"cloud_scale", 0}, {"cloud_alpha", 0}, {"shake_y", 0}, {"spr_panel", 0}, {"panel_image", 0},
    {"go", 0}, {"wait", 0}, {"display_panel", 0}, {"bomb_y", 0}, {"bomb_fall", 0},
    {"bomb_speed", 0}, {"land_image", 0}, {"panel_y", 0}, {"panel_target", 0}, {"esc_time", 0},
    {"esc_dir", 0}, {"retrans", 0}, {"trans", 0}, {"trans_alpha", 0}, {"ded_sway", 0},
    {"ded_dir", 0}, {"ded_alpha", 0}, {"ded_show", 0}, {"ded_x", 0}, {"extra_damage", 0},
    {"propel", 0}, {"ded", 0}, {"sur_bubble_x", 0}, {"sur_bubble_y", 0}, {"panel_length", 0},
    {"panel_pos", 0}, {"panel_string", 0}, {"panel_match", 0}, {"intro_sequence", 0},
    {"intro_x", 0}, {"intro_y", 0}, {"release", 0}, {"above", 0}, {"escape", 0}, {"input", 0},
    {"intro", 0}, {"damage", 0}, {"damage_limit", 0}, {"rof", 0}, {"rof_i", 0}, {"room_height", 0},
    {"scroll_y", 0}, {"scroll_dir", 0}, {"exp_create", 0}, {"big_create", 0}, {"pocket_create", 0},
    {"solid_create", 0}, {"chain_create", 0}, {"obs_create", 0}, {"ran_x", 0}, {"ran_y", 0},
    {"ran_r", 0}, {"cha_x", 0}, {"cha_y", 0}, {"cha_dir", 0}, {"target_angle", 0},
    {"current_angle", 0}, {"cha_hspeed", 0}, {"cha_vspeed", 0}, {"alarm", 0},
    {"background_visible", 0}, {"background_color", 0}, {"bigrock_x", 0}, {"bigrock_y", 0},
    {"bigrock_fall", 0}, {"bigrock_speed", 0}, {"exprock_x", 0}, {"exprock_y", 0},
    {"exprock_hp", 0}, {"exprock_fall", 0}, {"exprock_speed", 0}, {"chain_x", 0}, {"chain_y", 0},
    {"missile_id", 0}, {"missile_angle", 0}, {"missile_x", 0}, {"missile_y", 0},
    {"missile_image", 0}, {"part_x", 0}, {"part_y", 0}, {"part_xvar", 0}, {"part_yvar", 0},
    {"part_type", 0}, {"part_alpha", 0}, {"part_alphavar", 0}, {"part_bounce", 0},
    {"part_flip", 0}, {"part_xscale", 0}, {"part_yscale", 0}, {"part_rot", 0}, {"part_rotvar", 0},
    {"check_grid", 0}, {"hp_grid", 0}, {"cursor_sprite", 0}, {"view_angle", 0},
};

// A routine's index is its place in this table: index 3 is ds_list_create. Inserting or moving a
// name shifts every routine after it.
NameRecord builtinRecords[] = {
    {"keyboard_check_pressed", 0}, {"audio_play_sound", 0}, {"audio_stop_all", 0},
    {"ds_list_create", 0}, {"ds_list_add", 0}, {"event_perform", 0}, {"ds_grid_width", 0},
    {"ds_grid_height", 0}, {"ds_grid_destroy", 0}, {"ds_list_size", 0}, {"ds_list_set", 0},
    {"string_width", 0}, {"ds_list_find_value", 0}, {"mouse_check_button_pressed", 0},
    {"url_open", 0}, {"ds_list_replace", 0}, {"texture_set_interpolation", 0},
    {"window_set_size", 0}, {"ds_list_destroy", 0}, {"draw_set_colour", 0},
    {"draw_text_transformed", 0}, {"randomize", 0}, {"audio_stop_sound", 0}, {"string_length", 0},
    {"string", 0}, {"real", 0}, {"make_colour_rgb", 0}, {"ds_grid_clear", 0},
    {"ds_grid_set_disk", 0}, {"point_distance", 0}, {"ds_list_delete", 0}, {"audio_is_playing", 0},
    {"clamp", 0}, {"ds_list_clear", 0}, {"mouse_check_button", 0}, {"ds_grid_set_post", 0},
    {"ds_list_set_post", 0}, {"ds_grid_add_disk", 0}, {"draw_circle", 0}, {"draw_line_width", 0},
    {"draw_text", 0},
};

// Position of each built-in variable in the variable-name list.
constexpr int32_t builtinVariablePosition[] = {3, 4, 14, 21, 23, 30, 90, 109, 110, 111, 143, 144};
// Only the number of positions is checked here. A name inserted into the variable list before a
// built-in variable also means raising the positions behind it.
static_assert(sizeof(builtinVariablePosition) / sizeof(builtinVariablePosition[0]) == var::COUNT);

// The list of pointers to every record, closed by null, as the link record
// hands it over; made at compile time.
template <size_t N>
constexpr std::array<NameRecord*, N + 1> PointerList(NameRecord (&records)[N])
{
    // The braces set every pointer to null and the loop fills just the first N, so the last entry
    // stays null as the end mark.
    std::array<NameRecord*, N + 1> list{};
    for (size_t i = 0; i < N; ++i) list[i] = &records[i];
    return list;
}

// constinit makes the build fail unless the list is ready before any run-time initialiser, so code
// running that early already finds it complete.
constinit std::array variableList = PointerList(variableRecords);
constinit std::array builtinList = PointerList(builtinRecords);
// 145 variable names and 41 routine names, each plus the closing null; adding a name means
// changing its number here.
static_assert(variableList.size() == 146 && builtinList.size() == 42);

} // namespace

// The index must lie from 0 to var::COUNT - 1, as it is used unchecked. Index 2, for example,
// gives position 14, the record of "room".
int32_t VariableId(int32_t builtinVariable)
{
    return variableRecords[builtinVariablePosition[builtinVariable]].id;
}

int32_t BuiltinId(int32_t builtinRoutine)
{
    return builtinRecords[builtinRoutine].id;
}

// The records stay owned by this table and last as long as the program. The pointers are not
// const, so an id written through one is what VariableId returns from then on.
NameRecord** VariableNameList()
{
    return variableList.data();
}

// No length comes with the list; a reader walks it until the null.
NameRecord** BuiltinNameList()
{
    return builtinList.data();
}

} // namespace Game
