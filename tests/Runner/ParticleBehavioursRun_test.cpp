// Particle behaviours end to end: games run by loomwright-runner drop
// water, spring and elastic blocks on a long floor and print
// each group's spread (rotational inertia over mass, the mean square
// distance from its centre) before and after two and a half seconds; a
// barrier line stops particles thrown at it; and thousands of particles made
// at one point run their frames and end cleanly.
#include "Runner/BytecodeGame.h"

#include <cmath>
#include <sstream>

namespace ParticleBehavioursRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

std::vector<double> NumbersIn(const std::string& text)
{
    std::vector<double> numbers;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) numbers.push_back(std::atof(line.c_str()));
    return numbers;
}

// A game whose room creation code runs setup, whose object 0 (100001) runs
// atFrame in its step event when its count of steps reaches frames, and
// atEnd in the next step, the world having been updated between them, and
// then ends the game; instance 100002 sits at (1000, 400) to carry a floor.
Game FramesGame(const std::string& setup, int frames, const std::string& atFrame, const std::string& atEnd = "")
{
    Game game;
    const auto when = [](int step, const std::string& label) {
        return " push.v global.steps\n push.i " + std::to_string(step) + "\n set.i.v eq\n bf " + label + "\n";
    };
    game.code = ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.steps\n" + setup +
                " exit.i\n.code probe_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n" +
                when(frames, "later") + atFrame + "later:\n" + when(frames + 1, "wait") + atEnd +
                Dropped(CallWith("game_end", {})) + "wait:\n exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec probe, floor;
    probe.name = "obj_probe";
    probe.events = {{3, 0, 1}};
    floor.name = "obj_floor";
    game.objects = {probe, floor};
    game.instances = {{0, 0, 0, 100001}, {1000, 400, 1, 100002}};
    return game;
}

// A world of 10 pixels a metre under gravity 10, particles of radius 1 pixel
// (0.1 m), and a static floor 2,000 pixels long bound to instance 100002.
std::string WorldWithFloor()
{
    return Dropped(CallWith("physics_world_create", {0.1})) + Dropped(CallWith("physics_world_gravity", {0, 10})) +
           Dropped(CallWith("physics_world_update_speed", {60})) +
           Dropped(CallWith("physics_particle_set_radius", {1})) + " call.i physics_fixture_create 0\n pop.v.v global.f\n" +
           " push.i 10\n conv.i.v\n push.i 1000\n conv.i.v\n push.v global.f\n call.i physics_fixture_set_box_shape 3\n"
           " popz.v\n push.i 100002\n conv.i.v\n push.v global.f\n call.i physics_fixture_bind 2\n popz.v\n";
}

// A 36 × 36-pixel block of the flags, its bottom 10 pixels above the floor,
// as the next group.
std::string Block(int x, uint32_t flags)
{
    return Dropped(CallWith("physics_particle_group_begin",
                            {int(flags), 0, x, 362, 0, 0, 0, 0, 0xFF8000, 1.0, 1.0, 0})) +
           Dropped(CallWith("physics_particle_group_box", {18, 18})) +
           Dropped(CallWith("physics_particle_group_end", {}));
}

// Each of the first n groups' inertia over its mass, printed.
std::string Spreads(int n)
{
    std::string text;
    for (int g = 0; g < n; ++g)
        text += CallWith("physics_particle_group_get_inertia", {g}) +
                CallWith("physics_particle_group_get_mass", {g}) + " div.v.v\n call.i show_debug_message 1\n popz.v\n";
    return text;
}

TEST(ParticleBehavioursRun, SpringAndElasticBlocksKeepTheirShapeOnAFloorWhereWaterSpreads)
{
    ScratchFolder folder;
    // Water, spring, elastic, and spring and elastic, 400 pixels apart.
    const int flags[] = {0, 8, 16, 8 | 16};
    std::string setup = WorldWithFloor();
    for (int g = 0; g < 4; ++g) setup += Block(300 + 400 * g, uint32_t(flags[g]));
    setup += Printed(CallWith("physics_particle_group_count", {0})) + Spreads(4);
    const auto run = BytecodeGame::PlayFrames(folder, FramesGame(setup, 150, Spreads(4)));
    ASSERT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::vector<double> numbers = NumbersIn(run.Printed());
    ASSERT_EQ(numbers.size(), 9u) << run.Printed();
    // A square grid of n × n particles 0.15 m apart spreads √(2 × (n² − 1) ÷ 12) × 0.15 m.
    const double side = std::round(std::sqrt(numbers[0]));
    ASSERT_EQ(side * side, numbers[0]);
    EXPECT_NEAR(std::sqrt(numbers[1]), 0.15 * std::sqrt(2 * (side * side - 1) / 12), 1e-3);
    const auto grown = [&](int g) { return std::sqrt(numbers[size_t(5 + g)] / numbers[size_t(1 + g)]); };
    EXPECT_GT(grown(0), 2.5) << "water";
    for (int g = 1; g < 4; ++g) {
        EXPECT_GT(grown(g), 0.9) << flags[g];
        EXPECT_LT(grown(g), 1.1) << flags[g];
    }
}

TEST(ParticleBehavioursRun, ABarrierLineStopsParticlesThrownAtIt)
{
    // A plain wall line lets some through; a barrier line none.
    for (const int line : {4, 4 | 1024}) {
        ScratchFolder folder;
        // No gravity; a column of wall particles at x 500 from y 100 to 300,
        // and 60 particles thrown at it from about x 440 at 4,000 pixels a
        // second (the solver holds them to 2 pixels a step).
        std::string setup = Dropped(CallWith("physics_world_create", {0.1})) +
                            Dropped(CallWith("physics_world_gravity", {0, 0})) +
                            Dropped(CallWith("physics_particle_set_radius", {1})) +
                            Dropped(CallWith("physics_particle_group_begin",
                                             {line, 0, 500, 200, 0, 0, 0, 0, 0xFFFFFF, 1.0, 1.0, 1})) +
                            Dropped(CallWith("physics_particle_group_box", {0.5, 100})) +
                            Dropped(CallWith("physics_particle_group_end", {}));
        for (int k = 0; k < 60; ++k)
            setup += Dropped(
                CallWith("physics_particle_create", {0, 440 - 3.37 * (k % 7), 110 + 3 * k, 4000, 0, 255, 1.0, 2}));
        // Those past the line are deleted; the count falls by them at the next update.
        const auto run = BytecodeGame::PlayFrames(
            folder, FramesGame(setup, 60,
                               Printed(CallWith("physics_particle_count", {})) +
                                   Dropped(CallWith("physics_particle_delete_region_box", {700, 200, 195, 400})),
                               Printed(CallWith("physics_particle_count", {}))));
        ASSERT_EQ(run.exitCode, 0) << run.err << run.log;
        const std::vector<double> counts = NumbersIn(run.Printed());
        ASSERT_EQ(counts.size(), 2u) << run.Printed();
        if (line & 1024) EXPECT_EQ(counts[1], counts[0]) << "passed the barrier";
        else EXPECT_LT(counts[1], counts[0]) << "the plain line stops them all";
    }
}

TEST(ParticleBehavioursRun, ThousandsOfParticlesMadeAtOnePointRunAndEndCleanly)
{
    ScratchFolder folder;
    const std::string setup = Dropped(CallWith("physics_world_create", {0.1})) +
                              " push.i 0\n conv.i.v\n pop.v.v global.i\nmake:\n" +
                              Dropped(CallWith("physics_particle_create", {0, 320, 240, 0, 0, 255, 1.0, 0})) +
                              " push.v global.i\n push.i 1\n add.i.v\n pop.v.v global.i\n"
                              " push.v global.i\n push.i 14000\n set.i.v lt\n bt make\n";
    const auto run =
        BytecodeGame::PlayFrames(folder, FramesGame(setup, 10, Printed(CallWith("physics_particle_count", {}))));
    ASSERT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "14000\n");
}

} // namespace ParticleBehavioursRunTests
