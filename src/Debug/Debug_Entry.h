// Entry points of the remote debugger and the profiler that the frame, the
// step and the game's start call. The bodies are empty (profiler off, no
// debugger awaited) until the debugging module fills them.
#pragma once

#include <cstdint>

// The debugger's per-frame work (poll, breakpoints, pause handling).
void Debug_Tick();
// True while the runner waits for a debugger to connect before the first room.
bool Debug_WaitingForDebugger();

// The profiler: on flag, the time it spent in the last frame (subtracted from
// the measured frame time), and its frame, step and marker hooks.
bool Profiler_IsOn();
int64_t Profiler_LastOwnTime();
void Profiler_BeginFrame();
void Profiler_FinishFrame();
void Profiler_BeginStep();
void Profiler_EndStep();
// Runner-phase markers (kind 6) by name.
void Profiler_PushPhase(const char* name);
void Profiler_Pop();

// The remote debugger's start (before the first room).
void Debug_InitRemoteInterface();
