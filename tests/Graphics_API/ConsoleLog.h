// What the runner console prints while a test runs, for tests that check
// the messages.
#pragma once

#include "Platform/Console.h"

#include <string>

// What the console printed since StartConsoleLog.
inline std::string g_consoleLog;

// Empties the log and sends the console's output into it.
inline void StartConsoleLog()
{
    g_consoleLog.clear();
    g_consoleCollectHook = [](const char* text) { g_consoleLog += text; };
}

inline void StopConsoleLog()
{
    g_consoleCollectHook = nullptr;
}
