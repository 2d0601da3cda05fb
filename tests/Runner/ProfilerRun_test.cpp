// "-profiledump" under loomwright-runner: a game whose object calls a
// script from its step and its draw event, the script calling a built-in,
// runs for 80 frames; the report lands in the save area with the step once a
// frame, the script as one line for its two parents, and every child's time
// within its parent's.
#include "Runner/BytecodeGame.h"

#include "Code/Code_Function.h"
#include "Debug/Debug_Profiler.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace ProfilerRunTests {

using BytecodeGame::Game;

// Each report line's name and its three figures.
std::map<std::string, std::vector<double>> Rows(const std::string& report)
{
    std::map<std::string, std::vector<double>> rows;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        std::vector<double> figures;
        for (double x; fields >> x;) figures.push_back(x);
        if (figures.size() == 3) rows[name] = figures;
    }
    return rows;
}

TEST(ProfilerRun, TheDumpReportsTheStepTheScriptAndItsBuiltInWithinTheirParents)
{
    ScratchFolder folder;
    BytecodeGame::SaveHome home(folder.Path());
    Game game;
    game.code = ".builtin argument0\n"
                ".code obj_create\n"
                " push.i 0\n pop.v.i self.steps\n exit.i\n"
                ".code obj_step\n"
                " push.i -3\n conv.i.v\n call.i scr_work 1\n popz.v\n"
                " push.v self.steps\n push.i 1\n add.i.v\n pop.v.v self.steps\n"
                " push.v self.steps\n push.i 80\n set.i.v ge\n bf going_on\n"
                " call.i game_end 0\n popz.v\n"
                "going_on:\n exit.i\n"
                ".code obj_draw\n"
                " push.i 4\n conv.i.v\n call.i scr_work 1\n popz.v\n exit.i\n"
                ".code scr_work args=1\n"
                " push.b.v self.argument0\n call.i abs 1\n ret.v\n";
    game.scripts = {"scr_work"};
    DataFile::ObjectSpec worker;
    worker.name = "obj_worker";
    worker.events = {{0, 0, 0}, {3, 0, 1}, {8, 0, 2}};
    game.objects = {worker};
    game.instances = {{10, 10, 0, 100001}};
    const auto run = BytecodeGame::PlayWith(folder, game, {"-profiledump", "prof.txt", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string dumped = folder.File("bytecode/prof.txt");
    EXPECT_NE(run.log.find("Dumping profile data to " + dumped + "\n"), std::string::npos) << run.log;
    const std::string report = BytecodeGame::ReadText(dumped);
    ASSERT_FALSE(report.empty()) << run.log;

    EXPECT_EQ(report.rfind(folder.File("game.win") + " (Win32)\n", 0), 0u) << report;
    for (const char* heading : {"Frame Count:", "Frame total ms:", "Average frame time(ms):", "Average step time(ms):"})
        EXPECT_NE(report.find(std::string("\n") + heading), std::string::npos) << heading;
    EXPECT_NE(report.find("\nCALL "), std::string::npos);
    EXPECT_NE(report.find(" MS/FRAME     MS/CALL      CALLS/FRAME\n"), std::string::npos) << report;

    auto rows = Rows(report);
    for (const char* name : {"[DoAStep]", "[HandleStep]", "[DrawRoom]", "obj_step", "obj_draw", "scr_work", "abs"})
        ASSERT_EQ(rows.count(name), 1u) << name << "\n" << report;
    // Calls a frame: the step once; the script from the step and from the
    // drawing, one line; its built-in as often.
    EXPECT_EQ(rows["[DoAStep]"][2], 1.0);
    EXPECT_EQ(rows["obj_step"][2], 1.0);
    EXPECT_EQ(rows["scr_work"][2], 2.0);
    EXPECT_EQ(rows["abs"][2], 2.0);
    // Milliseconds a frame: each within its parent (the printed figures
    // are rounded to the thousandth).
    const std::pair<const char*, const char*> within[] = {
        {"[HandleStep]", "[DoAStep]"}, {"[DrawRoom]", "[DoAStep]"}, {"obj_step", "[HandleStep]"},
        {"abs", "scr_work"},
    };
    for (const auto& [child, parent] : within) EXPECT_LE(rows[child][0], rows[parent][0] + 0.001) << child;
    EXPECT_LE(rows["scr_work"][0], rows["obj_step"][0] + rows["obj_draw"][0] + 0.002);
}

// On the interpreter a script call opens its code unit's marker and a
// built-in the script calls opens its own inside it.
TEST(ProfilerRun, ABuiltInCalledInAScriptIsAChildOfTheScriptsNode)
{
    Game game;
    game.code = ".builtin argument0\n"
                ".code main\n push.i -4\n conv.i.v\n call.i scr_inner 1\n ret.v\n"
                ".code scr_inner args=1\n push.b.v self.argument0\n call.i abs 1\n ret.v\n";
    game.scripts = {"scr_inner"};
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded());
    Profiler_Init();
    g_profiler.Start(nullptr, 0);
    g_profiler.SetRecording(true);
    g_profiler.BeginFrame();
    EXPECT_EQ(machine.RunText("main"), "4");
    Profiler_FinishFrame();
    int abs = -1;
    ASSERT_TRUE(Builtin_Find("abs", &abs));
    const auto& nodes = g_profiler.nodes;
    const uint32_t script = 1u << 28 | static_cast<uint32_t>(machine.Assembler().CodeIndex("scr_inner"));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].firstChild, 1);
    EXPECT_EQ(nodes[1].key, script);
    EXPECT_EQ(nodes[1].calls, 1u);
    ASSERT_EQ(nodes[1].firstChild, 2);
    EXPECT_EQ(nodes[2].key, static_cast<uint32_t>(abs));
    EXPECT_EQ(nodes[2].calls, 1u);
    EXPECT_LE(nodes[2].totalTime, nodes[1].totalTime);
    g_profiler.Free();
}

} // namespace ProfilerRunTests
