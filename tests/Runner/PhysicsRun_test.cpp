// The physics built-ins end to end: games whose code is bytecode, run by
// loomwright-runner, make a world, describe fixtures and bind them, push
// and test bodies and print what the built-ins answer; a box falls on a
// floor and its collision event reads the contact; an anti-clockwise polygon
// stops the game with its error.
#include "Runner/BytecodeGame.h"

namespace PhysicsRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

std::string SetGlobal(const std::string& name, const std::string& pushValue)
{
    return pushValue + " pop.v.v global." + name + "\n";
}

// A call whose first argument is global.<name>, the others after it.
std::string CallOn(const std::string& routine, const std::string& name, const std::vector<Arg>& rest = {})
{
    std::string text;
    for (auto a = rest.rbegin(); a != rest.rend(); ++a) text += a->push;
    return text + " push.v global." + name + "\n call.i " + routine + " " + std::to_string(rest.size() + 1) + "\n";
}

// The steps run with the instance as self (a with-block over its id).
std::string As(int id, const std::string& label, const std::string& steps)
{
    return " push.i " + std::to_string(id) + "\n pushenv " + label + "_end\n" + label + ":\n" + steps + label +
           "_end:\n popenv " + label + "\n";
}

std::string Show(const std::string& variable)
{
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}

// A box (100001), a floor (100002) and a third instance (100003); the box has
// a collision event with the floor, routine box_hit.
Game PhysicsGame(const std::string& roomCreation, const std::string& boxHit = " exit.i\n")
{
    Game game;
    game.code = ".builtin phy_linear_velocity_x phy_collision_points phy_collision_y\n.code room_create\n" + roomCreation +
                " exit.i\n.code box_hit\n" + boxHit;
    game.roomCreation = "room_create";
    DataFile::ObjectSpec box, floor, other;
    box.name = "obj_box";
    box.events = {{4, 1, 1}};
    floor.name = "obj_floor";
    other.name = "obj_other";
    game.objects = {box, floor, other};
    game.instances = {{100, 100, 0, 100001}, {100, 200, 1, 100002}, {300, 100, 2, 100003}};
    return game;
}

// A world of 0.1 metres a pixel; the box (16 x 16, density 1) and the floor
// (200 x 20, static) bound.
std::string WorldWithBoxAndFloor()
{
    return Dropped(CallWith("physics_world_create", {0.1})) + Dropped(CallWith("physics_world_gravity", {0.0, 10.0})) +
           Dropped(CallWith("physics_world_update_speed", {60})) +
           Dropped(CallWith("physics_world_update_iterations", {10})) +
           Dropped(CallWith("physics_pause_enable", {0})) + SetGlobal("f", CallWith("physics_fixture_create", {})) +
           Dropped(CallOn("physics_fixture_set_box_shape", "f", {8, 8})) +
           Dropped(CallOn("physics_fixture_set_density", "f", {1})) +
           Dropped(CallOn("physics_fixture_set_friction", "f", {0.5})) +
           Dropped(CallOn("physics_fixture_set_restitution", "f", {0})) +
           Dropped(CallOn("physics_fixture_set_linear_damping", "f", {0})) +
           Dropped(CallOn("physics_fixture_set_angular_damping", "f", {0})) +
           Dropped(CallOn("physics_fixture_set_awake", "f", {1})) +
           Dropped(CallOn("physics_fixture_set_sensor", "f", {0})) +
           Dropped(CallOn("physics_fixture_set_collision_group", "f", {0})) +
           Printed(CallOn("physics_fixture_bind", "f", {100001})) +
           Printed(CallOn("physics_fixture_bind_ext", "f", {100001, 0, 0})) +
           Dropped(CallOn("physics_fixture_delete", "f")) + SetGlobal("g", CallWith("physics_fixture_create", {})) +
           Dropped(CallOn("physics_fixture_set_box_shape", "g", {100, 10})) +
           Printed(CallOn("physics_fixture_bind", "g", {1}));
}

TEST(PhysicsRun, FixtureWorldAndBodyBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    // Shapes of every kind on the third instance, one of them removed again.
    std::string shapes = SetGlobal("p", CallWith("physics_fixture_create", {})) +
                         Dropped(CallOn("physics_fixture_set_polygon_shape", "p"));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{8, 0}, std::pair{8, 8}})
        shapes += Dropped(CallOn("physics_fixture_add_point", "p", {x, y}));
    shapes += Dropped(CallOn("physics_fixture_set_kinematic", "p")) +
              Printed(CallOn("physics_fixture_bind", "p", {100003})) +
              SetGlobal("c", CallWith("physics_fixture_create", {})) +
              Dropped(CallOn("physics_fixture_set_chain_shape", "c", {0}));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{20, 5}})
        shapes += Dropped(CallOn("physics_fixture_add_point", "c", {x, y}));
    shapes += Printed(CallOn("physics_fixture_bind", "c", {100003})) +
              SetGlobal("e", CallWith("physics_fixture_create", {})) +
              Dropped(CallOn("physics_fixture_set_edge_shape", "e", {0, 0, 10, 0})) +
              Printed(CallOn("physics_fixture_bind", "e", {100003})) +
              SetGlobal("k", CallWith("physics_fixture_create", {})) +
              Dropped(CallOn("physics_fixture_set_circle_shape", "k", {4})) +
              Printed(CallOn("physics_fixture_bind", "k", {100003})) +
              Printed(CallWith("physics_remove_fixture", {100003, 2})) +
              Printed(CallWith("physics_remove_fixture", {100003, 2}));
    // The box's own body: material, mass, pushes and the overlap test.
    const std::string body =
        Printed(CallWith("physics_get_density", {0})) + Printed(CallWith("physics_get_friction", {1})) +
        Dropped(CallWith("physics_set_density", {0, 2})) + Printed(CallWith("physics_get_density", {0})) +
        Dropped(CallWith("physics_set_friction", {0, 1})) + Printed(CallWith("physics_get_friction", {0})) +
        Dropped(CallWith("physics_set_restitution", {0, 1})) + Printed(CallWith("physics_get_restitution", {0})) +
        Dropped(CallWith("physics_mass_properties", {1, 0, 0, 1})) +
        Dropped(CallWith("physics_apply_impulse", {100, 100, 1, 0})) + Show("self.phy_linear_velocity_x") +
        Dropped(CallWith("physics_apply_local_impulse", {0, 0, 1, 0})) + Show("self.phy_linear_velocity_x") +
        Dropped(CallWith("physics_apply_force", {100, 100, 0, 1})) +
        Dropped(CallWith("physics_apply_local_force", {0, 0, 0, 1})) +
        Dropped(CallWith("physics_apply_torque", {1})) + Dropped(CallWith("physics_apply_angular_impulse", {1})) +
        Printed(CallWith("physics_test_overlap", {100, 185, 0, 100002})) +
        Printed(CallWith("physics_test_overlap", {100, 100, 0, 100003}));
    const std::string refused = Dropped(CallWith("physics_fixture_set_density", {99, 1})) +
                                Printed(CallWith("physics_get_friction", {0})) +
                                Printed(CallWith("physics_fixture_bind", {2, 100099}));
    const auto run = BytecodeGame::Play(folder, PhysicsGame(WorldWithBoxAndFloor() + shapes + As(100001, "box", body) + refused));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    EXPECT_EQ(printed.substr(0, printed.find("ERROR")),
              // box bound twice, floor by object; polygon, chain, edge and circle on
              // one body, the edge removed once
              "0\n1\n0\n0\n1\n2\n3\n1\n0\n"
              // density, friction, changed density, friction and restitution
              "1\n0.50\n2\n1\n1\n"
              // velocity in pixels a second after each impulse; overlaps
              "10.00\n20.00\n1\n0\n")
        << printed;
    for (const char* report : {"The physics fixture does not exist",
                               "The instance does not have an associated physics representation",
                               "  is not valid."})
        EXPECT_NE(printed.find(report), std::string::npos) << report << "\n" << printed;
    EXPECT_EQ(printed.substr(printed.size() - 3), "-1\n") << printed;
}

TEST(PhysicsRun, AFallingBoxRaisesItsCollisionEventWithTheContactPoints)
{
    ScratchFolder folder;
    // The 20th event, with the box at rest on the floor: the room runs 30
    // steps a second and the world 60, so each update holds two library
    // steps, each with a manifold of the box's two bottom corners.
    const std::string hit = " push.v global.hits\n push.i 1\n add.i.v\n pop.v.v global.hits\n"
                            " push.v global.hits\n push.i 20\n set.i.v eq\n bf done\n" +
                            Show("self.phy_collision_points") + " push.i 0\n" + Show("self.phy_collision_y[]") +
                            Dropped(CallWith("game_end", {})) + "done:\n exit.i\n";
    const std::string start = SetGlobal("hits", " push.i 0\n conv.i.v\n") + WorldWithBoxAndFloor();
    const auto run = BytecodeGame::PlayFrames(folder, PhysicsGame(start, hit));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed().substr(0, 8), "0\n1\n0\n4\n") << run.Printed();
    // The floor's top is at y 190.
    EXPECT_NEAR(std::stod(run.Printed().substr(8)), 190, 0.5) << run.Printed();
}

TEST(PhysicsRun, InDebugModeAShapeBox2DWouldRefuseIsReportedAndTheGameGoesOn)
{
    const std::string steps = Dropped(CallWith("physics_world_create", {0.1})) +
                              SetGlobal("f", CallWith("physics_fixture_create", {})) +
                              Dropped(CallOn("physics_fixture_set_box_shape", "f", {0, 0})) +
                              Dropped(CallOn("physics_fixture_set_density", "f", {1})) +
                              Printed(CallOn("physics_fixture_bind", "f", {100001})) + Printed(CallWith("physics_fixture_create", {}));
    for (const bool debug : {false, true}) {
        ScratchFolder folder;
        const auto run = BytecodeGame::Play(folder, PhysicsGame(steps), debug ? std::vector<std::string>{"-debug"}
                                                                             : std::vector<std::string>{});
        EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
        const std::string printed = run.Printed();
        // The fixture's id is handed out; no Box2D fixture is made.
        ASSERT_GE(printed.size(), 4u);
        EXPECT_EQ(printed.substr(printed.size() - 4), "0\n2\n") << printed;
        EXPECT_EQ(printed.find("area > b2_epsilon") != std::string::npos, debug) << printed;
    }
}

TEST(PhysicsRun, AnAntiClockwisePolygonStopsTheGameWithItsError)
{
    ScratchFolder folder;
    std::string steps = Dropped(CallWith("physics_world_create", {0.1})) +
                        SetGlobal("p", CallWith("physics_fixture_create", {})) +
                        Dropped(CallOn("physics_fixture_set_polygon_shape", "p"));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{8, 8}, std::pair{8, 0}})
        steps += Dropped(CallOn("physics_fixture_add_point", "p", {x, y}));
    const auto run = BytecodeGame::Play(folder, PhysicsGame(steps + Printed(CallWith("physics_fixture_create", {}))));
    EXPECT_EQ(run.exitCode, 1) << run.err << run.log;
    EXPECT_NE(run.output.find("ERROR: The polygon shape for fixture 1 is concave or ordered anti-clockwise"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.Printed().find("\n2\n"), std::string::npos) << "the game went on";
}

} // namespace PhysicsRunTests
