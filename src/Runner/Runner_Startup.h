// One pass of the runner: table set-up, the announced start-up sequence,
// preparing the game, and the release of everything at the end of the pass.
#pragma once


bool Runner_PreInit();
void Runner_Startup();
bool PrepareGame();
bool Game_Prepare();
bool InitGraphics();
// Registers every built-in routine group, announcing each (pre-scan).
void InitLWLFunctions();
void Runner_EndRun();
void Runner_Shutdown();
// Fills the registries with the readers, resets and built-in groups of the
// modules in this build (called at the start of every pass).
void Runner_RegisterModules();
// Binds the checked (true) or unchecked variants of the hot built-ins that
// have both, keeping their table indices ("lwl_release_mode").
void Runner_SetDebugChecks(bool checked);
