// Frame pacing: 600 frames at 60 frames a second with vsync off, each frame
// waiting for its slot as the runner's frame routine does (one second over
// the frame rate less the time already used, slept by the runtime's bounded
// sleep), then clearing and presenting on the offscreen device. Reports the
// mean and standard deviation of the interval between frame starts.
#include "BenchDevice.h"

#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Platform/Platform_Timing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kFrames = 600;
constexpr int kFrameRate = 60;

bool OpenDevice()
{
    static bool opened = false;
    if (!opened) {
        opened = OpenOffscreenDevice(640, 480);
        // The first present shows the window; that start-up is not pacing.
        Start_Frame();
        End_Frame(true);
    }
    return opened;
}

// Runs the frames and returns the intervals between their starts (microseconds).
std::vector<int64_t> RunFrames()
{
    std::vector<int64_t> starts;
    starts.reserve(kFrames);
    int64_t previousEnd = Timing_Microseconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        int64_t elapsed = Timing_Microseconds() - previousEnd;
        double wait = 1000000.0 / kFrameRate - double(elapsed);
        Timing_Sleep(std::min<int64_t>(static_cast<int64_t>(std::max(wait, 0.0)), 1000000));
        previousEnd = Timing_Microseconds();
        starts.push_back(previousEnd);

        Graphics_ServiceResetCountdown();
        Start_Frame();
        Device_Clear(0xFF402010u, 1.0f, 0, 7);
        End_Frame(true);
        Window_PumpEvents();
    }
    std::vector<int64_t> intervals;
    for (size_t i = 1; i < starts.size(); ++i)
        intervals.push_back(starts[i] - starts[i - 1]);
    return intervals;
}

// Argument: the sleep margin in milliseconds (the last part of each wait is
// spent polling the clock; 10 is the runner's default).
void BM_FramePacing(benchmark::State& state)
{
    if (!OpenDevice()) {
        state.SkipWithError("no offscreen graphics device");
        return;
    }
    Timing_SetSleepMargin(static_cast<int>(state.range(0)));
    std::vector<int64_t> intervals;
    for (auto _ : state)
        intervals = RunFrames();
    double sum = 0.0;
    for (int64_t interval : intervals)
        sum += double(interval);
    double mean = sum / double(intervals.size());
    double squares = 0.0;
    for (int64_t interval : intervals)
        squares += (double(interval) - mean) * (double(interval) - mean);
    double deviation = std::sqrt(squares / double(intervals.size()));
    auto [shortest, longest] = std::minmax_element(intervals.begin(), intervals.end());
    state.counters["frames"] = kFrames;
    state.counters["mean_ms"] = mean / 1000.0;
    state.counters["stddev_ms"] = deviation / 1000.0;
    state.counters["min_ms"] = double(*shortest) / 1000.0;
    state.counters["max_ms"] = double(*longest) / 1000.0;
    state.counters["present_us"] = double(g_presentTime);
}

BENCHMARK(BM_FramePacing)->Arg(10)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
