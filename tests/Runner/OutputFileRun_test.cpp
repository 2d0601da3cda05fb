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

} // namespace OutputFileRunTests
