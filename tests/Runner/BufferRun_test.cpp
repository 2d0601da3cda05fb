// The buffer built-ins end to end: a game whose room creation code is
// bytecode, run by loomwright-runner, prints what they answer, saves and
// loads a buffer in its save folder, and is told about bad indexes and sizes
// without ending.
#include "Runner/BytecodeGame.h"

#include <cstdlib>
#include <filesystem>

namespace BufferRunTests {

using BytecodeGame::Game;

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Printed;
using BytecodeGame::SaveHome;

TEST(BufferRun, BufferBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    Game game;
    game.code = ".code room_create\n" + Printed(CallWith("buffer_create", {64, 1, 1})) +
                Dropped(CallWith("buffer_write", {0, 6, -7})) + Dropped(CallWith("buffer_write", {0, 11, "hello"})) +
                Dropped(CallWith("buffer_write", {0, 9, 2.5})) + Dropped(CallWith("buffer_seek", {0, 0, 0})) +
                Printed(CallWith("buffer_read", {0, 6})) + Printed(CallWith("buffer_read", {0, 11})) +
                Printed(CallWith("buffer_read", {0, 9})) + Printed(CallWith("buffer_base64_encode", {0, 4, 5})) +
                Printed(CallWith("buffer_md5", {0, 4, 5})) + Dropped(CallWith("buffer_save", {0, "saved/b.bin"})) +
                Printed(CallWith("buffer_load", {"saved/b.bin"})) + Printed(CallWith("buffer_get_size", {1})) +
                Printed(CallWith("buffer_sha1", {1, 4, 5})) + Printed(CallWith("buffer_read", {7, 1})) +
                Printed(CallWith("buffer_create", {0, 0, 1})) + Printed(CallWith("buffer_load", {"../outside.bin"})) +
                " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    const std::string answers = "0\n-7\nhello\n2.50\naGVsbG8=\n5d41402abc4b2a76b9719d911017c592\n1\n64\n"
                                "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d\n";
    EXPECT_EQ(printed.substr(0, answers.size()), answers) << printed;
    EXPECT_TRUE(std::filesystem::exists(folder.File("bytecode/saved/b.bin"))) << printed;
    // The bad index, the bad size and the name outside the save area are
    // reported and answered with the neutral values.
    for (const char* text : {"Illegal Buffer Index", "buffer_create: Illegal size", "Cannot load buffer file"})
        EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
    EXPECT_EQ(printed.substr(printed.size() - 3), "-1\n") << printed;
}

} // namespace BufferRunTests
