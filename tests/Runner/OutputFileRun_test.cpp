// The scripts' output file ("-output") of a game run in a window holds the
// game's own lines and nothing else: the runner's notes go to its log.
#include "Runner/BytecodeGame.h"

#include <filesystem>

namespace OutputFileRunTests {

using BytecodeGame::Game;

TEST(OutputFileRun, AWindowedGamesOutputFileHoldsOnlyItsOwnLines)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    Game game;
    BytecodeGame::SetRoomCreation(
        game, {BytecodeGame::Printed(BytecodeGame::CallWith("string", {"first line"})),
               BytecodeGame::Printed(BytecodeGame::CallWith("string", {"second line"})),
               BytecodeGame::Dropped(BytecodeGame::CallWith("game_end", {}))});
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // The window was made (and with it the icons loaded) before the room ran.
    EXPECT_NE(run.log.find("Create Window\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.output, "first line\nsecond line\n") << run.log;
}

// A line of the game's longer than the output file's copy holds is cut but
// keeps its line end: the next line stands on its own. The cut keeps 4094
// bytes, and a character of 2, 3 or 4 bytes across it is left out whole.
// Standard output gets the whole line.
TEST(OutputFileRun, ALongLineIsCutInTheFileBetweenCharactersButKeepsItsLineEnd)
{
    ScratchFolder folder;
    Game game;
    const struct {
        size_t before;
        const char* character;
        size_t kept;
    } kLines[] = {
        {4900, "", 4094},
        {4093, "\xC3\xA9", 4093},
        {4092, "\xC3\xA9", 4094},
        {4092, "\xE2\x82\xAC", 4092},
        {4091, "\xF0\x9F\x98\x80", 4091},
        {4090, "\xF0\x9F\x98\x80", 4094},
    };
    std::vector<std::string> steps;
    std::string expected, shown;
    for (const auto& l : kLines) {
        const std::string line = std::string(l.before, 'x') + l.character + std::string(100, 'y');
        steps.push_back(BytecodeGame::Printed(BytecodeGame::CallWith("string", {line.c_str()})));
        expected += line.substr(0, l.kept) + "\n";
        shown += line + "\n";
    }
    steps.push_back(BytecodeGame::Printed(BytecodeGame::CallWith("string", {"next"})));
    steps.push_back(BytecodeGame::Dropped(BytecodeGame::CallWith("game_end", {})));
    BytecodeGame::SetRoomCreation(game, steps);
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.output, expected + "next\n");
    EXPECT_NE(run.out.find(shown + "next\n"), std::string::npos);
}

// Output files on a full device: the run plays on, and standard error says
// once for each file that its lines are lost.
TEST(OutputFileRun, OutputFilesThatCannotBeWrittenAreSaidOnceOnStandardError)
{
    ScratchFolder folder;
    Game game;
    BytecodeGame::SetRoomCreation(
        game, {BytecodeGame::Printed(BytecodeGame::CallWith("string", {"first line"})),
               BytecodeGame::Printed(BytecodeGame::CallWith("string", {"second line"}))});
    DataFile::Assembler assembler;
    ASSERT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(folder.File("game.win")));
    const ProgramResult r = RunProgram(RunnerProgramPath(), {"-headless", "-output", "/dev/full", "-debugoutput",
                                                             "/dev/full", "-game", folder.File("game.win")},
                                       folder.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "Loomwright: the runner's log cannot be written to \"/dev/full\" (No space left on device); its lines are "
              "lost\n"
              "Loomwright: the scripts' output cannot be written to \"/dev/full\" (No space left on device); its lines "
              "are lost\n");
}

} // namespace OutputFileRunTests
