// The physics built-ins end to end: games whose code is bytecode, run by
// loomwright-runner, make a world, describe fixtures and bind them, push
// and test bodies and print what the built-ins answer; a box falls on a
// floor and its collision event reads the contact; an anti-clockwise polygon
// stops the game with its error. Joints, particles and the physics drawing
// run through tables of cases, each case's output found by its marker.
#include "Runner/BytecodeGame.h"


#include <map>
#include <sstream>

namespace PhysicsRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::PixelOf;
using BytecodeGame::Printed;

// Writes small games as bytecode text, has the runner program play them, and compares what they
// print, log and draw. The helpers return pieces of code that are joined into a room's creation
// code or an event routine, and the pieces share state through the game's own globals, such as the
// fixture in global.f or the count in global.hits. Fixture, joint and group ids are handed out in
// order, so the order of the pieces is part of what is expected. For tables of cases, Cases prints
// a marker before each case, Sections splits the output at the markers, and ExpectCases compares
// each part.
std::string SetGlobal(const std::string& name, const std::string& pushValue)
{
    // The given code must leave one value of the variable kind on the stack for pop.v.v to take. A
    // call does; a plain integer needs conv.i.v after its push.
    return pushValue + " pop.v.v global." + name + "\n";
}

// A call whose first argument is global.<name>, the others after it.
std::string CallOn(const std::string& routine, const std::string& name, const std::vector<Arg>& rest = {})
{
    // Arguments are pushed last to first, and the global goes on last because it is the first
    // argument. It is also why the count is one more than the list: CallOn with "f" and {8, 8}
    // pushes 8, 8 and global.f, then calls with 3.
    std::string text;
    for (auto a = rest.rbegin(); a != rest.rend(); ++a) text += a->push;
    return text + " push.v global." + name + "\n call.i " + routine + " " + std::to_string(rest.size() + 1) + "\n";
}

// The steps run with the instance as self (a with-block over its id).
std::string As(int id, const std::string& label, const std::string& steps)
{
    // pushenv and popenv name each other's labels, so the label given must not be used elsewhere
    // in the game's code.
    return " push.i " + std::to_string(id) + "\n pushenv " + label + "_end\n" + label + ":\n" + steps + label +
           "_end:\n popenv " + label + "\n";
}

std::string Show(const std::string& variable)
{
    // popz.v throws away what show_debug_message answers, which leaves the stack as it was before
    // the push.
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}

// A box (100001), a floor (100002) and a third instance (100003); the box has
// a collision event with the floor, routine box_hit.
Game PhysicsGame(const std::string& roomCreation, const std::string& boxHit = " exit.i\n")
{
    Game game;
    // Both routines end here or in the caller's text: the room creation code gets its exit
    // appended, while boxHit must bring its own. Built-in variables beyond the three declared here
    // need a .builtin line of their own, as PrintPlaceAtRest has.
    game.code = ".builtin phy_linear_velocity_x phy_collision_points phy_collision_y\n.code room_create\n" + roomCreation +
                " exit.i\n.code box_hit\n" + boxHit;
    game.roomCreation = "room_create";
    DataFile::ObjectSpec box, floor, other;
    box.name = "obj_box";
    // Collision events are kind 4; the second number is the other object's index, 1 for obj_floor,
    // and the third the routine's place among the .code blocks counted from 0, here box_hit.
    // Reordering the objects or the routines would silently change what the event means.
    box.events = {{4, 1, 1}};
    floor.name = "obj_floor";
    other.name = "obj_other";
    game.objects = {box, floor, other};
    // Each entry is x, y, object index and instance id. The tests work out places from these: the
    // floor at y 200 with a box 20 high has its top at 190.
    game.instances = {{100, 100, 0, 100001}, {100, 200, 1, 100002}, {300, 100, 2, 100003}};
    return game;
}

// A world of 0.1 metres a pixel; the box (16 x 16, density 1) and the floor
// (200 x 20, static) bound.
std::string WorldWithBoxAndFloor()
{
    // Three lines are printed here: 0 and 1 for the two fixtures on the box, then 0 for the floor,
    // as ids count from 0 on each body. Box shapes take half sizes, so {8, 8} is 16 x 16. The
    // description in global.f is deleted after its two binds and the box keeps its fixtures. The
    // floor is bound by object index 1 and not by instance id, so both ways are covered.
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
    // Clockwise on screen, where y grows downwards. The same three points in the opposite order
    // stop the game, as a later test shows.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{8, 0}, std::pair{8, 8}})
        shapes += Dropped(CallOn("physics_fixture_add_point", "p", {x, y}));
    shapes += Dropped(CallOn("physics_fixture_set_kinematic", "p")) +
              Printed(CallOn("physics_fixture_bind", "p", {100003})) +
              SetGlobal("c", CallWith("physics_fixture_create", {})) +
              Dropped(CallOn("physics_fixture_set_chain_shape", "c", {0}));
    // The 0 given with the chain shape above leaves it open, so these three points make two joined
    // lines.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{20, 5}})
        shapes += Dropped(CallOn("physics_fixture_add_point", "c", {x, y}));
    // Polygon, chain, edge and circle get ids 0 to 3 on one body. Removing id 2, the edge, answers
    // 1 the first time and 0 the second, when it is no longer there.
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
    // These run outside the with-block, so self has no body and the friction read is refused. The
    // other two name fixture 99 and instance 100099, neither of which exists.
    const std::string refused = Dropped(CallWith("physics_fixture_set_density", {99, 1})) +
                                Printed(CallWith("physics_get_friction", {0})) +
                                Printed(CallWith("physics_fixture_bind", {2, 100099}));
    // The body steps need the box as self. With its mass set to 1, an impulse of 1 adds 1 metre a
    // second, which is 10 pixels a second at 0.1 metres a pixel: 10.00 after the first impulse and
    // 20.00 after the second. Tested at (100, 185), the box reaches down to 193, past the floor's
    // top at 190, so it overlaps; at (100, 100) it is far from the third instance at x 300.
    const auto run = BytecodeGame::Play(folder, PhysicsGame(WorldWithBoxAndFloor() + shapes + As(100001, "box", body) + refused));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    // The exact comparison stops at the first ERROR, because the refused calls print reports whose
    // full text is not fixed here.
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
    // Binding to a missing instance answers -1, and being the last line it also shows that the
    // code ran on after all three reports.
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
    // The counter has to exist before the first collision, since the event reads it before adding
    // to it.
    const std::string start = SetGlobal("hits", " push.i 0\n conv.i.v\n") + WorldWithBoxAndFloor();
    const auto run = BytecodeGame::PlayFrames(folder, PhysicsGame(start, hit));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Four lines of two characters: the three binds of the world, then the number of contact
    // points, 4, from two manifolds of two corners each.
    EXPECT_EQ(run.Printed().substr(0, 8), "0\n1\n0\n4\n") << run.Printed();
    // The floor's top is at y 190.
    EXPECT_NEAR(std::stod(run.Printed().substr(8)), 190, 0.5) << run.Printed();
}

TEST(PhysicsRun, InDebugModeAShapeBox2DWouldRefuseIsReportedAndTheGameGoesOn)
{
    // Half sizes of 0 make a box without area. The second create is there to show that the game
    // went on and that the next description got id 2.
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
        // The end of the output is compared because in debug mode reports come before these two
        // answers.
        EXPECT_EQ(printed.substr(printed.size() - 4), "0\n2\n") << printed;
        // Checks both directions at once: the report must be there with "-debug" and must be
        // absent without it.
        EXPECT_EQ(printed.find("area > b2_epsilon") != std::string::npos, debug) << printed;
    }
}

TEST(PhysicsRun, AnAntiClockwisePolygonStopsTheGameWithItsError)
{
    ScratchFolder folder;
    // The polygon is never bound, so the error has to come while its points are being added,
    // before the create that follows can print its id.
    std::string steps = Dropped(CallWith("physics_world_create", {0.1})) +
                        SetGlobal("p", CallWith("physics_fixture_create", {})) +
                        Dropped(CallOn("physics_fixture_set_polygon_shape", "p"));
    // (0, 0), (8, 8), (8, 0) is the accepted triangle of the first test with its last two points
    // swapped, which reverses the winding.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{8, 8}, std::pair{8, 0}})
        steps += Dropped(CallOn("physics_fixture_add_point", "p", {x, y}));
    const auto run = BytecodeGame::Play(folder, PhysicsGame(steps + Printed(CallWith("physics_fixture_create", {}))));
    EXPECT_EQ(run.exitCode, 1) << run.err << run.log;
    EXPECT_NE(run.output.find("ERROR: The polygon shape for fixture 1 is concave or ordered anti-clockwise"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.Printed().find("\n2\n"), std::string::npos) << "the game went on";
}


// --- Joints, particles and drawing: tables of cases ---------------------------

const std::string kMarker = "#case ";

// One built-in shown: the steps print what it answers; the case's output is
// the numbers of `expected`, one a line (each within 0.01), or holds it as
// text.
struct RunCase {
    // The expected text decides how it is compared: if each of its lines is a number, the output
    // must have as many numbers, otherwise the output must contain the text. A label has to be
    // unique within a run, since it is the key its output is found by.
    std::string label, steps, expected;
};

std::string Cases(const std::vector<RunCase>& cases)
{
    // The cases become one stretch of code in one routine, so they share the world and the ids: a
    // case may read the joint or group that an earlier one made, and moving it changes its
    // meaning.
    std::string text;
    for (const RunCase& c : cases)
        text += Dropped(CallWith("show_debug_message", {Arg((kMarker + c.label).c_str())})) + c.steps;
    return text;
}

std::map<std::string, std::string> Sections(const std::string& output)
{
    std::map<std::string, std::string> sections;
    // Points into the map at the section being filled. Adding entries to a std::map does not move
    // the others, so the pointer stays valid as new labels come in.
    std::string* current = nullptr;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 can match at the start of the line alone, so a marker in the
        // middle of a line is plain text. Lines before the first marker, such as the bind answers
        // of WorldWithBoxAndFloor, belong to no case and are dropped.
        if (line.rfind(kMarker, 0) == 0) current = &sections[line.substr(kMarker.size())];
        else if (current != nullptr) *current += line + "\n";
    }
    return sections;
}

// The numbers of a text of one number a line; none when a line is not a number.
std::vector<double> NumbersOf(const std::string& text)
{
    std::vector<double> numbers;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        char* end = nullptr;
        numbers.push_back(std::strtod(line.c_str(), &end));
        // One line that is empty or has anything left after its number makes the whole text count
        // as not numeric, and the numbers gathered so far are discarded. "100\n100\n" gives two
        // numbers; an error message gives none.
        if (line.empty() || *end != '\0') return {};
    }
    return numbers;
}

void ExpectCases(const BytecodeGame::Run& run, const std::vector<RunCase>& cases)
{
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const auto sections = Sections(run.Printed());
    for (const RunCase& c : cases) {
        const auto found = sections.find(c.label);
        // A failed ASSERT leaves this helper, not the calling test, and skips the remaining cases
        // of the table.
        ASSERT_NE(found, sections.end()) << c.label << "\n" << run.output;
        const std::string& text = found->second;
        const std::vector<double> numbers = NumbersOf(c.expected), printed = NumbersOf(text);
        // No numbers in the expected text means that it is a message to look for anywhere in the
        // case's output.
        if (numbers.empty()) {
            EXPECT_NE(text.find(c.expected), std::string::npos) << c.label << ": " << text;
            continue;
        }
        // Comes before the loop because it indexes both lists. It also catches an error report
        // among the answers, which turns the printed list empty.
        ASSERT_EQ(printed.size(), numbers.size()) << c.label << ": " << text;
        // The margin covers values printed with two decimals, such as -0.52 for 30 degrees in
        // radians.
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_NEAR(printed[i], numbers[i], 0.01) << c.label << ": " << text;
    }
}

std::string Numbers(const std::string& routine, const std::vector<Arg>& args)
{
    return Printed(CallWith(routine, args));
}

std::string JointValue(int joint, int code)
{
    // Joints are numbered from 1 in the order they are made, and the code selects which of the
    // joint's values is read.
    return Numbers("physics_joint_get_value", {joint, code});
}

// The box's collision event that, at the 12th event (the box at rest, before
// it sleeps and its contact is no longer solved), prints the box's x and y
// and ends the game.
std::string PrintPlaceAtRest()
{
    // Meant as the boxHit routine of PhysicsGame and dependent on WorldWithBall, which sets
    // global.hits to 0. The event both prints and ends the game, so a ball that never lands leaves
    // no place in the output.
    return ".builtin x y\n push.v global.hits\n push.i 1\n add.i.v\n pop.v.v global.hits\n"
           " push.v global.hits\n push.i 12\n set.i.v eq\n bf done\n" +
           Show("self.x") + Show("self.y") + Dropped(CallWith("game_end", {})) + "done:\n exit.i\n";
}

// A world of 0.1 metres a pixel; a circle of radius 8 (density 1) on the box.
std::string WorldWithBall()
{
    // Unlike WorldWithBoxAndFloor this prints nothing, since its bind is dropped. The tests that
    // use it can therefore count the printed lines from their own first one.
    return SetGlobal("hits", " push.i 0\n conv.i.v\n") + Dropped(CallWith("physics_world_create", {0.1})) +
           Dropped(CallWith("physics_world_gravity", {0.0, 10.0})) +
           SetGlobal("k", CallWith("physics_fixture_create", {})) +
           Dropped(CallOn("physics_fixture_set_circle_shape", "k", {8})) +
           Dropped(CallOn("physics_fixture_set_density", "k", {1})) +
           Dropped(CallOn("physics_fixture_bind", "k", {100001}));
}

TEST(PhysicsRun, ABallRestsOnAChainWhicheverWayItIsDrawn)
{
    // The ball (100001 at (100, 100)) falls onto a chain bound to the floor
    // instance (100002 at (100, 200)): an open chain drawn right to left,
    // or the inside of a closed square wound clockwise on screen.
    struct ChainGame {
        // The points are relative to the floor instance at (100, 200), and the ball comes to rest
        // one radius, 8, above the line it lands on. The open chain lies at y 200, which gives
        // 192; the square's lower side lies at 200 + 150 = 350, which gives 342.
        const char* label;
        bool loop;
        std::vector<std::pair<int, int>> points;
        double restY;
    };
    const ChainGame games[] = {
        {"open chain drawn right to left", false, {{100, 0}, {0, 0}, {-100, 0}}, 192},
        {"closed loop wound clockwise", true, {{-150, -150}, {150, -150}, {150, 150}, {-150, 150}}, 342},
    };
    for (const ChainGame& g : games) {
        ScratchFolder folder;
        std::string chain = SetGlobal("c", CallWith("physics_fixture_create", {})) +
                            Dropped(CallOn("physics_fixture_set_chain_shape", "c", {g.loop ? 1 : 0}));
        // The points go in exactly as listed, since the direction of drawing is what the two games
        // vary.
        for (const auto& [x, y] : g.points) chain += Dropped(CallOn("physics_fixture_add_point", "c", {x, y}));
        chain += Printed(CallOn("physics_fixture_bind", "c", {100002}));
        const auto run = BytecodeGame::PlayFrames(folder, PhysicsGame(WorldWithBall() + chain, PrintPlaceAtRest()));
        EXPECT_EQ(run.exitCode, 0) << g.label << run.err << run.log;
        const std::vector<double> printed = NumbersOf(run.Printed());
        // Three lines: the answer of the chain's bind, then the x and y printed by the collision
        // event. Fewer means that the ball fell through or the chain was not made.
        ASSERT_EQ(printed.size(), 3u) << g.label << "\n" << run.Printed();
        EXPECT_EQ(printed[0], 0) << g.label << ": the chain's fixture id";
        EXPECT_NEAR(printed[1], 100, 0.5) << g.label;
        EXPECT_NEAR(printed[2], g.restY, 0.5) << g.label;
    }
}

TEST(PhysicsRun, ValuesPastSinglePrecisionAreRefusedAndTheBallStillLands)
{
    // Every bad value is refused with a line on the runner's log; the ball
    // falls onto the floor box (top at 190) as if none had been given.
    ScratchFolder folder;
    // The bind is dropped here, so the output holds just the ball's x and y.
    const std::string floor = SetGlobal("g", CallWith("physics_fixture_create", {})) +
                              Dropped(CallOn("physics_fixture_set_box_shape", "g", {100, 10})) +
                              Dropped(CallOn("physics_fixture_bind", "g", {100002}));
    // 1e39 fits a double but lies beyond the largest single-precision value, about 3.4e38. Gravity
    // must keep its earlier 10 downwards, or the ball would not land where it should.
    const std::string bad =
        Dropped(CallWith("physics_apply_impulse", {100, 100, 1e39, 0})) +
        Dropped(CallWith("physics_world_gravity", {0, 1e39})) +
        Dropped(CallWith("physics_world_update_speed", {1000000000}));
    // Written to the instance variable and not through a routine, so the check on assignment is
    // covered as well as the check on arguments.
    const std::string setVelocity = " push.d 1e39\n conv.d.v\n pop.v.v self.phy_linear_velocity_x\n";
    const auto run = BytecodeGame::PlayFrames(
        folder, PhysicsGame(WorldWithBall() + floor + As(100001, "ball", setVelocity + bad), PrintPlaceAtRest()));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::vector<double> printed = NumbersOf(run.Printed());
    ASSERT_EQ(printed.size(), 2u) << run.Printed();
    EXPECT_NEAR(printed[0], 100, 0.5);
    // The floor's top at 190 less the ball's radius of 8.
    EXPECT_NEAR(printed[1], 182, 0.5);
    // Arguments are counted from 0 in these messages: the 1e39 given third to
    // physics_apply_impulse is argument 2. They are looked for on the log, not in the game's
    // output.
    for (const char* line : {"phy_linear_velocity_x: 1e+39 is not a finite number in single precision",
                             "physics_apply_impulse: argument 2 (1e+39) is not a finite number in single precision",
                             "physics_world_gravity: argument 1 (1e+39) is not a finite number in single precision",
                             "physics_world_update_speed: 1000000000 steps a second is more than 10000"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
}

TEST(PhysicsRun, JointBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    // The box (100001) and the floor (100002) from the world above, and a
    // circle on the third instance (100003, at (300, 100)).
    const std::string circle = SetGlobal("k", CallWith("physics_fixture_create", {})) +
                               Dropped(CallOn("physics_fixture_set_circle_shape", "k", {6})) +
                               Dropped(CallOn("physics_fixture_set_density", "k", {1})) +
                               Dropped(CallOn("physics_fixture_bind", "k", {100003}));
    // The expected ids follow from the order of creation, so a joint added in the middle shifts
    // those after it. The refused gear answers -1 and uses up no id, which is why the next
    // revolute joint is 10 and not 11. Joint 1 is deleted late because that gear case still needs
    // it. The pulley's lengths of 100 are the distances from (100, 0) and (300, 0) down to the two
    // bodies at y 100, and the weld's 30 degrees read back as -0.52 radians.
    const std::vector<RunCase> cases = {
        {"distance", Numbers("physics_joint_distance_create", {100002, 100001, 100, 200, 100, 100, 0}), "1"},
        {"distance length", JointValue(1, 15), "100"},
        {"rope", Numbers("physics_joint_rope_create", {100001, 100003, 100, 100, 300, 100, 250, 0}), "2"},
        {"rope length", JointValue(2, 22), "250"},
        {"revolute", Numbers("physics_joint_revolute_create", {100002, 100001, 100, 150, -45, 45, 1, 10, 2, 0, 0}), "3"},
        {"lower limit", JointValue(3, 19), "-45"},
        {"set lower limit", Dropped(CallWith("physics_joint_set_value", {3, 19, 30})) + JointValue(3, 19), "30"},
        {"prismatic",
         Numbers("physics_joint_prismatic_create", {100002, 100003, 300, 100, 0, 1, -20, 40, 1, 7, 3, 0, 0}), "4"},
        {"motor force", JointValue(4, 14), "7"},
        {"pulley", Numbers("physics_joint_pulley_create", {100001, 100003, 100, 0, 300, 0, 0, 0, 0, 0, 1, 0}), "5"},
        {"pulley lengths", JointValue(5, 15) + JointValue(5, 16), "100\n100\n"},
        {"wheel", Numbers("physics_joint_wheel_create", {100002, 100003, 300, 100, 0, 1, 0, 5, 2, 3, 0.7, 0}), "6"},
        {"wheel frequency", JointValue(6, 18), "3"},
        {"weld", Numbers("physics_joint_weld_create", {100002, 100003, 300, 100, 30, 4, 0.5, 0}), "7"},
        {"weld angle", JointValue(7, 8), "-0.52"},
        {"friction", Numbers("physics_joint_friction_create", {100001, 100003, 200, 100, 6, 8, 0}), "8"},
        {"friction force", JointValue(8, 24), "6"},
        {"gear", Numbers("physics_joint_gear_create", {100001, 100003, 3, 4, 2}), "9"},
        {"gear over a distance joint", Numbers("physics_joint_gear_create", {100001, 100003, 3, 1, 1}), "-1"},
        {"revolute with its limits out of order, limit off",
         Numbers("physics_joint_revolute_create", {100002, 100001, 100, 150, 60, 30, 0, 0, 0, 0, 0}), "10"},
        {"its limits as given", JointValue(10, 19) + JointValue(10, 20), "60\n30\n"},
        {"motor", Dropped(CallWith("physics_joint_enable_motor", {3, 1})) + JointValue(3, 7), "2"},
        {"delete", Dropped(CallWith("physics_joint_delete", {1})) + JointValue(1, 15), "A joint does not exist"},
        {"missing instance", Numbers("physics_joint_distance_create", {100001, 100099, 0, 0, 0, 0, 0}),
         "Unable to find instance: 100099"},
    };
    // The circle is bound before the cases because joints on the third instance need it to have a
    // body.
    const auto run = BytecodeGame::Play(folder, PhysicsGame(WorldWithBoxAndFloor() + circle + Cases(cases)));
    ExpectCases(run, cases);
}

std::string Buffer(const std::string& routine, const std::vector<Arg>& rest)
{
    return CallOn(routine, "buf", rest);
}

// The flags of particle global.p written at the start of global.buf; the
// routine's answer printed.
std::string OneParticleFlags()
{
    // Pushed last to first, this is a call with global.p, global.buf and 1. Both globals must be
    // set by earlier cases: the buffer along with the world, the particle by the case that creates
    // it.
    return Printed(" push.i 1\n conv.i.v\n push.v global.buf\n push.v global.p\n"
                   " call.i physics_particle_get_data_particle 3\n");
}

// A room whose object 0 (100001) prints the particle count in its second
// step, after the world's first update, and ends the game; the room's
// creation code runs the cases.
Game ParticleGame(const std::string& roomCreation)
{
    Game game;
    // The step routine prints a marker of its own before the count. Without it the count would be
    // added to the output of the last case. It waits for step 2 because deleted particles leave at
    // the world's update, which comes after the creation code.
    game.code = ".code room_create\n" + SetGlobal("steps", " push.i 0\n conv.i.v\n") + roomCreation +
                " exit.i\n.code probe_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n"
                " push.v global.steps\n push.i 2\n set.i.v eq\n bf wait\n" +
                Dropped(CallWith("show_debug_message", {Arg((kMarker + "after the step").c_str())})) +
                Printed(CallWith("physics_particle_count", {})) + Dropped(CallWith("game_end", {})) +
                "wait:\n exit.i\n";
    game.roomCreation = "room_create";
    PlaceOneStepper(game, "obj_probe");
    return game;
}

TEST(PhysicsRun, ParticleBuiltinsAnswerInAGameRunByTheRunner)
{
    ScratchFolder folder;
    // Not put in front of the table but into its second case, because the first case needs a room
    // that has no world yet.
    const std::string world = Dropped(CallWith("physics_world_create", {0.1})) +
                              Dropped(CallWith("physics_world_gravity", {0, 0})) +
                              SetGlobal("buf", CallWith("buffer_create", {64, 1, 1}));
    // Opens a group and leaves it open: a shape call and physics_particle_group_end have to follow
    // before the next group begins. Position, angle and category are what the cases vary.
    const auto group = [](int x, int y, int angle, int category) {
        return Dropped(CallWith("physics_particle_group_begin", {0, 0, x, y, angle, 0, 0, 0, 255, 1.0, 1.0, category}));
    };
    const std::string polygon = group(500, 100, 0, 0) + Dropped(CallWith("physics_particle_group_polygon", {0})) +
                                Dropped(CallWith("physics_particle_group_add_point", {0, 0, 0})) +
                                Dropped(CallWith("physics_particle_group_add_point", {40, 0, 0})) +
                                Dropped(CallWith("physics_particle_group_add_point", {40, 40, 0})) +
                                Numbers("physics_particle_group_end", {});
    // A square from (480, 80) to (560, 160) in room coordinates, which takes in the triangle
    // placed at (500, 100) with sides of 40.
    const std::string list = SetGlobal("poly", CallWith("ds_list_create", {})) +
                             Dropped(CallOn("ds_list_add", "poly", {480, 80, 560, 80, 560, 160, 480, 160}));
    // Groups get ids 0, 1 and 2 as they are made. A radius of 4 pixels is 0.4 m, and the particles
    // stand 0.6 m apart, so a box 2 m wide holds 3 x 3. About the centre, four corners at 0.72 m²
    // and four sides at 0.36 m² sum to 4.32, and with 0.36 of mass each that gives the inertia of
    // 1.56. In the export case, colour 255 at full alpha is read back as 4294901760, which is
    // 0xFFFF0000. Joining empties group 1 into group 0.
    const std::vector<RunCase> cases = {
        {"no world", Numbers("physics_particle_count", {}),
         "physics_particle_count() The current room does not have a physics world representation"},
        {"radius", world + Dropped(CallWith("physics_particle_set_radius", {4})) +
                       Numbers("physics_particle_get_radius", {}), "4"},
        {"box group", group(100, 100, 30, 5) + Dropped(CallWith("physics_particle_group_box", {10, 10, 0})) +
                          Numbers("physics_particle_group_end", {}), "0"},
        {"box group angle", Numbers("physics_particle_group_get_angle", {0}), "-30"},
        {"box group place", Numbers("physics_particle_group_get_x", {0}) + Numbers("physics_particle_group_get_y", {0}),
         "100\n100\n"},
        {"box group count", Numbers("physics_particle_group_count", {0}), "9"},
        {"box group mass", Numbers("physics_particle_group_get_mass", {0}), "3.24"}, // 9 × 0.6²
        {"box group inertia", Numbers("physics_particle_group_get_inertia", {0}), "1.56"}, // 0.36 × 4.32 m²
        {"box group centre", Numbers("physics_particle_group_get_centre_x", {0}) +
                                 Numbers("physics_particle_group_get_centre_y", {0}), "100\n100\n"},
        {"box group motion", Numbers("physics_particle_group_get_vel_x", {0}) +
                                 Numbers("physics_particle_group_get_vel_y", {0}) +
                                 Numbers("physics_particle_group_get_ang_vel", {0}), "0\n0\n0\n"},
        {"circle group", group(300, 100, 0, 0) + Dropped(CallWith("physics_particle_group_circle", {8, 0})) +
                             Numbers("physics_particle_group_end", {}), "1"},
        {"polygon group", polygon, "2"},
        {"particle", SetGlobal("p", CallWith("physics_particle_create", {0, 600, 400, 0, 0, 255, 1.0, 7})) +
                         Printed(" push.v global.p\n"), ""},
        {"count", Numbers("physics_particle_count", {}), ""},
        {"category flags", Dropped(CallWith("physics_particle_set_category_flags", {7, 64})) + OneParticleFlags() +
                               Printed(CallOn("buffer_peek", "buf", {0, 5})), "-1\n64\n"},
        {"flags", Dropped(CallWith("physics_particle_set_flags", {0, 32})) +
                      Dropped(Buffer("physics_particle_get_data", {1})) +
                      Printed(CallOn("buffer_peek", "buf", {0, 5})), "32"},
        {"export", Dropped(Buffer("physics_particle_get_data", {2 + 8})) + Printed(CallOn("buffer_tell", "buf")) +
                       Printed(CallOn("buffer_peek", "buf", {8, 5})), "0\n4294901760\n"},
        {"group export",
         Dropped(" push.i 16\n conv.i.v\n push.v global.buf\n push.i 0\n conv.i.v\n"
                 " call.i physics_particle_group_get_data 3\n") +
             Printed(CallOn("buffer_peek", "buf", {0, 6})),
         "5"},
        {"group flags", Dropped(CallWith("physics_particle_set_group_flags", {0, 2})) +
                            Numbers("physics_particle_get_group_flags", {0}), "2"},
        {"density", Dropped(CallWith("physics_particle_set_density", {2})) + Numbers("physics_particle_get_density", {}),
         "2"},
        {"damping", Dropped(CallWith("physics_particle_set_damping", {0.5})) + Numbers("physics_particle_get_damping", {}),
         "0.5"},
        {"gravity scale", Dropped(CallWith("physics_particle_set_gravity_scale", {0.25})) +
                              Numbers("physics_particle_get_gravity_scale", {}), "0.25"},
        {"max count", Dropped(CallWith("physics_particle_set_max_count", {1000})) +
                          Numbers("physics_particle_get_max_count", {}), "1000"},
        {"join", Dropped(CallWith("physics_particle_group_join", {0, 1})) +
                     Numbers("physics_particle_group_count", {1}), "0"},
        {"group delete", Dropped(CallWith("physics_particle_group_delete", {2})) +
                             Numbers("physics_particle_group_count", {2}), "0"},
        // Everything but the single particle goes at the next step.
        {"deletions", list + Dropped(CallWith("physics_particle_delete_region_circle", {300, 100, 30})) +
                          Dropped(CallWith("physics_particle_delete_region_box", {100, 100, 30, 30})) +
                          Dropped(CallOn("physics_particle_delete_region_poly", "poly")) +
                          Dropped(CallWith("physics_particle_delete", {-5})) + Numbers("physics_particle_count", {}),
         ""},
        {"missing list", Dropped(CallWith("physics_particle_delete_region_poly", {99})),
         "Data structure with index does not exist."},
        {"missing buffer", Dropped(CallWith("physics_particle_get_data_particle", {0, 99, 2})), "Illegal Buffer Index"},
    };
    // Played over frames because the last count is printed by the step event, not by the creation
    // code.
    const auto run = BytecodeGame::PlayFrames(folder, ParticleGame(Cases(cases)));
    ExpectCases(run, cases);
    // Only the single particle is left after the world's update.
    ExpectCases(run, {{"after the step", "", "1"}});
}

TEST(PhysicsRun, PhysicsDrawingBuiltinsDrawInAGameRunByTheRunner)
{
    ScratchFolder folder;
    BytecodeGame::SaveHome home(folder.Path());
    Game game;
    // A static 40 x 40 box at (100, 100), a red particle of category 1 at
    // (300, 240) and one of category 2 at (500, 240) drawn blue at twice the size.
    game.code =
        ".code room_create\n" + Dropped(CallWith("physics_world_create", {0.1})) +
        Dropped(CallWith("physics_world_gravity", {0, 0})) + SetGlobal("f", CallWith("physics_fixture_create", {})) +
        Dropped(CallOn("physics_fixture_set_box_shape", "f", {20, 20})) +
        Dropped(CallOn("physics_fixture_bind", "f", {100001})) +
        Dropped(CallWith("physics_particle_create", {0, 300, 240, 0, 0, 255, 1.0, 1})) +
        Dropped(CallWith("physics_particle_create", {0, 500, 240, 0, 0, 255, 1.0, 2})) +
        SetGlobal("frames", " push.i 0\n conv.i.v\n") + " exit.i\n" +
        ".code box_draw\n" + Dropped(CallWith("physics_world_draw_debug", {1})) +
        Dropped(CallWith("show_debug_message", {Arg((kMarker + "colour").c_str())})) +
        Printed(CallWith("draw_get_colour", {})) + Dropped(CallWith("physics_draw_debug", {})) +
        Dropped(CallWith("physics_particle_draw", {0, 1, 0, 0})) +
        Dropped(CallWith("physics_particle_draw_ext", {0, 2, 0, 0, 2, 2, 0, 0xFF0000, 1.0})) +
        Dropped(CallWith("physics_particle_draw", {0, 2, 0, 5})) + " exit.i\n" +
        ".code box_step\n push.v global.frames\n push.i 1\n add.i.v\n pop.v.v global.frames\n"
        " push.v global.frames\n push.i 3\n set.i.v eq\n bf keep\n" +
        Dropped(CallWith("screen_save", {"physics.png"})) + Dropped(CallWith("game_end", {})) + "keep:\n exit.i\n";
    game.roomCreation = "room_create";
    DataFile::SpriteSpec square;
    square.name = "spr_square";
    square.frames = {0};
    game.sprites = {square};
    game.entries = {DataFile::UntrimmedEntry(0, 0, 0, 16, 16)};
    // A white sprite leaves the particle's colour unchanged when it is tinted, so the saved pixels
    // can be compared with the colours given.
    const std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
    game.pages = {DataFile::TexturePageSpec{0, DataFile::EncodePNG(white.data(), 16, 16)}};
    DataFile::ObjectSpec box;
    box.name = "obj_box";
    // The draw event runs routine 1, box_draw, and the step event routine 2, box_step, counted
    // from 0 in the code above. The step event saves the picture at its third run, so that frames
    // have been drawn by then.
    box.events = {{8, 0, 1}, {3, 0, 2}};
    game.objects = {box};
    // The id the creation code binds the static box to; its place gives the box's centre.
    game.instances = {{100, 100, 0, 100001}};
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // The library's colour of a static body's shape stays the draw colour,
    // in every frame drawn.
    const std::string colours = Sections(run.Printed())["colour"];
    // Checks that at least one frame printed the colour. The comparison below would hold for an
    // empty list too.
    EXPECT_EQ(colours.rfind("8447616\n", 0), 0u) << colours;
    // Builds a list of the same length filled with 8447616, which is 0x80E680, so a frame that
    // printed another colour fails the test.
    EXPECT_EQ(NumbersOf(colours), std::vector<double>(NumbersOf(colours).size(), 8447616)) << colours;
    EXPECT_EQ(run.Printed().find("ERROR"), std::string::npos) << run.Printed();
    const std::string saved = folder.File("bytecode/physics.png");
    // The same 0x80E680 with full alpha: red and blue are equal in it, so the order of the colour
    // bytes does not show.
    EXPECT_EQ(PixelOf(saved, 100, 100), 0xFF80E680u); // the box's fill
    EXPECT_EQ(PixelOf(saved, 308, 248), 0xFFFF0000u); // the red particle's quad
    // 26 pixels right of and below (500, 240), beyond the reach of an unscaled 16-pixel quad, so
    // blue here proves the doubled size. The routine was given 0xFF0000 for blue: colours passed
    // to it have blue in the high byte, while saved pixels have red there.
    EXPECT_EQ(PixelOf(saved, 526, 266), 0xFF0000FFu); // the blue one, 32 pixels wide
    // Nothing is drawn at this point, so it must still be the plain background.
    EXPECT_EQ(PixelOf(saved, 400, 400), 0xFF000000u);
    BytecodeGame::KeepSavedPicture(folder, "physics.png");
}

} // namespace PhysicsRunTests
