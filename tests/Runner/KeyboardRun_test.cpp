// Keys pressed by the game itself, end to end: a game run by loomwright-runner
// in its offscreen window presses keys with keyboard_key_press and reads
// them back on a later step like typed keys, characters included.
#include "Runner/BytecodeGame.h"

namespace KeyboardRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

// The first step presses H with Shift held, then I, Space and 7; the keys
// arrive with the next frame's messages, so the third step prints
// keyboard_string, keyboard_lastchar, keyboard_lastkey and whether 55 (the
// 7 key, never released) is held, then ends the game.
Game PressingGame()
{
    Game game;
    const std::string pressing =
        Dropped(CallWith("keyboard_key_press", {16})) + Dropped(CallWith("keyboard_key_press", {72})) +
        Dropped(CallWith("keyboard_key_release", {72})) + Dropped(CallWith("keyboard_key_release", {16})) +
        Dropped(CallWith("keyboard_key_press", {73})) + Dropped(CallWith("keyboard_key_press", {32})) +
        Dropped(CallWith("keyboard_key_press", {55}));
    const std::string reading = Printed(" push.v self.keyboard_string\n") +
                                Printed(" push.v self.keyboard_lastchar\n") +
                                Printed(" push.v self.keyboard_lastkey\n") +
                                Printed(CallWith("keyboard_check", {55})) + Dropped(CallWith("game_end", {}));
    game.code = ".builtin keyboard_string\n.builtin keyboard_lastchar\n.builtin keyboard_lastkey\n"
                ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.steps\n exit.i\n"
                ".code control_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n"
                " push.v global.steps\n push.i 1\n set.i.v eq\n bf later\n" +
                pressing + "later:\n push.v global.steps\n push.i 3\n set.i.v eq\n bf keep\n" + reading +
                "keep:\n exit.i\n";
    game.roomCreation = "room_create";
    PlaceOneStepper(game, "obj_control");
    return game;
}

TEST(KeyboardRun, KeysPressedByTheGameTypeTheirCharacters)
{
    ScratchFolder folder;
    const auto run = BytecodeGame::PlayFrames(folder, PressingGame());
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // "H" with Shift held, then "i", a space and "7"; the last character and
    // key are the 7's, and the 7 is still down.
    EXPECT_EQ(run.Printed(), "Hi 7\n7\n55\n1\n") << run.log;
}

} // namespace KeyboardRunTests
