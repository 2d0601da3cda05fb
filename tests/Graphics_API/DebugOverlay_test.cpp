// The debug overlay: timing markers and frame-rate statistics under a test
// clock, the overlay font's text layout, the panel's presses and tap
// gesture, and the overlay drawn at the end of a frame, checked by pixels
// and saved as debug_overlay.png.
#include "Platform/Console.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Fixtures/CaptureConsole.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_Mouse.h"
#include "Option/Option_Header.h"
#include "Platform/Platform_Timing.h"

#include <cstdlib>
#include <string>

namespace DebugOverlayTests {

int64_t s_now = 0;

// A 640 × 480 screen saved in the build folder for people to look at.
bool SavePicture(const std::string& name, const std::vector<uint32_t>& screen)
{
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    const std::string folder = dir != nullptr ? dir : ".";
    return DataFile::WriteBytes(folder + "/" + name, DataFile::EncodePNG(screen.data(), 640, 480));
}

// Frames under a test clock: every test starts with the statistics and the
// flags of a new run.
class TimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_now = 0;
        Timing_SetClockSource([] { return s_now; }, [](int64_t) {});
        g_frameRateStats = FrameRateStats{};
        g_timing = TimingState{};
        g_presentTime = 0;
        DebugDisplayFlags = 0;
    }
    void TearDown() override
    {
        Timing_SetClockSource(nullptr, nullptr);
        g_timing = TimingState{};
        g_presentTime = 0;
        DebugDisplayFlags = 0;
    }
    // One frame of the given length in microseconds; its rate.
    static int32_t Frame(int64_t microseconds)
    {
        Timing_StartFrame();
        s_now += microseconds;
        return Timing_EndFrame();
    }
};

TEST_F(TimingTest, FrameRateComesFromTheTotalMarkerAndThePresent)
{
    EXPECT_EQ(Frame(16000), 62);
    EXPECT_FLOAT_EQ(Timing_RealFrameRate(), 62.5f);
    g_presentTime = 4000;
    EXPECT_EQ(Frame(16000), 50) << "the last present's time counts";
    g_presentTime = 0;
    EXPECT_EQ(Frame(0), 1000000) << "a frame of no measurable time";
}

TEST_F(TimingTest, StatisticsStartAfterTheFirstHundredAndOneFrames)
{
    for (int i = 0; i < 101; ++i) Frame(i % 2 ? 10000 : 40000);
    EXPECT_EQ(g_frameRateStats.minimum, 2147483647);
    EXPECT_EQ(g_frameRateStats.maximum, -2147483647 - 1);
    EXPECT_EQ(g_frameRateStats.average, 30);
    Frame(10000); // 100 fps
    Frame(40000); // 25 fps
    EXPECT_EQ(g_frameRateStats.minimum, 25);
    EXPECT_EQ(g_frameRateStats.maximum, 100);
    EXPECT_EQ(g_frameRateStats.average, (25 + (100 + 30) / 2) / 2);

    CaptureConsole console;
    tagIConsole* saved = g_runnerConsole;
    g_runnerConsole = &console;
    Timing_PrintFPSStats();
    g_runnerConsole = saved;
    const std::string dashes(63, '-');
    EXPECT_EQ(console.text, dashes + "\nminFPS, maxFPS, avgFPS\n25, 100, 45\n" + dashes + "\n");
}

// Before any frame is counted the summary says so, instead of the
// statistics' starting values.
TEST_F(TimingTest, TheSummaryOfTooFewFramesHasNoNumbers)
{
    const std::string dashes(63, '-');
    for (int frames : {0, 3, 101}) {
        SCOPED_TRACE(frames);
        g_frameRateStats = FrameRateStats{};
        for (int i = 0; i < frames; ++i) Frame(20000);
        CaptureConsole console;
        tagIConsole* saved = g_runnerConsole;
        g_runnerConsole = &console;
        Timing_PrintFPSStats();
        g_runnerConsole = saved;
        EXPECT_EQ(console.text, dashes + "\nminFPS, maxFPS, avgFPS\nnone: " + std::to_string(frames) +
                                    " frames drawn, the first 101 are not counted\n" + dashes + "\n");
    }
}

TEST_F(TimingTest, MarkersNestAndStopAtTheLimit)
{
    Timing_PushMarker(0xFF00FF00, "Step"); // starts the frame itself
    ASSERT_TRUE(g_timing.started);
    s_now = 1000;
    Timing_PushMarker(0xFF0000FF, "Inner");
    s_now = 3000;
    Timing_PopMarker();
    s_now = 5000;
    Timing_PopMarker();
    Timing_PopMarker(); // "Total"
    Timing_PopMarker(); // nothing open: nothing happens
    ASSERT_EQ(g_timing.count, 3);
    EXPECT_STREQ(g_timing.markers[0].name, "Total");
    EXPECT_EQ(g_timing.markers[1].end, 5000);
    EXPECT_EQ(g_timing.markers[2].start, 1000);
    EXPECT_EQ(g_timing.markers[2].end, 3000);

    for (int i = 0; i < 2000; ++i) Timing_PushMarker(0, "Many");
    EXPECT_EQ(g_timing.count, TIMING_MAX_MARKERS);
}

// Presses feed the panel: CLOSE, the two toggles, and the tap sequences.
class PanelInputTest : public TimingTest {
protected:
    void SetUp() override
    {
        TimingTest::SetUp();
        g_deviceState.screen = Size32{640, 480};
        g_deviceState.client = Size32{640, 480};
        g_debugOverlayHooks.leftPressAt = Input_LeftPressAt; // as the input's registration does
    }
    void TearDown() override
    {
        g_debugOverlayHooks = DebugOverlayHooks{};
        g_deviceState = DeviceState{};
        g_gameInput = GameInputState{};
        TimingTest::TearDown();
    }
    static void Press(float x, float y)
    {
        g_gameInput.windowXCopy = int32_t(x);
        g_gameInput.windowYCopy = int32_t(y);
        g_gameInput.mouse[0].pressed[0] = 1;
        DebugOverlay_HandleInput();
        g_gameInput.mouse[0].pressed[0] = 0;
    }
    // The middle of a cell of the 10 × 10 grid.
    static void Tap(int cellX, int cellY) { Press(cellX * 64 + 32, cellY * 48 + 24); }
};

TEST_F(PanelInputTest, TogglesAndClose)
{
    struct Case {
        float x, y;
        uint32_t before, after;
    };
    const Case cases[] = {
        {20, 35, DEBUG_DISPLAY_PANEL_TOGGLES, DEBUG_DISPLAY_PANEL_TOGGLES | DEBUG_DISPLAY_AUDIO},
        {20, 20, DEBUG_DISPLAY_PANEL_TOGGLES, DEBUG_DISPLAY_PANEL_TOGGLES | DEBUG_DISPLAY_FRAME_TIMING},
        {20, 20, DEBUG_DISPLAY_PANEL_TOGGLES | DEBUG_DISPLAY_FRAME_TIMING, DEBUG_DISPLAY_PANEL_TOGGLES},
        {200, 200, DEBUG_DISPLAY_PANEL_TOGGLES, DEBUG_DISPLAY_PANEL_TOGGLES}, // nothing else is looked at
        {600, 88, DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_PANEL_TOGGLES | 2, 2}, // CLOSE
        {630, 88, DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_PANEL_TOGGLES, DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_PANEL_TOGGLES},
    };
    for (const Case& c : cases) {
        DebugDisplayFlags = c.before;
        Press(c.x, c.y);
        EXPECT_EQ(DebugDisplayFlags, c.after) << c.x << ", " << c.y;
    }
    // Without a press nothing changes.
    DebugDisplayFlags = DEBUG_DISPLAY_PANEL_TOGGLES;
    DebugOverlay_HandleInput();
    EXPECT_EQ(DebugDisplayFlags, DEBUG_DISPLAY_PANEL_TOGGLES);
}

TEST_F(PanelInputTest, TapSequencesOpenThePanelAndThenItsToggles)
{
    const int open[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {5, 5}, {5, 5}};
    // A wrong tap in the middle starts over.
    for (int i = 0; i < 4; ++i) Tap(open[i][0], open[i][1]);
    Tap(5, 5);
    for (int i = 4; i < 7; ++i) Tap(open[i][0], open[i][1]);
    EXPECT_EQ(DebugDisplayFlags, 0u);
    // The whole sequence, with the tolerance of one cell at the corners.
    Tap(1, 1);
    for (int i = 1; i < 7; ++i) Tap(open[i][0], open[i][1]);
    EXPECT_EQ(DebugDisplayFlags, DEBUG_DISPLAY_PANEL);

    const int toggles[8][2] = {{0, 9}, {0, 9}, {9, 9}, {9, 9}, {9, 0}, {9, 0}, {0, 0}, {0, 0}};
    for (const auto& cell : toggles) Tap(cell[0], cell[1]);
    EXPECT_EQ(DebugDisplayFlags, DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_PANEL_TOGGLES);

    EXPECT_FALSE(DebugOverlay_MatchGesture(-5, 10, 640, 480)) << "outside the grid";
    EXPECT_FALSE(DebugOverlay_MatchGesture(700, 10, 640, 480));
}

// The overlay drawn by the end of a real frame on the offscreen device.
class OverlayPictureTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        s_now = 0;
        Timing_SetClockSource([] { return s_now; }, [](int64_t) {});
        g_frameRateStats = FrameRateStats{};
        g_presentTime = 0;
        BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize); // the overlay font, as start-up does
        ASSERT_TRUE(Open());
    }
    void TearDown() override
    {
        DebugDisplayFlags = 0;
        g_debugOverlayHooks = DebugOverlayHooks{};
        Timing_SetClockSource(nullptr, nullptr);
        GraphicsTest::TearDown();
    }
    // A frame of 33,333 microseconds over a grey screen with two markers:
    // green from 1,000 to 3,000 and blue from 10,000 to 20,000.
    std::vector<uint32_t> DrawFrame(uint32_t flags)
    {
        DebugDisplayFlags = flags;
        s_now = 0;
        StartClearedFrame();
        Device_Clear(0xFF606060u, 1.0f, 0, 7);
        s_now = 1000;
        Timing_PushMarker(0xFF00FF00, "Green");
        s_now = 3000;
        Timing_PopMarker();
        s_now = 10000;
        Timing_PushMarker(0xFFFF0000, "Blue");
        s_now = 20000;
        Timing_PopMarker();
        s_now = 33333;
        End_Frame(false);
        return Read(0, 0, 640, 480);
    }
    static bool Bright(uint32_t argb) { return (argb & 0xFF) > 0xC0 && ((argb >> 8) & 0xFF) > 0xC0; }
    static int BrightCount(const std::vector<uint32_t>& screen, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Bright(screen[size_t(y) * 640 + x]);
        return n;
    }
};

TEST_F(OverlayPictureTest, TextAdvancesByGlyphsAndTabs)
{
    Batch_SetMethod(VB_METHOD_MEMORY);
    Start_Frame();
    DebugOverlay_BeginState();
    const int32_t widthOfB = DebugOverlay_TextWidth("b", 1);
    EXPECT_FLOAT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0xFFFFFFFF, "a\tb", 3), float(64 + widthOfB));
    ASSERT_EQ(Batch_OpenVertexCount(), 8) << "two quads of 4 vertices: the tab's are given back";
    const auto* v = static_cast<const VertexPosColourUV*>(Batch_OpenVertexData());
    EXPECT_FLOAT_EQ(v[4].x, 64.0f) << "b starts at the next multiple of 64";
    EXPECT_FLOAT_EQ(v[0].z, 0.7f);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // Spaces only advance; the count limit cuts the text.
    EXPECT_FLOAT_EQ(DebugOverlay_DrawText(10.7f, 0, 2, 1, 0xFF0000FF, "  x", 2), 2.0f * 2 * 7);
    EXPECT_EQ(DebugOverlay_TextWidth("0123", 10), 4 * 11);
    EXPECT_EQ(DebugOverlay_TextWidth("0123", 2), 2 * 11);
    // Codes the font has no glyph for draw nothing and do not move the pen.
    const int32_t before = Batch_OpenVertexCount();
    EXPECT_FLOAT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0xFFFFFFFF, "\x01\xC3\xFF", 3), 0.0f);
    EXPECT_EQ(Batch_OpenVertexCount(), before);
    EXPECT_EQ(DebugOverlay_TextWidth("\x01\xC3\xFF", 3), 0);
    DebugOverlay_EndState();
    End_Frame(false);
}

TEST_F(OverlayPictureTest, BarsAndFrameRateAtTheEndOfTheFrame)
{
    const std::vector<uint32_t> screen = DrawFrame(DEBUG_DISPLAY_FRAME_TIMING);
    auto at = [&](int x, int y) { return screen[size_t(y) * 640 + x] & 0xFFFFFF; };
    // "Total" spans the whole frame: x 0 to 640 × 33333 / 66666.664 = 320.
    EXPECT_EQ(at(5, 17), 0x800000u) << "Total's dark red";
    EXPECT_EQ(at(300, 17), 0x800000u);
    EXPECT_EQ(at(330, 17), 0x606060u) << "past the frame's end";
    // Green from 640 × 1000 / 66666.664 = 9.6 to 28.8; blue from 96 to 192.
    EXPECT_EQ(at(12, 17), 0x00FF00u);
    EXPECT_EQ(at(26, 17), 0x00FF00u);
    EXPECT_EQ(at(7, 17), 0x800000u);
    EXPECT_EQ(at(31, 17), 0x800000u);
    EXPECT_EQ(at(100, 17), 0x0000FFu);
    EXPECT_EQ(at(190, 17), 0x0000FFu);
    EXPECT_EQ(at(195, 17), 0x800000u);
    EXPECT_EQ(at(100, 25), 0x606060u) << "below the bars";
    // "30fps" in white over the bars' top.
    EXPECT_GT(BrightCount(screen, 0, 0, 60, 14), 40);
    EXPECT_EQ(BrightCount(screen, 0, 30, 640, 480), 0);
}

TEST_F(OverlayPictureTest, PanelAndAudioOverlay)
{
    static int s_audioDraws = 0;
    s_audioDraws = 0;
    g_debugOverlayHooks.drawAudioOverlay = [] {
        ++s_audioDraws;
        DebugOverlay_FillRect(10, 200, 50, 20, 0xFF00FFFF); // yellow as a colour value
    };
    g_GameHeader.payload = reinterpret_cast<const uint8_t*>("GEN8");
    g_GameHeader.gameName = "OverlayGame";
    const std::vector<uint32_t> screen =
        DrawFrame(DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_PANEL_TOGGLES | DEBUG_DISPLAY_FRAME_TIMING | DEBUG_DISPLAY_AUDIO);
    EXPECT_TRUE(SavePicture("debug_overlay.png", screen));
    auto at = [&](int x, int y) { return screen[size_t(y) * 640 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(320, 70), 0x181818u) << "the panel darkens the grey to a quarter";
    EXPECT_EQ(at(320, 120), 0x606060u) << "below the panel";
    EXPECT_EQ(s_audioDraws, 1);
    EXPECT_EQ(at(30, 210), 0xFFFF00u);
    EXPECT_GT(BrightCount(screen, 200, 40, 440, 53), 100) << "the version line";
    EXPECT_GT(BrightCount(screen, 200, 54, 440, 67), 60) << "the game line";
    EXPECT_GT(BrightCount(screen, 560, 80, 620, 93), 30) << "CLOSE";
    EXPECT_GT(BrightCount(screen, 10, 10, 90, 23), 30) << "FPS : ON";
    EXPECT_GT(BrightCount(screen, 10, 30, 110, 43), 30) << "AUDIO : ON";
}

} // namespace DebugOverlayTests
