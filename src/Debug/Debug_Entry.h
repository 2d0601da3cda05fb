// Entry points of the remote debugger and the profiler that the frame, the
// step and the game's start call. The bodies are empty (profiler off, no
// debugger awaited) until the debugging module fills them.
#pragma once

#include <cstdint>

// The debugger's per-frame work (poll, breakpoints, pause handling).
inline void Debug_Tick() {}
// True while the runner waits for a debugger to connect before the first room.
inline bool Debug_WaitingForDebugger() { return false; }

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

// The remote debugger's start (before the first room).
inline void Debug_InitRemoteInterface() {}

// Whether a debugger is connected, and the thread that keeps serving its
// link while a modal dialog blocks the main thread.
inline bool Debug_IsConnected() { return false; }
inline void Debug_StartPollThread() {}
inline void Debug_StopPollThread() {}
