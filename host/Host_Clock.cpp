/*
 * Folds the monotonic clock into one nanosecond count, derives milliseconds from it, and sleeps
 * for relative times.
 */
#include "Host_Clock.h"

#include <cerrno>
#include <ctime>

namespace {
constexpr int64_t kNanosPerSecond = 1000000000;
}

int64_t Host_PerformanceCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

int64_t Host_PerformanceFrequency() { return kNanosPerSecond; }

uint32_t Host_TickCount()
{
    return static_cast<uint32_t>(Host_PerformanceCounter() / 1000000);
}

void Host_SleepMicroseconds(int64_t microseconds)
{
    if (microseconds <= 0) return;
    timespec wait{static_cast<time_t>(microseconds / 1000000),
                  static_cast<long>(microseconds % 1000000) * 1000};
    // An interrupted sleep writes the time left into wait, so the next round sleeps only the
    // remainder.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
    }
}
