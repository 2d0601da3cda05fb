// The machine's monotonic clock and the thread's sleep.
#pragma once

#include <cstdint>

// A monotonic counter and its ticks per second (0 when there is none).
int64_t Host_PerformanceCounter();
int64_t Host_PerformanceFrequency();
// Milliseconds since boot, wrapping at 32 bits.
uint32_t Host_TickCount();
// Blocks the calling thread for at least the given time (nothing for t <= 0).
void Host_SleepMicroseconds(int64_t microseconds);
