// Resource indices of the game's data file. The asset build writes the
// resources at these indices and the compiled routines name them by index.
#pragma once

#include <cstdint>

namespace Game {

namespace object {
enum : int32_t { obj_constant, obj_menu, obj_main, COUNT };
} // namespace object

namespace room {
enum : int32_t { room_main, COUNT };
} // namespace room

// Indices without a name here hold no sprite.
namespace sprite {
enum : int32_t {
    spr_titleoverlay = 0,
    spr_character = 1,
    spr_sand = 3,
    spr_obsidian = 4,
    spr_bigrock = 5,
    spr_exp_rock = 6,
    spr_bubble = 7,
    spr_fleck = 8,
    spr_grain = 9,
    spr_missile = 12,
    spr_panel_ui = 13,
    spr_heli = 16,
    spr_menu_cursor = 17,
    spr_game_cursor = 18,
    spr_dirt = 19,
    spr_rock = 20,
    spr_landhole = 21,
    spr_bomb = 22,
    spr_panel_start = 23,
    spr_panel_escape = 24,
    spr_backg = 25,
    spr_cloud = 26,
    COUNT
};
} // namespace sprite

namespace background {
enum : int32_t { bg_lava, fg_lava, COUNT };
} // namespace background

namespace font {
enum : int32_t { font_main, font_ingame, COUNT };
} // namespace font

namespace sound {
enum : int32_t {
    snd_1,
    snd_2,
    snd_3,
    sfx_0,
    sfx_1,
    sfx_2,
    sfx_3,
    sfx_4,
    sfx_5,
    sfx_6,
    sfx_7,
    sfx_8,
    sfx_9,
    sfx_inloop,
    sfx_heli,
    sfx_ded,
    sfx_collide,
    sfx_ex_1,
    sfx_ex_2,
    sfx_ex_3,
    sfx_shoot,
    sfx_splash,
    sfx_hugeaf,
    sfx_propel,
    sfx_ting,
    sfx_nope,
    sfx_heliaway,
    snd_1_edit,
    vo_title,
    vo_codes,
    vo_win,
    COUNT
};
} // namespace sound
static_assert(sound::COUNT == 31);

} // namespace Game
