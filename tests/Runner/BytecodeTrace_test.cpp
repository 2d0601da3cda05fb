// The call chain of an error report in a bytecode game: bytecode routines
// link no entry on the stack trace, built-in calls do while they run. The
// chain under the report's dashed line lists the built-ins still running,
// innermost first, and nothing for the scripts, events and creation code
// around them, whatever calls ran and returned before.
#include "Runner/BytecodeGame.h"

#include <filesystem>
#include <string>

namespace BytecodeTraceTests {

struct Case {
    const char* name;
    const char* code; // code entries; "entry" is run, the scripts named below are scripts 0, 1, ...
    const char* chain; // the report's text after its dashed line
    bool withObject = false; // object 0, whose create event is code entry 1
};

const char* const kScripts[] = {"scr_divide", "scr_outer", "scr_ok"};

// scr_divide fails on line 5 of every program.
#define DIVIDE "\n.code scr_divide\n push.i 1\n push.i 0\n div.i.i\n conv.i.v\n ret.v\n"
// scr_outer raises an error through a built-in.
#define SHOW_ERROR \
    "\n.code scr_divide\n exit.i\n" \
    ".code scr_outer\n push.i 1\n conv.i.v\n push.s \"stop\"\n conv.s.v\n call.i show_error 2\n ret.v\n"

const Case kCases[] = {
    {"scripts two calls deep", DIVIDE ".code scr_outer\n call.i scr_divide 0\n ret.v\n"
                                      ".code entry\n push.i 5\n popz.i\n call.i scr_outer 0\n ret.v\n",
     ""},
    {"a built-in that returned before the failing call",
     DIVIDE ".code scr_outer\n push.s \"x\"\n conv.s.v\n call.i string_length 1\n popz.v\n"
            " call.i scr_divide 0\n ret.v\n"
            ".code entry\n call.i scr_outer 0\n ret.v\n",
     ""},
    {"an error inside a built-in", SHOW_ERROR ".code entry\n call.i scr_outer 0\n ret.v\n",
     "called from - show_error\n"},
    {"a run nested in a built-in", DIVIDE ".code obj_create\n call.i scr_divide 0\n popz.v\n exit.i\n"
            ".code scr_outer\n push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n"
            " call.i instance_create 3\n ret.v\n"
            ".code entry\n call.i scr_outer 0\n ret.v\n",
     "called from - instance_create\n", true},
    {"a built-in failing in a run nested in a built-in",
     SHOW_ERROR ".code obj_create\n call.i scr_outer 0\n popz.v\n exit.i\n"
                ".code entry\n push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n push.i 0\n conv.i.v\n"
                " call.i instance_create 3\n ret.v\n",
     "called from - show_error\ncalled from - instance_create\n", true},
};

TEST(BytecodeTrace, ErrorReportsListTheRunningBuiltInsAndNoBytecodeRoutine)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    const std::string dashes(92, '-');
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
        const size_t rule = run.output.find(dashes + "\n");
        ASSERT_NE(rule, std::string::npos) << c.name << "\n" << run.output << run.err << run.log;
        // The report is printed with one line end of its own after it.
        std::string chain = run.output.substr(rule + dashes.size() + 1);
        ASSERT_FALSE(chain.empty()) << c.name;
        chain.pop_back();
        EXPECT_EQ(chain, c.chain) << c.name << "\n" << run.output;
    }
}

} // namespace BytecodeTraceTests
