// One pass of the runner: table set-up, the announced start-up sequence,
// preparing the game, and the release of everything at the end of the pass.
#pragma once

// The runner's version, as the start-up banner and "--version" give it.
constexpr int RUNNER_VERSION_MAJOR = 1, RUNNER_VERSION_MINOR = 0, RUNNER_VERSION_RELEASE = 999,
              RUNNER_VERSION_BUILD = 32908;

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
