// The debug overlay drawn in screen space at the end of every frame: the
// frame rate with the frame's texture changes and draw calls, one coloured
// bar per timing marker, and a panel (version line, game name, CLOSE, FPS and
// AUDIO toggles) opened by tapping a sequence of screen cells. It also keeps
// the frame's timing markers and the frame-rate statistics printed at the
// end of the run, and lends its text and rectangle drawing to the audio
// subsystem's overlays. Main thread only.
#pragma once

#include <cstdint>

// Bits of the debug display word. The audio subsystem owns 0x10 and 0x20.
enum : uint32_t {
    DEBUG_DISPLAY_PANEL = 1,
    DEBUG_DISPLAY_FRAME_TIMING = 2,
    DEBUG_DISPLAY_PANEL_TOGGLES = 8,
    DEBUG_DISPLAY_AUDIO = 0x10,
    DEBUG_DISPLAY_AUDIO_SYNC_GROUP = 0x20,
};
// Set from the command line and the options file at start-up, by
// show_debug_overlay and the audio debug built-ins, and by the panel.
extern uint32_t DebugDisplayFlags;

constexpr int32_t TIMING_MAX_MARKERS = 1024;
// Microseconds across the screen's width: four 60 Hz frames.
constexpr float TIMING_BAR_SCALE = 66666.664f;

struct TimingMarkerEntry {
    int64_t start, end; // microseconds
    uint32_t colour;    // colour value: blue, green, red from the low byte; alpha on top
    const char* name;
};

struct TimingState {
    TimingMarkerEntry markers[TIMING_MAX_MARKERS];
    int32_t count = 0;
    int32_t open[TIMING_MAX_MARKERS]; // indices of the open markers, innermost last
    int32_t depth = 0;
    bool started = false;
    int64_t frameStart = 0;
    float barScale = TIMING_BAR_SCALE;
    int64_t textureChangesAtStart = 0; // the cumulative count when the frame started
};
extern TimingState g_timing;

struct FrameRateStats {
    int32_t frames = 0;
    int32_t minimum = 2147483647;
    int32_t maximum = -2147483647 - 1;
    int32_t average = 30;
    float lastRate = 0.0f; // the last frame's rate (fps_real)
};
extern FrameRateStats g_frameRateStats;

// Overlays drawn by the audio subsystem, installed by it, and the press that
// taps the panel, installed by the input.
struct DebugOverlayHooks {
    void (*drawAudioOverlay)();
    void (*drawSyncGroupOverlay)();
    // Whether the left button was pressed this step, and where in window
    // coordinates; null: no press.
    bool (*leftPressAt)(int32_t* windowX, int32_t* windowY);
};
extern DebugOverlayHooks g_debugOverlayHooks;

// Graphics initialisation: bar scale, no open marker, and the overlay font
// texture (built-in image 15) when it does not exist yet.
void Timing_InitOverlay();
// Graphics shutdown: releases the overlay font texture.
void Timing_FreeOverlay();
// Scene begin: the frame's clock starts, markers and counters empty, then
// the "Total" marker opens.
void Timing_StartFrame();
// Opens a marker (the frame starts first when nobody started it); ignored
// once the frame holds 1024 markers.
void Timing_PushMarker(uint32_t colour, const char* name);
// Closes the innermost open marker; nothing when none is open.
void Timing_PopMarker();
// Once a frame, from the overlay: closes the innermost marker and takes the
// frame's rate into the statistics; answers the rate.
int32_t Timing_EndFrame();
// Runner shutdown: the statistics on the runner's log between dash lines.
void Timing_PrintFPSStats();
// The last frame's rate behind fps_real.
float Timing_RealFrameRate();

// Once a frame at the scene's end: markers, statistics, the panel's input,
// then whatever the flags ask for.
void DebugOverlay_Draw();

// Screen-space drawing over the back buffer: states and matrices saved and
// put back.
void DebugOverlay_BeginState();
void DebugOverlay_EndState();

// Text in the overlay font (bytes; at most maxCharacters of them); answers
// the horizontal advance. Colours are colour values with alpha on top.
float DebugOverlay_DrawText(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                            int32_t maxCharacters);
float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
float DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Four copies one pixel off diagonally in the outline colour, then the text.
float DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The sum of the glyph widths of at most maxCharacters characters.
int32_t DebugOverlay_TextWidth(const char* text, int32_t maxCharacters);
int32_t DebugOverlay_LineHeight();
void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour);

// The panel's mouse handling (a press of the left button this step).
void DebugOverlay_HandleInput();
// Feeds one press into the tap sequence of the panel's state; true when the
// press completes it. The screen is a 10 × 10 grid of cells.
bool DebugOverlay_MatchGesture(float x, float y, float width, float height);
