// The frame's timing markers and the frame-rate statistics of the debug
// overlay.
#include "Platform/Console.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>

TimingState g_timing;
FrameRateStats g_frameRateStats;

namespace {

// Statistics start after this many frames.
constexpr int32_t kSettlingFrames = 100;
constexpr uint32_t kTotalColour = 0xFF000080;

} // namespace

void Timing_StartFrame()
{
    TimingState& t = g_timing;
    t.depth = 0;
    t.started = true;
    t.frameStart = Timing_Microseconds();
    t.count = 0;
    t.textureChangesAtStart = TextureStage_ChangeCount();
    Batch_TakeDrawCallCount();
    Timing_PushMarker(kTotalColour, "Total");
}

void Timing_PushMarker(uint32_t colour, const char* name)
{
    TimingState& t = g_timing;
    if (!t.started) Timing_StartFrame();
    if (t.count >= TIMING_MAX_MARKERS) return;
    const int64_t now = Timing_Microseconds();
    t.markers[t.count] = TimingMarkerEntry{now, now, colour, name};
    t.open[t.depth++] = t.count++;
}

void Timing_PopMarker()
{
    TimingState& t = g_timing;
    if (t.depth <= 0) return;
    t.markers[t.open[--t.depth]].end = Timing_Microseconds();
}

int32_t Timing_EndFrame()
{
    TimingState& t = g_timing;
    if (!t.started) Timing_StartFrame();
    Timing_PopMarker();
    t.depth = 0;
    const TimingMarkerEntry& first = t.markers[0];
    // A frame that took no measurable time counts as one microsecond.
    const int64_t frameTime = std::max<int64_t>(1, g_presentTime + (first.end - first.start));
    FrameRateStats& s = g_frameRateStats;
    s.lastRate = 1000000.0f / float(frameTime);
    const int32_t rate = int32_t(s.lastRate);
    if (s.frames > kSettlingFrames) {
        s.minimum = std::min(s.minimum, rate);
        s.maximum = std::max(s.maximum, rate);
        s.average = (rate + s.average) / 2;
    }
    ++s.frames;
    return rate;
}

void Timing_PrintFPSStats()
{
    static const char kDashes[] = "---------------------------------------------------------------\n";
    static_assert(sizeof kDashes == 63 + 2);
    const FrameRateStats& s = g_frameRateStats;
    g_runnerConsole->Output("%s", kDashes);
    g_runnerConsole->Output("minFPS, maxFPS, avgFPS\n");
    // A frame is counted once more than kSettlingFrames came before it.
    const int32_t uncounted = kSettlingFrames + 1;
    if (s.frames > uncounted)
        g_runnerConsole->Output("%d, %d, %d\n", s.minimum, s.maximum, s.average);
    else
        g_runnerConsole->Output("none: %d frames drawn, the first %d are not counted\n", s.frames, uncounted);
    g_runnerConsole->Output("%s", kDashes);
}

float Timing_RealFrameRate()
{
    return g_frameRateStats.lastRate;
}
