// The game-pad built-ins end to end: a game whose room creation code is
// bytecode, run by loomwright-runner with no pad attached, prints what they
// answer; a refused threshold is reported without ending the game, and the
// colour request and the frame statistics reach the runner's log.
#include "Runner/BytecodeGame.h"

namespace GamepadRunTests {

using BytecodeGame::Game;
using BytecodeGame::Dropped;
using BytecodeGame::Printed;

using BytecodeGame::CallWith;

Game PadGame()
{
    Game game;
    game.code = ".code room_create\n" + Printed(CallWith("gamepad_is_supported", {})) +
                Printed(CallWith("gamepad_get_device_count", {})) + Printed(CallWith("gamepad_is_connected", {0})) +
                Printed(CallWith("gamepad_button_check", {0, 32769})) + Printed(CallWith("gamepad_axis_value", {4, 32785})) +
                Printed(CallWith("gamepad_button_count", {0})) + Printed(CallWith("gamepad_is_connected", {-1})) +
                Dropped(CallWith("gamepad_set_button_threshold", {0, 1.5})) +
                Printed(CallWith("gamepad_get_button_threshold", {0})) +
                Dropped(CallWith("gamepad_set_axis_deadzone", {2, 0.25})) +
                Printed(CallWith("gamepad_get_axis_deadzone", {2})) + Dropped(CallWith("gamepad_set_colour", {0, 255})) +
                " exit.i\n";
    game.roomCreation = "room_create";
    return game;
}

TEST(GamepadRun, PadBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, PadGame());
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    // Supported, twelve pads, none connected and nothing held; the refused
    // threshold's report, the kept 0.5 and the new dead zone.
    EXPECT_EQ(printed.substr(0, 15), "1\n12\n0\n0\n0\n0\n0\n") << printed;
    EXPECT_NE(printed.find("Button threshold is outside the accepted range"), std::string::npos) << printed;
    EXPECT_NE(printed.find("0.50\n0.25\n"), std::string::npos) << printed;
    EXPECT_NE(run.log.find("setting pad color to 0x1ff0000\n"), std::string::npos) << run.log;
}

TEST(GamepadRun, WithoutJoystickPadsTheGameSeesFourPads)
{
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, PadGame(), {"-nodirectinput"});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed().substr(0, 7), "1\n4\n0\n0") << run.Printed();
}

// A windowed run with the debug overlay on that ends the game from its room
// prints the frame statistics when it shuts down.
TEST(GamepadRun, TheEndOfARunPrintsTheFrameStatistics)
{
    ScratchFolder folder;
    Game game;
    game.code = ".code room_create\n call.i game_end 0\n popz.v\n exit.i\n";
    game.roomCreation = "room_create";
    DataFile::Assembler assembler;
    ASSERT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(folder.File("game.win")));
    const std::string log = folder.File("runner.txt");
    const ProgramResult r =
        RunProgram(RunnerProgramPath(), {"-debug", "-debugoutput", log, "-game", folder.File("game.win")}, folder.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = BytecodeGame::ReadText(log);
    const std::string dashes(63, '-');
    EXPECT_NE(text.find(dashes + "\nminFPS, maxFPS, avgFPS\nnone: "), std::string::npos) << text;
    EXPECT_EQ(text.find("2147483647"), std::string::npos) << "a statistic's starting value printed: " << text;
}

} // namespace GamepadRunTests
