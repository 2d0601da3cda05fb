// SDL events turned into window messages, the message pump and the default
// handling of messages.
#include "Host_Gamepad.h"
#include "Host_QuitSignals.h"
#include "Host_VirtualKeys.h"
#include "Host_WindowInternal.h"

#include <deque>

namespace {

// A null window goes with WM_QUIT, which DispatchPosted handles itself; other messages go to the
// window's procedure.
struct PostedMessage {
    HostWindow* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// Taken from the front, so messages are handled in the order they were posted. There is no lock,
// so post from the main thread.
std::deque<PostedMessage> g_posted;
bool g_quitReceived = false;
// Indexed by virtual key. Shift, Control and Alt each have a generic entry and two sided ones,
// which TranslateKey keeps in agreement.
bool g_keyDown[256];
uint32_t g_typedKeyEvent = 0; // the SDL event type of HostKeys_QueueTyped, once registered

enum : uintptr_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

// The side-specific code of a generic modifier key.
int SidedKey(const HostKey& key, SDL_Scancode scancode)
{
    // The result 0 means the key is not a generic modifier, and TranslateKey tests for it. Shift
    // is told apart by scancode, the other two by the extended flag.
    switch (key.vk) {
    case VK_SHIFT: return scancode == SDL_SCANCODE_RSHIFT ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return key.extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return key.extended ? VK_RMENU : VK_LMENU;
    default: return 0;
    }
}

// The character a key press produces besides printable text: Backspace, Tab,
// Enter and Escape, and Control with a letter.
uint16_t ControlCharacter(int vk, bool control)
{
    switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: break;
    }
    // Control+C gives 67 - 65 + 1 = 3. The keys in the switch above give their character with or
    // without Control.
    if (control && vk >= 'A' && vk <= 'Z')
        return static_cast<uint16_t>(vk - 'A' + 1);
    return 0;
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    HostWindow* window = HostWindow_FromId(event.windowID);
    if (!window)
        window = HostWindow_Main();
    bool numLock = (event.keysym.mod & KMOD_NUM) != 0;
    HostKey key = Host_KeyFromSDL(event.keysym.scancode, event.keysym.sym, numLock);
    // An unmapped key, or one with no window to receive it, leaves before g_keyDown is touched.
    if (key.vk == 0 || !window)
        return;
    bool down = event.type == SDL_KEYDOWN;
    // Read before the entry is overwritten, because lParam has to tell a first press from a
    // repeated one.
    bool wasDown = g_keyDown[key.vk];
    g_keyDown[key.vk] = down;
    // With both Shifts held, releasing the left one first clears VK_SHIFT, then VK_LSHIFT; the OR
    // with VK_RSHIFT then sets VK_SHIFT again.
    if (int sided = SidedKey(key, event.keysym.scancode)) {
        g_keyDown[sided] = down;
        // The generic key stays down while the other side still is.
        if (key.vk == VK_SHIFT)
            g_keyDown[VK_SHIFT] = g_keyDown[VK_LSHIFT] || g_keyDown[VK_RSHIFT];
        else if (key.vk == VK_CONTROL)
            g_keyDown[VK_CONTROL] = g_keyDown[VK_LCONTROL] || g_keyDown[VK_RCONTROL];
        else
            g_keyDown[VK_MENU] = g_keyDown[VK_LMENU] || g_keyDown[VK_RMENU];
    }

    // By the time Alt's own release gets here its entry may already be clear. The second test
    // still marks that release as an Alt key, so it goes out as WM_SYSKEYUP with bit 29 set.
    bool alt = g_keyDown[VK_MENU] || key.vk == VK_MENU;
    bool control = g_keyDown[VK_CONTROL];
    // Control held together with Alt makes an ordinary key message, except for F10 and Alt itself,
    // which stay system keys.
    bool system = key.vk == VK_MENU || key.vk == VK_F10 || (alt && !control);
    // Bit 0 is a repeat count of 1, the scan code starts at bit 16, bit 24 marks an extended key
    // and bit 29 marks Alt. Scan code 0x1C without the flags gives 0x001C0001.
    uint32_t lParam = 1u | (uint32_t(key.scanCode) << 16) | (key.extended ? 1u << 24 : 0u) |
                      (alt ? 1u << 29 : 0u);
    // Bit 30 says the key was down before and bit 31 that it is being released, so a release
    // carries both and a repeated press just bit 30.
    if (!down)
        lParam |= (1u << 30) | (1u << 31);
    else if (event.repeat || wasDown)
        lParam |= 1u << 30;

    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Sent after g_keyDown is updated, so a procedure that calls Host_GetKeyState sees this key in
    // its new state.
    Host_SendMessage(window, message, key.vk, static_cast<intptr_t>(lParam));
    if (down) {
        // Printable text comes separately through TranslateText. Alt+Enter takes the WM_SYSCHAR
        // path with 13, which Host_DefWindowProc turns into SC_KEYMENU.
        if (uint16_t c = ControlCharacter(key.vk, control && !alt))
            Host_SendMessage(window, system ? WM_SYSCHAR : WM_CHAR, c, static_cast<intptr_t>(lParam));
    }
}

// The printable character a press of the key types: letters by Shift and
// Caps Lock, the keypad's digits and point by Num Lock, other keys as the
// keyboard layout gives them. 0 while Control or Alt is held (Control with a
// letter is a control character, ControlCharacter), and for keys other than
// letters while Shift is held (what Shift makes of them depends on the
// layout, which SDL does not tell).
uint16_t TypedCharacter(int vk)
{
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    bool numberKey;
    if (g_keyDown[VK_CONTROL] || g_keyDown[VK_MENU] || !Host_SDLFromKey(vk, &scancode, &keycode, &numberKey))
        return 0;
    const bool shift = g_keyDown[VK_SHIFT];
    if (vk >= 'A' && vk <= 'Z') {
        // Shift and Caps Lock cancel out: either one alone gives a capital, both together a small
        // letter.
        const bool capitals = shift != ((SDL_GetModState() & KMOD_CAPS) != 0);
        return static_cast<uint16_t>(capitals ? vk : vk - 'A' + 'a');
    }
    if (shift)
        return 0;
    // SDL numbers keypad 1 to 9 in a row with 0 after 9, so 0 needs its own test. Keypad 5 gives
    // '1' + 4 = '5'.
    if (numberKey && scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<uint16_t>('1' + (scancode - SDL_SCANCODE_KP_1));
    if (numberKey && scancode == SDL_SCANCODE_KP_0)
        return '0';
    if (numberKey && scancode == SDL_SCANCODE_KP_PERIOD)
        return '.';
    // SDL's keycodes for these keypad keys lie outside the ASCII range, so the range test at the
    // end would turn them into 0.
    switch (scancode) {
    case SDL_SCANCODE_KP_DIVIDE: return '/';
    case SDL_SCANCODE_KP_MULTIPLY: return '*';
    case SDL_SCANCODE_KP_MINUS: return '-';
    case SDL_SCANCODE_KP_PLUS: return '+';
    default: break;
    }
    const SDL_Keycode typed = SDL_GetKeyFromScancode(scancode);
    // Keeps printable ASCII, 32 to 126. Arrows, function keys and letters outside ASCII give 0.
    return typed >= 32 && typed < 127 ? static_cast<uint16_t>(typed) : 0;
}

// Typed text, one UTF-16 unit per WM_CHAR. Text typed with the left Alt key
// held is a menu shortcut, not text.
void TranslateText(const SDL_TextInputEvent& event)
{
    HostWindow* window = HostWindow_FromId(event.windowID);
    if (!window)
        window = HostWindow_Main();
    if (!window || g_keyDown[VK_LMENU])
        return;
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the lead
    // byte comparisons.
    const auto* p = reinterpret_cast<const unsigned char*>(event.text);
    while (*p) {
        uint32_t code;
        int extra;
        // The lead byte gives the first bits of the code and the number of bytes that follow. For
        // C3 A9 the code starts as 3 with one extra byte, and ends as (3 << 6) | 0x29 = 0xE9.
        if (*p < 0x80) {
            code = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            extra = 2;
        } else {
            code = *p & 0x07;
            extra = 3;
        }
        ++p;
        // Stops at the first byte that is not a continuation byte. The closing zero is one of
        // those, so a sequence cut short does not read past the end of the text.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            code = (code << 6) | (*p & 0x3F);
        // Codes above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, which is sent as 0xD800
        // + 0x3D = 0xD83D and then 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            Host_SendMessage(window, WM_CHAR, 0xD800 + (code >> 10), 1);
            Host_SendMessage(window, WM_CHAR, 0xDC00 + (code & 0x3FF), 1);
        } else {
            Host_SendMessage(window, WM_CHAR, code, 1);
        }
    }
}

uintptr_t MouseKeyState()
{
    // Buttons come from SDL's state at the time of the call, Shift and Control from g_keyDown, so
    // keys set through HostKeys_Set count here too.
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    uintptr_t state = 0;
    if (buttons & SDL_BUTTON_LMASK)
        state |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        state |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        state |= MK_MBUTTON;
    if (g_keyDown[VK_SHIFT])
        state |= MK_SHIFT;
    if (g_keyDown[VK_CONTROL])
        state |= MK_CONTROL;
    return state;
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    HostWindow* window = HostWindow_FromId(event.windowID);
    if (!window)
        return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message;
    switch (event.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    // Further buttons, such as the side ones, send no message.
    default: return;
    }
    // Each coordinate is cut to 16 bits. A negative one comes back correctly through
    // Host_SignedLow and Host_SignedHigh, but not through Host_LowWord.
    Host_SendMessage(window, message, MouseKeyState(), Host_MakeLParam(event.x, event.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& event)
{
    HostWindow* window = HostWindow_FromId(event.windowID);
    // SDL reports flipped (natural) scrolling with the sign reversed, so it is turned back here. A
    // purely horizontal scroll has y = 0 and is dropped below.
    int steps = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (!window || steps == 0)
        return;
    HostPoint cursor{0, 0};
    Host_GetCursorPos(&cursor);
    // One step is 120 in the high word. A step of -1 becomes 0xFF88 there; the 16-bit cast keeps
    // the sign from spreading into the bits above.
    uintptr_t wParam = (static_cast<uintptr_t>(static_cast<uint16_t>(steps * 120)) << 16) | MouseKeyState();
    Host_SendMessage(window, WM_MOUSEWHEEL, wParam, Host_MakeLParam(cursor.x, cursor.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    HostWindow* window = HostWindow_FromId(event.windowID);
    if (!window)
        return;
    int width = 0, height = 0;
    // Read from the window itself because the restored and maximised events do not carry a size.
    SDL_GetWindowSize(window->sdl, &width, &height);
    bool maximised = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MAXIMIZED) != 0;
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // The state comes from the window flags, not the event, so a size change while maximised
        // is still reported as SIZE_MAXIMIZED.
        HostWindow_ReportSize(window, maximised ? SIZE_MAXIMIZED : SIZE_RESTORED, width, height);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        HostWindow_ReportSize(window, SIZE_MINIMIZED, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The application message comes first on gaining focus, but after the window's own
        // activation messages on losing it. The keyboard focus message is last in both cases.
        Host_SendMessage(window, WM_ACTIVATEAPP, 1, 0);
        Host_SendMessage(window, WM_NCACTIVATE, 1, 0);
        Host_SendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
        Host_SendMessage(window, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Host_SendMessage(window, WM_NCACTIVATE, 0, 0);
        Host_SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
        Host_SendMessage(window, WM_ACTIVATEAPP, 0, 0);
        Host_SendMessage(window, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        Host_SendMessage(window, WM_SETCURSOR, 0, Host_MakeLParam(HTCLIENT, WM_MOUSEMOVE));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Sent as a command so the procedure can refuse it. Passed on, it becomes WM_CLOSE in
        // Host_DefWindowProc, and that destroys the window.
        Host_SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void DispatchPosted()
{
    while (!g_posted.empty()) {
        // Copied and removed before it is sent, since the procedure may post more messages. Those
        // are taken by this same loop, and WM_QUIT does not end it.
        PostedMessage posted = g_posted.front();
        g_posted.pop_front();
        if (posted.message == WM_QUIT)
            g_quitReceived = true;
        else
            Host_SendMessage(posted.window, posted.message, posted.wParam, posted.lParam);
    }
}

} // namespace

void HostWindow_TranslateEvent(const SDL_Event& event)
{
    // The type is assigned at run time, so it cannot be a case label. Zero means
    // HostKeys_QueueTyped has not registered it yet.
    if (g_typedKeyEvent != 0 && event.type == g_typedKeyEvent) {
        HostWindow* window = HostWindow_Main();
        // The character is worked out now, not when the key was queued, so it follows the
        // modifiers left by the events handled before it.
        if (const uint16_t c = TypedCharacter(event.user.code); c != 0 && window != nullptr)
            Host_SendMessage(window, WM_CHAR, c, 1);
        return;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        if (HostWindow* window = HostWindow_FromId(event.motion.windowID))
            Host_SendMessage(window, WM_MOUSEMOVE, MouseKeyState(), Host_MakeLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // Device events belong to no window, so the main window is told.
        if (HostWindow* window = HostWindow_Main())
            Host_SendMessage(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        break;
    case SDL_QUIT:
        // A close request from outside (the session, a signal): close the window.
        if (HostWindow* window = HostWindow_Main())
            Host_SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

bool Host_PumpMessages()
{
    // The flag is cleared for the duration of the call so that the result covers this call alone.
    // After a quit, the next pump returns true again while Host_QuitReceived stays true.
    bool quitBefore = g_quitReceived;
    g_quitReceived = false;
    // SIGTERM or SIGINT closes the main window, as the session's close does.
    if (HostWindow* window = HostWindow_Main(); window != nullptr && Host_TakeQuitSignal())
        Host_SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Runs even when SDL video is not started, so a posted quit still arrives.
    DispatchPosted();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        Host_GamepadsPump();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            HostWindow_TranslateEvent(event);
            // Messages posted while handling an event are delivered before the next event. A quit
            // does not stop the loop; the remaining events are still dispatched.
            DispatchPosted();
        }
    }
    bool quitNow = g_quitReceived;
    g_quitReceived = quitBefore || quitNow;
    return !quitNow;
}

bool Host_QuitReceived()
{
    return g_quitReceived;
}

void Host_ClearQuit()
{
    g_quitReceived = false;
}

void Host_PostQuitMessage(int exitCode)
{
    // The exit code travels in wParam; DispatchPosted just sets the quit flag.
    g_posted.push_back(PostedMessage{nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t Host_DefWindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt flag set by TranslateKey.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            Host_SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt with a key opens the keyboard menu; Alt+Enter arrives as its
        // command with the character 13.
        Host_SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<intptr_t>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are ignored, so 0xF063 closes the window as 0xF060
        // does.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            Host_SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        // A procedure that wants to keep its window open must handle WM_CLOSE itself and not pass
        // it on.
        Host_DestroyWindow(window);
        return 0;
    case WM_SETICON:
        if (Host_IsWindow(window))
            HostWindow_ApplyIcon(window, wParam, reinterpret_cast<HostIcon*>(lParam));
        return 0;
    default:
        return 0;
    }
}

void HostKeys_Set(int vk, bool down)
{
    // Changes this one entry alone. Unlike TranslateKey it does not bring the generic and sided
    // modifier entries into line, so a caller has to set each one it needs.
    if (vk >= 0 && vk < 256)
        g_keyDown[vk] = down;
}

bool HostKeys_Down(int vk)
{
    return vk >= 0 && vk < 256 && g_keyDown[vk];
}

bool HostKeys_QueueTyped(int vk)
{
    if (g_typedKeyEvent == 0) {
        const Uint32 registered = SDL_RegisterEvents(1);
        // SDL returns this value when it has no event numbers left. The type stays 0, so the next
        // call tries again.
        if (registered == static_cast<Uint32>(-1))
            return false;
        g_typedKeyEvent = registered;
    }
    SDL_Event e{};
    e.type = g_typedKeyEvent;
    e.user.code = vk;
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
    // error.
    return SDL_PushEvent(&e) == 1;
}

int16_t Host_GetKeyState(int vk)
{
    // Bit 15 is the sign bit, so a held key gives a negative result.
    int16_t state = HostKeys_Down(vk) ? int16_t(0x8000) : int16_t(0);
    // Without SDL video the lock state is not read and bit 0 stays clear.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Keymod mod = SDL_GetModState();
        if ((vk == VK_NUMLOCK && (mod & KMOD_NUM)) || (vk == VK_CAPITAL && (mod & KMOD_CAPS)))
            state |= 1;
    }
    return state;
}
