// Calls of built-in routines with another number of arguments than the one
// they are registered with. No call path compares the two: a routine reads
// the arguments it was given and checks its own count where its definition
// says so. Each game is run by the built runner; the expected lines are
// worked out by hand from the routines' definitions.
#include "Stranger/StrangerForm.h"

#include <gtest/gtest.h>

namespace StrangerCallsTests {

using namespace Stranger;
using Lines = std::vector<std::string>;

// A one-room game whose room creation code is `code` (ended here); the
// room uses physics when asked.
Outcome PlayRoomCode(Code code, const std::vector<std::string>& strings, bool physics = false)
{
    code.Exit();
    Game game;
    game.strings = strings;
    game.variables = {{"buffer_width", -5, 0}};
    Room room;
    room.name = "rm_calls";
    room.creation = 0;
    room.physics = physics;
    game.rooms = {room};
    game.blocks = {code};
    game.entries = {{"lwl_Room_rm_calls_Create", 0}};
    Folder folder;
    return Play(folder, Build(game));
}

TEST(StrangerCalls, FewerArgumentsThanRegistered)
{
    Code code;
    // The GUI width follows the back buffer until a size is set; maximising
    // (registered with 2, taking up to four) makes it follow it again.
    code.Call("display_get_gui_width", 0).Pop(kGlobal, "buffer_width", kVar);
    code.Int(360).Int(640).Call("display_set_gui_size", 2).PopZ(kVar);
    code.Call("display_get_gui_width", 0).Print(); // 640
    code.Call("display_set_gui_maximise", 0).PopZ(kVar);
    code.Call("display_get_gui_width", 0).Push(kGlobal, "buffer_width").Compare(3, kVar, kVar).Conv(kInt32, kVar).Print(); // 1
    code.Int(360).Int(640).Call("display_set_gui_size", 2).PopZ(kVar);
    code.Int(2).Call("display_set_gui_maximise", 1).PopZ(kVar);
    code.Call("display_get_gui_width", 0).Push(kGlobal, "buffer_width").Compare(3, kVar, kVar).Conv(kInt32, kVar).Print(); // 1
    // Registered with one argument; without it, it writes its own text on
    // the runner's log and answers 0.
    code.Call("winphone_tile_title", 0).Print(); // 0
    code.Str(0).Print();
    const Outcome run = PlayRoomCode(code, {"done"});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"640", "1", "1", "0", "done"})) << run.log;
    EXPECT_NE(run.log.find("incorrect arguments to winphone_tile_title( title )\n"), std::string::npos) << run.log;
}

TEST(StrangerCalls, MoreArgumentsThanRegistered)
{
    // Each routine reads the arguments it knows, by position; the rest are
    // passed and released unread.
    Code code;
    code.Int(2).Int(1).Str(0).Call("show_debug_message", 3).PopZ(kVar); // "extra"
    code.Int(9).Str(1).Call("string_length", 2).Print();                // 4
    code.Int(5).Int(-3).Call("abs", 2).Print();                         // 3
    code.Str(2).Str(3).Call("winphone_tile_title", 2).Print();          // two arguments: its own text, 0
    const Outcome run = PlayRoomCode(code, {"extra", "abcd", "t", "u"});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"extra", "4", "3", "0"})) << run.log;
    EXPECT_NE(run.log.find("incorrect arguments to winphone_tile_title( title )\n"), std::string::npos) << run.log;
}

TEST(StrangerCalls, ParticleGroupShapesWithTheArgumentsTheyRead)
{
    // Registered with one argument more than they read. Group slots: the
    // first end finds no table and grows it to 1 (slot 0), the second grows
    // it to 3 (slot 1), the third takes the empty slot 2.
    Code code;
    auto begin = [&code] {
        // flags, group flags, x, y, angle, speeds x and y, angular speed,
        // colour, alpha, strength, category; the last argument goes first.
        const int16_t arguments[12] = {0, 0, 100, 100, 0, 0, 0, 0, 255, 1, 0, 0};
        for (int i = 11; i >= 0; --i) code.Int(arguments[i]);
        code.Call("physics_particle_group_begin", 12).PopZ(kVar);
    };
    begin();
    code.Int(8).Call("physics_particle_group_circle", 1).PopZ(kVar);
    code.Call("physics_particle_group_end", 0).Print(); // 0
    begin();
    code.Int(4).Int(6).Call("physics_particle_group_box", 2).PopZ(kVar);
    code.Call("physics_particle_group_end", 0).Print(); // 1
    begin();
    code.Call("physics_particle_group_polygon", 0).PopZ(kVar);
    code.Int(0).Int(0).Call("physics_particle_group_add_point", 2).PopZ(kVar);  // (0, 0)
    code.Int(0).Int(16).Call("physics_particle_group_add_point", 2).PopZ(kVar); // (16, 0)
    code.Int(16).Int(0).Call("physics_particle_group_add_point", 2).PopZ(kVar); // (0, 16)
    code.Call("physics_particle_group_end", 0).Print(); // 2
    const Outcome run = PlayRoomCode(code, {}, true);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"0", "1", "2"})) << run.log;
}

} // namespace StrangerCallsTests
