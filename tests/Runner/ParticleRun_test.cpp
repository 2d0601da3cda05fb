// The particle built-ins end to end: a game whose room creation code is
// bytecode, run by loomwright-runner, prints what they answer; a particle
// system that does not exist is named on the runner's log without ending the
// game.
#include "Runner/BytecodeGame.h"

namespace ParticleRunTests {

using BytecodeGame::CallWithInts;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

TEST(ParticleRun, ParticleBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    Game game;
    const std::string steps[] = {
        Printed(CallWithInts("part_system_create", {})),
        Printed(CallWithInts("part_type_create", {})),
        Dropped(CallWithInts("part_type_life", {0, 50, 50})),
        Dropped(CallWithInts("part_particles_create", {0, 10, 10, 0, 5})),
        Dropped(CallWithInts("part_system_update", {0})),
        Printed(CallWithInts("part_particles_count", {0})),
        Printed(CallWithInts("part_emitter_create", {0})),
        Printed(CallWithInts("part_emitter_create", {7})),
        Dropped(CallWithInts("part_emitter_region", {0, 0, 0, 10, 0, 10, 1, 0})),
        Dropped(CallWithInts("part_emitter_burst", {0, 0, 0, 3})),
        Printed(CallWithInts("part_particles_count", {0})),
        Dropped(CallWithInts("part_type_destroy", {0})),
        Printed(CallWithInts("part_type_exists", {0})),
        Dropped(CallWithInts("part_particles_create", {9, 0, 0, 0, 1})),
        Dropped(CallWithInts("effect_create_above", {12, 0, 0, 1, 0})),
        Printed(CallWithInts("part_system_exists", {2})),
    };
    game.code = ".code room_create\n";
    for (const std::string& step : steps) game.code += step;
    game.code += " exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // The system and type, 5 particles after an update, emitter 0 and a bad
    // system's -1, 8 after the burst, the destroyed type, the effects' upper system.
    EXPECT_EQ(run.Printed(), "0\n0\n5\n0\n-1\n8\n0\n1\n");
    EXPECT_NE(run.log.find("part_particles_create :: particle system does not exist!"), std::string::npos) << run.log;
}

} // namespace ParticleRunTests
