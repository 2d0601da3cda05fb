// Extensions under loomwright-runner: a data file whose "EXTN" chunk names
// the test library (copied into the game folder) with initialisation and
// finalisation functions, "RegisterCallbacks" and functions the game's code
// calls by name; the same library reached through external_define and
// external_call; "-ext"; and an initialisation function that names nothing.
#include "Runner/BytecodeGame.h"
#include "Fixtures/ChildSanitizerReports.h"
#include "Host_Sanitizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace ExtensionRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;
using DataFile::ExtensionFunctionSpec;

ExtensionFunctionSpec Function(const char* name, int32_t id, const char* external, std::vector<int32_t> kinds = {},
                               int32_t resultKind = 2)
{
    ExtensionFunctionSpec f;
    f.name = name;
    f.id = id;
    f.externalName = external;
    f.argumentKinds = std::move(kinds);
    f.resultKind = resultKind;
    return f;
}

// The library's package: initialisation and finalisation functions, the
// callbacks' registration, and three functions the game calls.
DataFile::ExtensionPackageSpec ToolsPackage(const char* init)
{
    DataFile::ExtensionFileSpec file;
    file.fileName = "libextension.so";
    file.initName = init;
    file.finalName = "ext_final";
    file.functions = {Function("ext_describe", 0, "shape_NS_T", {2, 1}, 1), Function("ext_inits", 1, "lw_inits"),
                      Function("RegisterCallbacks", 2, "RegisterCallbacks", {1, 1, 1, 1}),
                      Function("ext_post", 3, "lw_post_map", {2}), Function("ext_init", 4, "ext_init"),
                      Function("ext_final", 5, "ext_final")};
    DataFile::ExtensionPackageSpec package;
    package.name = "tools";
    package.files = {file};
    return package;
}

// The room's creation code calls the package's function and a function
// defined at run time, then has the library post a map from its own thread;
// the object's asynchronous event 70 prints the map's "source" and restarts
// the game once (the library counts its initialisations), then ends it.
Game ExtensionGame(const char* init)
{
    Game game;
    game.extensions = {ToolsPackage(init)};
    const std::string defined = CallWith("external_define", {"libextension.so", "shape_SN_T", 0, 1, 2, 1, 0});
    game.code = ".builtin async_load\n"
                ".code room_create\n" +
                Printed(" push.s \"room started\"\n conv.s.v\n") + Printed(CallWith("ext_describe", {1.5, "abc"})) +
                Printed(Arg(2).push + Arg("x").push + defined + " call.i external_call 3\n") +
                CallWith("ext_post", {70}) + " popz.v\n"
                // Under "-ext" nothing was posted, and the library counted nothing.
                " call.i ext_inits 0\n push.i 0\n set.i.v eq\n bf waiting\n call.i game_end 0\n popz.v\n"
                "waiting:\n exit.i\n"
                ".code obj_async\n" +
                Printed(Arg("source").push + " push.v self.async_load\n call.i ds_map_find_value 2\n") +
                " call.i ext_inits 0\n push.i 1\n set.i.v eq\n bf ending\n"
                " call.i game_restart 0\n popz.v\n exit.i\n"
                "ending:\n call.i game_end 0\n popz.v\n exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec listener;
    listener.name = "obj_listener";
    listener.events = {{7, 70, 1}};
    game.objects = {listener};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

// The lines of a text that contain `part`.
std::string LinesWith(const std::string& text, const std::string& part)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) kept += line + "\n";
    return kept;
}

class ExtensionRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(LW_TEST_EXTENSION_LIBRARY, m_folder.File("libextension.so"));
    }
    ScratchFolder m_folder;
    BytecodeGame::SaveHome m_home{m_folder.Path()};
};

TEST_F(ExtensionRun, ThePackagesFunctionsRunAcrossARestartInOrder)
{
    const auto run = BytecodeGame::PlayFrames(m_folder, ExtensionGame("ext_init"));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "room started\n1.5,'abc'\n'x',2\nlibrary\nroom started\n1.5,'abc'\n'x',2\nlibrary\n");
    EXPECT_EQ(LinesWith(run.out, "extension "), "extension init\nextension final\nextension init\nextension final\n");
}

// external_free of the library's file name: the package's definitions hold
// the path in the game folder, another text, so its functions still answer
// and its finalisation function still runs at the end.
TEST_F(ExtensionRun, FreeingTheLibrarysNameLeavesThePackagesFunctionsAndFinalisation)
{
    Game game;
    game.extensions = {ToolsPackage("ext_init")};
    game.code = ".code room_create\n" + Dropped(CallWith("external_free", {"libextension.so"})) +
                Printed(CallWith("ext_describe", {1.5, "abc"})) + " call.i game_end 0\n popz.v\n exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::PlayFrames(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "1.5,'abc'\n");
    EXPECT_EQ(LinesWith(run.out, "extension "), "extension init\nextension final\n");
}

TEST_F(ExtensionRun, UnderExtNoLibraryFunctionIsCalled)
{
    const auto run = BytecodeGame::PlayWith(m_folder, ExtensionGame("ext_init"), {"-ext"});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Every call answers 0 and no map is posted; the room's code ends the game.
    EXPECT_EQ(run.Printed(), "room started\n0\n0\n");
    EXPECT_EQ(LinesWith(run.out, "extension "), "");
}

TEST_F(ExtensionRun, AnInitialisationFunctionThatNamesNothingStopsTheStart)
{
    const auto run = BytecodeGame::PlayWith(m_folder, ExtensionGame("no_such_init"), {"-noerrors"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE((run.output + run.log).find("Could not locate initialization function no_such_init"), std::string::npos)
        << run.output << run.log;
    EXPECT_EQ(run.Printed().find("room started"), std::string::npos) << "the first room never started";
}

// A crash inside the library, at its load (its constructor) or in a call,
// is reported on the console and in the log, naming the library and the
// function, and ends the run with exit code 1: headless, and in a window
// (offscreen here: no error box can be shown; DialogsOnScreen_test shows it).
// A checked build's sanitizer reports the fault first, with its stack.
TEST_F(ExtensionRun, ALibraryThatCrashesIsNamedAndTheRunEndsWithOne)
{
    const std::string library = "in the extension library \"" + m_folder.File("libextension.so") + "\"";
    const struct {
        const char* name;
        bool atLoad, headless;
        std::string where;
    } kCases[] = {
        {"a call, headless", false, true, library + ", function \"lw_crash\""},
        {"a call, in a window", false, false, library + ", function \"lw_crash\""},
        {"the load, headless", true, true, "while loading the extension library \"" + m_folder.File("libextension.so") + "\""},
        {"the load, in a window", true, false, "while loading the extension library \"" + m_folder.File("libextension.so") + "\""},
    };
    const ChildReportsOnStandardError reportsHere;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char* written : {"output.txt", "runner.txt"}) std::filesystem::remove(m_folder.File(written));
        if (c.atLoad) setenv("LW_TEST_CRASH_ON_LOAD", "1", 1);
        const Game game = BytecodeGame::ExtensionCallGame("libextension.so", "lw_crash");
        const auto run = c.headless ? BytecodeGame::Play(m_folder, game) : BytecodeGame::PlayFrames(m_folder, game);
        unsetenv("LW_TEST_CRASH_ON_LOAD");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        const std::string line = "CRASH: the game ended after a segmentation fault (SIGSEGV) " + c.where + ".\n";
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        EXPECT_NE(run.log.find(line), std::string::npos) << run.log;
        EXPECT_EQ(run.out.find("Exception detected during the unit tests!\n") != std::string::npos, c.headless)
            << run.out;
        EXPECT_EQ(run.err.find("ERROR: AddressSanitizer: SEGV") != std::string::npos, HOST_CHECKED_BUILD == 1)
            << run.err;
        EXPECT_THAT(UnexpectedSanitizerReports(run.err, {"SEGV on unknown address"}), testing::IsEmpty()) << run.err;
        EXPECT_EQ(run.Printed().find("room started") != std::string::npos, !c.atLoad) << run.Printed();
    }
}

} // namespace ExtensionRunTests
