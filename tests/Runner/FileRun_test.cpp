// The file, ini, JSON and file-system built-ins end to end: a game whose room
// creation code is bytecode, run by loomwright-runner, writes a text file and
// an ini file in its save folder, reads them back, turns a map into JSON and
// starts a program; what they answer is printed.
#include "Runner/BytecodeGame.h"

#include <cstdlib>
#include <filesystem>

namespace FileRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;
using BytecodeGame::SaveHome;

TEST(FileRun, FileBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    // The text file is handle 1; the map made by json_decode is map 0.
    game.code = ".code room_create\n" + Printed(CallWith("file_text_open_write", {"notes/a.txt"})) +
                Dropped(CallWith("file_text_write_string", {1, "first"})) +
                Dropped(CallWith("file_text_writeln", {1})) + Dropped(CallWith("file_text_write_real", {1, 2.5})) +
                Dropped(CallWith("file_text_close", {1})) + Printed(CallWith("file_exists", {"notes/a.txt"})) +
                Printed(CallWith("file_text_open_read", {"notes/a.txt"})) +
                Printed(CallWith("file_text_read_string", {1})) + Dropped(CallWith("file_text_readln", {1})) +
                Printed(CallWith("file_text_read_real", {1})) + Dropped(CallWith("file_text_close", {1})) +
                Dropped(CallWith("ini_open", {"game.ini"})) + Dropped(CallWith("ini_write_string", {"s", "k", "v"})) +
                Dropped(CallWith("ini_close", {})) + Dropped(CallWith("ini_open", {"game.ini"})) +
                Printed(CallWith("ini_read_string", {"s", "k", "none"})) + Dropped(CallWith("ini_close", {})) +
                Printed(CallWith("json_decode", {"[1,2]"})) + Printed(CallWith("json_encode", {0})) +
                Printed(CallWith("execute_program", {"touch", "made_by_game.txt", 1})) +
                Printed(CallWith("filename_ext", {"a/b.tar.gz"})) +
                Printed(CallWith("file_text_open_read", {"../outside.txt"})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "1\n1\n1\nfirst\n2.50\nv\n0\n{ \"default\": [ 1.000000, 2.000000 ] }\n0\n.gz\n-1\n") << run.log;
    EXPECT_TRUE(std::filesystem::exists(folder.File("made_by_game.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("bytecode/game.ini")));
}

// options.ini beside the data file is read as the games read their ini
// files: a quoted value counts, a comment after it does not.
TEST(FileRun, OptionsIniBesideTheDataFileTakesQuotedValues)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    folder.Write("options.ini", "; the runner's own settings\r\n[Windows]\r\nVertexBufferMethod=\"2\" ; system memory\r\n");
    Game game;
    game.code = ".code room_create\n" + Printed(CallWith("display_get_windows_vertex_buffer_method", {})) +
                Dropped(CallWith("game_end", {})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "2\n") << run.log;
}

// A game that writes a file below one of its own files: the open gives -1
// and the runner's log says why; the game plays on.
TEST(FileRun, AFileThatCannotBeMadeIsRefusedAtItsOpen)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    game.code = ".code room_create\n" + Printed(CallWith("file_text_open_write", {"scores"})) +
                Dropped(CallWith("file_text_close", {1})) +
                Printed(CallWith("file_text_open_write", {"scores/best.txt"})) +
                Printed(CallWith("string", {"on"})) +
                " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "1\n-1\non\n") << run.log;
    EXPECT_NE(run.log.find("ERROR!!! :: Failed to open file for writing: " + folder.File("bytecode/scores/best.txt") +
                           " (it cannot be made (Not a directory))\n"),
              std::string::npos)
        << run.log;
}

// Writing opens that fail leave nothing behind and say so: a name naming
// a folder makes no folder (nor its missing parents), the empty name gets
// the failed open's line, and the legacy open of a folder name leaves the
// disk as it was too. A later open of a file in a new folder still makes it.
TEST(FileRun, AFailedWritingOpenSaysSoAndLeavesTheDiskAsItWas)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    game.code = ".code room_create\n" + Printed(CallWith("file_text_open_write", {"tdir/"})) +
                Printed(CallWith("directory_exists", {"tdir"})) +
                Printed(CallWith("file_text_open_append", {"outer/inner/"})) +
                Printed(CallWith("directory_exists", {"outer"})) +
                Printed(CallWith("file_bin_open", {"bdir/", 1})) + Printed(CallWith("directory_exists", {"bdir"})) +
                Dropped(CallWith("file_open_write", {"ldir/"})) + Printed(CallWith("directory_exists", {"ldir"})) +
                Printed(CallWith("file_text_open_write", {""})) + Printed(CallWith("file_text_open_append", {""})) +
                Printed(CallWith("file_text_open_write", {"kept/a.txt"})) +
                Printed(CallWith("directory_exists", {"kept"})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "-1\n0\n-1\n0\n-1\n0\n0\n-1\n-1\n1\n1\n") << run.log;
    const std::string saves = folder.File("bytecode/");
    for (const char* name : {"tdir", "outer", "bdir", "ldir"}) EXPECT_FALSE(std::filesystem::exists(saves + name)) << name;
    EXPECT_NE(run.log.find("ERROR!!! :: Failed to open file for writing: " + saves + "tdir/ (it is a folder, not a file)\n"),
              std::string::npos)
        << run.log;
    const std::string emptyName = "ERROR!!! :: Failed to open file for writing:  (the name is empty)\n";
    const size_t first = run.log.find(emptyName);
    ASSERT_NE(first, std::string::npos) << run.log;
    EXPECT_NE(run.log.find(emptyName, first + 1), std::string::npos) << "one line for each of the two opens\n" << run.log;
}

} // namespace FileRunTests
