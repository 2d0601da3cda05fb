// Shapes on the offscreen device: a frame's worth of filled rectangles (one
// batch, since like shapes coalesce), circles at the default precision,
// alternating points and lines (a draw call each), and a user primitive of
// 1,000 vertices. Each iteration writes the shapes and draws them.
#include "BenchDevice.h"

#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_UserPrimitive.h"

#include <benchmark/benchmark.h>

namespace {

bool OpenDevice()
{
    static bool opened = false;
    if (!opened) {
        opened = OpenOffscreenDevice(640, 480);
        Draw_InitState();
        Start_Frame();
    }
    return opened;
}

template <class Draw>
void RunShapes(benchmark::State& state, int count, Draw draw)
{
    if (!OpenDevice()) {
        state.SkipWithError("no offscreen device");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            draw(i);
        GraphicsFlush();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void FilledRectangles(benchmark::State& state)
{
    RunShapes(state, 1000, [](int i) { Draw_Rectangle(float(i % 600), float(i % 400), float(i % 600 + 20), 40, false); });
}
BENCHMARK(FilledRectangles);

void FilledCircles(benchmark::State& state)
{
    RunShapes(state, 1000, [](int i) { Draw_Circle(float(i % 600), float(i % 400), 12, false); });
}
BENCHMARK(FilledCircles);

void PointsBetweenLines(benchmark::State& state)
{
    RunShapes(state, 1000, [](int i) {
        if (i & 1)
            Draw_Point(float(i % 600), 10);
        else
            Draw_Line(0, float(i % 400), 100, float(i % 400));
    });
}
BENCHMARK(PointsBetweenLines);

void UserPrimitive(benchmark::State& state)
{
    RunShapes(state, 1, [](int) {
        Draw_PrimitiveBegin(4, -1);
        for (int v = 0; v < 999; ++v)
            Draw_Vertex(float(v % 600), float((v * 7) % 400));
        Draw_PrimitiveEnd();
    });
}
BENCHMARK(UserPrimitive);

} // namespace

BENCHMARK_MAIN();
