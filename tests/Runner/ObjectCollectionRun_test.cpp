// Games of the object runtime whose objects live across steps, with the
// collector running between them: what the engine itself holds (the shared
// length accessor, the prototypes) must outlive every collection.
#include "Runner/ObjectRuntimeGame.h"

#include <string>

namespace ObjectCollectionRunTests {

using namespace ObjectRuntimeGame;
using BytecodeGame::Game;

// A game whose one instance runs `step` each step and ends the game after
// `steps` steps; global.steps counts them.
Game SteppingGame(const std::string& step, int steps, const std::string& scripts = "")
{
    Game game;
    game.infoFlags = kScriptObjects;
    game.code = scripts + ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.steps\n exit.i\n"
                ".code stepper_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n" +
                step + " push.v global.steps\n push.i " + std::to_string(steps) +
                "\n set.i.v eq\n bf more\n call.i game_end 0\n popz.v\nmore:\n exit.i\n";
    game.roomCreation = "room_create";
    BytecodeGame::PlaceOneStepper(game, "obj_stepper");
    return game;
}

TEST(ObjectCollectionRun, AnArrayMadeEachStepKeepsItsLength)
{
    ScratchFolder folder;
    const std::string step = " push.i 3\n conv.i.v\n push.i 2\n conv.i.v\n push.i 1\n conv.i.v\n"
                             " call.i @@NewArray@@ 3\n pop.v.v local.t\n" +
                             ShowValue(" push.v local.t\n push.v member.length\n");
    const auto run = BytecodeGame::PlayFrames(folder, SteppingGame(step, 8));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "3\n3\n3\n3\n3\n3\n3\n3\n");
}

} // namespace ObjectCollectionRunTests
