/*
 * Empties the run's captions, paths and global objects, and records a requested change to another
 * game in g_Runner for later steps.
 */
#include "Runner/Runner_State.h"

#include "Code/Code_Object.h"
#include "Javascript/JS_Environment.h"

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
    JS_ReleaseGlobalEnvironment();
    GlobalObject_Free();
}

void Runner_RequestGameChange(const std::string& target, const std::string& saveFolder)
{
    g_Runner.changeTarget = target;
    g_Runner.changeSaveFolder = saveFolder;
    // The way back is taken from firstGamePath, and the pending flag below is what
    // GameChangePending tests.
    g_Runner.changeReturn = g_Runner.firstGamePath;
    g_Runner.changePending = true;
}
