// Entry points of the profiler that the frame and the step call. The bodies
// are empty (profiler off) until the profiling module fills them.
#pragma once

#include <cstdint>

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

