// The runner's one top-level window: its class and creation, the window
// procedure that turns messages into input state, focus, Alt+Enter and
// size bookkeeping for the device, and the window services behind the
// window built-ins. Main thread only.
#pragma once

#include "Graphics_API/Graphics_WindowState.h"
#include "Host_Window.h"

#include <cstdint>
#include <vector>

constexpr const char* WINDOW_CLASS_NAME = "KWLoomwrightKW";
constexpr const char* WINDOW_DEFAULT_CAPTION = "Made with Loomwright: Atelier";
constexpr int WINDOW_ICON_RESOURCE = 152;

// What the window procedure asks of the rest of the runner; each may be null.
// (For Alt+F4, whether a game change is pending and the end of the game are
// the error reporter's hooks of the same names.)
struct WindowHooks {
    void (*requestPause)();       // the window lost the activation to another program
    void (*refreshJoysticks)();   // a device arrived or left
};
extern WindowHooks g_windowHooks;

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
