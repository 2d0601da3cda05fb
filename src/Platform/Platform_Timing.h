// The runtime's time base (microseconds since start-up) and the bounded,
// message-pumping sleep.
#pragma once

#include <cstdint>

// Reads the counter frequency and the start count; called once at start-up
// (the clock also starts itself on first use).
void Timing_Init();
int64_t Timing_Microseconds();
// The raw counter value at start-up (a seed source for randomize).
int64_t Timing_RawStartCount();

// Waits t microseconds (at most three seconds): the bulk on a sleep, the last
// "sleep margin" milliseconds by pumping window messages and polling the clock.
void Timing_Sleep(int64_t microseconds);

// The time Timing_Sleep spends asleep before it polls.
struct TimingSleepPlan {
    int64_t wait;             // microseconds, after the three-second cap
    int64_t bulkMilliseconds; // 0 when the whole wait is polled
};
TimingSleepPlan Timing_PlanSleep(int64_t microseconds);

// Milliseconds polled at the end of a sleep; 10 unless "-sleepmargin" or the
// options file say otherwise.
void Timing_SetSleepMargin(int milliseconds);
int Timing_GetSleepMargin();

// The window layer installs its message pump here; Timing_Sleep calls it
// while it polls.
void Timing_SetMessagePump(void (*pump)());

// Replaces the clock and the bulk sleep (tests drive time through these);
// null restores the system's.
void Timing_SetClockSource(int64_t (*now)(), void (*sleep)(int64_t microseconds));
