// The runner's top-level window over SDL2, shaped like the window services the
// runner was written against: a registered class with a window procedure,
// messages with two parameters, window styles, outer and client rectangles,
// system cursors and monitors. SDL events reach the window procedure as the
// messages below, so the procedure keeps its own logic. Main thread only.
#pragma once

#include <cstdint>

struct HostWindow;
struct HostCursor;
struct HostIcon;

using HostWindowProc = intptr_t (*)(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Messages (their numbers are the ones the window procedure switches on).
enum : uint32_t {
    WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020, WM_GETMINMAXINFO = 0x0024, WM_SETICON = 0x0080, WM_NCACTIVATE = 0x0086,
    WM_NCLBUTTONUP = 0x00A2, WM_NCRBUTTONUP = 0x00A5, WM_NCMBUTTONUP = 0x00A8,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A, WM_SIZING = 0x0214,
    WM_DEVICECHANGE = 0x0219, WM_EXITSIZEMOVE = 0x0232,
};

// Message parameters.
enum : uint32_t {
    SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2,
    WA_INACTIVE = 0, WA_ACTIVE = 1,
    HTCLIENT = 1,
    SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100,
    ICON_SMALL = 0, ICON_BIG = 1,
    DBT_DEVNODES_CHANGED = 0x0007,
};

// Window styles.
enum : uint32_t {
    WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u,
    WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
};

// Show commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWDEFAULT = 10 };

// System metrics.
enum : int {
    SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4, SM_CXICON = 11, SM_CYICON = 12,
    SM_CYFRAME = 33, SM_CXSMICON = 49, SM_CYSMICON = 50,
};

// System cursors.
enum : int {
    IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
    IDC_UPARROW = 32516, IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644,
    IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
    IDC_APPSTARTING = 32650, IDC_HELP = 32651,
};

// Message parameter helpers.
constexpr intptr_t Host_MakeLParam(int low, int high)
{
    return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int Host_LowWord(uintptr_t value) { return static_cast<int>(value & 0xFFFF); }
constexpr int Host_HighWord(uintptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }
constexpr int Host_SignedLow(intptr_t value) { return static_cast<int16_t>(value & 0xFFFF); }
constexpr int Host_SignedHigh(intptr_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

struct HostRect {
    int32_t left, top, right, bottom;
};
struct HostPoint {
    int32_t x, y;
};
// WM_GETMINMAXINFO's record (outer sizes).
struct HostMinMaxInfo {
    HostPoint reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};

struct HostWindowClass {
    const char* name;
    HostWindowProc procedure;
    HostIcon* icon;
    HostIcon* smallIcon;
};

// ---------------------------------------------------------------------------
// Classes, windows and messages.

// Starts SDL's video (idempotent); false when no video driver is available.
// With no display, and no driver asked for, it runs on the offscreen driver.
bool Host_VideoInit();
// True when video runs on the offscreen driver: nothing is shown on screen.
bool Host_DrawingOffscreen();
bool Host_RegisterClass(const HostWindowClass& windowClass);
// Creates a hidden window of the registered class with the given outer
// rectangle. The window can carry an OpenGL context. Null on failure.
HostWindow* Host_CreateWindow(const char* className, const char* title, uint32_t style, int x, int y,
                              int outerWidth, int outerHeight);
// Sends WM_DESTROY and releases the window.
void Host_DestroyWindow(HostWindow* window);
bool Host_IsWindow(const HostWindow* window);
intptr_t Host_SendMessage(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a window does with a message its procedure passes on: Alt+F4 closes
// the window, Alt+Enter becomes the keyboard-menu command, WM_CLOSE destroys
// the window, WM_SETICON sets the icon.
intptr_t Host_DefWindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues WM_QUIT for the thread's pump.
void Host_PostQuitMessage(int exitCode);
// Takes every queued event and message without waiting and dispatches it to
// its window procedure; false when WM_QUIT was taken during this call.
bool Host_PumpMessages();
// True once WM_QUIT has been taken, until Host_ClearQuit (creating a window
// clears it too).
bool Host_QuitReceived();
void Host_ClearQuit();

// ---------------------------------------------------------------------------
// Geometry. Outer rectangles include the window manager's frame as far as it
// is known (nothing for borderless windows and on the offscreen driver).

int Host_GetSystemMetrics(int index);
// Grows a client rectangle to the outer rectangle of a window of that style.
void Host_AdjustWindowRect(HostRect* rect, uint32_t style);
bool Host_GetClientRect(const HostWindow* window, HostRect* rect);
bool Host_GetWindowRect(const HostWindow* window, HostRect* rect);
bool Host_ClientToScreen(const HostWindow* window, HostPoint* point);
enum class HostZOrder { Keep, Top, TopMost, NotTopMost };
enum : uint32_t { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10, SWP_SHOWWINDOW = 0x40 };
// Moves and sizes by the outer rectangle; a size change sends WM_SIZE.
bool Host_SetWindowPos(HostWindow* window, HostZOrder order, int x, int y, int outerWidth, int outerHeight,
                       uint32_t flags);
// Applies border, sizing border and visibility of the style.
void Host_SetWindowStyle(HostWindow* window, uint32_t style);
// The first time a window is shown it receives WM_SIZE with its client size.
void Host_ShowWindow(HostWindow* window, int command);
bool Host_IsWindowVisible(const HostWindow* window);
void Host_BringToFront(HostWindow* window);
void Host_SetWindowText(HostWindow* window, const char* utf8);
void Host_SetFocus(HostWindow* window);
// The window is the one that has the keyboard focus.
bool Host_HasKeyboardFocus(const HostWindow* window);
// Keeps the outer size limits that the window procedure gives on
// WM_GETMINMAXINFO for the user's resizing.
void Host_RefreshSizeLimits(HostWindow* window);
// Full screen over the window's display (the desktop mode) or windowed.
void Host_SetFullscreen(HostWindow* window, bool fullscreen);

// ---------------------------------------------------------------------------
// Mouse, keyboard, cursors and icons.

void Host_SetCapture(HostWindow* window);
void Host_ReleaseCapture();
bool Host_GetCursorPos(HostPoint* point);
bool Host_SetCursorPos(int x, int y);
HostCursor* Host_LoadSystemCursor(int id);
// Shows the cursor over the window, or hides it for null.
void Host_SetCursor(HostCursor* cursor);
// The key's state as the window procedure sees it: bit 15 while the key is
// down, bit 0 while a toggle key (Num Lock, Caps Lock) is on.
int16_t Host_GetKeyState(int vk);

// Icons come from icon groups: images of several sizes registered under a
// resource number, as a program carries its icon (32-bit ARGB pixels, rows
// top first). An image replaces the group's image of the same size. Register
// before the first Host_LoadIcon of the resource.
struct HostIconImage {
    int side; // square: side × side pixels
    const uint32_t* argb;
};
void Host_RegisterIconImage(int resource, const uint32_t* argb, int width, int height);
// The group's icon at size × size pixels: the image of that size, else the
// smallest larger one made smaller (each pixel the average of the area it
// covers), else the largest made larger. Null when nothing is registered.
// The icon lives as long as the program.
HostIcon* Host_LoadIcon(int resource, int size);
// Forgets the resource's images and releases the icons loaded from it; no
// window may show one of them any more.
void Host_ForgetIcons(int resource);
// An icon's side in pixels and one of its pixels (ARGB).
int Host_IconSize(const HostIcon* icon);
uint32_t Host_IconPixel(const HostIcon* icon, int x, int y);
// The icon the window manager was last given for the window (the big icon
// when the window has one, else the small one), or null.
const HostIcon* Host_WindowIcon(const HostWindow* window);

// ---------------------------------------------------------------------------
// Monitors (one per display): their rectangle and their work area.
int Host_MonitorCount();
bool Host_GetMonitorInfo(int monitor, HostRect* bounds, HostRect* workArea);

// The SDL window behind a host window (graphics device).
struct SDL_Window* Host_SDLWindow(const HostWindow* window);
