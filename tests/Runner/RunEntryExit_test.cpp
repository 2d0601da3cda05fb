// The way into a run and back out: an exit ends its routine wherever it
// stands (inside a with-block, a few calls deep, in a run nested through
// script_execute) and gives the caller what the handlers give; each run
// leaves the trace list and the current run as it found them. End to end,
// events reach the instances they name: collision events name both parties,
// an event that destroys its instance is its last, and an event raised right
// after an instance changed object is the new object's.
#include "Code/VM_Exec.h"
#include "Runner/BytecodeGame.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace RunEntryExitTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::InProcess;

// scr_exit_early(text) keeps its argument in a local and exits before its
// return; scr_exit_in_with exits from inside a with-block over self;
// scr_outer adds 1 to what scr_exit_in_with gives.
const char* const kScripts = R"(
.builtin argument0
.code scr_exit_early args=1 locals=1
    push.v self.argument0
    pop.v.v local.kept
    exit.i
    push.i 7
    conv.i.v
    ret.v
.code scr_exit_in_with locals=1
    push.i -1
    pushenv with_end
with_body:
    push.s "held"
    conv.s.v
    pop.v.v local.held
    exit.i
with_end:
    popenv with_body
    push.i 9
    conv.i.v
    ret.v
.code scr_outer
    call.i scr_exit_in_with 0
    push.i 1
    add.i.v
    ret.v
)";

struct Case {
    const char* name;
    const char* code; // an entry run with argument0 a string
    const char* result; // worked out by hand: an exited call gives 0
};

const Case kCases[] = {
    {"a call that exits before its return", "push.v self.argument0\n call.i scr_exit_early 1\n push.i 5\n add.i.v\n ret.v",
     "5"},
    {"a call that exits inside a with-block", "call.i scr_exit_in_with 0\n push.i 3\n add.i.v\n ret.v", "3"},
    {"an exit two calls deep", "call.i scr_outer 0\n push.i 10\n add.i.v\n ret.v", "11"},
    {"a run nested through script_execute that exits",
     "push.v self.argument0\n push.i 0\n conv.i.v\n call.i script_execute 2\n push.i 2\n add.i.v\n ret.v", "2"},
    {"the run's own exit inside a with-block, after a call",
     "call.i scr_outer 0\n pop.v.v global.seen\n push.i -1\n pushenv end\nbody:\n exit.i\nend:\n popenv body\n"
     " push.i 4\n conv.i.v\n ret.v",
     "none"},
    {"the run's own exit as its first instruction", "exit.i\n push.i 4\n conv.i.v\n ret.v", "none"},
};

TEST(RunEntryExit, AnExitEndsItsRoutineWhereverItStandsAsTheHandlersDo)
{
    Game game;
    game.code = kScripts;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        game.code += ".code t" + std::to_string(i) + "\n " + kCases[i].code + "\n";
        game.code += ".code u" + std::to_string(i) + "\n " + kCases[i].code + "\n";
    }
    game.scripts = {"scr_exit_early", "scr_exit_in_with", "scr_outer"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    StackTraceFrame* const headBefore = VM::TraceHead();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        // The "u" entries are decoded at their first run, to their handlers.
        for (const bool handlers : {false, true}) {
            g_vm.handlersOnly = handlers;
            g_error.last.clear(); // what an earlier game reported
            RValue text = BytecodeGame::MakeArgument("str kept");
            const std::string result = machine.RunText((handlers ? "u" : "t") + std::to_string(i), {text});
            g_vm.handlersOnly = false;
            const std::string way = handlers ? " (handlers)" : " (fast loop)";
            EXPECT_EQ(result, c.result) << c.name << way;
            EXPECT_EQ(InProcess::LastError(), "") << c.name << way;
            EXPECT_EQ(text.pString->refCount, 1) << c.name << way << ": the locals holding it were released";
            EXPECT_EQ(g_vm.current, nullptr) << c.name << way;
            EXPECT_EQ(VM::TraceHead(), headBefore) << c.name << way;
            ValueFree(text);
        }
    }
}

std::string Show(const std::string& variable)
{
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}

std::string Count(const std::string& global)
{
    return " push.v global." + global + "\n push.i 1\n add.i.v\n pop.v.v global." + global + "\n";
}

// Two boxes of different objects fall side by side onto a floor (100002).
// The crate (100003) shows itself and the floor at its first hit and
// destroys itself; the box (100001) shows itself, the floor and the crate's
// count of hits at its 5th hit and ends the game.
TEST(RunEntryExit, CollisionEventsNameBothInstancesAndADestroyedInstancesEventIsItsLast)
{
    ScratchFolder folder;
    const std::string boxHit = Count("box_hits") + " push.v global.box_hits\n push.i 5\n set.i.v eq\n bf done\n" +
                               Show("self.id") + Show("other.id") + Show("global.crate_hits") +
                               Dropped(CallWith("game_end", {})) + "done:\n exit.i\n";
    const std::string crateHit = Count("crate_hits") + Show("self.id") + Show("other.id") +
                                 Dropped(CallWith("instance_destroy", {})) + " exit.i\n";
    auto fixture = [](const char* name, const std::string& shape, int density, int instance) {
        const std::string f = " push.v global." + std::string(name) + "\n";
        return CallWith("physics_fixture_create", {}) + " pop.v.v global." + name + "\n" + shape + f +
               " call.i physics_fixture_set_box_shape 3\n popz.v\n push.i " + std::to_string(density) +
               "\n conv.i.v\n" + f + " call.i physics_fixture_set_density 2\n popz.v\n push.i " +
               std::to_string(instance) + "\n conv.i.v\n" + f + " call.i physics_fixture_bind 2\n popz.v\n";
    };
    const std::string halves8 = " push.i 8\n conv.i.v\n push.i 8\n conv.i.v\n";
    const std::string floorHalves = " push.i 10\n conv.i.v\n push.i 100\n conv.i.v\n";
    const std::string creation =
        " push.i 0\n conv.i.v\n pop.v.v global.box_hits\n push.i 0\n conv.i.v\n pop.v.v global.crate_hits\n" +
        Dropped(CallWith("physics_world_create", {0.1})) + Dropped(CallWith("physics_world_gravity", {0.0, 10.0})) +
        fixture("b", halves8, 1, 100001) + fixture("c", halves8, 1, 100003) + fixture("g", floorHalves, 0, 100002);
    Game game;
    game.code = ".builtin id\n.code room_create\n" + creation + " exit.i\n.code box_hit\n" + boxHit +
                ".code crate_hit\n" + crateHit;
    game.roomCreation = "room_create";
    DataFile::ObjectSpec box, floor, crate;
    box.name = "obj_box";
    box.events = {{4, 1, 1}};
    floor.name = "obj_floor";
    crate.name = "obj_crate";
    crate.events = {{4, 1, 2}};
    game.objects = {box, floor, crate};
    game.instances = {{80, 100, 0, 100001}, {100, 200, 1, 100002}, {130, 100, 2, 100003}};
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "100003\n100002\n100001\n100002\n1\n") << run.log;
}

// The instance's step event changes its object to obj_b and raises user
// event 0 at once: obj_b's runs. The next step runs obj_b's step event.
TEST(RunEntryExit, AnEventRaisedRightAfterAnObjectChangeIsTheNewObjects)
{
    ScratchFolder folder;
    const auto say = [](const char* text) { return Dropped(CallWith("show_debug_message", {text})); };
    Game game;
    game.code = ".code a_step\n" + say("a step") + Dropped(CallWith("instance_change", {1, 0})) +
                Dropped(CallWith("event_user", {0})) + say("a step goes on") + " exit.i\n.code a_user\n" +
                say("a user") + " exit.i\n.code b_step\n" + say("b step") + Dropped(CallWith("game_end", {})) +
                " exit.i\n.code b_user\n" + say("b user") + " exit.i\n";
    DataFile::ObjectSpec a, b;
    a.name = "obj_a";
    a.events = {{3, 0, 0}, {7, 10, 1}};
    b.name = "obj_b";
    b.events = {{3, 0, 2}, {7, 10, 3}};
    game.objects = {a, b};
    game.instances = {{10, 10, 0, 100001}};
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "a step\nb user\na step goes on\nb step\n") << run.log;
}

} // namespace RunEntryExitTests
