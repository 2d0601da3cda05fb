// Data files that call built-ins with fewer and with more arguments than the
// routines are registered with, as another compiler may legally write them:
// each loads and runs under loomwright-runner, and each routine answers for
// the arguments it was given.
#include "Runner/BytecodeGame.h"

#include <sstream>
#include <string>
#include <vector>

namespace ArgumentCountRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

// A line of the scripts' output that marks where the next case begins.
std::string Mark(const std::string& text)
{
    return Dropped(CallWith("show_debug_message", {Arg(("== " + text).c_str())}));
}

// The texts expected, each found after the one before it; the first one
// missing is named.
void ExpectInOrder(const std::string& all, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = all.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text << "\n" << all;
        at = found + text.size();
    }
}

// The report of a non-fatal runtime error in the room's creation code.
std::string Report(const std::string& text)
{
    return "ERROR in\naction number 1\nof Creation Code of room room_main\nfor object <undefined>:\n\n\n" + text;
}

TEST(ArgumentCountRun, PlatformServiceCallsWithFewerOrMoreArgumentsLoadAndAnswerForWhatTheyWereGiven)
{
    ScratchFolder folder;
    BytecodeGame::SaveHome home(folder.Path());
    Game game;
    BytecodeGame::SetRoomCreation(
        game,
        {// The GUI size: maximise with none, one and five of its (up to four) arguments.
         Mark("gui"), Dropped(CallWith("display_set_gui_size", {320, 200})),
         Printed(CallWith("display_get_gui_width", {})), Dropped(CallWith("display_set_gui_maximise", {})),
         Printed(CallWith("display_get_gui_width", {})), Dropped(CallWith("display_set_gui_size", {320, 200})),
         Dropped(CallWith("display_set_gui_maximise", {2})), Printed(CallWith("display_get_gui_height", {})),
         Dropped(CallWith("display_set_gui_size", {320, 200})),
         Dropped(CallWith("display_set_gui_maximise", {1, 1, 0, 0, 7})), Printed(CallWith("display_get_gui_width", {})),
         // The longer url_open forms take the address alone.
         Mark("url"), Printed(CallWith("url_open_ext", {"missing.txt"})),
         Printed(CallWith("url_open_full", {"FILE:///etc/passwd"})),
         Printed(CallWith("url_open_ext", {"FILE:///etc/passwd", "_blank", "more"})),
         Printed(CallWith("url_open_ext", {})),
         // Achievements and cloud saves refuse any count but two.
         Mark("achievement"), Printed(CallWith("achievement_post", {"first"})),
         Printed(CallWith("achievement_post", {"first", 1, 2})), Printed(CallWith("achievement_post", {"first", 1})),
         Mark("cloud"), Printed(CallWith("cloud_string_save", {"data"})),
         Printed(CallWith("cloud_string_save", {"data", "about", "more"})),
         // The tile title wants exactly one string.
         Mark("tile"), Printed(CallWith("winphone_tile_title", {})), Printed(CallWith("winphone_tile_title", {"a", "b"})),
         Printed(CallWith("winphone_tile_title", {"a"})), Mark("end"), Dropped(CallWith("game_end", {}))});
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    ExpectInOrder(run.Printed(),
                  {"== gui\n", "320\n", "640\n", "480\n", "640\n",
                   "== url\n", Report("Protocol missing from URL."), "\n0\n", Report("file URI protocol not support."),
                   "\n0\n", Report("file URI protocol not support."), "\n0\n", Report("Illegal argument count"),
                   "\n0\n",
                   "== achievement\n", Report("Illegal argument count"), "\n0\n", Report("Illegal argument count"),
                   "\n0\n0\n",
                   "== cloud\n", Report("Illegal argument count"), "\n0\n", Report("Illegal argument count"),
                   "\n0\n",
                   "== tile\n0\n0\n0\n== end\n"});
    ExpectInOrder(run.log, {"incorrect arguments to winphone_tile_title( title )\n",
                            "incorrect arguments to winphone_tile_title( title )\n",
                            "Windows Phone functionality not supported on this platform\n"});
    EXPECT_EQ(run.log.find("damaged"), std::string::npos) << run.log;
}

// A particle group of the shape made by `shape` at (x, y): its particle
// count printed.
std::string GroupCount(int x, int y, const std::string& shape)
{
    return Dropped(CallWith("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, 255, 1.0, 1.0, 0})) + shape +
           " call.i physics_particle_group_end 0\n call.i physics_particle_group_count 1\n"
           " call.i show_debug_message 1\n popz.v\n";
}

std::string Polygon(int extra)
{
    std::vector<Arg> none, corner1{0, 0}, corner2{40, 0}, corner3{40, 40};
    if (extra > 0) {
        none.push_back(0);
        for (std::vector<Arg>* corner : {&corner1, &corner2, &corner3}) corner->push_back(0);
    }
    return Dropped(CallWith("physics_particle_group_polygon", none)) +
           Dropped(CallWith("physics_particle_group_add_point", corner1)) +
           Dropped(CallWith("physics_particle_group_add_point", corner2)) +
           Dropped(CallWith("physics_particle_group_add_point", corner3));
}

// The four group shapes are registered with one argument more than they
// read: called with only what they read, each makes the same group as with
// the extra argument, which is not read.
TEST(ArgumentCountRun, ParticleGroupShapesTakeTheArgumentsTheyRead)
{
    ScratchFolder folder;
    Game game;
    BytecodeGame::SetRoomCreation(
        game, {Dropped(CallWith("physics_world_create", {0.1})), Dropped(CallWith("physics_world_gravity", {0, 0})),
               Dropped(CallWith("physics_particle_set_radius", {4})),
               GroupCount(100, 100, Dropped(CallWith("physics_particle_group_circle", {8}))),
               GroupCount(100, 100, Dropped(CallWith("physics_particle_group_circle", {8, 0}))),
               GroupCount(300, 100, Dropped(CallWith("physics_particle_group_box", {10, 10}))),
               GroupCount(300, 100, Dropped(CallWith("physics_particle_group_box", {10, 10, 0}))),
               GroupCount(500, 100, Polygon(0)), GroupCount(500, 100, Polygon(1)),
               // A box given its half width alone is refused.
               Mark("half width alone"), Dropped(CallWith("physics_particle_group_box", {10})), Mark("end")});
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    std::stringstream lines(run.Printed());
    std::vector<int> counts(6, -1);
    for (int& count : counts) lines >> count;
    for (size_t i = 0; i < counts.size(); i += 2) {
        EXPECT_GT(counts[i], 0) << "shape " << i / 2 << "\n" << run.Printed();
        EXPECT_EQ(counts[i], counts[i + 1]) << "shape " << i / 2 << "\n" << run.Printed();
    }
    // Particles 8 px apart (twice the radius): a 20 by 20 box holds 3 by 3.
    EXPECT_EQ(counts[2], 9);
    ExpectInOrder(run.Printed(), {"== half width alone\n", "physics_particle_group_box() - wrong number of arguments",
                                  "== end\n"});
}

// A routine that reads its registered arguments by position and is given
// fewer sees undefined values where the missing ones would be: string_copy
// called with its text and index alone stops the game on its third
// argument's kind, whatever lay further down the stack.
TEST(ArgumentCountRun, AnArgumentNotGivenReadsAsUndefined)
{
    ScratchFolder folder;
    Game game;
    BytecodeGame::SetRoomCreation(game, {Printed(CallWith("string_copy", {"abcdef", 2, 3})),
                                         // A number below the call's two arguments, where a third would lie.
                                         " push.d 7.5\n conv.d.v\n",
                                         Printed(CallWith("string_copy", {"abcdef", 2})), " popz.v\n"});
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 1) << run.err << run.log; // a getter's refusal ends the program
    ExpectInOrder(run.Printed(), {"bcd\n", "FATAL " + Report("string_copy argument 3 incorrect type (5) expecting a "
                                                                 "Number (KWGI32)")});
}

// kwg_player_run reads the game file and the save folder: with only those
// two the first game hands over to the second, which ends and hands back.
TEST(ArgumentCountRun, PlayerRunWithTwoArgumentsChangesGame)
{
    ScratchFolder folder;
    BytecodeGame::SaveHome home(folder.Path());
    Game second;
    BytecodeGame::SetRoomCreation(second, {Dropped(CallWith("show_debug_message", {"in the second game"})),
                                           Dropped(CallWith("game_end", {}))});
    DataFile::Assembler assembler;
    ASSERT_TRUE(BytecodeGame::Build(second, assembler).WriteFile(folder.File("second.win")));

    Game first;
    first.code = ".code room_create\n call.i kwg_player_restarted 0\n push.i 1\n set.i.v eq\n bt back\n" +
                 Dropped(CallWith("show_debug_message", {"in the first game"})) +
                 Dropped(CallWith("kwg_player_run", {"second.win", "saves"})) + " exit.i\nback:\n" +
                 Dropped(CallWith("show_debug_message", {"back in the first game"})) +
                 Dropped(CallWith("game_end", {})) + " exit.i\n";
    first.roomCreation = "room_create";
    const auto run = BytecodeGame::PlayFrames(folder, first);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_NE(run.Printed().find("in the first game\n"), std::string::npos) << run.output;
    // The later passes have no output file of their own: they print on the
    // program's standard output.
    ExpectInOrder(run.out, {"-game \"" + folder.File("second.win") + "\" -exit \"", "in the second game\n",
                            "back in the first game\n"});
}

} // namespace ArgumentCountRunTests
