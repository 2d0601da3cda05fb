/*
 * Provides window classes, windows, messages, cursors, icons and monitor queries in the Win32
 * manner on top of SDL. A registered class hands its procedure and icons to each window made from
 * it, and messages reach that procedure by a direct call. Callers speak in outer rectangles while
 * SDL works with the client area, so positions and sizes are converted with a frame thickness
 * learnt when a decorated window is first shown. Destroying a window marks and hides it; the
 * object goes only once no graphics context uses it. The tables shared by these functions are not
 * locked, so calls must not overlap between threads.
 */
#include "Host_WindowInternal.h"

#include "Host_Crash.h"
#include "Host_Sanitizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if HOST_CHECKED_BUILD
// The leak scan of a sanitizer build runs at exit and names the library of
// each allocation. Mesa's driver keeps allocations it never frees, and SDL
// unloads it with the GL library when a window is destroyed, which would
// leave them nameless, indistinguishable from ours. In that build no library
// is unloaded before exit, and the scan ignores allocations made inside
// Mesa's libraries and inside libdbus (and only those). SDL opens a D-Bus
// connection when its X11 video starts (screen saver and input method);
// libdbus keeps its own tables until dbus_shutdown, which SDL never calls
// since other libraries of the process may share the connection.
extern "C" int dlclose(void*)
{
    // Zero means success, so callers carry on as if the library were closed. The call in
    // Host_SteamLibraryClose then leaves its library loaded too.
    return 0;
}

// The leak scanner finds this function by its exact name, so it must keep that name and its C
// linkage.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line is one rule, matched as part of a name in the allocation's stack, so a version
    // suffix after libLLVM still matches.
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n";
}

// The sanitizer runtime records the dynamic thread-local blocks it sees
// handed out so that the leak scan can read them. With the GL driver's
// libraries loaded, that record can hold a range that is not memory, and the
// scan then crashes at exit after every test has passed. Without the record the scan still reads each thread's static
// thread-local block and its stack.
extern "C" const char* __asan_default_options()
{
    // This is only a default; the ASAN_OPTIONS environment variable can override it.
    return "intercept_tls_get_addr=0";
}
#endif

// Owned by g_cursors; callers only borrow the pointer. The sdl member is null when SDL could not
// make the shape.
struct HostCursor {
    SDL_Cursor* sdl;
};

// Owns its surface. Copying is forbidden because two owners would free the same surface twice.
struct HostIcon {
    explicit HostIcon(SDL_Surface* made) : surface(made) {}
    ~HostIcon() { SDL_FreeSurface(surface); }
    HostIcon(const HostIcon&) = delete;
    HostIcon& operator=(const HostIcon&) = delete;
    SDL_Surface* surface;
};

namespace {

// One source picture of an icon, as width × height ARGB values in rows without padding.
struct IconImage {
    std::vector<uint32_t> pixels;
    int width, height;
    // The longer side, so that pictures that are not square can be ranked by one number: 48 × 32
    // counts as 48.
    int Side() const { return std::max(width, height); }
};

// The name is a copy of the caller's text, but the icons are borrowed pointers that must stay
// loaded while windows are made from the class.
struct RegisteredClass {
    std::string name;
    HostWindowProc procedure;
    HostIcon* icon;
    HostIcon* smallIcon;
};

std::vector<RegisteredClass> g_classes;
// In creation order. A destroyed window stays listed while a context still uses it, so searches
// must check its destroyed flag as well.
std::vector<HostWindow*> g_windows;
// Frame thickness learnt from the last decorated window (0 until known).
HostRect g_knownFrame{};
// The source pictures by resource number; g_icons holds the finished icons made from them, by
// resource and size.
std::map<int, std::vector<IconImage>> g_iconGroups;
std::map<int, std::unique_ptr<HostCursor>> g_cursors;
std::map<std::pair<int, int>, std::unique_ptr<HostIcon>> g_icons;

// The address is looked up before the object is read, so a pointer to a window already deleted is
// turned down without touching its memory.
bool IsLive(const HostWindow* window)
{
    return window && std::find(g_windows.begin(), g_windows.end(), window) != g_windows.end() &&
           !window->destroyed;
}

// The expected frame before the window manager has given one: none for a popup, otherwise the last
// one learnt, which is all zeros until a decorated window has been shown.
HostRect FrameForStyle(uint32_t style)
{
    if (style & WS_POPUP)
        return HostRect{0, 0, 0, 0};
    return g_knownFrame;
}

// Reads the window manager's frame once the window has one.
void LearnFrame(HostWindow* window)
{
    // SDL reports top, left, bottom, right, while HostRect holds left, top, right, bottom; mixing
    // the two orders would shift every converted rectangle.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) == 0) {
        window->frame = HostRect{left, top, right, bottom};
        // A popup has no border, and storing its zeros would lose the thickness known for
        // decorated windows.
        if (!(window->style & WS_POPUP))
            g_knownFrame = window->frame;
    } else {
        window->frame = FrameForStyle(window->style);
    }
}

// Must agree with the creation flags in Host_CreateWindow: WS_POPUP alone decides the border and
// WS_THICKFRAME alone the resizing.
void ApplyStyleFlags(HostWindow* window, uint32_t style)
{
    SDL_SetWindowBordered(window->sdl, (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(window->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

SDL_SystemCursor SystemCursorFor(int id)
{
    switch (id) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    case IDC_APPSTARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW; // arrow, and the up-arrow and help shapes SDL lacks
    }
}

} // namespace

// May be called repeatedly: once video runs it returns at once, so functions needing a display
// call it themselves. A driver named in SDL_VIDEODRIVER that fails gives false with no offscreen
// attempt. The OpenGL attributes need running video and are read when a window is made, so they
// have to be set here, ahead of SDL_CreateWindow.
bool Host_VideoInit()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No display to open and no driver asked for: run on the offscreen
        // driver, which still gives a real OpenGL context.
        if (SDL_getenv("SDL_VIDEODRIVER") || !SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen") ||
            SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
    }
    // Every window can carry the graphics device's OpenGL 3.3 core context.
    // Its framebuffer has alpha, depth and stencil so that the device can
    // draw its back buffer straight into it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    return true;
}

bool Host_DrawingOffscreen()
{
    // There is no driver name before video has started, and the answer is then false.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "offscreen") == 0;
}

// Offscreen the answer is the client size at creation, which resizing does not update: a window
// made at 640 × 480 and set to 800 × 600 still reports 640 × 480. The window must not be null.
void HostWindow_SurfaceSize(const HostWindow* window, int* width, int* height)
{
    if (Host_DrawingOffscreen()) {
        *width = window->createdWidth;
        *height = window->createdHeight;
        return;
    }
    SDL_GL_GetDrawableSize(window->sdl, width, height);
}

// Refuses a class without a name or procedure. A second registration under the same name also
// fails and leaves the first in force.
bool Host_RegisterClass(const HostWindowClass& windowClass)
{
    if (!windowClass.name || !windowClass.procedure)
        return false;
    for (const RegisteredClass& c : g_classes)
        if (c.name == windowClass.name)
            return false; // already registered
    g_classes.push_back(
        RegisteredClass{windowClass.name, windowClass.procedure, windowClass.icon, windowClass.smallIcon});
    return true;
}

// Takes an outer position and size. Returns null when the class is unknown, video cannot start or
// SDL cannot make the window.
HostWindow* Host_CreateWindow(const char* className, const char* title, uint32_t style, int x, int y,
                              int outerWidth, int outerHeight)
{
    const RegisteredClass* found = nullptr;
    for (const RegisteredClass& c : g_classes)
        if (className && c.name == className)
            found = &c;
    if (!found || !Host_VideoInit())
        return nullptr;

    // With a known frame of 4 left, 30 top, 4 right and 4 bottom, an outer size of 648 × 514 gives
    // a 640 × 480 client area. A size smaller than the frame is held at 1. Until a frame is known,
    // the outer size is used as the client size.
    HostRect frame = FrameForStyle(style);
    int width = std::max(1, outerWidth - frame.left - frame.right);
    int height = std::max(1, outerHeight - frame.top - frame.bottom);
    // Created hidden even for WS_VISIBLE, so that the first appearance goes through
    // Host_ShowWindow, which learns the frame and reports the size.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x + frame.left, y + frame.top, width, height, flags);
    if (!sdl)
        return nullptr;

    auto* window = new HostWindow;
    window->sdl = sdl;
    window->procedure = found->procedure;
    // Visibility is asked of SDL when needed, so the flag is not kept in the style, where it could
    // go stale.
    window->style = style & ~WS_VISIBLE;
    window->frame = frame;
    window->createdWidth = width;
    window->createdHeight = height;
    window->bigIcon = found->icon;
    window->smallIcon = found->smallIcon;
    // Must come before Host_ShowWindow, since that and Host_SendMessage ignore a window that is
    // not in the list.
    g_windows.push_back(window);
    Host_ClearQuit();
    HostWindow_ApplyIcon(window, ICON_BIG, found->icon ? found->icon : found->smallIcon);
    if (style & WS_VISIBLE)
        Host_ShowWindow(window, SW_SHOW);
    Host_SetCrashWindowOpen(true);
    return window;
}

// WM_DESTROY goes out while the window still counts as live, so the procedure can still use it.
// Once the flag is set, lookups and messages pass the window by.
void Host_DestroyWindow(HostWindow* window)
{
    if (!IsLive(window))
        return;
    Host_SendMessage(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    SDL_HideWindow(window->sdl);
    // With no context attached this deletes the window, so nothing may use the pointer afterwards.
    HostWindow_ReleaseIfUnused(window);
}

// Called from both Host_DestroyWindow and Host_DetachContext, so whichever comes last frees the
// window. Both conditions are needed: destroyed, and no context user left.
void HostWindow_ReleaseIfUnused(HostWindow* window)
{
    if (!window->destroyed || window->contextUsers > 0)
        return;
    // Leaves the list before the memory is freed, so that IsLive rejects pointers still held
    // elsewhere.
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), window), g_windows.end());
    SDL_DestroyWindow(window->sdl);
    Host_SetCrashWindowOpen(false);
    delete window;
}

// Keeps the SDL window in being for a context even after Host_DestroyWindow. Each call needs a
// matching Host_DetachContext, or a destroyed window is never freed.
void Host_AttachContext(HostWindow* window)
{
    ++window->contextUsers;
}

// May delete the window, if it was destroyed earlier and this was its last user. A surplus call
// leaves the count at zero.
void Host_DetachContext(HostWindow* window)
{
    if (window->contextUsers > 0)
        --window->contextUsers;
    HostWindow_ReleaseIfUnused(window);
}

bool Host_IsWindow(const HostWindow* window)
{
    return IsLive(window);
}

// Skips destroyed windows, so an id belonging to one that only a context keeps gives null.
HostWindow* HostWindow_FromId(uint32_t windowId)
{
    for (HostWindow* window : g_windows)
        if (!window->destroyed && SDL_GetWindowID(window->sdl) == windowId)
            return window;
    return nullptr;
}

// The oldest window still live, since the list is in creation order.
HostWindow* HostWindow_Main()
{
    for (HostWindow* window : g_windows)
        if (!window->destroyed)
            return window;
    return nullptr;
}

void HostWindow_ReportSize(HostWindow* window, uintptr_t kind, int width, int height)
{
    if (width == window->reportedWidth && height == window->reportedHeight)
        return;
    // Stored before sending, so a procedure that leads back here with the same size while handling
    // WM_SIZE causes no second message. A repeated size is dropped even when its kind differs.
    window->reportedWidth = width;
    window->reportedHeight = height;
    Host_SendMessage(window, WM_SIZE, kind, Host_MakeLParam(width, height));
}

// Runs the procedure directly and returns its result; a window no longer live, or one without a
// procedure, gives 0.
intptr_t Host_SendMessage(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!IsLive(window) || !window->procedure)
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

// Does not ask whether the window is live: a context may still need the SDL window after
// Host_DestroyWindow.
SDL_Window* Host_SDLWindow(const HostWindow* window)
{
    return window ? window->sdl : nullptr;
}

// ---------------------------------------------------------------------------
// Geometry.

int Host_GetSystemMetrics(int index)
{
    SDL_DisplayMode mode;
    switch (index) {
    case SM_CXSCREEN:
        return (Host_VideoInit() && SDL_GetDesktopDisplayMode(0, &mode) == 0) ? mode.w : 0;
    case SM_CYSCREEN:
        return (Host_VideoInit() && SDL_GetDesktopDisplayMode(0, &mode) == 0) ? mode.h : 0;
    // The top of the frame includes a border as thick as the bottom one, so the caption is the
    // difference: 30 - 4 = 26. It is 0 until a frame is known.
    case SM_CYCAPTION: return std::max(0, g_knownFrame.top - g_knownFrame.bottom);
    case SM_CYFRAME: return g_knownFrame.bottom;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// Grows a client rectangle to the outer one, the reverse of the subtraction in Host_CreateWindow.
// With a frame of 4, 30, 4, 4, the rectangle 0, 0, 640, 480 becomes -4, -30, 644, 484.
void Host_AdjustWindowRect(HostRect* rect, uint32_t style)
{
    HostRect frame = FrameForStyle(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
}

bool Host_GetClientRect(const HostWindow* window, HostRect* rect)
{
    if (!IsLive(window))
        return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    *rect = HostRect{0, 0, width, height};
    return true;
}

// SDL gives the client area's corner, so the window's own frame is added around it. A 640 × 480
// client area at 104, 130 with a frame of 4, 30, 4, 4 gives 100, 100, 748, 614.
bool Host_GetWindowRect(const HostWindow* window, HostRect* rect)
{
    if (!IsLive(window))
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &width, &height);
    *rect = HostRect{x - window->frame.left, y - window->frame.top, x + width + window->frame.right,
                     y + height + window->frame.bottom};
    return true;
}

bool Host_ClientToScreen(const HostWindow* window, HostPoint* point)
{
    if (!IsLive(window))
        return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    point->x += x;
    point->y += y;
    return true;
}

bool Host_SetWindowPos(HostWindow* window, HostZOrder order, int x, int y, int outerWidth, int outerHeight,
                       uint32_t flags)
{
    if (!IsLive(window))
        return false;
    if (order == HostZOrder::TopMost || order == HostZOrder::NotTopMost)
        SDL_SetWindowAlwaysOnTop(window->sdl, order == HostZOrder::TopMost ? SDL_TRUE : SDL_FALSE);
    else if (order == HostZOrder::Top)
        SDL_RaiseWindow(window->sdl);
    // The caller names the outer corner and SDL places the client area, hence the shift by the
    // left and top frame.
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(window->sdl, x + window->frame.left, y + window->frame.top);
    if (!(flags & SWP_NOSIZE)) {
        int width = std::max(1, outerWidth - window->frame.left - window->frame.right);
        int height = std::max(1, outerHeight - window->frame.top - window->frame.bottom);
        int oldWidth = 0, oldHeight = 0;
        SDL_GetWindowSize(window->sdl, &oldWidth, &oldHeight);
        // An unchanged client size is neither set again nor reported. A changed one is reported at
        // once, so the procedure has seen WM_SIZE before this call returns.
        if (width != oldWidth || height != oldHeight) {
            SDL_SetWindowSize(window->sdl, width, height);
            HostWindow_ReportSize(window, SIZE_RESTORED, width, height);
        }
    }
    // Shown last, so that the window appears at its new place and size.
    if (flags & SWP_SHOWWINDOW)
        Host_ShowWindow(window, SW_SHOW);
    return true;
}

// The client size is not set here, so a new frame changes the outer size. WS_VISIBLE shows the
// window, but leaving it out does not hide it.
void Host_SetWindowStyle(HostWindow* window, uint32_t style)
{
    if (!IsLive(window))
        return;
    window->style = style & ~WS_VISIBLE;
    ApplyStyleFlags(window, style);
    window->frame = FrameForStyle(style);
    if (style & WS_VISIBLE)
        Host_ShowWindow(window, SW_SHOW);
}

// SW_HIDE hides; any other command shows the window.
void Host_ShowWindow(HostWindow* window, int command)
{
    if (!IsLive(window))
        return;
    if (command == SW_HIDE) {
        SDL_HideWindow(window->sdl);
        return;
    }
    bool first = !window->everShown;
    window->everShown = true;
    SDL_ShowWindow(window->sdl);
    // The frame is read only now because the window manager adds it when the window appears. The
    // first WM_SIZE follows it, so the procedure handles that message with the frame already
    // updated.
    if (first) {
        LearnFrame(window);
        int width = 0, height = 0;
        SDL_GetWindowSize(window->sdl, &width, &height);
        HostWindow_ReportSize(window, SIZE_RESTORED, width, height);
    }
}

bool Host_IsWindowVisible(const HostWindow* window)
{
    // Asks SDL, because the stored style never holds WS_VISIBLE.
    return IsLive(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
}

void Host_BringToFront(HostWindow* window)
{
    if (IsLive(window))
        SDL_RaiseWindow(window->sdl);
}

void Host_SetWindowText(HostWindow* window, const char* utf8)
{
    if (IsLive(window))
        SDL_SetWindowTitle(window->sdl, utf8 ? utf8 : "");
}

void Host_SetFocus(HostWindow* window)
{
    if (IsLive(window) && Host_IsWindowVisible(window))
        SDL_SetWindowInputFocus(window->sdl);
}

bool Host_HasKeyboardFocus(const HostWindow* window)
{
    return IsLive(window) && SDL_GetKeyboardFocus() == window->sdl;
}

void Host_RefreshSizeLimits(HostWindow* window)
{
    if (!IsLive(window))
        return;
    // These limits stand if the procedure leaves the message unanswered. It writes through the
    // pointer in lParam, which is valid only during the call.
    HostMinMaxInfo info{};
    info.minTrackSize = HostPoint{1, 1};
    info.maxTrackSize = HostPoint{16384, 16384};
    Host_SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    // The procedure answers in outer sizes and SDL wants client sizes: a minimum width of 200 with
    // borders of 4 and 4 becomes 192.
    int borderWidth = window->frame.left + window->frame.right;
    int borderHeight = window->frame.top + window->frame.bottom;
    SDL_SetWindowMinimumSize(window->sdl, std::max(1, info.minTrackSize.x - borderWidth),
                             std::max(1, info.minTrackSize.y - borderHeight));
    SDL_SetWindowMaximumSize(window->sdl, std::max(1, info.maxTrackSize.x - borderWidth),
                             std::max(1, info.maxTrackSize.y - borderHeight));
}

void Host_SetFullscreen(HostWindow* window, bool fullscreen)
{
    // Covers the desktop at its present resolution, without changing the display mode.
    if (IsLive(window))
        SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// ---------------------------------------------------------------------------
// Mouse, cursors and icons.

void Host_SetCapture(HostWindow* window)
{
    if (IsLive(window))
        SDL_CaptureMouse(SDL_TRUE);
}

void Host_ReleaseCapture()
{
    SDL_CaptureMouse(SDL_FALSE);
}

bool Host_GetCursorPos(HostPoint* point)
{
    if (!Host_VideoInit())
        return false;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = HostPoint{x, y};
    return true;
}

bool Host_SetCursorPos(int x, int y)
{
    return Host_VideoInit() && SDL_WarpMouseGlobal(x, y) == 0;
}

// Makes each cursor once per id and returns the same pointer afterwards. An entry whose shape
// could not be made is kept too, so it is not tried again.
HostCursor* Host_LoadSystemCursor(int id)
{
    auto it = g_cursors.find(id);
    if (it != g_cursors.end())
        return it->second.get();
    if (!Host_VideoInit())
        return nullptr;
    // A driver without cursor shapes shows its one cursor for every shape.
    auto cursor = std::make_unique<HostCursor>(HostCursor{SDL_CreateSystemCursor(SystemCursorFor(id))});
    HostCursor* result = cursor.get();
    g_cursors[id] = std::move(cursor);
    return result;
}

// Null hides the cursor and any other value shows it again, even one without a shape, which leaves
// the current shape in place. Video is not started just for this.
void Host_SetCursor(HostCursor* cursor)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (cursor) {
        if (cursor->sdl)
            SDL_SetCursor(cursor->sdl);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

// Copies the pixels, so the caller's buffer may go afterwards. Icons already made from the group
// keep their old picture until Host_ForgetIcons.
void Host_RegisterIconImage(int resource, const uint32_t* argb, int width, int height)
{
    if (!argb || width <= 0 || height <= 0)
        return;
    std::vector<IconImage>& group = g_iconGroups[resource];
    // A group holds one picture per width and height; a new one replaces the old.
    std::erase_if(group, [&](const IconImage& image) { return image.width == width && image.height == height; });
    group.push_back(IconImage{std::vector<uint32_t>(argb, argb + size_t(width) * size_t(height)), width, height});
}

namespace {

// The image of the group that the icon of that size is made from.
const IconImage* ImageForSize(const std::vector<IconImage>& group, int size)
{
    // An exact match wins, then the smallest larger picture, since shrinking keeps more detail
    // than enlarging, then the largest there is. From 16, 32 and 48, size 24 picks 32 and size 64
    // picks 48. Null only for an empty group.
    const IconImage* larger = nullptr;
    const IconImage* largest = nullptr;
    for (const IconImage& image : group) {
        if (image.width == size && image.height == size)
            return &image;
        if (image.Side() > size && (!larger || image.Side() < larger->Side()))
            larger = &image;
        if (!largest || image.Side() > largest->Side())
            largest = &image;
    }
    return larger ? larger : largest;
}

// The image at size × size: each pixel is the average of the source area it
// covers, weighted by coverage and alpha, so that small icons keep thin
// details as shades instead of dropping them.
std::vector<uint32_t> Resampled(const IconImage& image, int size)
{
    if (image.width == size && image.height == size)
        return image.pixels;
    std::vector<uint32_t> out(size_t(size) * size);
    // Source pixels per target pixel. Going from 48 to 32 the step is 1.5, so target column 1
    // spans 1.5 to 3.0 and takes half of source column 1 and all of column 2.
    const double stepX = double(image.width) / size, stepY = double(image.height) / size;
    for (int y = 0; y < size; ++y) {
        const double top = y * stepY, bottom = top + stepY;
        for (int x = 0; x < size; ++x) {
            const double left = x * stepX, right = left + stepX;
            double alpha = 0, red = 0, green = 0, blue = 0;
            // The limit at the picture's height, like the one at its width below, keeps a rounding
            // error in the last row from reading past the pixels.
            for (int j = int(top); j < std::min(int(std::ceil(bottom)), image.height); ++j) {
                const double coverY = std::min(bottom, j + 1.0) - std::max(top, double(j));
                for (int i = int(left); i < std::min(int(std::ceil(right)), image.width); ++i) {
                    const double cover = coverY * (std::min(right, i + 1.0) - std::max(left, double(i)));
                    const uint32_t p = image.pixels[size_t(j) * image.width + i];
                    // Weighting by alpha keeps the colour stored in transparent pixels from
                    // tinting the edges.
                    const double weight = cover * (p >> 24);
                    alpha += weight;
                    red += weight * ((p >> 16) & 0xFF);
                    green += weight * ((p >> 8) & 0xFF);
                    blue += weight * (p & 0xFF);
                }
            }
            // Nothing visible is covered: the pixel stays 0, and the division by alpha below is
            // avoided.
            if (alpha <= 0)
                continue;
            // Alpha is averaged over the whole area, colour only over its weight. Two opaque red
            // and two transparent source pixels give alpha 510 / 4 = 127.5, rounded to 128, while
            // red stays 255.
            auto channel = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
            out[size_t(y) * size + x] = channel(alpha / (stepX * stepY)) << 24 | channel(red / alpha) << 16 |
                                        channel(green / alpha) << 8 | channel(blue / alpha);
        }
    }
    return out;
}

} // namespace

// Gives null for an unregistered resource or a size of zero or less. The icon belongs to g_icons,
// and a repeated request returns the same pointer.
HostIcon* Host_LoadIcon(int resource, int size)
{
    auto group = g_iconGroups.find(resource);
    if (group == g_iconGroups.end() || group->second.empty() || size <= 0)
        return nullptr;
    auto key = std::make_pair(resource, size);
    auto it = g_icons.find(key);
    if (it != g_icons.end())
        return it->second.get();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    const std::vector<uint32_t> pixels = Resampled(*ImageForSize(group->second, size), size);
    // Copied row by row because a surface row may be longer than size × 4 bytes.
    for (int y = 0; y < size; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch, &pixels[size_t(y) * size],
                    size_t(size) * 4);
    auto icon = std::make_unique<HostIcon>(surface);
    HostIcon* result = icon.get();
    g_icons[key] = std::move(icon);
    return result;
}

// Deletes the finished icons as well, so no class or window may go on using a pointer that
// Host_LoadIcon gave for this resource.
void Host_ForgetIcons(int resource)
{
    g_iconGroups.erase(resource);
    std::erase_if(g_icons, [resource](const auto& entry) { return entry.first.first == resource; });
}

int Host_IconSize(const HostIcon* icon)
{
    return icon ? icon->surface->w : 0;
}

uint32_t Host_IconPixel(const HostIcon* icon, int x, int y)
{
    // A position outside the icon reads as 0, the same value as a fully transparent pixel.
    if (!icon || x < 0 || y < 0 || x >= icon->surface->w || y >= icon->surface->h)
        return 0;
    uint32_t pixel;
    std::memcpy(&pixel, static_cast<const uint8_t*>(icon->surface->pixels) + size_t(y) * icon->surface->pitch + x * 4,
                4);
    return pixel;
}

// SDL takes one icon per window, so the big one is shown and the small one only stands in for it.
// Any kind other than ICON_BIG sets the small one.
void HostWindow_ApplyIcon(HostWindow* window, uintptr_t kind, HostIcon* icon)
{
    if (kind == ICON_BIG)
        window->bigIcon = icon;
    else
        window->smallIcon = icon;
    HostIcon* shown = window->bigIcon ? window->bigIcon : window->smallIcon;
    // An icon already shown is not sent again. If both are null, the window keeps the last one
    // shown.
    if (shown && shown != window->shownIcon) {
        SDL_SetWindowIcon(window->sdl, shown->surface);
        window->shownIcon = shown;
    }
}

const HostIcon* Host_WindowIcon(const HostWindow* window)
{
    return IsLive(window) ? window->shownIcon : nullptr;
}

// ---------------------------------------------------------------------------
// Monitors.

int Host_MonitorCount()
{
    // SDL reports failure as a negative number, which is turned into no monitors.
    return Host_VideoInit() ? std::max(0, SDL_GetNumVideoDisplays()) : 0;
}

bool Host_GetMonitorInfo(int monitor, HostRect* bounds, HostRect* workArea)
{
    SDL_Rect full, usable;
    if (monitor < 0 || monitor >= Host_MonitorCount() || SDL_GetDisplayBounds(monitor, &full) != 0)
        return false;
    // Without a known usable area the whole monitor counts as the work area.
    if (SDL_GetDisplayUsableBounds(monitor, &usable) != 0)
        usable = full;
    // Either result may be null if it is not wanted. Right and bottom lie one past the last pixel:
    // a 1920 × 1080 monitor placed at 1920, 0 gives 1920, 0, 3840, 1080.
    if (bounds)
        *bounds = HostRect{full.x, full.y, full.x + full.w, full.y + full.h};
    if (workArea)
        *workArea = HostRect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return true;
}
