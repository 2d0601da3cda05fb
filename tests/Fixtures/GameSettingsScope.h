// The game's settings that a start-up writes (the header and the flags read
// from it, the runner's options and state, the per-game values), kept when
// the scope begins and put back when it ends: a whole run of the runner in a
// test's process leaves its game's behind for the tests that follow.
#pragma once

#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"

class GameSettingsScope {
public:
    GameSettingsScope() = default;
    GameSettingsScope(const GameSettingsScope&) = delete;
    GameSettingsScope& operator=(const GameSettingsScope&) = delete;
    ~GameSettingsScope()
    {
        g_GameHeader = m_header;
        g_FormatLevel = m_formatLevel;
        g_NewBehaviour = m_newBehaviour;
        g_NewCodeFormat = m_newCodeFormat;
        g_ScriptObjectsOn = m_scriptObjectsOn;
        g_SteamOn = m_steamOn;
        g_RunnerOptions = m_options;
        g_Runner = m_runner;
        RunState = m_runState;
        g_RunGlobals = m_globals;
    }

private:
    GameHeader m_header = g_GameHeader;
    int32_t m_formatLevel = g_FormatLevel;
    bool m_newBehaviour = g_NewBehaviour, m_newCodeFormat = g_NewCodeFormat, m_scriptObjectsOn = g_ScriptObjectsOn,
         m_steamOn = g_SteamOn;
    RunnerOptions m_options = g_RunnerOptions;
    RunnerState m_runner = g_Runner;
    uint8_t m_runState = RunState;
    RunGlobals m_globals = g_RunGlobals;
};
