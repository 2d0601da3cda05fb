// Entry points of the remote debugger and the profiler that the frame, the
// step, the interpreter and the game's start call. The profiler's bodies are
// empty (profiler off) until the profiling module fills them.
#pragma once

#include <cstdint>

// The debugger's per-frame work (poll, breakpoints, pause handling).
void Debug_Tick();
// The microsecond clock of the debugger's last poll.
int64_t Debug_LastPoll();
// True while the runner waits for a debugger to connect before the first room.
bool Debug_WaitingForDebugger();
// Holds the game while the debugger keeps it paused: 1 when it asked for a
// single step, 0 when it resumed (or left).
int32_t Debug_WaitWhilePaused();

// The profiler: on flag, the time it spent in the last frame (subtracted from
// the measured frame time), and its frame, step and marker hooks.
inline bool Profiler_IsOn() { return false; }
inline int64_t Profiler_LastOwnTime() { return 0; }
inline void Profiler_BeginFrame() {}
inline void Profiler_FinishFrame() {}
inline void Profiler_BeginStep() {}
inline void Profiler_EndStep() {}
// Runner-phase markers (kind 6) by name.
inline void Profiler_PushPhase(const char*) {}
inline void Profiler_Pop() {}

// The remote debugger's start (before the first room): opens the link when
// the command line asks for it.
void Debug_InitRemoteInterface();
// Closes the link (shutdown).
void Debug_Shutdown();

// Whether a debugger is connected, and the serving of its link while a modal
// dialog blocks the main thread.
bool Debug_IsConnected();
void Debug_StartPollThread();
void Debug_StopPollThread();
