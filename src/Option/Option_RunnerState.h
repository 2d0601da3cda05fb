// The runner's process-wide state that the modules read: the pass of the
// program entry (arguments, data path, folders, a pending game change), the
// run state of the main loop, the window procedure's input words, and the
// per-game values the step and the built-ins share. The start-up owns them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct CompiledCodeLinkRecord;

struct RunnerState {
    std::vector<std::string> arguments;     // this pass's command-line tokens
    std::vector<std::string> argumentsCopy; // the process's own, never replaced
    std::string gameDataPath;               // empty: none known
    std::string firstGamePath;              // kept across passes
    std::string workingDirectory;           // derived from the data path once per pass
    bool restart = false;
    bool firstPass = true;
    bool launchReturn = false;              // this pass runs a game started by another
    time_t startTime = 0;
    // A game change requested by the player built-in, carried out after the pass.
    std::string changeTarget, changeSaveFolder, changeReturn;
    bool changePending = false;
    // Cached folders ("" until computed; each ends in '/').
    std::string savePrePend, gameFolder, programPath;
    // Fills the link record of the game linked into the program (null: none).
    CompiledCodeLinkRecord* (*gameLink)(CompiledCodeLinkRecord* record) = nullptr;
};
extern RunnerState g_Runner;

// 1 while the main loop runs.
extern uint8_t RunState;
// 640 words kept by the window procedure; copied into the input module's
// per-frame table before every frame.
constexpr int RUNNER_INPUT_WORDS = 640;
extern uint32_t g_RunnerInputTable[RUNNER_INPUT_WORDS];

// Per-game values reset by Run_InitGlobals.
struct RunGlobals {
    std::vector<std::string> scoreCaption;
    std::string livesCaption, healthCaption;
    bool paused = false;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = true, showScoreSet = false;
    int32_t lives = -1;
    bool showLives = false;
    double health = 100.0;
    bool showHealth = false;
    int32_t cursorSprite = -1;
    int32_t stepCount = 0;
    bool automaticDraw = true;
    int32_t currentView = 0;
    // The header's game id; a loaded save puts its own in place.
    int32_t gameId = 0;
    std::string queuedLoadFile;
};
extern RunGlobals g_RunGlobals;

void Run_InitGlobals();

// Folders: each ends in '/', computed once and cached.
const std::string& Runner_GameFolder();
// The save folder prefix ("" when the header names no game).
const std::string& Runner_SaveFolder();
const std::string& Runner_ProgramPath();
