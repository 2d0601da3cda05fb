// The main window's procedure: keys, characters, buttons and the wheel go to
// the window side of the input state; focus, Alt+Enter, Alt+F4, the size
// bookkeeping for the device and device changes are handled here.
#include "IO/IO_Window.h"

#include "Base/Error_Context.h"
#include "Graphics_API/Graphics_Device.h"
#include "Host_VirtualKeys.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_WindowInput.h"

namespace {

// Set in a key message's lParam for the right-hand Alt and Control keys.
constexpr intptr_t kExtendedKey = 1 << 24;
// Masked but not shifted down, so a stored value must be compared with one masked the same way:
// scan code 0x36 appears as 0x360000.
constexpr intptr_t kScanCodeBits = 0xFF0000;

// Alt and Control are recorded as the generic key, then by side.
void RecordSided(int32_t generic, int32_t left, int32_t right, intptr_t lParam, bool down, bool repeat)
{
    int32_t sided = (lParam & kExtendedKey) ? right : left;
    if (down) {
        Input_WindowKeyDown(generic, repeat);
        Input_WindowKeyDown(sided, repeat);
    } else {
        Input_WindowKeyUp(generic);
        Input_WindowKeyUp(sided);
    }
}

// Returns 0 for keys it records, which keeps them from the default procedure. The exception is
// Alt+F4 with no game change pending: that goes to the default procedure, which closes the window,
// and the key is not recorded.
intptr_t KeyDown(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    int32_t key = static_cast<int32_t>(wParam);
    // Bit 30 tells that the key was already down before this message, which marks an automatic
    // repeat.
    bool repeat = (lParam & (1 << 30)) != 0;
    switch (key) {
    case VK_MENU: RecordSided(VK_MENU, VK_LMENU, VK_RMENU, lParam, true, repeat); break;
    case VK_CONTROL: RecordSided(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, lParam, true, repeat); break;
    case VK_SHIFT:
        Input_WindowKeyDown(VK_SHIFT, repeat);
        // Shift messages do not carry the extended-key bit, so the side is asked from the key
        // state. The right key's scan code is kept for KeyUp, as the state no longer names the key
        // once it is up.
        if (Host_GetKeyState(VK_RSHIFT) < 0) {
            g_windowState.rightShiftScanCode = static_cast<uint32_t>(lParam & kScanCodeBits);
            Input_WindowKeyDown(VK_RSHIFT, repeat);
        } else {
            Input_WindowKeyDown(VK_LSHIFT, repeat);
        }
        break;
    case VK_F4:
        if (message == WM_SYSKEYDOWN) {
            // Alt+F4 ends a changed game instead of closing the window.
            if (!g_errorHooks.gameChangePending || !g_errorHooks.gameChangePending())
                return Host_DefWindowProc(window, message, wParam, lParam);
            if (g_errorHooks.requestEndGame)
                g_errorHooks.requestEndGame();
        }
        Input_WindowKeyDown(key, repeat);
        break;
    default: Input_WindowKeyDown(key, repeat); break;
    }
    return 0;
}

void KeyUp(uintptr_t wParam, intptr_t lParam)
{
    int32_t key = static_cast<int32_t>(wParam);
    switch (key) {
    case VK_MENU: RecordSided(VK_MENU, VK_LMENU, VK_RMENU, lParam, false, false); break;
    case VK_CONTROL: RecordSided(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, lParam, false, false); break;
    case VK_SHIFT:
        Input_WindowKeyUp(VK_SHIFT);
        // Any scan code other than the stored one releases the left Shift.
        Input_WindowKeyUp(static_cast<uint32_t>(lParam & kScanCodeBits) == g_windowState.rightShiftScanCode
                              ? VK_RSHIFT
                              : VK_LSHIFT);
        break;
    default: Input_WindowKeyUp(key); break;
    }
}

int32_t ButtonOf(uint32_t message)
{
    switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP: return 3;
    default: return 1;
    }
}

// Capturing the mouse lets the release arrive even when the pointer has left the window. Presses
// are counted so that the capture is taken with the first button and held until the last one is
// up.
void MouseDown(HostWindow* window, uint32_t message, intptr_t lParam)
{
    if (g_windowState.captureCount == 0)
        Host_SetCapture(window);
    ++g_windowState.captureCount;
    Input_WindowMouseDown(ButtonOf(message), Host_SignedLow(lParam), Host_SignedHigh(lParam));
}

void MouseUp(uint32_t message, intptr_t lParam)
{
    // With two buttons down the count is 2, so the first release leaves the capture in place and
    // the second ends it. A release without a counted press would go below zero and is set back to
    // 0.
    if (--g_windowState.captureCount <= 0) {
        g_windowState.captureCount = 0;
        Host_ReleaseCapture();
    }
    Input_WindowMouseUp(ButtonOf(message), Host_SignedLow(lParam), Host_SignedHigh(lParam));
}

void Resized(uintptr_t kind, intptr_t lParam)
{
    DeviceState& device = g_deviceState;
    // While the user drags the border, DragEnded records the final size instead. Full screen and
    // minimising leave the pending size alone.
    if (g_windowState.sizing || device.fullscreen || (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED))
        return;
    // The flag covers a single size message and is used up here; ignored messages above do not
    // consume it.
    if (g_windowState.skipNextSize) {
        g_windowState.skipNextSize = false;
        return;
    }
    device.keepPosition = true;
    int32_t width = Host_LowWord(static_cast<uintptr_t>(lParam));
    int32_t height = Host_HighWord(static_cast<uintptr_t>(lParam));
    // A size with a zero side is never stored as it is; both sides become -1 instead.
    device.pendingBackBuffer = (width != 0 && height != 0) ? Size32{width, height} : Size32{-1, -1};
    Runner_ResetCountdown = 10;
}

// The user's resizing stays within the size limits (client sizes) plus the frame.
void SizeLimits(HostWindow* window, HostMinMaxInfo* info)
{
    HostRect outer, client;
    // A client width of zero, as in a minimised window, would give a wrong frame size, so the
    // system's limits then stay as they are.
    if (!info || !Host_GetWindowRect(window, &outer) || !Host_GetClientRect(window, &client) || client.right <= 0)
        return;
    const WindowState& w = g_windowState;
    // A client rectangle starts at (0, 0), so its right edge is its width. With outer width 656
    // and client width 640 the frame is 16, and a minimum of 320 becomes a track size of 336.
    // Limits of zero or less are skipped.
    int32_t borderWidth = (outer.right - outer.left) - client.right;
    int32_t borderHeight = (outer.bottom - outer.top) - client.bottom;
    if (w.minWidth > 0)
        info->minTrackSize.x = w.minWidth + borderWidth;
    if (w.minHeight > 0)
        info->minTrackSize.y = w.minHeight + borderHeight;
    if (w.maxWidth > 0)
        info->maxTrackSize.x = w.maxWidth + borderWidth;
    if (w.maxHeight > 0)
        info->maxTrackSize.y = w.maxHeight + borderHeight;
}

void DragEnded(HostWindow* window)
{
    // The message also ends a plain move of the window. Only a drag that sent WM_SIZING has set
    // the flag, so a move starts no reset.
    if (!g_windowState.sizing)
        return;
    g_windowState.sizing = false;
    g_deviceState.keepPosition = true;
    // Preset so that a failed read still gives a size of 1 by 1.
    HostRect client{0, 0, 1, 1};
    Host_GetClientRect(window, &client);
    g_deviceState.pendingBackBuffer = Size32{client.right > 1 ? client.right : 1, client.bottom > 1 ? client.bottom : 1};
    Runner_ResetCountdown = 10;
}

} // namespace

// Cases that break go on to the default procedure after their own work; cases that return have
// replaced it. Changing one into the other changes what the system does with the message.
intptr_t Window_Proc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowState& w = g_windowState;
    switch (message) {
    case WM_DESTROY:
        // The handle is not kept past its window.
        if (window == w.handle)
            w.handle = nullptr;
        Host_PostQuitMessage(0);
        break;
    case WM_SIZE: Resized(wParam, lParam); break;
    case WM_ACTIVATE:
        // A zero lParam means that the window gaining the activation belongs to another program.
        if (Host_LowWord(wParam) == WA_INACTIVE && lParam == 0 && g_windowHooks.requestPause)
            g_windowHooks.requestPause();
        break;
    case WM_SETFOCUS: g_windowFocus = true; return 0;
    case WM_KILLFOCUS: g_windowFocus = false; return 0;
    // Destroying the window brings WM_DESTROY, which clears the handle and posts the quit that the
    // pump reports.
    case WM_CLOSE: Host_DestroyWindow(window); return 0;
    case WM_ACTIVATEAPP: g_windowFocus = wParam != 0; break;
    case WM_SETCURSOR:
        // Returning 1 stops the default procedure from putting its own cursor back. Outside the
        // client area the system picks the cursor, so the frame keeps its sizing arrows.
        if (Host_LowWord(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
            Host_SetCursor(w.settings.showCursorOption ? w.currentCursor : nullptr);
            return 1;
        }
        break;
    case WM_GETMINMAXINFO: SizeLimits(window, reinterpret_cast<HostMinMaxInfo*>(lParam)); break;
    case WM_NCACTIVATE:
        // The frame turns active while the focus is still recorded as lost, so the focus is
        // claimed here.
        if (!g_windowFocus && wParam == 1) {
            g_windowFocus = true;
            Host_SetFocus(window);
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return KeyDown(window, message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUp(wParam, lParam); return 0;
    case WM_CHAR: Input_WindowChar(static_cast<uint16_t>(wParam)); return 0;
    case WM_SYSCOMMAND:
        // A key-menu command with character 13 is Alt+Enter; it toggles the mode only if the
        // option allows it.
        if (wParam == SC_KEYMENU && lParam == 13 && w.settings.altEnterOption)
            Window_SetFullscreen(!g_deviceState.fullscreen);
        break;
    case WM_MOUSEMOVE:
        g_windowInput.mouseX = Host_SignedLow(lParam);
        g_windowInput.mouseY = Host_SignedHigh(lParam);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: MouseDown(window, message, lParam); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP: MouseUp(message, lParam); break;
    case WM_MOUSEWHEEL: {
        // The cast keeps the sign of the high word: 0xFF88 becomes -120, a turn downwards. Only
        // the direction is recorded, not the distance.
        int distance = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        if (distance > 0)
            Input_WindowWheelUp();
        else if (distance < 0)
            Input_WindowWheelDown();
        return distance != 0 ? 0 : 1;
    }
    // From here until WM_EXITSIZEMOVE, Resized ignores size messages, so a drag leads to one reset
    // rather than many.
    case WM_SIZING: w.sizing = true; return 0;
    case WM_DEVICECHANGE:
        if (g_windowHooks.refreshJoysticks)
            g_windowHooks.refreshJoysticks();
        // Checked on each device change, whereas the DirectInput rescan depends on the game's
        // setting.
        Gamepad_CheckXInput();
        if (!w.settings.noDirectInput)
            Gamepad_RescanDirectInput();
        break;
    case WM_EXITSIZEMOVE: DragEnded(window); return 0;
    default: break;
    }
    return Host_DefWindowProc(window, message, wParam, lParam);
}
