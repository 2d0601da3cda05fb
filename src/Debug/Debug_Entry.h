// Entry points of the remote debugger that the frame, the step and the
// game's start call. The bodies are empty (no debugger awaited) until the
// debugger fills them.
#pragma once

#include <cstdint>

// The debugger's per-frame work (poll, breakpoints, pause handling).
inline void Debug_Tick() {}
// True while the runner waits for a debugger to connect before the first room.
inline bool Debug_WaitingForDebugger() { return false; }

// The remote debugger's start (before the first room).
inline void Debug_InitRemoteInterface() {}

// Whether a debugger is connected, and the thread that keeps serving its
// link while a modal dialog blocks the main thread.
inline bool Debug_IsConnected() { return false; }
inline void Debug_StartPollThread() {}
inline void Debug_StopPollThread() {}
