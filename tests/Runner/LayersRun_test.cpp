// The layer, tilemap and cell built-ins end to end: a game of the layer
// runtime whose room has a background, a tilemap and an asset layer, and
// whose room creation code (bytecode, run by loomwright-runner) prints what
// the built-ins answer; their runner-log lines for cells and layers that are
// not there.
#include "Runner/BytecodeGame.h"

#include <initializer_list>

namespace LayersRunTests {

using BytecodeGame::Game;
using DataFile::RoomLayerSpec;

// Assembler text of an expression that leaves one value on the stack.
struct Expr {
    // Pieces join as plain text, so each must end in a newline and leave exactly one value of the
    // variable type. Call counts its arguments from its list, not from this text, so a piece
    // leaving none or two would shift the arguments beneath it.
    std::string code;
};
// The cast keeps the low 32 bits, enough for the largest tile value used here, 0x30000007
// (805306375). The conversion after the push is needed because built-ins take their arguments as
// variables.
Expr I(int64_t v)
{
    return {" push.i " + std::to_string(int32_t(v)) + "\n conv.i.v\n"};
}
Expr D(double v)
{
    // std::to_string writes six decimals, so 179.9 becomes 179.900000 and anything finer is lost.
    return {" push.d " + std::to_string(v) + "\n conv.d.v\n"};
}
Expr S(const std::string& text)
{
    // The text goes between the quotes unescaped, so it must not contain a double quote itself.
    return {" push.s \"" + text + "\"\n conv.s.v\n"};
}
Expr G(const std::string& name)
{
    // No conversion follows, as a global is already pushed as a variable. Keep must have stored
    // the name earlier in the same code.
    return {" push.v global." + name + "\n"};
}
// A call leaves its result on the stack as one value, so it can itself be an argument, as in
// tile_get_empty of tile_set_empty.
Expr Call(const std::string& routine, std::initializer_list<Expr> args)
{
    std::string code;
    // The last argument is pushed first, so that the first ends on top of the stack.
    // Call("tilemap_get", {I(1), I(10), I(0)}) pushes 0, 10, then 1, and ends with "call.i
    // tilemap_get 3". Nested calls among the arguments therefore also run from last to first.
    for (auto a = std::rbegin(args); a != std::rend(args); ++a) code += a->code;
    return {code + " call.i " + routine + " " + std::to_string(args.size()) + "\n"};
}
// Adds one line to what the game prints, so the number of Print calls must match the number of
// expected lines.
std::string Print(const Expr& e)
{
    return BytecodeGame::Printed(e.code);
}
// For calls made for their effect: the result must still leave the stack, or it would lie under
// the values of the code that follows.
std::string Do(const Expr& e)
{
    return BytecodeGame::Dropped(e.code);
}
// Stores the value instead of printing it, so later code can use an id through G without the test
// having to know its number.
std::string Keep(const std::string& name, const Expr& e)
{
    return e.code + " pop.v.v global." + name + "\n";
}

Game LayeredGame()
{
    Game game;
    game.major = 2;
    // This is tile set 0, the index the Ground layer and layer_tilemap_create refer to. Its tiles
    // are 16 pixels wide, which the pixel-to-cell checks depend on.
    game.backgrounds = {DataFile::TileSet("ts_ground", -1, 16, 4, 4)};
    DataFile::ObjectSpec object;
    object.name = "obj_actor";
    // As the one object it has index 0, which the tests pass as the last argument of
    // instance_create_layer and instance_create_depth.
    game.objects = {object};

    RoomLayerSpec background;
    background.name = "Background";
    background.id = 1;
    background.depth = 100;
    RoomLayerSpec ground;
    ground.name = "Ground";
    ground.id = 2;
    ground.type = RoomLayerSpec::TILEMAP;
    ground.depth = 50;
    // With 10 columns of 16 pixels the map spans x from 20 up to, but not including, 180. Pixel
    // 179.9 is in column 9, since 159.9 / 16 is just under 10, while 19.9 and 180 lie outside and
    // answer -1.
    ground.xOffset = 20;
    ground.tileset = 0;
    ground.width = 10, ground.height = 5;
    // One cell for each place in the grid, 10 * 5 = 50, so a change of width or height has to
    // change this count too. All start as 0, which is what an untouched cell reads back.
    ground.cells.assign(50, 0);
    RoomLayerSpec assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = RoomLayerSpec::ASSETS;
    DataFile::RoomLayerSpriteSpec flag;
    flag.name = "Flag";
    assets.sprites = {flag};
    // The order decides the element ids the tests use as plain numbers: background 0, tilemap 1,
    // flag 2. Adding or moving a layer with elements would renumber them. The layer ids 1 to 3 are
    // set above, so the next layer created gets 4.
    game.layers = {background, ground, assets};
    return game;
}

TEST(LayersRun, LayerTilemapAndCellBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game = LayeredGame();
    // Element ids in load order: the background 0, the tilemap 1, the sprite 2.
    game.code = ".code room_create\n" +
                Print(Call("layer_get_id", {S("GROUND")})) +
                Print(Call("layer_tilemap_get_id", {S("Ground")})) +
                Print(Call("layer_create", {I(-10), S("Front")})) +
                Print(Call("layer_get_depth", {S("front")})) +
                Do(Call("tilemap_set", {I(1), Call("tile_set_mirror", {I(3), I(1)}), I(2), I(1)})) +
                Print(Call("tilemap_get", {I(1), I(2), I(1)})) +
                Print(Call("tilemap_get", {I(1), I(10), I(0)})) +
                Do(Call("tilemap_set", {I(1), I(4), I(0), I(0)})) +
                Print(Call("tilemap_get", {I(1), I(0), I(0)})) +
                Print(Call("tilemap_get_cell_x_at_pixel", {I(1), D(20), D(0)})) +
                Print(Call("tilemap_get_cell_x_at_pixel", {I(1), D(179.9), D(0)})) +
                Print(Call("tilemap_get_cell_x_at_pixel", {I(1), D(180), D(0)})) +
                Print(Call("tilemap_get_cell_x_at_pixel", {I(1), D(19.9), D(0)})) +
                Print(Call("tile_set_index", {I(0x30000005), I(7)})) +
                Print(Call("tile_get_empty", {Call("tile_set_empty", {I(0x30000007)})})) +
                Print(Call("tile_set_rotate", {I(0), I(1)})) +
                Print(Call("tilemap_get_global_mask", {})) +
                Print(Call("layer_sprite_get_id", {S("Assets"), S("flag")})) +
                Do(Call("layer_sprite_blend", {I(2), I(-1)})) +
                Print(Call("layer_sprite_get_blend", {I(2)})) +
                Print(Call("layer_background_get_id", {S("Background")})) +
                Do(Call("layer_background_blend", {I(0), I(-1)})) +
                Print(Call("layer_background_get_blend", {I(0)})) +
                Keep("actor", Call("instance_create_layer", {I(5), I(5), S("Assets"), I(0)})) +
                Print(Call("layer_has_instance", {S("Assets"), G("actor")})) +
                Do(Call("layer_add_instance", {S("Front"), G("actor")})) +
                Print(Call("layer_has_instance", {S("Assets"), G("actor")})) +
                Print(Call("layer_has_instance", {S("Front"), G("actor")})) +
                Print(Call("layer_get_element_type", {I(1)})) +
                Print(Call("layer_get_depth", {S("nothing")})) + " exit.i\n";
    // Must be the same name as the .code label above, as this is what makes the room run that
    // code.
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Names match whatever their case: "GROUND" finds layer 2. The mirrored tile 3 reads back as
    // 268435456 + 3, and setting index 7 in 0x30000005 keeps the high bits, giving 0x30000007 or
    // 805306375. Column 10 of a 10-wide map answers -1, and the refused tile 4 leaves its cell at
    // 0. A blend of -1 comes back as 4294967295 from the sprite but as -1 from the background.
    // After the actor moves to Front, Assets answers -1 for it, not 0.
    EXPECT_EQ(run.Printed(), "2\n1\n4\n-10\n268435459\n-1\n0\n0\n9\n-1\n-1\n805306375\n1\n1073741824\n2147483647\n"
                             "2\n4294967295\n0\n-1\n1\n-1\n1\n5\n-1\n")
        << run.log;
    // These come from the calls made wrong on purpose: reading column 10, setting tile 4 and
    // asking for the depth of "nothing". The game carries on after each, so the log is where the
    // reason shows.
    for (const char* line : {"tilemap_get() - x coordinate larger than tilemap width",
                             "tilemap_set() - tile index outside tile set count",
                             "layer_get_depth() - layer not found in current room"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
}

// Each row: what the code does, then what it prints. The elements of the
// room: the background 0, the tilemap 1 (Ground, x offset 20), the flag 2.
TEST(LayersRun, TheFieldsOfLayersAndElementsReadBackWhatWasSet)
{
    struct Row {
        // Has to print exactly one line, whatever else it does, or the lines of the rows after it
        // no longer match.
        std::string code;
        const char* printed;
    };
    // Layers are passed here by name. An id works as well: the begin script is set on "Assets" and
    // read back from layer 3.
    const Expr assets = S("Assets"), background = S("Background");
    // The rows share one running room, so their order matters. L, b, s, t and m are created in one
    // row and used in later ones, and the flag must have moved to L before layer_sprite_exists
    // finds it there. Some answers differ between similar calls: 0.3 as visible reads back as 0
    // for a background but 1 for a tile, and tilemap_clear stores 99 although tilemap_set refuses
    // 4. The layer "Template" exists just while room 0 is the target, so it does not join the
    // running room.
    const Row rows[] = {
        {Do(Call("layer_x", {assets, D(12.5)})) + Print(Call("layer_get_x", {assets})), "12.50"},
        {Do(Call("layer_hspeed", {assets, I(3)})) + Print(Call("layer_get_hspeed", {assets})), "3"},
        {Print(Call("layer_get_vspeed", {S("nothing")})), "0"},
        {Do(Call("layer_set_visible", {assets, I(0)})) + Print(Call("layer_get_visible", {assets})), "0"},
        {Do(Call("layer_script_begin", {assets, I(7)})) + Print(Call("layer_get_script_begin", {I(3)})), "7"},
        {Print(Call("layer_get_script_end", {assets})), "-1"},
        {Do(Call("layer_shader", {assets, I(2)})) + Print(Call("layer_get_shader", {assets})), "2"},
        {Print(Call("layer_exists", {I(2)})), "1"},
        {Print(Call("layer_exists", {S("zzz")})), "0"},
        {Print(Call("layer_get_name", {I(3)})), "Assets"},
        {Print(Call("array_length_1d", {Call("layer_get_all", {})})), "3"},
        {Do(Call("instance_create_depth", {I(0), I(0), I(7), I(0)})) +
             Print(Call("array_length_1d", {Call("layer_get_all", {})})),
         "3"},
        {Print(Call("array_length_1d", {Call("layer_get_all_elements", {assets})})), "1"},
        {Print(Call("layer_get_element_layer", {I(2)})), "3"},
        {Keep("L", Call("layer_create", {I(5)})) + Do(Call("layer_element_move", {I(2), G("L")})) +
             Print(Call("layer_get_element_layer", {I(2)})),
         "5"}, // the depth's managed layer took id 4
        {Print(Call("layer_get_element_type", {I(0)})), "1"},
        {Do(Call("layer_background_visible", {I(0), D(0.3)})) + Print(Call("layer_background_get_visible", {I(0)})),
         "0"},
        {Do(Call("layer_background_change", {I(0), I(5)})) + Print(Call("layer_background_get_sprite", {I(0)})), "5"},
        {Do(Call("layer_background_htiled", {I(0), I(1)})) + Print(Call("layer_background_get_htiled", {I(0)})), "1"},
        {Do(Call("layer_background_xscale", {I(0), I(2)})) + Print(Call("layer_background_get_xscale", {I(0)})), "2"},
        {Do(Call("layer_background_alpha", {I(0), D(0.5)})) + Print(Call("layer_background_get_alpha", {I(0)})),
         "0.50"},
        {Do(Call("layer_background_speed", {I(0), I(4)})) + Print(Call("layer_background_get_speed", {I(0)})), "4"},
        {Print(Call("layer_background_exists", {background, I(0)})), "1"},
        {Print(Call("layer_background_exists", {background, I(1)})), "0"},
        {Keep("b", Call("layer_background_create", {background, I(3)})) +
             Print(Call("layer_background_get_sprite", {G("b")})),
         "3"},
        {Print(Call("layer_background_get_id", {background})), "0"},
        {Do(Call("layer_background_destroy", {G("b")})) + Print(Call("layer_background_exists", {background, G("b")})),
         "0"},
        {Do(Call("layer_sprite_x", {I(2), I(40)})) + Print(Call("layer_sprite_get_x", {I(2)})), "40"},
        {Do(Call("layer_sprite_angle", {I(2), I(90)})) + Print(Call("layer_sprite_get_angle", {I(2)})), "90"},
        {Print(Call("layer_sprite_exists", {G("L"), I(2)})), "1"},
        {Keep("s", Call("layer_sprite_create", {G("L"), I(1), I(2), I(0)})) +
             Print(Call("layer_sprite_get_y", {G("s")})),
         "2"},
        {Do(Call("layer_sprite_destroy", {G("s")})) + Print(Call("layer_sprite_exists", {G("L"), G("s")})), "0"},
        {Keep("t", Call("layer_tile_create", {assets, I(10), I(20), I(0), I(1), I(2), I(3), I(4)})) +
             Print(Call("layer_tile_exists", {G("t")})),
         "1"},
        {Print(Call("layer_tile_exists", {assets, G("t")})), "1"},
        {Print(Call("array_length_1d", {Call("layer_tile_get_region", {G("t")})})), "4"},
        {Do(Call("layer_tile_visible", {G("t"), D(0.3)})) + Print(Call("layer_tile_get_visible", {G("t")})), "1"},
        {Do(Call("layer_tile_blend", {G("t"), I(-1)})) + Print(Call("layer_tile_get_blend", {G("t")})),
         "4294967295"},
        {Print(Call("layer_tile_get_x", {G("t")})), "10"},
        {Do(Call("layer_tile_destroy", {G("t")})) + Print(Call("layer_tile_exists", {G("t")})), "0"},
        {Keep("m", Call("layer_tilemap_create", {assets, I(0), I(0), I(0), I(4), I(3)})) +
             Print(Call("tilemap_get", {G("m"), I(3), I(2)})),
         "0"},
        {Print(Call("tilemap_get_width", {G("m")})), "4"},
        {Print(Call("tilemap_get_tile_width", {G("m")})), "16"},
        {Do(Call("tilemap_x", {G("m"), I(8)})) + Print(Call("tilemap_get_x", {G("m")})), "8"},
        {Do(Call("tilemap_clear", {G("m"), I(99)})) + Print(Call("tilemap_get", {G("m"), I(1), I(1)})), "99"},
        {Do(Call("tilemap_set_mask", {G("m"), I(7)})) + Print(Call("tilemap_get_mask", {G("m")})), "7"},
        {Print(Call("tilemap_get_frame", {G("m")})), "0"},
        {Print(Call("layer_tilemap_exists", {assets, G("m")})), "1"},
        // Origin 8 + 12.5: the pixel 22 lies in column 0, 37 in row 2.
        {Do(Call("tilemap_set_at_pixel", {G("m"), I(2), I(22), I(0)})) +
             Print(Call("tilemap_get_at_pixel", {G("m"), I(22), I(0)})),
         "2"},
        {Print(Call("tilemap_get_cell_y_at_pixel", {G("m"), I(22), I(37)})), "2"},
        {Do(Call("tilemap_tileset", {G("m"), I(3)})) + Print(Call("tilemap_get_tileset", {G("m")})), "3"},
        {Do(Call("layer_tilemap_destroy", {G("m")})) + Print(Call("layer_tilemap_exists", {assets, G("m")})), "0"},
        // A negative size counts as 0: the cells always cover the grid.
        {Print(Call("tilemap_get_width", {Call("layer_tilemap_create", {assets, I(0), I(0), I(0), I(-3), I(2)})})),
         "0"},
        {Print(Call("tile_set_flip", {I(0), I(1)})), "536870912"},
        {Print(Call("tile_get_flip", {I(536870912)})), "1"},
        {Print(Call("tile_get_mirror", {I(268435456)})), "1"},
        {Print(Call("tile_get_index", {I(0x30000007)})), "7"},
        {Print(Call("tile_get_rotate", {I(0)})), "0"},
        {Do(Call("tilemap_set_global_mask", {I(524287)})) + Print(Call("tilemap_get_global_mask", {})), "524287"},
        {Do(Call("layer_set_target_room", {I(0)})) + Do(Call("layer_create", {I(3), S("Template")})) +
             Print(Call("layer_exists", {S("Template")})),
         "1"},
        {Print(Call("layer_get_target_room", {})), "0"},
        {Do(Call("layer_reset_target_room", {})) + Print(Call("layer_exists", {S("Template")})), "0"},
        {Do(Call("layer_force_draw_depth", {I(1), I(25)})) + Print(Call("layer_is_draw_depth_forced", {})), "1"},
        {Print(Call("layer_get_forced_depth", {})), "25"},
        {Do(Call("layer_depth", {S("Ground"), I(-5)})) + Print(Call("layer_get_depth", {S("Ground")})), "-5"},
        {Do(Call("layer_destroy", {G("L")})) + Print(Call("layer_exists", {G("L")})), "0"},
    };
    ScratchFolder folder;
    Game game = LayeredGame();
    // One code entry collects the rows, so the runner starts once for the whole table instead of
    // once per row.
    game.code = ".code room_create\n";
    std::string expected;
    // Code and expected text grow in the same pass, which keeps line n of the output belonging to
    // row n. After a mismatch, the first differing line points to the row to look at.
    for (const Row& row : rows) {
        game.code += row.code;
        expected += std::string(row.printed) + "\n";
    }
    // Added after the loop, since an exit inside a row would end the code before the remaining
    // rows ran.
    game.code += " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), expected) << run.log;
}

TEST(LayersRun, WrongArgumentCountsAreReportedAndThePresetResultStays)
{
    ScratchFolder folder;
    Game game = LayeredGame();
    // Call writes the length of its list as the argument count, so these really reach the
    // built-ins with 2, 2 and 0 arguments.
    game.code = ".code room_create\n" + Print(Call("layer_get_depth", {I(1), I(2)})) +
                Print(Call("tile_get_index", {I(1), I(2)})) + Print(Call("layer_create", {})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    // A wrong count is reported without ending the game, so the run still has to finish with 0.
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    // The report for tile_get_index carries the name tilemap_tile_get_index(), so the text to look
    // for differs from the name called. The three outputs are searched as one string, which leaves
    // open where a report appears.
    for (const char* text : {"layer_get_depth() - wrong number of arguments",
                             "tilemap_tile_get_index() - wrong number of arguments",
                             "layer_create() - must have at least 1 argument"})
        EXPECT_NE((printed + run.err + run.log).find(text), std::string::npos) << text << "\n" << printed << run.err;
}

} // namespace LayersRunTests
