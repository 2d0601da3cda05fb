// The particle built-ins end to end: a game whose room creation code is
// bytecode, run by loomwright-runner, prints what they answer; a particle
// system that does not exist is named on the runner's log without ending the
// game.
#include "Runner/BytecodeGame.h"

namespace {

using BytecodeGame::Game;

// Pushes the listed integers as arguments (the last one first) and calls.
std::string Call(const std::string& routine, std::vector<int> args)
{
    std::string text;
    for (auto a = args.rbegin(); a != args.rend(); ++a) text += " push.i " + std::to_string(*a) + "\n conv.i.v\n";
    return text + " call.i " + routine + " " + std::to_string(args.size()) + "\n";
}

std::string Print(const std::string& call)
{
    return call + " call.i show_debug_message 1\n popz.v\n";
}

std::string Do(const std::string& call)
{
    return call + " popz.v\n";
}

TEST(ParticleRun, ParticleBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game;
    game.code = ".code room_create\n" + Print(Call("part_system_create", {})) + Print(Call("part_type_create", {})) +
                Do(Call("part_type_life", {0, 50, 50})) + Do(Call("part_particles_create", {0, 10, 10, 0, 5})) +
                Do(Call("part_system_update", {0})) + Print(Call("part_particles_count", {0})) +
                Print(Call("part_emitter_create", {0})) + Print(Call("part_emitter_create", {7})) +
                Do(Call("part_emitter_region", {0, 0, 0, 10, 0, 10, 1, 0})) +
                Do(Call("part_emitter_burst", {0, 0, 0, 3})) + Print(Call("part_particles_count", {0})) +
                Do(Call("part_type_destroy", {0})) + Print(Call("part_type_exists", {0})) +
                Do(Call("part_particles_create", {9, 0, 0, 0, 1})) + Do(Call("effect_create_above", {12, 0, 0, 1, 0})) +
                Print(Call("part_system_exists", {2})) + " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // The system and type, 5 particles after an update, emitter 0 and a bad
    // system's -1, 8 after the burst, the destroyed type, the effects' upper system.
    EXPECT_EQ(run.Printed(), "0\n0\n5\n0\n-1\n8\n0\n1\n");
    EXPECT_NE(run.log.find("part_particles_create :: particle system does not exist!"), std::string::npos) << run.log;
}

} // namespace
