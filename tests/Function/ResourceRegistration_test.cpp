// The order, argument counts and flags of the resource group's names (their
// table indices are what compiled code calls): the 195 of a data file of
// format version 800 and major version 1, and the rows that the older format
// and the newer major version change.
#include "Function/Function_Resource.h"
#include "Function/GraphicsCall.h"
#include "Option/Option_Header.h"

#include <iterator>

namespace ResourceRegistrationTests {

// Holds the registered names, argument counts and flags of the resource group against a written
// list, and checks how the rows differ for other format and major versions. RegisterFor fills the
// emptied table under the wanted version settings and then sets those back, so a test inspects the
// table afterwards through At, by position, or CountOf, by name. Both rest on Builtin_GetInfo. The
// tests share the one global table, and each empties it when done.
struct Registration {
    const char* name;
    // The number of arguments registered for the name, with -1 for script_execute, which takes a
    // varying number.
    int count;
    // Written as 0 or 1 to keep the rows short and turned into a bool for the comparison.
    int flag;
};

// Row i must describe id i, so sprite_name is 0, sprite_exists 1, and so on. A name put in or
// taken out moves the ids of the rows after it; a change here has to follow the order of
// registration and the total of 195 in the test below. Both spellings of a name, such as
// background_create_color and background_create_colour, take a row of their own.
const Registration kResource[] = {
    {"sprite_name", 1, 0}, {"sprite_exists", 1, 0}, {"sprite_get_name", 1, 0},
    {"sprite_get_number", 1, 0}, {"sprite_get_width", 1, 0}, {"sprite_get_height", 1, 0},
    {"sprite_get_transparent", 1, 0}, {"sprite_get_smooth", 1, 0}, {"sprite_get_preload", 1, 0},
    {"sprite_get_xoffset", 1, 0}, {"sprite_get_yoffset", 1, 0}, {"sprite_get_bbox_mode", 1, 0},
    {"sprite_get_bbox_left", 1, 0}, {"sprite_get_bbox_right", 1, 0}, {"sprite_get_bbox_top", 1, 0},
    {"sprite_get_bbox_bottom", 1, 0}, {"sprite_get_precise", 1, 0}, {"sprite_collision_mask", 9, 0},
    {"sprite_set_cache_size", 2, 0}, {"sprite_set_cache_size_ext", 3, 0}, {"font_set_cache_size", 2, 0},
    {"sprite_get_tpe", 2, 0}, {"sprite_set_offset", 3, 1}, {"sprite_set_bbox_mode", 2, 1},
    {"sprite_set_bbox", 5, 1}, {"sprite_set_precise", 2, 1}, {"sprite_set_alpha_from_sprite", 2, 1},
    {"sprite_add", 6, 1}, {"sprite_create_from_screen", 8, 1}, {"sprite_add_from_screen", 7, 1},
    {"sprite_create_from_surface", 9, 1}, {"sprite_add_from_surface", 8, 1}, {"sprite_replace", 7, 1},
    {"sprite_add_sprite", 1, 1}, {"sprite_replace_sprite", 2, 1}, {"sprite_save_strip", 2, 1},
    {"sprite_delete", 1, 1}, {"sprite_duplicate", 1, 1}, {"sprite_assign", 2, 1},
    {"sprite_merge", 2, 1}, {"sprite_save", 3, 1}, {"sprite_prefetch", 1, 1},
    {"sprite_prefetch_multi", 1, 1}, {"sprite_flush", 1, 1}, {"sprite_flush_multi", 1, 1},
    {"background_name", 1, 0}, {"background_exists", 1, 0}, {"background_get_name", 1, 0},
    {"background_get_width", 1, 0}, {"background_get_height", 1, 0}, {"background_get_transparent", 1, 0},
    {"background_get_smooth", 1, 0}, {"background_get_preload", 1, 0}, {"background_set_alpha_from_background", 2, 1},
    {"background_create_color", 3, 1}, {"background_create_colour", 3, 1}, {"background_replace", 4, 1},
    {"background_create_from_screen", 6, 1}, {"background_create_from_surface", 7, 1}, {"background_create_gradient", 5, 1},
    {"background_add", 3, 1}, {"background_add_background", 1, 1}, {"background_replace_background", 2, 1},
    {"background_delete", 1, 1}, {"background_duplicate", 1, 1}, {"background_assign", 2, 1},
    {"background_save", 2, 1}, {"background_prefetch", 1, 1}, {"background_prefetch_multi", 1, 1},
    {"background_flush", 1, 1}, {"background_flush_multi", 1, 1}, {"sound_name", 1, 0},
    {"sound_exists", 1, 0}, {"sound_get_name", 1, 0}, {"sound_get_kind", 1, 0},
    {"sound_get_preload", 1, 0}, {"sound_discard", 1, 0}, {"sound_restore", 1, 0},
    {"sound_add", 3, 1}, {"sound_replace", 4, 1}, {"sound_delete", 1, 1},
    {"audio_delete", 1, 1}, {"font_name", 1, 0}, {"font_exists", 1, 0},
    {"font_get_name", 1, 0}, {"font_get_fontname", 1, 0}, {"font_get_size", 1, 0},
    {"font_get_bold", 1, 0}, {"font_get_italic", 1, 0}, {"font_get_first", 1, 0},
    {"font_get_last", 1, 0}, {"font_add", 6, 1}, {"font_replace", 7, 1},
    {"font_add_sprite", 4, 1}, {"font_add_sprite_ext", 4, 1}, {"font_replace_sprite", 5, 1},
    {"font_replace_sprite_ext", 5, 1}, {"font_delete", 1, 1}, {"script_name", 1, 0},
    {"script_exists", 1, 0}, {"script_get_name", 1, 0}, {"script_get_text", 1, 0},
    {"script_execute", -1, 0}, {"path_name", 1, 0}, {"path_exists", 1, 0},
    {"path_get_name", 1, 0}, {"path_get_length", 1, 0}, {"path_get_time", 2, 0},
    {"path_get_kind", 1, 0}, {"path_get_closed", 1, 0}, {"path_get_precision", 1, 0},
    {"path_get_number", 1, 0}, {"path_get_point_x", 2, 0}, {"path_get_point_y", 2, 0},
    {"path_get_point_speed", 2, 0}, {"path_get_x", 2, 0}, {"path_get_y", 2, 0},
    {"path_get_speed", 2, 0}, {"path_set_kind", 2, 1}, {"path_set_closed", 2, 1},
    {"path_set_precision", 2, 1}, {"path_add", 0, 1}, {"path_duplicate", 1, 1},
    {"path_assign", 2, 1}, {"path_append", 2, 1}, {"path_delete", 1, 1},
    {"path_add_point", 4, 1}, {"path_insert_point", 5, 1}, {"path_change_point", 5, 1},
    {"path_delete_point", 2, 1}, {"path_clear_points", 1, 1}, {"path_reverse", 1, 1},
    {"path_mirror", 1, 1}, {"path_flip", 1, 1}, {"path_rotate", 2, 1},
    {"path_rescale", 3, 1}, {"path_shift", 3, 1}, {"timeline_name", 1, 0},
    {"timeline_exists", 1, 0}, {"timeline_get_name", 1, 0}, {"timeline_add", 0, 1},
    {"timeline_delete", 1, 1}, {"timeline_moment_clear", 2, 1}, {"timeline_clear", 1, 1},
    {"timeline_moment_add", 3, 1}, {"timeline_moment_add_script", 3, 1}, {"timeline_size", 1, 1},
    {"timeline_max_moment", 1, 1}, {"object_name", 1, 0}, {"object_exists", 1, 0},
    {"object_get_name", 1, 0}, {"object_get_sprite", 1, 0}, {"object_get_solid", 1, 0},
    {"object_get_visible", 1, 0}, {"object_get_depth", 1, 0}, {"object_set_depth", 2, 1},
    {"object_get_persistent", 1, 0}, {"object_get_mask", 1, 0}, {"object_get_parent", 1, 0},
    {"object_get_physics", 1, 0}, {"object_is_ancestor", 2, 0}, {"object_set_sprite", 2, 1},
    {"object_set_solid", 2, 1}, {"object_set_visible", 2, 1}, {"object_set_persistent", 2, 1},
    {"object_set_mask", 2, 1}, {"object_set_parent", 2, 1}, {"object_set_collisions", 2, 1},
    {"object_add", 0, 1}, {"object_delete", 1, 1}, {"object_event_clear", 3, 1},
    {"object_event_add", 4, 1}, {"room_name", 1, 0}, {"room_exists", 1, 0},
    {"room_get_name", 1, 0}, {"room_set_width", 2, 1}, {"room_set_height", 2, 1},
    {"room_set_caption", 2, 1}, {"room_set_persistent", 2, 1}, {"room_set_code", 2, 1},
    {"room_set_background_color", 3, 1}, {"room_set_background_colour", 3, 1}, {"room_set_background", 12, 1},
    {"room_set_view", 16, 1}, {"room_set_view_enabled", 2, 1}, {"room_add", 0, 1},
    {"room_duplicate", 1, 1}, {"room_assign", 2, 1}, {"room_instance_add", 4, 1},
    {"room_instance_clear", 1, 1}, {"room_tile_add", 9, 1}, {"room_tile_add_ext", 12, 1},
    {"room_tile_clear", 1, 1}, {"asset_get_index", 1, 1}, {"asset_get_type", 1, 1},
};

// Receives what Builtin_GetInfo reports for an id. The starting values show through if nothing is
// written, and the comparison with an expected row then fails.
struct Registered {
    const char* name = nullptr;
    // -2 appears in no expected row, while -1 does, so an entry that was not filled in cannot pass
    // for script_execute.
    int count = -2;
    bool flag = false;
};

// Asks by position and passes null for the routine, which these tests don't compare. The result of
// Builtin_GetInfo is not looked at; an id must therefore come from a checked count or from
// Builtin_Find.
Registered At(int index)
{
    Registered r;
    Builtin_GetInfo(index, &r.name, nullptr, &r.count, &r.flag);
    return r;
}

// Gives the argument count of a name, or -100 when the name is not registered. Since -100 is no
// real count and differs from the -1 of a varying number, one table of expectations can hold
// present and absent names alike.
int CountOf(const char* name)
{
    int id = -1;
    return Builtin_Find(name, &id) ? At(id).count : -100;
}

// Registers the group for a format version and a major version above 1 or not.
void RegisterFor(int32_t formatLevel, bool newBehaviour)
{
    // The old rows go first, so that ids start at 0 and Builtin_Count covers this registration
    // alone. The two settings must be in place before Resource_RegisterBuiltins, which picks its
    // rows by them.
    Builtin_FreeAll();
    g_FormatLevel = formatLevel;
    g_NewBehaviour = newBehaviour;
    Resource_RegisterBuiltins();
    // Puts back 800 and false as fixed values, not what was set before the call. After the return
    // the table may therefore stand for another version than the settings say.
    g_FormatLevel = 800;
    g_NewBehaviour = false;
}


TEST(ResourceRegistration, NamesInOrderWithCountsAndFlags)
{
    RegisterFor(800, false);
    // Asserted before the loop, since with a row too few or too many the positions below would no
    // longer match and one difference would be reported many times.
    ASSERT_EQ(Builtin_Count(), 195);
    for (int i = 0; i < int(std::size(kResource)); ++i) {
        const Registered r = At(i);
        // Comparing by position also catches two rows that changed places, which a lookup by name
        // would miss.
        EXPECT_STREQ(r.name, kResource[i].name) << "at " << i;
        EXPECT_EQ(r.count, kResource[i].count) << kResource[i].name;
        EXPECT_EQ(r.flag, kResource[i].flag != 0) << kResource[i].name;
    }
    Builtin_FreeAll();
}

TEST(ResourceRegistration, OlderFormatTakesTheOlderCountsAndRows)
{
    RegisterFor(700, false);
    // One row fewer in total, though more than one changes: the four names ending in _alpha below
    // are not among the 195, so at least five of those must be gone for 195 + 4 - 5 = 194.
    EXPECT_EQ(Builtin_Count(), 194);
    // Counts go both ways in the older format: sprite_add takes 8 arguments instead of 6, but
    // sprite_add_from_screen 5 instead of 7. A count of -100 marks a name that must be absent.
    const struct {
        const char* name;
        int count;
    } rows[] = {
        {"sprite_add", 8},           {"sprite_create_from_screen", 10}, {"sprite_add_from_screen", 5},
        {"sprite_create_from_surface", 11}, {"sprite_add_from_surface", 6}, {"sprite_replace", 9},
        {"sprite_add_alpha", 6},     {"sprite_replace_alpha", 7},       {"sprite_add_sprite", -100},
        {"sprite_save_strip", -100}, {"background_create_color", 4},    {"background_add", 4},
        {"background_add_alpha", 2}, {"background_replace_alpha", 3},   {"background_add_background", -100},
    };
    for (const auto& row : rows) EXPECT_EQ(CountOf(row.name), row.count) << row.name;
    Builtin_FreeAll();
}

TEST(ResourceRegistration, MajorVersionTwoSwapsTheDepthRowsForTheCameraRow)
{
    RegisterFor(800, true);
    // Two depth rows leave and one camera row comes: 195 - 2 + 1 = 194.
    EXPECT_EQ(Builtin_Count(), 194);
    EXPECT_EQ(CountOf("object_get_depth"), -100);
    EXPECT_EQ(CountOf("object_set_depth"), -100);
    EXPECT_EQ(CountOf("room_get_camera"), 2);
    // If neither name were found, both would stay -1 and the comparison of -1 with 0 would fail,
    // so the lookups need no check of their own.
    int camera = -1, tileClear = -1;
    Builtin_Find("room_get_camera", &camera);
    Builtin_Find("room_tile_clear", &tileClear);
    // The camera row has to follow room_tile_clear directly, ahead of the asset rows. With two
    // rows gone before them and one put in, asset_get_index and asset_get_type end up one id lower
    // than in kResource.
    EXPECT_EQ(camera, tileClear + 1);
    Builtin_FreeAll();
}

// A call with fewer arguments than a routine always reads is refused, so no
// routine reads past the argument array.
TEST(ResourceRegistration, FewerArgumentsThanReadAreRefused)
{
    RegisterFor(800, false);
    // The refusal is read from g_error, so the error state is set up before the call and shut down
    // after the message has been compared.
    Error_Init();
    // Three arguments are given where this format registers eight. The refusal names the routine
    // and the result stays undefined.
    Value result = CallNamed("sprite_create_from_screen", {Real(0), Real(0), Real(8)});
    EXPECT_EQ(ValueKind(result.v), VALUE_UNDEFINED);
    EXPECT_NE(g_error.last.find("sprite_create_from_screen() - wrong number of arguments"),
              std::string::npos);
    Error_Shutdown();
    Builtin_FreeAll();
}

} // namespace ResourceRegistrationTests
