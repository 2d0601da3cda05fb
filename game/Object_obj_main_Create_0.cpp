/*
 * Sets up one game, or the moving backdrop of the title menu. Slots first get neutral values; the
 * difficulty's row and title mode then overwrite some of them, so the order of the steps matters.
 * World generation fills fresh grids and rock lists, where a later write replaces an earlier one,
 * then clears the start and the bottom and calls scr_build. In the cloud and rock lists one index
 * stands for one cloud or rock, so the lists of a group have to grow and shrink together.
 */
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Instance.h"
#include "Function/Function_Math.h"
#include "Game_Code.h"
#include "Game_Routines.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace Game {

namespace {

// Shared target for the results of calls whose value isn't needed; nothing reads it.
ScratchValue scratch;

// What a difficulty sets: the hull's damage base, the code's length, the
// extra damage of contact, and the counts of what world generation places.
struct Difficulty {
    // damageBase is added to 10000 to give damage_limit: 20000 on easy, 16000 on normal, 14000 on
    // hard.
    double damageBase, panelLength, extraDamage;
    double expCreate, bigCreate, pocketCreate, solidCreate, chainCreate, obsCreate;
};
// The row's position is the difficulty's value, which DifficultyRow relies on.
constexpr Difficulty DIFFICULTIES[] = {
    {10000, 4, 0, 5, 12, 32, 14, 48, 24},
    {6000, 6, 128, 8, 25, 15, 24, 32, 32},
    {4000, 6, 256, 15, 40, 6, 128, 24, 40},
};

// The room covers 44 x 400 of the world's cells.
constexpr double ROOM_COLUMNS = 44, ROOM_ROWS = 400;

// Cell types.
constexpr double EMPTY = 0, DIRT = 1, SAND = 2, ROCK = 3, OBSIDIAN = 4, WALL = 5;

// One pass of world generation: `count` disks at random centres in the room,
// written into the type grid and the hit-point grid.
struct DiskPass {
    // Names the slot that holds the count, not the count itself; the slot must be filled before
    // the passes run.
    int32_t countSlot;
    // A radius is a random part up to radiusRange plus radiusMin, so the first pass makes disks of
    // radius 4 to 12.
    double radiusRange, radiusMin, type, hitPoints;
};
// The order decides who wins where disks overlap: a later pass overwrites an earlier one, so
// obsidian can cover a pocket but a pocket never cuts into obsidian.
constexpr DiskPass DISK_PASSES[] = {
    {slot::pocket_create, 8, 4, EMPTY, 0},
    {slot::solid_create, 6, 2, ROCK, 2},
    {slot::chain_create, 6, 2, SAND, 1},
    {slot::obs_create, 6, 2, OBSIDIAN, 9999},
};

// Rocks are kept away from the ship's start, cell (22, 22).
constexpr double START_CELL = 22, START_CLEARANCE = 32;

RValue priority = Real(5);
RValue looping = Real(1);
RValue buildFlag = Real(1), outside = Real(-1);
// Math_Choose takes pointers to values, so the ten digits exist as values of their own.
RValue digits[] = {Real(0), Real(1), Real(2), Real(3), Real(4), Real(5), Real(6), Real(7), Real(8), Real(9)};

// Makes an empty list for each slot named and leaves its handle in the slot; Append and the other
// list calls need that handle.
void CreateLists(CInstance* self, CInstance* other, std::initializer_list<int32_t> lists)
{
    for (int32_t list : lists) Call(self, other, Self(self, list), fn::ds_list_create);
}

// Every cell of a grid set to one value.
void ClearGrid(CInstance* self, CInstance* other, int32_t grid, double value)
{
    Temp v(value);
    Discard(scratch, self, other, fn::ds_grid_clear, Self(self, grid), v);
}

// A disk of cells given a type and hit points; its centre and radius are
// kept in ran_x, ran_y and ran_r first.
void Disk(CInstance* self, CInstance* other, double column, double row, double radius, double type,
          double hitPoints)
{
    // The slots are set before the calls because the calls take their centre and radius from them.
    SetSelf(self, slot::ran_x, column);
    SetSelf(self, slot::ran_y, row);
    SetSelf(self, slot::ran_r, radius);
    Temp t(type), hp(hitPoints);
    Discard(scratch, self, other, fn::ds_grid_set_disk, Self(self, slot::type_grid), Self(self, slot::ran_x),
            Self(self, slot::ran_y), Self(self, slot::ran_r), t);
    // The same disk goes into the second grid, which keeps a cell's hit points in step with its
    // type.
    Discard(scratch, self, other, fn::ds_grid_set_disk, Self(self, slot::hp_grid), Self(self, slot::ran_x),
            Self(self, slot::ran_y), Self(self, slot::ran_r), hp);
}

// Removes from a group of parallel rock lists (x and y lists first) every
// rock whose cell lies within the clearance of the start cell.
void ClearStart(CInstance* self, CInstance* other, std::initializer_list<int32_t> group)
{
    // The x and y lists are found by position, so a caller must name them first, in that order.
    const int32_t xs = group.begin()[0], ys = group.begin()[1];
    Temp i(0), size, x, y, start(START_CELL), distance;
    for (;;) {
        // The size is asked for again on each turn, since a deletion shortens the lists.
        Call(self, other, size, fn::ds_list_size, Self(self, xs));
        if (!Less(i.Real(), size.Real())) break;
        Call(self, other, x, fn::ds_list_find_value, Self(self, xs), i);
        Call(self, other, y, fn::ds_list_find_value, Self(self, ys), i);
        // Rock positions are in room units; dividing by CELL makes them comparable with the start
        // cell.
        ValueSetReal(x, x.Real() / CELL);
        ValueSetReal(y, y.Real() / CELL);
        Call(self, other, distance, fn::point_distance, x, y, start, start);
        // A distance of exactly 32 still counts as too near. At column 0, which is 22 columns off,
        // a rock goes if it is within about 23 rows of the start, so down to row 45.
        if (LessEqual(distance.Real(), START_CLEARANCE)) {
            // Deleting the same index from the whole group keeps its lists parallel. The index
            // stays put, because the next rock has moved into it.
            for (int32_t list : group) Discard(scratch, self, other, fn::ds_list_delete, Self(self, list), i);
        } else {
            ValueSetReal(i, i.Real() + 1);
        }
    }
}

// The secret code: digits are drawn until the number they spell has exactly
// `length` digits; a leading zero drops out of the number.
double DrawCode(CInstance* self, CInstance* other, double length)
{
    RValue* choices[] = {&digits[0], &digits[1], &digits[2], &digits[3], &digits[4],
                         &digits[5], &digits[6], &digits[7], &digits[8], &digits[9]};
    // The text is kept from turn to turn and grows by one digit each time. For length 4 the draws
    // 0, 4, 0, 7, 1 spell 0, 4, 40, 407 and 4071, and the fifth draw ends the loop.
    std::string text;
    Temp digit, textValue, number, spelled, spelledLength;
    do {
        Math_Choose(&digit, 10, choices);
        text += static_cast<char>('0' + ValueToInt32(digit));
        ValueSetString(textValue, text.c_str());
        // Turning the text into a number and back is what drops the leading zeros before the
        // digits are counted.
        Call(self, other, number, fn::real, textValue);
        Call(self, other, spelled, fn::string, number);
        Call(self, other, spelledLength, fn::string_length, spelled);
    } while (!Equal(spelledLength.Real(), length));
    // The code thus never starts with zero: a length of 4 gives 1000 to 9999.
    return number.Real();
}

// The difficulty's row: 0 easy, 1 normal, 2 hard; null for any other value.
const Difficulty* DifficultyRow(double difficulty)
{
    for (int i = 0; i < 3; ++i) {
        if (Equal(difficulty, i)) return &DIFFICULTIES[i];
    }
    return nullptr;
}

} // namespace

// obj_main's create event: one game set up by the difficulty (its variables,
// the secret code, the terrain with its rocks, sound and cursor). With the
// title menu present it sets up title mode instead: the field scrolls behind
// the menu and the ship waits out of sight.
void lwl_Object_obj_main_Create_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Create_0");
    frame.Line(1);
    // Seeds the random generator; without it each launch would repeat the same clouds, code and
    // terrain.
    Discard(scratch, self, other, fn::randomize);

    frame.Line(2);
    for (int32_t s : {slot::splash, slot::heli_image, slot::win_x, slot::win_y, slot::win_lower, slot::bomb_alpha,
                      slot::info_x, slot::info_x_target})
        SetSelf(self, s, 0);
    SetSelf(self, slot::boom_time, 1);
    ValueSetString(Self(self, slot::info_1), "");
    ValueSetString(Self(self, slot::info_2), "");
    CreateLists(self, other, {slot::cloud_x, slot::cloud_y, slot::cloud_speed, slot::cloud_scale, slot::cloud_alpha});

    frame.Line(3);
    const double roomWidth = BuiltinReal(self, var::room_width);
    const double roomHeight = BuiltinReal(self, var::room_height);
    // Cuts the random number to a whole one, so 3.7 + 8 gives 11 clouds; there are at least 8.
    const double clouds = std::trunc(RandomUpTo(8) + 8);
    for (double i = 0; Less(i, clouds); i += 1) {
        Append(self, other, slot::cloud_x, RandomUpTo(roomWidth));
        Append(self, other, slot::cloud_y, RandomUpTo(40));
        // Shifted to lie between -1 and 1, so speeds of either sign occur.
        Append(self, other, slot::cloud_speed, RandomUpTo(2) - 1);
        Append(self, other, slot::cloud_scale, RandomUpTo(0.25) + 1);
        Append(self, other, slot::cloud_alpha, RandomUpTo(0.5) + 0.2);
    }
    for (int32_t s : {slot::shake_y, slot::spr_panel, slot::panel_image, slot::go, slot::wait, slot::display_panel,
                      slot::bomb_y, slot::bomb_fall, slot::bomb_speed, slot::land_image})
        SetSelf(self, s, 0);

    frame.Line(4);
    const double viewY = BuiltinReal(self, var::view_yview, 0);
    // Panel and target start at the same height, so there is no distance between them to cover
    // yet.
    SetSelf(self, slot::panel_y, viewY + 128);
    SetSelf(self, slot::panel_target, viewY + 128);
    // Harder games get less time: 3600 on easy, 3000 on normal, 2400 on hard.
    SetSelf(self, slot::esc_time, 3600 - 600 * Setting(slot::difficulty));
    for (int32_t s : {slot::esc_dir, slot::retrans, slot::trans}) SetSelf(self, s, 0);
    SetSelf(self, slot::trans_alpha, 2);
    for (int32_t s : {slot::ded_sway, slot::ded_dir, slot::ded_show, slot::ded_x, slot::ded}) SetSelf(self, s, 0);
    SetSelf(self, slot::ded_alpha, -1);
    SetSelf(self, slot::extra_damage, 0);

    // The propeller's loop is started and stopped at once: the play loop
    // keeps its handle.
    frame.Line(5);
    Temp propeller(sound::sfx_propel);
    Call(self, other, Self(self, slot::propel), fn::audio_play_sound, propeller, priority, looping);
    Discard(scratch, self, other, fn::audio_stop_sound, Self(self, slot::propel));

    frame.Line(6);
    CreateLists(self, other, {slot::sur_bubble_x, slot::sur_bubble_y});

    frame.Line(7);
    // Looked up once and used twice: here for the limits and the code's length, and further down
    // for the world's counts, after those have been zeroed.
    const Difficulty* row = DifficultyRow(Setting(slot::difficulty));
    double damageBase = 0;
    if (row != nullptr) {
        damageBase = row->damageBase;
        SetSelf(self, slot::panel_length, row->panelLength);
        SetSelf(self, slot::extra_damage, row->extraDamage);
    }

    frame.Line(8);
    SetSelf(self, slot::panel_pos, 0);
    ValueSetString(Self(self, slot::panel_string), "");
    // Has to follow the row's values, because the number of digits is read back from panel_length.
    SetSelf(self, slot::panel_match, DrawCode(self, other, SelfReal(self, slot::panel_length)));

    frame.Line(9);
    const bool title = Instance_Exists(self, other, object::obj_menu);
    // intro_sequence and intro are opposites after this event: a game starts with 1 and 0, title
    // mode with 0 and 1.
    SetSelf(self, slot::intro_sequence, title ? 0 : 1);
    SetSelf(self, slot::intro_x, roomWidth + 256);
    SetSelf(self, slot::intro_y, 256);
    for (int32_t s : {slot::release, slot::escape, slot::input, slot::intro, slot::damage}) SetSelf(self, s, 0);
    SetSelf(self, slot::above, 1);
    SetSelf(self, slot::damage_limit, 10000 + damageBase);
    SetSelf(self, slot::rof, 20);
    ValueAssign(Self(self, slot::rof_i), Self(self, slot::rof));
    SetSelf(self, slot::scroll_y, roomHeight / 4);
    SetSelf(self, slot::scroll_dir, 1);
    // These zeros must come before the row's counts are stored; without a row they stay, and world
    // generation places no disks or rocks.
    for (int32_t s : {slot::exp_create, slot::big_create, slot::pocket_create, slot::solid_create,
                      slot::chain_create, slot::obs_create, slot::ran_x, slot::ran_y, slot::ran_r})
        SetSelf(self, s, 0);
    SetSelf(self, slot::cha_x, 320);
    SetSelf(self, slot::cha_y, 320);
    for (int32_t s : {slot::cha_dir, slot::target_angle, slot::current_angle, slot::cha_hspeed, slot::cha_vspeed})
        SetSelf(self, s, 0);

    frame.Line(10);
    // Runs after the defaults so that its values win: intro goes from 0 to 1 and cha_y from 320 to
    // -9999.
    if (Instance_Exists(self, other, object::obj_menu)) {
        SetSelf(self, slot::intro, 1);
        // The first turn of the title camera; alarm 0 sets itself again from then on.
        SetBuiltin(self, var::alarm, 1800, 0);
        SetSelf(self, slot::cha_y, -9999);
        for (int32_t layer = 0; layer < 6; ++layer) SetBuiltin(self, var::background_visible, 1, layer);
        Temp red(128), green(0), blue(0), colour;
        Call(self, other, colour, fn::make_colour_rgb, red, green, blue);
        SetBuiltin(self, var::background_color, colour.Real());
    }

    frame.Line(11);
    if (row != nullptr) {
        SetSelf(self, slot::exp_create, row->expCreate);
        SetSelf(self, slot::big_create, row->bigCreate);
        SetSelf(self, slot::pocket_create, row->pocketCreate);
        SetSelf(self, slot::solid_create, row->solidCreate);
        SetSelf(self, slot::chain_create, row->chainCreate);
        SetSelf(self, slot::obs_create, row->obsCreate);
    }

    frame.Line(12);
    CreateLists(self, other, {slot::bigrock_x, slot::bigrock_y, slot::bigrock_fall, slot::bigrock_speed});
    CreateLists(self, other, {slot::exprock_x, slot::exprock_y, slot::exprock_hp, slot::exprock_fall,
                              slot::exprock_speed});
    CreateLists(self, other, {slot::chain_x, slot::chain_y});
    CreateLists(self, other, {slot::missile_id, slot::missile_angle, slot::missile_x, slot::missile_y,
                              slot::missile_image});
    CreateLists(self, other, {slot::part_x, slot::part_y, slot::part_xvar, slot::part_yvar, slot::part_type,
                              slot::part_alpha, slot::part_alphavar, slot::part_bounce, slot::part_flip,
                              slot::part_xscale, slot::part_yscale, slot::part_rot, slot::part_rotvar});

    frame.Line(13);
    // The slots must hold the new grids before ClearGrid or Disk can use them.
    for (int32_t grid : {slot::type_grid, slot::check_grid, slot::image_grid, slot::rot_grid, slot::hp_grid})
        SetSelf(self, grid, DsGrid_Create(GRID_WIDTH, GRID_HEIGHT));
    ClearGrid(self, other, slot::check_grid, 0);
    // The ground state is solid dirt with 1 hit point per cell; the passes below carve and replace
    // parts of it.
    ClearGrid(self, other, slot::type_grid, DIRT);
    ClearGrid(self, other, slot::image_grid, 0);
    ClearGrid(self, other, slot::rot_grid, 0);
    ClearGrid(self, other, slot::hp_grid, 1);

    frame.Line(14);
    for (const DiskPass& pass : DISK_PASSES) {
        const double count = SelfReal(self, pass.countSlot);
        for (double i = 0; Less(i, count); i += 1) {
            const double column = RandomUpTo(ROOM_COLUMNS);
            const double row = RandomUpTo(ROOM_ROWS);
            const double radius = RandomUpTo(pass.radiusRange) + pass.radiusMin;
            Disk(self, other, column, row, radius, pass.type, pass.hitPoints);
        }
    }
    frame.Line(15);
    // Rocks may land anywhere in the room, the start included; ClearStart removes those
    // afterwards, so fewer than big_create can remain.
    for (double i = 0; Less(i, SelfReal(self, slot::big_create)); i += 1) {
        Append(self, other, slot::bigrock_x, RandomUpTo(roomWidth));
        Append(self, other, slot::bigrock_y, RandomUpTo(roomHeight));
        Append(self, other, slot::bigrock_fall, 0);
        Append(self, other, slot::bigrock_speed, 0);
    }
    frame.Line(16);
    for (double i = 0; Less(i, SelfReal(self, slot::exp_create)); i += 1) {
        Append(self, other, slot::exprock_x, RandomUpTo(roomWidth));
        Append(self, other, slot::exprock_y, RandomUpTo(roomHeight));
        Append(self, other, slot::exprock_hp, 2);
        Append(self, other, slot::exprock_fall, 0);
        Append(self, other, slot::exprock_speed, 0);
    }
    // The start and the bottom are cleared, and the bottom gets its walls.
    frame.Line(17);
    // Comes after the random passes, which could otherwise fill the start again. A radius of 32
    // around column 22 spans the room's 44 columns at that row.
    Disk(self, other, START_CELL, START_CELL, 32, EMPTY, 0);
    Disk(self, other, START_CELL, (roomHeight - 64) / CELL, 32, EMPTY, 0);
    // The walls come after the bottom is cleared, since that disk reaches past column 0 and would
    // wipe them out.
    Disk(self, other, 0, (roomHeight - 16) / CELL, 17, WALL, 99999);
    Disk(self, other, GRID_WIDTH, (roomHeight - 16) / CELL, 19, WALL, 99999);
    frame.Line(18);
    // Each call names the complete group; a list left out would no longer match the others by
    // index.
    ClearStart(self, other, {slot::bigrock_x, slot::bigrock_y, slot::bigrock_fall, slot::bigrock_speed});
    ClearStart(self, other, {slot::exprock_x, slot::exprock_y, slot::exprock_hp, slot::exprock_fall,
                             slot::exprock_speed});

    frame.Line(19);
    Temp width, height, built;
    Call(self, other, width, fn::ds_grid_width, Self(self, slot::type_grid));
    Call(self, other, height, fn::ds_grid_height, Self(self, slot::type_grid));
    // scr_build is called once the type and hit-point grids have their final contents, with -1
    // twice, the type grid's width and height, and a flag of 1.
    RValue* buildArgs[] = {&outside, &outside, &width, &height, &buildFlag};
    lwl_Script_scr_build(self, other, &built, 5, buildArgs);

    frame.Line(20);
    const bool soundOn = Equal(Setting(slot::volume), 1);
    const bool intro = Equal(SelfReal(self, slot::intro), 1);
    const bool won = Equal(Setting(slot::win), 1);
    // At most one of these two sounds starts: sfx_heli for a new game, sfx_heliaway after a win,
    // and neither in title mode.
    if (soundOn && !intro && !won) PlaySound(self, other, sound::sfx_heli, false);
    if (soundOn && !intro && won) PlaySound(self, other, sound::sfx_heliaway, false);
    if (intro) SetBuiltin(self, var::cursor_sprite, sprite::spr_menu_cursor);
    if (!intro && !won) {
        SetBuiltin(self, var::cursor_sprite, sprite::spr_game_cursor);
        // Music that is already running, be it snd_1 or the title's snd_1_edit, plays on instead
        // of being doubled by a second track.
        if (Equal(Setting(slot::volume), 1) && !IsPlaying(self, other, sound::snd_1) &&
            !IsPlaying(self, other, sound::snd_1_edit))
            PlaySound(self, other, sound::snd_1, true);
    }

    frame.Line(21);
    // After a win these replace the zeros set at the top.
    if (Equal(Setting(slot::win), 1)) {
        SetSelf(self, slot::win_x, roomWidth / 2);
        SetSelf(self, slot::win_y, 400);
    }
}

} // namespace Game
