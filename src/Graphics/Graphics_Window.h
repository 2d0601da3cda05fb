// The runner's one top-level window: its class and creation, the window
// procedure that turns messages into input state, focus, Alt+Enter and
// size bookkeeping for the device, and the window services behind the
// window built-ins. Main thread only.
#pragma once

#include "Host_Window.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* WINDOW_CLASS_NAME = "KWLoomwrightKW";
constexpr const char* WINDOW_DEFAULT_CAPTION = "Made with Loomwright: Atelier";
constexpr int WINDOW_ICON_RESOURCE = 152;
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

// What the window procedure asks of the rest of the runner; each may be null.
// (Whether a game change is pending, for Alt+F4, is the error reporter's
// hook of the same name.)
struct WindowHooks {
    void (*requestPause)();       // the window lost the activation to another program
    void (*refreshJoysticks)();   // a device arrived or left
};
extern WindowHooks g_windowHooks;

// The frame routine's counter of frames until a device reset (10 after a
// size change, 1 for a reset at the next frame).
extern int32_t Runner_ResetCountdown;

// Back to the state at program start (tests, a new run).
void Window_ResetState();
// Creates the window (false when there is none afterwards).
bool Window_Create(int32_t width, int32_t height);
intptr_t Window_Proc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void Window_Destroy();
// Runs the message pump once; true when the quit message arrived since the
// last call.
bool Window_PumpEvents();
// Drains the message queue without waiting; a quit sets the run state to 0.
int Runner_PumpMessages();
void Window_BringToFront();

void Window_SetFullscreen(bool fullscreen);
bool Window_GetFullscreen();
void Window_SetCaption(const char* text);
const char* Window_GetCaption();
int32_t Window_GetX();
int32_t Window_GetY();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
int32_t Window_GetWindowedWidth();
int32_t Window_GetWindowedHeight();
void Window_SetCursor(int32_t kind);
int32_t Window_GetCursor();
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
void Window_SetMousePosition(int32_t x, int32_t y);
// Per display: reals 0-3 the part of (x1, y1, x2, y2) on its work area, 4-7
// the work area; the count is the number of displays.
int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, std::vector<double>* out);
