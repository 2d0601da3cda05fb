/*
 * Resets the per-game globals and fills the folder strings of g_Runner on demand. An empty string
 * means not computed yet, so a path that comes out empty is tried again on the next call.
 */
#include "Option/Option_RunnerState.h"

#include "Platform/Console.h"
#include "Host_Folders.h"
#include "Option/Option_Header.h"

RunnerState g_Runner;
uint8_t RunState = 0;
uint32_t g_RunnerInputTable[RUNNER_INPUT_WORDS];
RunGlobals g_RunGlobals;

void Run_InitGlobals()
{
    // A fresh object restores the in-class defaults, such as lives -1 and health 100.
    g_RunGlobals = RunGlobals{};
    g_RunGlobals.scoreCaption = {"Score: '"};
    g_RunGlobals.livesCaption = "Lives: ";
    g_RunGlobals.healthCaption = "Health: ";
    RunState = 0;
}

const std::string& Runner_ProgramPath()
{
    if (g_Runner.programPath.empty()) g_Runner.programPath = Host_ProgramPath();
    return g_Runner.programPath;
}

const std::string& Runner_GameFolder()
{
    if (g_Runner.gameFolder.empty()) g_Runner.gameFolder = Host_FolderOf(g_Runner.gameDataPath);
    return g_Runner.gameFolder;
}

const std::string& Runner_SaveFolder()
{
    // Nothing is cached before the header has a game name, so a later call can still build the
    // prefix.
    if (!g_Runner.savePrePend.empty() || g_GameHeader.gameName.empty()) return g_Runner.savePrePend;
    const std::string base = Host_SaveBaseFolder((g_GameHeader.infoFlags & HEADER_INFO_ROAMING_SAVES) != 0);
    if (base.empty()) return g_Runner.savePrePend;
    g_Runner.savePrePend = base + Host_SafeComponent(g_GameHeader.gameName) + "/";
    g_runnerConsole->Output("SavePrePend = %s\n", g_Runner.savePrePend.c_str());
    return g_Runner.savePrePend;
}
