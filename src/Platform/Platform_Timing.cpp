/*
 * Measures microseconds from the first use of the clock, and waits by sleeping for the bulk of a
 * delay, then polling the clock to the end. Timing_Init runs by itself on the first reading, and
 * another call moves the zero point. Timing_PlanSleep splits the delay; a replacement clock or
 * sleep, when set, takes the host's place.
 */
#include "Platform/Platform_Timing.h"

#include "Host_Clock.h"

namespace {

constexpr int64_t kSleepCap = 3000000;

bool s_started = false;
int64_t s_frequency = 0;
int64_t s_start = 0;
int64_t s_rawStart = 0;
int s_sleepMargin = 10;
void (*s_pump)() = nullptr;
int64_t (*s_now)() = nullptr;
void (*s_sleep)(int64_t) = nullptr;

} // namespace

void Timing_Init()
{
    s_frequency = Host_PerformanceFrequency();
    // Without a counter, the millisecond tick count is the base, scaled in 64
    // bits so it does not wrap after 71 minutes.
    s_start = s_frequency > 0 ? Host_PerformanceCounter() : int64_t(Host_TickCount()) * 1000;
    s_rawStart = s_start;
    s_started = true;
}

int64_t Timing_Microseconds()
{
    if (s_now != nullptr) return s_now();
    if (!s_started) Timing_Init();
    // Without a counter s_start is already in microseconds, so no scaling by frequency is needed.
    if (s_frequency <= 0) return int64_t(Host_TickCount()) * 1000 - s_start;
    // Split so that the product cannot overflow however long the process runs.
    int64_t elapsed = Host_PerformanceCounter() - s_start;
    // At a frequency of 10000000, 25000000 counts give 2000000 + 500000 = 2500000.
    return elapsed / s_frequency * 1000000 + elapsed % s_frequency * 1000000 / s_frequency;
}

int64_t Timing_RawStartCount()
{
    if (!s_started) Timing_Init();
    return s_rawStart;
}

TimingSleepPlan Timing_PlanSleep(int64_t microseconds)
{
    if (microseconds <= 0) return {0, 0};
    int64_t wait = microseconds < kSleepCap ? microseconds : kSleepCap;
    // With the margin at 10, a request of 25000 sleeps 15 ms and polls the rest; 5000 gives -5, so
    // it polls throughout.
    int64_t bulk = (wait - int64_t(s_sleepMargin) * 1000) / 1000;
    return {wait, bulk > 0 ? bulk : 0};
}

void Timing_Sleep(int64_t microseconds)
{
    TimingSleepPlan plan = Timing_PlanSleep(microseconds);
    if (plan.wait <= 0) return;
    int64_t start = Timing_Microseconds();
    int64_t end = start + plan.wait;
    if (plan.bulkMilliseconds > 0) {
        int64_t bulk = plan.bulkMilliseconds * 1000;
        if (s_sleep != nullptr) s_sleep(bulk);
        else Host_SleepMicroseconds(bulk);
    }
    for (;;) {
        if (s_pump != nullptr) s_pump();
        int64_t now = Timing_Microseconds();
        // A clock that steps back behind start ends the wait instead of stretching it.
        if (now < start || now >= end) break;
    }
}

void Timing_SetSleepMargin(int milliseconds) { s_sleepMargin = milliseconds; }

int Timing_GetSleepMargin() { return s_sleepMargin; }

void Timing_SetMessagePump(void (*pump)()) { s_pump = pump; }

void Timing_SetClockSource(int64_t (*now)(), void (*sleep)(int64_t microseconds))
{
    s_now = now;
    s_sleep = sleep;
}
