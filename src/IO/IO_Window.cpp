// The main window's creation and the window services.
#include "IO/IO_Window.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Host_ErrorDialog.h"
#include "Host_Folders.h"
#include "IO/IO_Gamepad.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Thread.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>

WindowHooks g_windowHooks{};

namespace {

// The system cursor of each table index (index 1 is the hidden cursor).
constexpr int kCursorIds[WINDOW_CURSOR_COUNT] = {
    IDC_ARROW, 0,     IDC_CROSS, IDC_IBEAM,       IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE,
    IDC_UPARROW, IDC_WAIT, IDC_HAND, IDC_NO, IDC_APPSTARTING, IDC_HELP, IDC_SIZEALL,
};

// The cursor table index of cursor kinds 0 down to -22.
constexpr int kCursorIndexOfKind[23] = {0, 1, 0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11, 11, 11, 12, 13, 10, 14};

// Borderless is tested first, so it wins when a game sets both that flag and the sizeable one.
uint32_t WindowedStyleFor(uint32_t infoFlags)
{
    if (infoFlags & INFO_BORDERLESS)
        return WS_POPUP;
    if (infoFlags & INFO_SIZEABLE)
        return 0x00CF0000u;
    return 0x00CA0000u;
}

// Leaves both outputs untouched when the rectangle cannot be read. Callers therefore preset them
// to zero, and Window_SetSize relies on this because it ignores the result.
bool ClientSize(int32_t* width, int32_t* height)
{
    HostRect client;
    if (!Host_GetClientRect(g_windowState.handle, &client))
        return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return true;
}

// The client area's width and height; zero, with a report on the console,
// where they cannot be read.
Size32 ReportedClientSize()
{
    int32_t width = 0, height = 0;
    if (!ClientSize(&width, &height)) {
        g_runnerConsole->Output("GetClientRect failed\n");
        return Size32{0, 0};
    }
    return Size32{width, height};
}

// The pump of a waiting sleep; a quit taken here is reported by the next
// Window_PumpEvents.
void PumpWhileWaiting()
{
    Host_PumpMessages();
}

void PostQuit()
{
    Host_PostQuitMessage(0);
}

// The error dialog: settle the window first (two waits of 100 ms, each
// followed by a pump), then the modal box; without a display the reporter's
// stand-in answers.
int RunErrorDialog(const ErrorForm& form)
{
    for (int i = 0; i < 2; ++i) {
        Thread_Sleep(100);
        Host_PumpMessages();
    }
    return Host_ShowErrorDialog(form.text, form.showIgnore != 0);
}

// The value is stored before the refresh, so the refresh already works with the new limit. Nothing
// is checked here: SizeLimits in the window procedure treats zero and negative values as no limit.
void SetLimit(int32_t* limit, int32_t value)
{
    *limit = value;
    Host_RefreshSizeLimits(g_windowState.handle);
}

} // namespace

// Overwrites the stored handle without destroying its window, so Window_Destroy belongs before
// this while a window exists.
void Window_ResetState()
{
    g_windowState = WindowState{};
    g_windowFullscreenMirror = false;
    g_windowFocus = true;
}

// Works from settings to sizes to the window, and installs the hooks last. It returns false if the
// video start fails or no handle comes back, and in both cases the cursors, the message pump, the
// error hooks and the gamepads have not been touched.
bool Window_Create(int32_t width, int32_t height)
{
    WindowState& w = g_windowState;
    DeviceState& device = g_deviceState;
    WindowGameSettings& settings = w.settings;
    settings.infoFlags = g_GameHeader.infoFlags;
    settings.caption = g_GameHeader.displayName;
    settings.noDirectInput = g_RunnerOptions.noDirectInput;
    if (!Host_VideoInit()) {
        g_scriptConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    if (Host_DrawingOffscreen()) g_runnerConsole->Output("No display: drawing offscreen, nothing is shown on screen\n");
    bool borderless = (settings.infoFlags & INFO_BORDERLESS) != 0;
    int32_t screenWidth = Host_GetSystemMetrics(SM_CXSCREEN);
    int32_t screenHeight = Host_GetSystemMetrics(SM_CYSCREEN);
    // Height taken by the title bar and the upper and lower frame, held back so that the decorated
    // window still fits the screen. With a 1080-pixel screen, a 23-pixel caption and a 4-pixel
    // frame this is 31, and the tallest client area is 1049.
    int32_t chrome = borderless ? 0 : Host_GetSystemMetrics(SM_CYCAPTION) + 2 * Host_GetSystemMetrics(SM_CYFRAME);
    // The size comes from the file: at least one pixel, at most the screen.
    int32_t clientWidth = std::clamp(width, 1, std::max(screenWidth, 1));
    // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when the
    // lower bound exceeds the upper. A screen height of 0 still gives a client height of 1.
    int32_t clientHeight = std::clamp(height, 1, std::max(screenHeight - chrome, 1));
    device.client = Size32{clientWidth, clientHeight};
    w.outerWidth = clientWidth;
    w.outerHeight = clientHeight;
    // Keeps the requested size, not the one cut to the screen. A request for 3000 on a screen 1920
    // wide gives a client width of 1920, while Window_GetWindowedWidth reports 3000.
    device.windowSize = Size32{std::max(width, 1), std::max(height, 1)};

    // Recorded even when the game starts in full screen, where the window is created as a bare
    // popup instead. Window_SetPosition reads it later.
    w.windowedStyle = WindowedStyleFor(settings.infoFlags);
    uint32_t creationStyle = (settings.infoFlags & INFO_FULLSCREEN) ? WS_POPUP : w.windowedStyle;
    int32_t left = (screenWidth - clientWidth) / 2, top = (screenHeight - clientHeight) / 2;
    HostRect rect{left, top, left + clientWidth, top + clientHeight};
    g_runnerConsole->Output("AdjustWindowRectEx\n");
    // The rectangle goes in as the client area and comes back as the outer one for this style.
    // Window creation needs the outer size.
    Host_AdjustWindowRect(&rect, creationStyle);
    w.outerWidth = rect.right - rect.left;
    w.outerHeight = rect.bottom - rect.top;
    // Centred a second time, now with the frame included. On a 1920 by 1080 screen an outer size
    // of 646 by 509 lands at (637, 285).
    int32_t x = (screenWidth - w.outerWidth) / 2, y = (screenHeight - w.outerHeight) / 2;

    w.bigIcon = Host_LoadIcon(WINDOW_ICON_RESOURCE, Host_GetSystemMetrics(SM_CXICON));
    // Missing icons and a failed class registration are only reported. Creation carries on, and
    // the handle check below decides whether there is a window.
    if (!w.bigIcon)
        g_scriptConsole->Output("Unable to load icon\n");
    w.smallIcon = Host_LoadIcon(WINDOW_ICON_RESOURCE, Host_GetSystemMetrics(SM_CXSMICON));
    if (!w.smallIcon)
        g_scriptConsole->Output("Unable to load small icon\n");
    g_runnerConsole->Output("RegisterClassEx\n");
    if (!Host_RegisterClass(HostWindowClass{WINDOW_CLASS_NAME, Window_Proc, w.bigIcon, w.smallIcon}))
        g_scriptConsole->Output("RegisterClassEx failed\n");

    g_runnerConsole->Output("CreateWindowEx\n");
    w.handle = Host_CreateWindow(WINDOW_CLASS_NAME, "", creationStyle, x, y, w.outerWidth, w.outerHeight);
    if (!w.handle) {
        g_scriptConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    // Has to follow the storing of the handle, which Window_SetCaption uses; the window is created
    // with an empty title for that reason.
    Window_SetCaption(settings.caption.empty() ? WINDOW_DEFAULT_CAPTION : settings.caption.c_str());
    Host_SendMessage(w.handle, WM_SETICON, ICON_BIG, reinterpret_cast<intptr_t>(w.bigIcon));
    Host_SendMessage(w.handle, WM_SETICON, ICON_SMALL, reinterpret_cast<intptr_t>(w.smallIcon));

    // Table index 1 has identifier 0 and so gets a null cursor, which is how the hidden cursor is
    // represented.
    for (int i = 0; i < WINDOW_CURSOR_COUNT; ++i)
        w.cursors[i] = kCursorIds[i] ? Host_LoadSystemCursor(kCursorIds[i]) : nullptr;
    // The game's flag and the option must both allow the cursor. Kind -1 maps to table index 1,
    // the null entry, so the hidden state recorded here matches what Window_SetCursor(-1) would
    // select.
    if ((settings.infoFlags & INFO_SHOW_CURSOR) && settings.showCursorOption) {
        w.currentCursor = w.cursors[0];
        w.cursorKind = 0;
    } else {
        w.currentCursor = nullptr;
        w.cursorKind = -1;
    }
    Host_SetCursor(w.currentCursor);
    Timing_SetMessagePump(PumpWhileWaiting);
    g_errorHooks.postQuit = PostQuit;
    g_errorHooks.prepareForDialog = Graphics_PrepareForDialog;
    if (Host_DisplayAvailable()) g_errorDialogHost = RunErrorDialog;
    Gamepad_Init();
    return true;
}

// A second call does nothing because the handle is cleared. WM_DESTROY clears it too, which covers
// a window closed by the user.
void Window_Destroy()
{
    if (g_windowState.handle)
        Host_DestroyWindow(g_windowState.handle);
    g_windowState.handle = nullptr;
}

// The return value is 0 even on a quit; callers learn of the quit only from RunState, which is
// otherwise left alone.
int Runner_PumpMessages()
{
    if (Window_PumpEvents()) RunState = 0;
    return 0;
}

// The quit flag is cleared after it is read, so one quit is reported once. A caller that uses this
// directly, not through Runner_PumpMessages, must act on the result itself.
bool Window_PumpEvents()
{
    Host_PumpMessages();
    bool quit = Host_QuitReceived();
    Host_ClearQuit();
    return quit;
}

void Window_BringToFront()
{
    HostWindow* window = g_windowState.handle;
    if (!Host_IsWindow(window))
        return;
    Host_ShowWindow(window, SW_SHOWDEFAULT);
    Host_BringToFront(window);
    // Position and size are kept, so the zeros passed below are ignored. Going topmost and back
    // raises the window above the others without leaving it pinned there.
    const uint32_t keep = SWP_NOMOVE | SWP_NOSIZE;
    Host_SetWindowPos(window, HostZOrder::NotTopMost, 0, 0, 0, 0, keep);
    Host_SetWindowPos(window, HostZOrder::TopMost, 0, 0, 0, 0, keep);
    Host_SetWindowPos(window, HostZOrder::NotTopMost, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
}

// Only records the request and sets the reset countdown to 1; the window itself is not changed
// here. Asking for the current mode does nothing, so no needless reset is started.
void Window_SetFullscreen(bool fullscreen)
{
    DeviceState& device = g_deviceState;
    if (fullscreen == device.fullscreen)
        return;
    // Copied only on the way into full screen, and before the flag changes.
    if (!device.fullscreen)
        device.pendingWindow = device.screen;
    device.fullscreen = fullscreen;
    Runner_ResetCountdown = 1;
}

bool Window_GetFullscreen()
{
    return g_deviceState.fullscreen;
}

void Window_SetCaption(const char* text)
{
    g_windowState.caption = text ? text : "";
    Host_SetWindowText(g_windowState.handle, g_windowState.caption.c_str());
}

// The pointer leads into the stored caption, so copy the text if it must outlive the next
// Window_SetCaption.
const char* Window_GetCaption()
{
    return g_windowState.caption.c_str();
}

// Gives the screen position of the client area's corner, not of the frame. Window_SetPosition
// takes its coordinates in the same sense.
int32_t Window_GetX()
{
    HostPoint corner{0, 0};
    Host_ClientToScreen(g_windowState.handle, &corner);
    return corner.x;
}

int32_t Window_GetY()
{
    HostPoint corner{0, 0};
    Host_ClientToScreen(g_windowState.handle, &corner);
    return corner.y;
}

int32_t Window_GetWidth()
{
    return ReportedClientSize().width;
}

int32_t Window_GetHeight()
{
    return ReportedClientSize().height;
}

void Window_SetPosition(int32_t x, int32_t y)
{
    HostWindow* window = g_windowState.handle;
    HostRect outer, client;
    if (!Host_GetWindowRect(window, &outer) || !Host_GetClientRect(window, &client))
        return;
    // Half the difference in width is one side of the frame, and the same thickness is assumed at
    // the top. With outer width 646, client width 640 and a 23-pixel caption, a request for (100,
    // 100) puts the outer corner at (97, 74).
    int32_t side = ((outer.right - outer.left) - (client.right - client.left)) / 2;
    int32_t caption = (g_windowState.windowedStyle & WS_POPUP) ? 0 : Host_GetSystemMetrics(SM_CYCAPTION);
    Host_SetWindowPos(window, HostZOrder::Keep, x - side, y - side - caption, 0, 0, SWP_NOSIZE | SWP_NOREDRAW);
}

// Records the wanted size and leaves the resizing to the reset countdown. A side of zero or less
// drops the whole request.
void Window_SetSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    DeviceState& device = g_deviceState;
    device.pendingBackBuffer = Size32{width, height};
    // The zeros make a failed read count as a change, since the requested sides are positive at
    // this point.
    int32_t clientWidth = 0, clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    bool changed = width != clientWidth || height != clientHeight;
    // A countdown of 1, as set by a full-screen switch, and one above 10 are left to run.
    // Otherwise it restarts, so a call at 5 puts it back to 10. The pending size is stored above
    // in either case.
    if (changed && !device.fullscreen && Runner_ResetCountdown <= 10 && Runner_ResetCountdown != 1)
        Runner_ResetCountdown = 10;
}

// The move takes effect at once while the size waits for the countdown. The position is marked as
// kept even if Window_SetSize turned the size down.
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g_deviceState.keepPosition = true;
}

void Window_SetMinWidth(int32_t value)
{
    SetLimit(&g_windowState.minWidth, value);
}

void Window_SetMaxWidth(int32_t value)
{
    SetLimit(&g_windowState.maxWidth, value);
}

void Window_SetMinHeight(int32_t value)
{
    SetLimit(&g_windowState.minHeight, value);
}

void Window_SetMaxHeight(int32_t value)
{
    SetLimit(&g_windowState.maxHeight, value);
}

int32_t Window_GetWindowedWidth()
{
    return g_deviceState.windowSize.width;
}

int32_t Window_GetWindowedHeight()
{
    return g_deviceState.windowSize.height;
}

void Window_SetCursor(int32_t kind)
{
    WindowState& w = g_windowState;
    // Stored before the range check, so Window_GetCursor returns an out-of-range kind as well,
    // while the cursor shown stays the same.
    w.cursorKind = kind;
    if (kind < -22 || kind > 0)
        return;
    if (w.settings.showCursorOption) {
        // Negating the kind gives the position in the map: kind -4 leads to index 3, the I-beam,
        // and both -12 and -21 lead to index 10, the hand.
        w.currentCursor = w.cursors[kCursorIndexOfKind[-kind]];
        Host_SetCursor(w.currentCursor);
    }
}

int32_t Window_GetCursor()
{
    return g_windowState.cursorKind;
}

// The top byte is forced to 0xFF when stored and masked off when read, so setting 0x12345678 reads
// back as 0x345678.
void Window_SetColour(uint32_t colour)
{
    g_windowState.colour = colour | 0xFF000000u;
}

uint32_t Window_GetColour()
{
    return g_windowState.colour & 0xFFFFFFu;
}

void Window_SetMousePosition(int32_t x, int32_t y)
{
    // Without the focus the request is dropped, so the pointer is not pulled away from another
    // program.
    if (!g_windowFocus)
        return;
    HostPoint point{x, y};
    if (!Host_ClientToScreen(g_windowState.handle, &point)) {
        HostRect outer{0, 0, 0, 0};
        Host_GetWindowRect(g_windowState.handle, &outer);
        point = HostPoint{x + outer.left, y + outer.top};
    }
    Host_SetCursorPos(point.x, point.y);
}

int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, std::vector<double>* out)
{
    int32_t count = static_cast<int32_t>(g_adapters.size());
    out->clear();
    if (count <= 0)
        return count;
    out->assign(size_t(count) * 8, 0.0);
    for (int32_t i = 0; i < count; ++i) {
        HostRect work;
        // A display that cannot be read keeps its eight zeros, so entry i still belongs to adapter
        // i.
        if (!Host_GetMonitorInfo(g_adapters[i].monitor, nullptr, &work))
            continue;
        double* r = out->data() + size_t(i) * 8;
        r[4] = work.left;
        r[5] = work.top;
        r[6] = work.right;
        r[7] = work.bottom;
        // The comparisons are strict, so a rectangle that only touches an edge leaves reals 0-3 at
        // zero. For a work area of (0, 0, 1920, 1040), the rectangle (1800, 100, 2100, 300) gives
        // (1800, 100, 1920, 300).
        if (x2 > work.left && x1 < work.right && y2 > work.top && y1 < work.bottom) {
            r[0] = std::max(x1, double(work.left));
            r[1] = std::max(y1, double(work.top));
            r[2] = std::min(x2, double(work.right));
            r[3] = std::min(y2, double(work.bottom));
        }
    }
    return count;
}
