// The call chain of an error report when script calls write their trace
// entries only once something reads or extends the trace: the chain must name
// every routine still running, each at the line it stands on, whatever calls
// ran and returned before, and with built-ins and nested runs in their place.
#include "Runner/BytecodeGame.h"

#include <filesystem>
#include <string>

namespace BytecodeTraceTests {

struct Case {
    const char* name;
    const char* code; // code entries; "entry" is run, the scripts named below are scripts 0, 1, ...
    const char* chain; // the report's chain, from its first "called from" line
    bool withObject = false; // object 0, whose create event is code entry 1
};

const char* const kScripts[] = {"scr_divide", "scr_outer", "scr_ok"};

// scr_divide fails on line 5 of every program.
#define DIVIDE "\n.code scr_divide\n push.i 1\n push.i 0\n div.i.i\n conv.i.v\n ret.v\n"

const Case kCases[] = {
    {"two calls deep", DIVIDE ".code scr_outer\n call.i scr_divide 0\n ret.v\n"
                              ".code entry\n push.i 5\n popz.i\n call.i scr_outer 0\n ret.v\n",
     "called from - scr_divide (line 5)\ncalled from - scr_outer (line 9)\ncalled from - entry (line 14)\n"},
    {"a built-in call before the failing call leaves the caller at the later line",
     DIVIDE ".code scr_outer\n push.s \"x\"\n conv.s.v\n call.i string_length 1\n popz.v\n"
            " call.i scr_divide 0\n ret.v\n"
            ".code entry\n call.i scr_outer 0\n ret.v\n",
     "called from - scr_divide (line 5)\ncalled from - scr_outer (line 13)\ncalled from - entry (line 16)\n"},
    {"a call that returned after its entry was written is gone",
     DIVIDE ".code scr_ok\n push.s \"x\"\n conv.s.v\n call.i string_length 1\n ret.v\n"
            ".code scr_outer\n call.i scr_ok 0\n popz.v\n call.i scr_divide 0\n ret.v\n"
            ".code entry\n call.i scr_outer 0\n ret.v\n",
     "called from - scr_divide (line 5)\ncalled from - scr_outer (line 16)\ncalled from - entry (line 19)\n"},
    {"calls that take their arguments from one push, two pushes or an operation stand at the call's line",
     DIVIDE ".builtin argument0\n"
            ".code scr_outer args=2\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n call.i scr_divide 1\n ret.v\n"
            ".code scr_ok args=1\n push.b.v self.argument0\n push.b.v self.argument0\n call.i scr_outer 2\n ret.v\n"
            ".code entry locals=1\n push.i 2\n conv.i.v\n pop.v.v local.a\n push.l.v local.a\n call.i scr_ok 1\n ret.v\n",
     "called from - scr_divide (line 5)\ncalled from - scr_outer (line 13)\ncalled from - scr_ok (line 18)\n"
     "called from - entry (line 25)\n"},
    {"an error inside a built-in lists the built-in above its callers",
     "\n.code scr_divide\n exit.i\n"
     ".code scr_outer\n push.i 1\n conv.i.v\n push.s \"stop\"\n conv.s.v\n call.i show_error 2\n ret.v\n"
     ".code entry\n call.i scr_outer 0\n ret.v\n",
     "called from - show_error\ncalled from - scr_outer (line 9)\ncalled from - entry (line 12)\n"},
    {"a run nested in a built-in lies above the built-in and its callers",
     DIVIDE ".code obj_create\n call.i scr_divide 0\n popz.v\n exit.i\n"
            ".code scr_outer\n push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n"
            " call.i instance_create 3\n ret.v\n"
            ".code entry\n call.i scr_outer 0\n ret.v\n",
     "called from - scr_divide (line 5)\ncalled from - obj_create (line 9)\ncalled from - instance_create\n"
     "called from - scr_outer (line 19)\ncalled from - entry (line 22)\n",
     true},
};

TEST(BytecodeTrace, ErrorReportsNameEveryRunningRoutineAtItsLine)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    for (const Case& c : kCases) {
        ScratchFolder folder;
        BytecodeGame::Game game;
        game.code = c.code;
        game.roomCreation = "entry";
        game.scripts.assign(std::begin(kScripts), std::end(kScripts));
        if (c.withObject) {
            DataFile::ObjectSpec object;
            object.name = "obj_probe";
            object.events = {{0, 0, 1}};
            game.objects = {object};
        }
        const auto run = BytecodeGame::Play(folder, game);
        const size_t chain = run.output.find("called from");
        std::string seen = chain == std::string::npos ? run.output : run.output.substr(chain);
        seen.erase(seen.find_last_not_of('\n') + 1);
        EXPECT_EQ(seen + "\n", c.chain) << c.name << "\n" << run.err << run.log;
    }
}

} // namespace BytecodeTraceTests
