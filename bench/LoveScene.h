// Pieces of the sprite scene that the benchmarks share with the LOVE scene
// (bench/love/main.lua): the soft-edged disc, the random sequence and the
// command-line options.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <time.h>
#include <vector>

namespace LoveScene {

// The sprite: a disc with a soft edge, on a `side` × `side` image of ARGB words.
inline std::vector<uint32_t> DiscPixels(int side)
{
    std::vector<uint32_t> pixels(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            const double edge = std::clamp(16.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            const uint32_t alpha = uint32_t(edge * 255.0);
            const uint32_t shade = uint32_t(128 + 4 * x) & 0xFF;
            pixels[size_t(y) * side + x] = alpha << 24 | shade << 16 | 0x8000u | uint32_t(255 - 4 * y);
        }
    }
    return pixels;
}

// The same sequence as the LOVE scene: a 32-bit linear congruential generator.
struct Lcg {
    uint32_t state = 12345;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 24);
    }
};

// The value after `name` on the command line, at least 1; `fallback` without it.
inline int Option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

// The minimum, median and maximum of paired ratios.
struct Spread {
    double min = 0, median = 0, max = 0;
};
inline Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.min = values.front();
    s.max = values.back();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

// The machine's load averages as /proc/loadavg gives them (one line).
inline std::string LoadAverage()
{
    char line[128] = "unknown\n";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(line, sizeof line, file)) std::snprintf(line, sizeof line, "unknown\n");
        std::fclose(file);
    }
    return line;
}

// CPU time the calling thread has used, in seconds: the side-by-side runs
// print the main thread's share of a frame beside the frame rate.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace LoveScene
