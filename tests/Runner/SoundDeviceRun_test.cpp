// A machine without a sound device: the runner, given a sound backend that
// does not exist (so no device opens), says so once and plays the game with
// sound off, as "-noaudio" does; nothing more about sound is printed however
// many frames run, and the sound built-ins answer as with sound off.
#include "Runner/BytecodeGame.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace SoundDeviceRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Game;
using BytecodeGame::Printed;

int CountLinesWith(const std::string& text, const std::string& part)
{
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos;
    return count;
}

// The room's code prints what audio_system gives; the one instance's step
// event ends the game at its 30th step.
Game ThirtyFrames()
{
    Game game;
    game.code = ".code room_create\n" + Printed(CallWith("audio_system", {})) +
                " push.i 0\n conv.i.v\n pop.v.v global.steps\n exit.i\n"
                ".code obj_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n"
                " push.v global.steps\n push.i 30\n set.i.v ge\n bf going\n call.i game_end 0\n popz.v\n"
                "going:\n exit.i\n";
    game.roomCreation = "room_create";
    PlaceOneStepper(game, "obj_stepper");
    return game;
}

TEST(SoundDeviceRun, WithoutASoundDeviceTheGameRunsWithSoundOffAndSaysSoOnce)
{
    ScratchFolder folder;
    BytecodeGame::Run run;
    {
        const EnvScope noBackend("ALSOFT_DRIVERS", "no-such-sound-backend");
        run = BytecodeGame::PlayFrames(folder, ThirtyFrames());
    }
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(CountLinesWith(run.out, "No sound device could be opened"), 1) << run.out;
    for (const char* noise : {"OpenAL error", "AL Error", "ALUT Error", "AL error on load"})
        EXPECT_EQ(CountLinesWith(run.out + run.err, noise), 0) << noise << "\n" << run.out;
    // Sound off: audio_system leaves the caller's undefined.
    EXPECT_EQ(run.Printed(), "undefined\n");
}

} // namespace SoundDeviceRunTests
