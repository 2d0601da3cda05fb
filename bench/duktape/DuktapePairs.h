// What the benchmarks beside Duktape share: the wall time of one piece of
// work, and the same random whole numbers for both sides.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <time.h>
#include <vector>

inline double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time the calling thread spends on a piece of work (its own
// and the system's on its behalf): on a machine others share, the time the
// thread waits for its turn is left out.
inline double ThreadSeconds(const std::function<void()>& work)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    work();
    return now() - start;
}

// `count` whole numbers below a million, the same for a given seed.
inline std::vector<double> RandomValues(int count, uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> values(0, 1e6);
    std::vector<double> out(static_cast<size_t>(count));
    for (double& v : out) v = std::floor(values(generator));
    return out;
}
