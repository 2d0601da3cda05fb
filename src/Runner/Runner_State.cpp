#include "Runner/Runner_State.h"

#include "Runner/Runner_Seams.h"

RunnerState g_Runner;
uint8_t RunState = 0;
uint32_t g_RunnerInputTable[RUNNER_INPUT_WORDS];
RunGlobals g_RunGlobals;

void Run_InitGlobals()
{
    g_RunGlobals = RunGlobals{};
    g_RunGlobals.scoreCaption = {"Score: '"};
    g_RunGlobals.livesCaption = "Lives: ";
    g_RunGlobals.healthCaption = "Health: ";
    RunState = 0;
}

void Run_FreeGlobals()
{
    g_RunGlobals.scoreCaption.clear();
    g_RunGlobals.livesCaption.clear();
    g_RunGlobals.healthCaption.clear();
    g_RunGlobals.queuedLoadFile.clear();
    g_RunGlobals.gameId = 0;
    g_Runner.gameDataPath.clear();
    g_Runner.workingDirectory.clear();
    g_Runner.gameFolder.clear();
    Runner_FreeGlobalObject();
}

void Runner_RequestGameChange(const std::string& target, const std::string& saveFolder)
{
    g_Runner.changeTarget = target;
    g_Runner.changeSaveFolder = saveFolder;
    g_Runner.changeReturn = g_Runner.firstGamePath;
    g_Runner.changePending = true;
}
