// Entry points of the game save and load that the step and the room requests
// call. The bodies are empty (no load pending) until game saves are built.
#pragma once

// Applies a queued game load at the start of a step; false when it failed.
inline bool GameLoad_ApplyPending() { return true; }
// Reads a saved-game file and queues it for the next step.
inline void GameLoad_QueueFile(const char*) {}
