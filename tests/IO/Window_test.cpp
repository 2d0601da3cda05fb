/*
 * Checks the main window from creation to closing: its size and caption, the input it records, its
 * cursor, its focus and its full-screen switch. Input takes two paths. Key(), Text() and
 * WindowEvent() queue SDL events, which take effect once Host_PumpMessages or Window_PumpEvents
 * has run, while Send() gives a message straight to the window and returns its answer. The results
 * are then read from globals such as g_windowState, g_windowInput and g_deviceState. Tests that
 * install hooks have to take them out again, since these outlive the window.
 */
#include "Graphics_API/GraphicsTestWindow.h"

#include "Base/Error_Context.h"
#include "Host_Keyboard.h"
#include "Host_VirtualKeys.h"
#include "Run/Run_RoomRequest.h"

#include <SDL.h>

namespace WindowTests {

// Queues SDL events as the keyboard, the mouse and the window manager would.
void Key(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(Host_SDLWindow(g_windowState.handle));
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
}

void Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(Host_SDLWindow(g_windowState.handle));
    // The event has a fixed text array, so a longer string is cut to fit and still ends in a zero.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
}

void WindowEvent(Uint8 kind)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(Host_SDLWindow(g_windowState.handle));
    e.window.event = kind;
    SDL_PushEvent(&e);
}

// Records every character message the window procedure receives.
std::vector<uint16_t> g_characters;
// Notes the characters, then passes each message on to Window_Proc, so g_windowInput is kept up to
// date just as for the main window.
intptr_t RecordingProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WM_CHAR)
        g_characters.push_back(static_cast<uint16_t>(wParam));
    return Window_Proc(window, message, wParam, lParam);
}

class WindowTest : public GraphicsTest {
protected:
    // The flags must be in the game header before Window_Create runs, because the window's style
    // follows from them.
    bool Create(int32_t width = 320, int32_t height = 240, uint32_t flags = 0)
    {
        g_GameHeader.infoFlags = flags;
        return Window_Create(width, height);
    }
    // Goes past the event queue: the message has been handled when this returns, and no pumping is
    // needed.
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        return Host_SendMessage(g_windowState.handle, message, wParam, lParam);
    }
    const WindowInputState& In() { return g_windowInput; }
};

TEST_F(WindowTest, OpensWithTheClassAndTheGameCaption)
{
    ASSERT_TRUE(Create());
    // No display name has been set at this point, so the caption is the built-in one.
    EXPECT_STREQ(Window_GetCaption(), "Made with Loomwright: Atelier");
    EXPECT_STREQ(SDL_GetWindowTitle(Host_SDLWindow(g_windowState.handle)), "Made with Loomwright: Atelier");
    EXPECT_EQ(Window_GetWidth(), 320);
    EXPECT_EQ(Window_GetHeight(), 240);
    EXPECT_EQ(Window_GetWindowedWidth(), 320);
    EXPECT_EQ(g_windowState.windowedStyle, 0x00CA0000u);
    Window_Destroy();
    // Clears out what the first window's end left in the queue before a second window is made.
    Host_PumpMessages();

    g_GameHeader.displayName = "DEEP DRILL SQUAD";
    ASSERT_TRUE(Create(320, 240, INFO_SIZEABLE));
    EXPECT_STREQ(Window_GetCaption(), "DEEP DRILL SQUAD");
    // INFO_SIZEABLE adds 0x00050000 to the style seen above.
    EXPECT_EQ(g_windowState.windowedStyle, 0x00CF0000u);
    // A null caption is taken as an empty one.
    Window_SetCaption(nullptr);
    EXPECT_STREQ(Window_GetCaption(), "");
}

TEST_F(WindowTest, RequestsLargerThanTheScreenAreClamped)
{
    // Far larger than a display on both sides, so both have to be cut.
    ASSERT_TRUE(Create(100000, 100000, INFO_BORDERLESS));
    EXPECT_EQ(Window_GetWidth(), Display_GetWidth());
    EXPECT_EQ(Window_GetHeight(), Display_GetHeight());
    EXPECT_EQ(Window_GetWindowedWidth(), 100000); // the request is kept for windowed mode
    EXPECT_EQ(g_windowState.windowedStyle, uint32_t(WS_POPUP));
}

// A damaged header's size (the most negative number) gives a one-pixel window.
TEST_F(WindowTest, SizesBelowOnePixelAreRaisedToOne)
{
    // INT32_MIN has no positive counterpart, so it also catches arithmetic that would overflow
    // before the size is raised.
    ASSERT_TRUE(Create(INT32_MIN, INT32_MIN, INFO_BORDERLESS));
    EXPECT_EQ(Window_GetWidth(), 1);
    EXPECT_EQ(Window_GetHeight(), 1);
}

TEST_F(WindowTest, FirstSizeMessageIsSkippedAndMinimisingChangesNothing)
{
    ASSERT_TRUE(Create());
    struct Step {
        uintptr_t kind;
        int width, height;
        int32_t countdown, pendingWidth;
    };
    // The order matters. The first message uses up the skip that follows creation, and the third
    // sets a pending width of 300, so the -1 after the fourth shows that a zero side wipes an
    // earlier size and does not just leave it alone.
    const Step steps[] = {
        {SIZE_RESTORED, 320, 240, 0, -1},  // the first one, at showing
        {SIZE_MINIMIZED, 0, 0, 0, -1},     // minimising
        {SIZE_RESTORED, 300, 200, 10, 300}, // restored to a new client size
        {SIZE_MAXIMIZED, 0, 700, 10, -1},  // a zero side gives no pending size
    };
    for (const Step& s : steps) {
        // Set back at each step, so that a 10 can come from this step's message alone.
        Runner_ResetCountdown = 0;
        Send(WM_SIZE, s.kind, Host_MakeLParam(s.width, s.height));
        EXPECT_EQ(Runner_ResetCountdown, s.countdown) << s.kind << " " << s.width;
        EXPECT_EQ(g_deviceState.pendingBackBuffer.width, s.pendingWidth) << s.kind << " " << s.width;
    }
    // Ignored in full screen and while the border is dragged; the drag's end
    // gives one pending size.
    Runner_ResetCountdown = 0;
    g_deviceState.fullscreen = true;
    Send(WM_SIZE, SIZE_RESTORED, Host_MakeLParam(500, 400));
    g_deviceState.fullscreen = false;
    EXPECT_EQ(Runner_ResetCountdown, 0);
    // Starts a border drag, so the size message that follows must not ask for a reset.
    EXPECT_EQ(Send(WM_SIZING, 0, 0), 0);
    Send(WM_SIZE, SIZE_RESTORED, Host_MakeLParam(500, 400));
    EXPECT_EQ(Runner_ResetCountdown, 0);
    EXPECT_EQ(Send(WM_EXITSIZEMOVE, 0, 0), 0);
    EXPECT_EQ(Runner_ResetCountdown, 10);
    // The pending width is the window's real client width of 320. The 500 in the message never
    // resized the window, so the size is read afresh when the drag ends.
    EXPECT_EQ(g_deviceState.pendingBackBuffer.width, 320);
    EXPECT_FALSE(g_windowState.sizing);
}

TEST_F(WindowTest, SizeMessagesComeFromTheWindowManager)
{
    ASSERT_TRUE(Create(320, 240, INFO_SIZEABLE));
    // Showing the window uses up the one size message that is skipped, so the resize below is the
    // first that counts.
    Host_ShowWindow(g_windowState.handle, SW_SHOW);
    EXPECT_FALSE(g_windowState.skipNextSize);
    // Here the size changes through SDL, and the pump has to turn that into the size message which
    // the test before this one sent by hand.
    SDL_SetWindowSize(Host_SDLWindow(g_windowState.handle), 400, 300);
    Host_PumpMessages();
    EXPECT_EQ(g_deviceState.pendingBackBuffer.width, 400);
    EXPECT_EQ(g_deviceState.pendingBackBuffer.height, 300);
    EXPECT_EQ(Runner_ResetCountdown, 10);
}

TEST_F(WindowTest, ShiftKeysAreRecordedBySide)
{
    ASSERT_TRUE(Create());
    // The right key is known by the key state at the press and by its scan
    // code at the release.
    Key(SDL_SCANCODE_RSHIFT, true);
    Host_PumpMessages();
    EXPECT_EQ(In().keyDown[VK_SHIFT], 1);
    EXPECT_EQ(In().keyDown[VK_RSHIFT], 1);
    EXPECT_EQ(In().keyDown[VK_LSHIFT], 0);
    // Scan code 0x36 in bits 16 to 23, the place it has in a key message's lParam, so a later
    // message can be compared without shifting.
    EXPECT_EQ(g_windowState.rightShiftScanCode, 0x360000u);
    // By the time of the release the key state no longer shows the right key as held, which is why
    // the scan code was kept.
    Key(SDL_SCANCODE_RSHIFT, false);
    Host_PumpMessages();
    EXPECT_EQ(In().keyDown[VK_SHIFT], 0);
    EXPECT_EQ(In().keyDown[VK_RSHIFT], 0);

    // The scan code kept from the right key must not make this press count as a right one.
    Key(SDL_SCANCODE_LSHIFT, true);
    Host_PumpMessages();
    EXPECT_EQ(In().keyDown[VK_LSHIFT], 1);
    EXPECT_EQ(In().keyDown[VK_RSHIFT], 0);
    Key(SDL_SCANCODE_LSHIFT, false);
    Host_PumpMessages();
    EXPECT_EQ(In().keyDown[VK_LSHIFT], 0);
    EXPECT_EQ(In().keyDown[VK_SHIFT], 0);
}

TEST_F(WindowTest, ControlAndAltAreRecordedGenericThenBySide)
{
    ASSERT_TRUE(Create());
    struct Case {
        SDL_Scancode key;
        int generic, sided;
    };
    // Both codes of a pair go down and up together, and keys on the two sides share the generic
    // code.
    const Case cases[] = {{SDL_SCANCODE_LCTRL, VK_CONTROL, VK_LCONTROL},
                          {SDL_SCANCODE_RCTRL, VK_CONTROL, VK_RCONTROL},
                          {SDL_SCANCODE_LALT, VK_MENU, VK_LMENU},
                          {SDL_SCANCODE_RALT, VK_MENU, VK_RMENU}};
    for (const Case& c : cases) {
        Key(c.key, true);
        Host_PumpMessages();
        EXPECT_EQ(In().keyDown[c.generic], 1) << c.sided;
        EXPECT_EQ(In().keyDown[c.sided], 1) << c.sided;
        // The sided code is recorded second, so it is the one left as the last key.
        EXPECT_EQ(In().lastKey, c.sided);
        Key(c.key, false);
        Host_PumpMessages();
        EXPECT_EQ(In().keyDown[c.generic], 0) << c.sided;
        EXPECT_EQ(In().keyDown[c.sided], 0) << c.sided;
    }
    Key(SDL_SCANCODE_A, true);
    // Keypad Enter is recorded under the same code as the main Enter key.
    Key(SDL_SCANCODE_KP_ENTER, true);
    Host_PumpMessages();
    EXPECT_EQ(In().keyDown['A'], 1);
    EXPECT_EQ(In().keyDown[VK_RETURN], 1);
}

TEST_F(WindowTest, CharactersArriveAsUtf16Units)
{
    // A window of its own class records the character messages and hands
    // everything on to the main window's procedure.
    ASSERT_TRUE(Host_VideoInit());
    Host_RegisterClass(HostWindowClass{"TextRecorder", RecordingProc, nullptr, nullptr});
    // Key() and Text() address the window in g_windowState, so the recording window is put there.
    g_windowState.handle = Host_CreateWindow("TextRecorder", "", 0, 0, 0, 100, 100);
    ASSERT_NE(g_windowState.handle, nullptr);
    g_characters.clear();
    Text("a\xD0\x96");         // 'a', U+0416
    Text("\xF0\x9F\x98\x80"); // U+1F600 as a surrogate pair
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_H, true); // Control+H is a backspace too
    Host_PumpMessages();
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. Backspace is 8, Return is 13, and Control+H is 72 - 64 = 8.
    const std::vector<uint16_t> expected = {'a', 0x0416, 0xD83D, 0xDE00, 8, 13, 8};
    EXPECT_EQ(g_characters, expected);
    EXPECT_EQ(In().lastChar, 8);
    // Lets go of the keys, so that neither counts as held afterwards.
    Key(SDL_SCANCODE_H, false);
    Key(SDL_SCANCODE_LCTRL, false);
    Host_PumpMessages();
}

// Keys the game presses come back like typed ones: the key's own messages,
// then the character the key types with the keys held at that moment (the
// offscreen keyboard has the US layout).
TEST_F(WindowTest, KeysPressedByTheGameTypeTheirCharacters)
{
    ASSERT_TRUE(Host_VideoInit());
    Host_RegisterClass(HostWindowClass{"TextRecorder", RecordingProc, nullptr, nullptr});
    g_windowState.handle = Host_CreateWindow("TextRecorder", "", 0, 0, 0, 100, 100);
    ASSERT_NE(g_windowState.handle, nullptr);
    // The held keys go down before the key itself, and typed lists the characters that its press
    // must give. An empty list means that it types nothing, as with arrows, function keys and
    // letters under Alt.
    struct Case {
        std::vector<int> held;
        int key;
        bool capsLock;
        std::vector<uint16_t> typed;
    };
    const Case cases[] = {
        {{}, 'A', false, {'a'}},
        {{VK_SHIFT}, 'A', false, {'A'}},
        {{}, 'Q', true, {'Q'}},
        {{VK_SHIFT}, 'Q', true, {'q'}},
        {{}, '7', false, {'7'}},
        {{}, VK_SPACE, false, {' '}},
        {{}, VK_OEM_1, false, {';'}},
        {{}, VK_OEM_MINUS, false, {'-'}},
        {{}, VK_NUMPAD0 + 4, false, {'4'}},
        {{}, VK_DECIMAL, false, {'.'}},
        {{}, VK_MULTIPLY, false, {'*'}},
        {{}, VK_RETURN, false, {13}},
        {{VK_CONTROL}, 'H', false, {8}},
        {{VK_CONTROL}, '7', false, {}},
        {{VK_MENU}, 'A', false, {}},
        {{}, VK_LEFT, false, {}},
        {{}, VK_F1, false, {}},
    };
    for (const Case& c : cases) {
        // Replaces the whole modifier state, so nothing is carried over from the case before. Caps
        // Lock and Shift cancel each other out, which is why the fourth case types a small q.
        SDL_SetModState(c.capsLock ? KMOD_CAPS : KMOD_NONE);
        g_characters.clear();
        // Queued ahead of the key, because the character depends on what is held when the key goes
        // down.
        for (int key : c.held) ASSERT_TRUE(Host_QueueKey(key, true));
        ASSERT_TRUE(Host_QueueKey(c.key, true));
        Host_PumpMessages();
        EXPECT_EQ(g_characters, c.typed) << "key " << c.key;
        // A key that types nothing leaves lastChar at an earlier character, so there is nothing to
        // compare in that case.
        if (!c.typed.empty()) {
            EXPECT_EQ(In().lastChar, c.typed.back()) << "key " << c.key;
        }
        // Forgets the press, so that whatever is recorded from here on comes from the releases.
        g_characters.clear();
        ASSERT_TRUE(Host_QueueKey(c.key, false));
        for (int key : c.held) ASSERT_TRUE(Host_QueueKey(key, false));
        Host_PumpMessages();
        EXPECT_TRUE(g_characters.empty()) << "a release types nothing: " << c.key;
    }
    // The modifier state belongs to SDL and not to the window, so it is put back by hand.
    SDL_SetModState(KMOD_NONE);
}

TEST_F(WindowTest, AltEnterSwitchesFullScreenOnlyWhenTheOptionAllows)
{
    ASSERT_TRUE(Create());
    // With the option off, Alt+Enter must leave both the display mode and the reset countdown
    // alone.
    g_windowState.settings.altEnterOption = false;
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_RETURN, true);
    Host_PumpMessages();
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(Runner_ResetCountdown, 0);

    g_windowState.settings.altEnterOption = true;
    // Return was never released, so this press is marked as a repeat, and a repeat switches the
    // mode as well.
    Key(SDL_SCANCODE_RETURN, true, true);
    Host_PumpMessages();
    EXPECT_TRUE(Window_GetFullscreen());
    // The switch asks for a reset after 1, where a changed window size asks for 10.
    EXPECT_EQ(Runner_ResetCountdown, 1);
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_LALT, false);
    Host_PumpMessages();
}

TEST_F(WindowTest, AltF4ClosesTheWindowUnlessAGameChangeIsPending)
{
    ASSERT_TRUE(Create());
    // Static, so that the hook's lambda can read it without capturing, and the test can change the
    // answer between the two presses.
    static bool changePending;
    g_errorHooks.gameChangePending = [] { return changePending; };
    RoomRequest_InstallErrorHooks();
    changePending = true;
    RoomRequestCode = ROOM_REQUEST_NONE;
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_F4, true);
    // False means that the loop goes on. With a change pending, Alt+F4 just records a request to
    // end the game, and the window stays.
    EXPECT_FALSE(Window_PumpEvents());
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_END_GAME);
    EXPECT_EQ(In().keyDown[VK_F4], 1);
    EXPECT_TRUE(Host_IsWindow(g_windowState.handle));

    changePending = false;
    // Alt and F4 are both still down, so this is sent as a repeat. With no change pending it
    // closes the window at once.
    Key(SDL_SCANCODE_F4, true, true);
    EXPECT_TRUE(Window_PumpEvents());
    EXPECT_FALSE(Host_IsWindow(g_windowState.handle));
    // The hooks are global and would otherwise still be in place for the tests that follow.
    g_errorHooks.gameChangePending = nullptr;
    g_errorHooks.requestAbort = nullptr;
    g_errorHooks.requestEndGame = nullptr;
}

TEST_F(WindowTest, CloseBoxDestroysTheWindowAndEndsTheLoop)
{
    ASSERT_TRUE(Create());
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // True tells the main loop to end.
    EXPECT_TRUE(Window_PumpEvents());
    EXPECT_FALSE(Window_PumpEvents()); // the quit is reported once
    EXPECT_FALSE(Host_IsWindow(g_windowState.handle));
}

TEST_F(WindowTest, MouseCaptureCountsButtonsAndNeverGoesNegative)
{
    ASSERT_TRUE(Create());
    // Each button pressed adds one to the capture count, so the capture can last until the last
    // button is up.
    Send(WM_LBUTTONDOWN, 0, Host_MakeLParam(10, -3));
    Send(WM_RBUTTONDOWN, 0, Host_MakeLParam(10, 20));
    EXPECT_EQ(g_windowState.captureCount, 2);
    EXPECT_EQ(In().buttonDown[0], 1);
    EXPECT_EQ(In().buttonDown[1], 1);
    Send(WM_LBUTTONUP, 0, Host_MakeLParam(10, 20));
    Send(WM_RBUTTONUP, 0, Host_MakeLParam(10, 20));
    EXPECT_EQ(g_windowState.captureCount, 0);
    // A release without a press, as when the button went down elsewhere. The count has to stay at
    // 0 and not drop to -1, which would throw off the next press.
    Send(WM_NCMBUTTONUP, 0, Host_MakeLParam(10, 20));
    EXPECT_EQ(g_windowState.captureCount, 0);
    EXPECT_EQ(In().buttonDown[1], 0);

    // Each coordinate travels as 16 bits, so it has to be read back as signed: -5 read as unsigned
    // would be 65531.
    Send(WM_MOUSEMOVE, 0, Host_MakeLParam(-5, 300));
    EXPECT_EQ(In().mouseX, -5);
    EXPECT_EQ(In().mouseY, 300);
}

TEST_F(WindowTest, WheelSetsTheDirectionFlags)
{
    ASSERT_TRUE(Create());
    // The turn sits in the upper half of wParam. The cast to 16 bits keeps the minus sign from
    // filling the bits above it: -120 is sent as 65416.
    EXPECT_EQ(Send(WM_MOUSEWHEEL, uintptr_t(uint16_t(-120)) << 16, 0), 0);
    EXPECT_EQ(In().wheelDown, 1);
    EXPECT_EQ(In().wheelUp, 0);
    // No turn at all is answered with 1, where a handled turn is answered with 0.
    EXPECT_EQ(Send(WM_MOUSEWHEEL, 0, 0), 1);
    EXPECT_EQ(Send(WM_MOUSEWHEEL, uintptr_t(120) << 16, 0), 0);
    EXPECT_EQ(In().wheelUp, 1);
}

TEST_F(WindowTest, CursorKinds)
{
    ASSERT_TRUE(Create(320, 240, INFO_SHOW_CURSOR));
    EXPECT_EQ(Window_GetCursor(), 0);
    EXPECT_EQ(g_windowState.currentCursor, g_windowState.cursors[0]);
    Window_SetCursor(5); // outside the table: stored only
    EXPECT_EQ(Window_GetCursor(), 5);
    EXPECT_EQ(g_windowState.currentCursor, g_windowState.cursors[0]);
    Window_SetCursor(-5); // hides the cursor
    EXPECT_EQ(g_windowState.currentCursor, nullptr);
    // The number is not simply turned positive to index the table: -21 leads to entry 10 and -17
    // to entry 11.
    Window_SetCursor(-21);
    ASSERT_NE(g_windowState.cursors[10], nullptr);
    EXPECT_EQ(g_windowState.currentCursor, g_windowState.cursors[10]);
    EXPECT_NE(g_windowState.cursors[10], g_windowState.cursors[11]);
    Window_SetCursor(-17);
    EXPECT_EQ(g_windowState.currentCursor, g_windowState.cursors[11]);
    // The low half names the part of the window under the pointer. Over the client area the window
    // sets the cursor itself and answers 1.
    EXPECT_EQ(Send(WM_SETCURSOR, 0, Host_MakeLParam(HTCLIENT, WM_MOUSEMOVE)), 1);
    // SDL_QUERY asks for the state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // Without the show-cursor option the cursor stays hidden whatever is set.
    g_windowState.settings.showCursorOption = false;
    Window_SetCursor(-3);
    EXPECT_EQ(Window_GetCursor(), -3);
    // The number was stored, but the cursor in use is still the one for -17.
    EXPECT_EQ(g_windowState.currentCursor, g_windowState.cursors[11]);
    Send(WM_SETCURSOR, 0, Host_MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(WindowTest, FocusAndActivation)
{
    ASSERT_TRUE(Create());
    // A static counter, because the hook's lambda captures nothing. It is set to 0 separately, as
    // a static keeps its value if the test runs twice in one process.
    static int pauses;
    pauses = 0;
    g_windowHooks.requestPause = [] { ++pauses; };
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Host_PumpMessages();
    EXPECT_FALSE(g_windowFocus);
    EXPECT_EQ(pauses, 1);
    // The focus flag follows this message too, and the one after it, each without a change of
    // SDL's own focus.
    Send(WM_NCACTIVATE, 1, 0);
    EXPECT_TRUE(g_windowFocus);
    Send(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(g_windowFocus);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Host_PumpMessages();
    EXPECT_TRUE(g_windowFocus);
    // Still 1: neither losing activation through WM_ACTIVATEAPP nor gaining focus asks for a
    // pause.
    EXPECT_EQ(pauses, 1);
    g_windowHooks = WindowHooks{};
}

TEST_F(WindowTest, DeviceChangesReachTheJoysticks)
{
    ASSERT_TRUE(Create());
    static int refreshes;
    refreshes = 0;
    // The hook counts its calls, so the check also shows that one new device does not cause two
    // refreshes.
    g_windowHooks.refreshJoysticks = [] { ++refreshes; };
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEADDED;
    SDL_PushEvent(&e);
    Host_PumpMessages();
    EXPECT_EQ(refreshes, 1);
    g_windowHooks = WindowHooks{};
}

TEST_F(WindowTest, SizeLimitsAddTheWindowFrame)
{
    ASSERT_TRUE(Create(320, 240, INFO_SIZEABLE));
    Window_SetMaxWidth(800);
    Window_SetMinHeight(100);
    HostRect outer, client;
    ASSERT_TRUE(Host_GetWindowRect(g_windowState.handle, &outer));
    ASSERT_TRUE(Host_GetClientRect(g_windowState.handle, &client));
    HostMinMaxInfo info{};
    // Start values that no limit would give, so that a side without a limit can be seen to keep
    // them.
    info.minTrackSize = HostPoint{1, 1};
    info.maxTrackSize = HostPoint{5000, 5000};
    // The message carries a pointer in lParam, and the window writes its limits into info.
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    // Limits are set for the client area but tracked for the outer window, so the frame is added:
    // outer width less client width. The client rectangle starts at 0, so its right edge is its
    // width.
    EXPECT_EQ(info.maxTrackSize.x, 800 + (outer.right - outer.left) - client.right);
    EXPECT_EQ(info.minTrackSize.y, 100 + (outer.bottom - outer.top) - client.bottom);
    // No minimum width and no maximum height were set, so both start values must survive.
    EXPECT_EQ(info.minTrackSize.x, 1);
    EXPECT_EQ(info.maxTrackSize.y, 5000);
}

TEST_F(WindowTest, ColourKeepsFullAlphaAndReadsBackWithout)
{
    Window_SetColour(0x00123456u);
    // The alpha byte given was 0 and is stored as 0xFF; reading the colour masks it off again.
    EXPECT_EQ(g_windowState.colour, 0xFF123456u);
    EXPECT_EQ(Window_GetColour(), 0x123456u);
}

TEST_F(GraphicsTest, VisibleRectsPerDisplay)
{
    ASSERT_TRUE(Open(64, 64));
    std::vector<double> rects;
    // Sticks out past the left and bottom of the display, so the overlap has to be cut to the work
    // area on those two sides.
    int32_t count = Window_GetVisibleRects(-100, 10, 50, 5000, &rects);
    ASSERT_EQ(count, int32_t(g_adapters.size()));
    // Each display gives eight numbers: the overlap in the first four and the work area in the
    // last four, both as left, top, right, bottom.
    ASSERT_EQ(rects.size(), size_t(count) * 8);
    HostRect work;
    ASSERT_TRUE(Host_GetMonitorInfo(0, nullptr, &work));
    EXPECT_EQ(rects[0], double(work.left));
    EXPECT_EQ(rects[1], 10.0);
    EXPECT_EQ(rects[2], 50.0);
    EXPECT_EQ(rects[3], double(work.bottom));
    EXPECT_EQ(rects[6], double(work.right));
    // A rectangle beside the display gets only the work area.
    Window_GetVisibleRects(work.right + 10, 0, work.right + 20, 10, &rects);
    // Without an overlap its numbers are 0. The list is also started afresh by each call, or entry
    // 2 would still hold the 50 from before.
    EXPECT_EQ(rects[0], 0.0);
    EXPECT_EQ(rects[2], 0.0);
    EXPECT_EQ(rects[6], double(work.right));
}

} // namespace WindowTests
