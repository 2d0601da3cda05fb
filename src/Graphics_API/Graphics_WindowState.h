// The main window's state record and the window flags that the device reads
// and writes (the styles and icons it applies, the full-screen mirror, the
// focus, the reset countdown). The window itself, in IO, owns the rest.
#pragma once

#include "Host_Window.h"

#include <cstdint>
#include <string>

constexpr int WINDOW_CURSOR_COUNT = 15;

// What the game's header, options and command line say about the window.
// Window_Create takes the header's part; the options chunk, read later, sets
// the two options.
struct WindowGameSettings {
    uint32_t infoFlags = 0;         // 1 full screen, 0x20 show cursor, 0x40 sizeable, 0x4000 borderless
    std::string caption;            // the header's display name; empty: the default caption
    bool showCursorOption = true;   // options: show the cursor
    bool altEnterOption = true;     // options: Alt+Enter switches full screen
    bool noDirectInput = false;     // "-nodirectinput"
};

struct WindowState {
    HostWindow* handle = nullptr;
    uint32_t windowedStyle = 0;
    uint32_t fullscreenStyle = WS_POPUP;
    HostIcon* bigIcon = nullptr;
    HostIcon* smallIcon = nullptr;
    int32_t outerWidth = 0, outerHeight = 0;
    int32_t minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
    std::string caption;
    uint32_t colour = 0xFF000000u;
    int32_t cursorKind = 0;
    HostCursor* cursors[WINDOW_CURSOR_COUNT] = {};
    HostCursor* currentCursor = nullptr;
    int32_t captureCount = 0;
    bool sizing = false;
    bool skipNextSize = true;
    uint32_t rightShiftScanCode = 0;
    WindowGameSettings settings;
};
extern WindowState g_windowState;

// The window flags other code reads: the device's full-screen state and
// whether the window has the keyboard focus. They belong to this process.
extern bool g_windowFullscreenMirror;
extern bool g_windowFocus;

// The frame routine's counter of frames until a device reset (10 after a
// size change, 1 for a reset at the next frame).
extern int32_t Runner_ResetCountdown;
