// The start-up's own part of the process-wide state; what the modules read
// lives in Option/Option_RunnerState.h.
#pragma once

#include "Option/Option_RunnerState.h"

#include <string>

void Run_FreeGlobals();

// Sets the pending game change (the player built-in): the target game file,
// its save folder, and the game to come back to (the first game's path).
void Runner_RequestGameChange(const std::string& target, const std::string& saveFolder);
