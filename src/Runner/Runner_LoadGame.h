// Finding and reading the game data, "options.ini" and the debug side file,
// the folders derived from the data path, and the release of the data.
#pragma once


#include <cstdint>
#include <string>

// Debug side file (".kwdebug") payloads, kept for the debugger.
struct DebugInfo {
    const uint8_t* debugInfo = nullptr; // "DBGI"
    const uint8_t* sources = nullptr;   // "SCPT"
    const uint8_t* instances = nullptr; // "INST"
    uint32_t instanceCount = 0;
    const uint8_t* base = nullptr; // the whole side file
    uint32_t size = 0;
};
extern DebugInfo g_DebugInfo;

void RunnerLoadGame();
// Keeps the chunk payloads of a debug side file (its FORM length must match).
void DebugInfo_Load(uint8_t* data, uint32_t size);
// Releases the data block and the debug side file.
void Game_UnloadData();

// A damaged data file: the reason is shown, then the process ends with exit
// code 1, or, for a game started by another one, the game is ended and the
// data dropped; answers false (go no further) in that case.
bool Runner_RefuseDataFile();

// Sets the working directory from the data path when not known yet.
void Runner_SetWorkingDirectory(const std::string& dataPath);
