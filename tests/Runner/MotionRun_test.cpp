// The motion-planning grid's built-ins end to end: a game whose room creation
// code is bytecode, run by loomwright-runner, prints what they answer; a grid
// of a size that is not valid is refused without ending the game.
#include "Runner/BytecodeGame.h"

namespace MotionRunTests {

using BytecodeGame::CallWithInts;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

TEST(MotionRun, GridBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game;
    game.code = ".code room_create\n" + Printed(CallWithInts("mp_grid_create", {0, 0, 10, 10, 16, 16})) +
                Dropped(CallWithInts("mp_grid_add_cell", {0, 5, 5})) +
                Printed(CallWithInts("mp_grid_get_cell", {0, 5, 5})) +
                Printed(CallWithInts("mp_grid_get_cell", {0, 4, 5})) +
                Printed(CallWithInts("mp_grid_get_cell", {3, 4, 5})) +
                Printed(CallWithInts("mp_grid_create", {0, 0, -1, 5, 16, 16})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    // The grid's id, the forbidden and the free cell, a grid that is not there;
    // then the refused size's report (not fatal) and its -1.
    EXPECT_EQ(printed.substr(0, 10), "0\n-1\n0\n-1\n") << printed;
    EXPECT_NE(printed.find("Error, invalid grid size (mp_grid_create)"), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 3), "-1\n") << printed;
}

} // namespace MotionRunTests
