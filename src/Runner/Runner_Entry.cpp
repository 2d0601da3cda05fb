/*
 * Runs the program from its arguments to its exit, one game per pass of a loop. Each pass parses
 * r.arguments, starts the game, runs frames while RunState is 1 and shuts the game down.
 * Runner_GameChange then decides whether another pass follows, by putting new arguments in
 * g_Runner and setting its restart flag. Data structures and script objects outlive the passes and
 * are freed after the last one.
 */
#include "Runner/Runner_Entry.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Collector.h"
#include "IO/IO_Window.h"
#include "Host_Crash.h"
#include "Host_Folders.h"
#include "Host_QuitSignals.h"
#include "IO/IO_Main.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Room.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DsPool.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

bool PathFits(const std::string& path)
{
    if (path.size() <= RUNNER_MAX_TOKEN_LENGTH) return true;
    g_runnerConsole->Output("Game change refused: a path is longer than %zu bytes\n", RUNNER_MAX_TOKEN_LENGTH);
    return false;
}

void FindDefaultDataFile()
{
    // A readable data.win beside the program replaces gameDataPath on every pass, before the
    // command line is parsed; without one the path from the pass before stays.
    const std::string beside = Host_FolderOf(Runner_ProgramPath()) + "data.win";
    if (Host_FileReadable(beside)) g_Runner.gameDataPath = beside;
}

} // namespace

// A pending change takes precedence over the exit path. A target "a" with return "b" gives the
// arguments -game a -exit b; without a return path it gives only -game a. Each request is cleared
// even when a path is too long, and restart then stays false, so Runner_Main's loop ends.
void Runner_GameChange()
{
    RunnerState& r = g_Runner;
    if (r.changePending) {
        r.changePending = false;
        if (PathFits(r.changeTarget) && PathFits(r.changeReturn)) {
            if (!r.changeReturn.empty()) {
                r.arguments = {"-game", r.changeTarget, "-exit", r.changeReturn};
                std::printf("-game \"%s\" -exit \"%s\"\n", r.changeTarget.c_str(), r.changeReturn.c_str());
                std::fflush(stdout);
                r.launchReturn = true;
            } else {
                r.arguments = {"-game", r.changeTarget};
            }
            r.restart = true;
            r.savePrePend = r.changeSaveFolder;
        }
        r.changeTarget.clear();
        r.changeReturn.clear();
        r.changeSaveFolder.clear();
    } else if (!g_RunnerOptions.exitPath.empty()) {
        // Cleared so that a fatal error in the game that just ended does not carry over into the
        // one returned to.
        g_error.fatalOccurred = false;
        if (PathFits(g_RunnerOptions.exitPath)) {
            r.arguments = {"-game", g_RunnerOptions.exitPath};
            r.restart = true;
        }
        r.launchReturn = false;
        g_RunnerOptions.exitPath.clear();
        r.savePrePend.clear();
        g_GameHeader.gameName.clear();
    }
}

bool Runner_PrintInformation(const char* programName, const std::vector<std::string>& arguments, bool embeddedGame)
{
    // Compares whole arguments, so "--version=1" does not match. When help and version are both
    // given, only the help is printed.
    auto given = [&arguments](std::initializer_list<const char*> names) {
        return std::any_of(arguments.begin(), arguments.end(), [&names](const std::string& a) {
            return std::any_of(names.begin(), names.end(), [&a](const char* name) { return a == name; });
        });
    };
    if (given({"--help", "-h"})) {
        std::fputs(Runner_HelpText(programName, embeddedGame).c_str(), stdout);
        return true;
    }
    if (given({"--version"})) {
        std::printf("%s %d.%d.%d (r%d)\n", programName, RUNNER_VERSION_MAJOR, RUNNER_VERSION_MINOR,
                    RUNNER_VERSION_RELEASE, RUNNER_VERSION_BUILD);
        return true;
    }
    return false;
}

int Runner_Main(const std::vector<std::string>& arguments, LinkRecordFill game)
{
    RunnerState& r = g_Runner;
    r.gameLink = game;
    r.arguments = arguments;
    // Keeps the arguments the process was started with, since a game change overwrites
    // r.arguments.
    r.argumentsCopy = arguments;
    Host_InstallQuitSignals();
    bool unpacked = false;
    do {
        // Reset on each pass, so the loop goes round again only if something asks for it during
        // this pass.
        r.restart = false;
        FindDefaultDataFile();
        Runner_ParseCommandLine(r.arguments, r.gameDataPath);
        g_headless = g_RunnerOptions.headless;
        {
            const RunnerOptions& o = g_RunnerOptions;
            Console_SetOutputFile(o.outputFile.empty() ? nullptr : o.outputFile.c_str());
            Console_SetDebugOutputFile(o.debugOutputFile.empty() ? nullptr : o.debugOutputFile.c_str());
        }
        Runner_ReportCommandLine();
        Host_SetCrashLogFile(g_RunnerOptions.debugOutputFile.c_str());
        Host_InstallCrashHandlers(g_RunnerOptions.headless);
        if (!r.gameDataPath.empty()) r.gameDataPath = Host_MakeAbsolute(r.gameDataPath);
        // Unpacking happens once per process, on the first pass that has a data path; games
        // reached later by a game change skip it.
        if (!unpacked && !r.gameDataPath.empty()) {
            Runner_UnpackFlatFiles(Host_FolderOf(r.gameDataPath));
            unpacked = true;
        }

        if (!Runner_PreInit()) return 0;
        Runner_Startup();
        while (RunState == 1) {
            PointerSlots_Copy();
            Run_Frame();
            Runner_PumpMessages();
        }
        Host_QuitSignalsGameRuns(false);
        Host_QuitSignalsShutdownBegins();
        // This teardown also runs before a restart, so the next game does not start on top of the
        // last one.
        Game_End();
        Runner_EndRun();
        Runner_Shutdown();
        // A quit signal ends the process here, however this pass ended: no
        // game change, no return to the launching game.
        if (Host_QuitSignalArrived()) Host_QuitSignalsShutdownBegins();
        else Runner_GameChange();
        Run_FreeGlobals();
        r.firstPass = false;
    } while (r.restart);
    // Data structures live through every pass of the process, and so do the
    // script objects they hold.
    Ds_Shutdown();
    GC_FreeRemaining();
    return 0;
}
