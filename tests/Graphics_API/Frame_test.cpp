/*
 * Drives the window and device through full-screen switches, size changes, display queries and
 * cursor moves, then checks the global state they leave. A size or mode request stores pending
 * values and may start Runner_ResetCountdown. Graphics_ServiceResetCountdown counts it down, and
 * the reset takes place as it reaches zero. The tests therefore make a request, run the countdown
 * by hand and only then read the device state or a pixel. A resize made through SDL also needs
 * Host_PumpMessages before its countdown starts.
 */
#include "Graphics_API/GraphicsTestWindow.h"

#include <SDL.h>

namespace FrameTests {

// Runs the frame routine's device work until the countdown is over.
int ServiceCountdown()
{
    // The limit of 100 ends the loop even if the countdown never reaches zero, so a broken
    // countdown gives a failed check and not a hang.
    int frames = 0;
    while (Runner_ResetCountdown > 0 && frames < 100) {
        Graphics_ServiceResetCountdown();
        ++frames;
    }
    return frames;
}

TEST_F(GraphicsTest, FullScreenAndBackThroughTheResetCountdown)
{
    ASSERT_TRUE(Open(640, 480));
    Start_Frame();
    End_Frame(true);
    Window_SetFullscreen(true);
    EXPECT_EQ(Runner_ResetCountdown, 1);
    EXPECT_EQ(g_deviceState.pendingWindow.width, 640);
    // A full-screen switch counts from 1, so a single service call performs it.
    EXPECT_EQ(ServiceCountdown(), 1);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_TRUE(g_windowFullscreenMirror);
    EXPECT_EQ(g_deviceState.screen.width, g_adapters[0].desktopWidth);
    EXPECT_EQ(g_deviceState.present.backBufferHeight, uint32_t(g_adapters[0].desktopHeight));
    EXPECT_FALSE(g_deviceState.present.windowed);
    Start_Frame();
    Device_Clear(0xFF0000FFu, 1.0f, 0, 1);
    // The clear colour has red in its low byte while pixels read back as ARGB, so 0xFF0000FF
    // returns as 0xFFFF0000. The bottom right pixel shows that the target covers the whole
    // desktop.
    EXPECT_EQ(Pixel(g_deviceState.screen.width - 1, g_deviceState.screen.height - 1), 0xFFFF0000u);
    End_Frame(true);

    // The countdown is run again after the pump, so that a reset started by a window message is
    // also finished before the sizes are checked.
    Window_SetFullscreen(false);
    ServiceCountdown();
    Host_PumpMessages();
    ServiceCountdown();
    EXPECT_FALSE(g_windowFullscreenMirror);
    EXPECT_TRUE(g_deviceState.present.windowed);
    EXPECT_EQ(g_deviceState.screen.width, 640);
    EXPECT_EQ(g_deviceState.screen.height, 480);
    EXPECT_EQ(Window_GetWidth(), 640);
    EXPECT_EQ(Window_GetHeight(), 480);
}

TEST_F(GraphicsTest, ResizingTheWindowResizesTheBackBufferAfterTenFrames)
{
    g_GameHeader.infoFlags = INFO_SIZEABLE;
    ASSERT_TRUE(Open(640, 480, INFO_SIZEABLE));
    Start_Frame();
    End_Frame(true); // shows the window; its first size message is skipped
    EXPECT_EQ(Runner_ResetCountdown, 0);

    SDL_SetWindowSize(Host_SDLWindow(g_windowState.handle), 800, 500);
    Host_PumpMessages();
    EXPECT_EQ(Runner_ResetCountdown, 10);
    EXPECT_EQ(g_deviceState.pendingBackBuffer.width, 800);
    EXPECT_TRUE(g_deviceState.keepPosition);
    // Nine of the ten service calls leave the counter at 1. The render size already answers the
    // pending 800 there, and the tenth call performs the reset.
    for (int frame = 0; frame < 9; ++frame)
        Graphics_ServiceResetCountdown();
    EXPECT_EQ(Runner_ResetCountdown, 1);
    int32_t renderWidth = 0, renderHeight = 0;
    Graphics_GetRenderSize(&renderWidth, &renderHeight);
    EXPECT_EQ(renderWidth, 800);
    Graphics_ServiceResetCountdown();
    EXPECT_EQ(Runner_ResetCountdown, 0);
    EXPECT_EQ(g_deviceState.screen.width, 800);
    EXPECT_EQ(g_deviceState.screen.height, 500);
    EXPECT_EQ(g_deviceState.present.backBufferWidth, 800u);
    // A width of -1 means that no back buffer size is pending.
    EXPECT_EQ(g_deviceState.pendingBackBuffer.width, -1);
    EXPECT_FALSE(g_deviceState.keepPosition);
    EXPECT_EQ(g_transformState.viewportWidth, 800);

    Start_Frame();
    Device_Clear(0xFFFFFFFFu, 1.0f, 0, 1);
    // This pixel lies outside the old 640 by 480 target, so it can only be read once the back
    // buffer has grown.
    EXPECT_EQ(Pixel(799, 499), 0xFFFFFFFFu);
    EXPECT_TRUE(End_Frame(true));
}

TEST_F(GraphicsTest, WindowSizeRequestsFromScripts)
{
    ASSERT_TRUE(Open(640, 480));
    // The current size stores the request but starts no countdown.
    Window_SetSize(640, 480);
    EXPECT_EQ(g_deviceState.pendingBackBuffer.width, 640);
    EXPECT_EQ(Runner_ResetCountdown, 0);
    // A zero width refuses the whole request, so the pending size stays at 640.
    Window_SetSize(0, 300);
    EXPECT_EQ(g_deviceState.pendingBackBuffer.width, 640);
    Window_SetSize(320, 240);
    EXPECT_EQ(Runner_ResetCountdown, 10);
    // A pending full-screen switch (counter 1) is not postponed.
    Runner_ResetCountdown = 1;
    Window_SetSize(300, 200);
    EXPECT_EQ(Runner_ResetCountdown, 1);
    // Zeroing the counter by hand cancels the waiting reset, so the 400 by 300 request starts from
    // no countdown.
    Runner_ResetCountdown = 0;
    ServiceCountdown();

    Window_SetSize(400, 300);
    ServiceCountdown();
    EXPECT_EQ(Window_GetWidth(), 400);
    EXPECT_EQ(Window_GetWindowedWidth(), 400);
    EXPECT_EQ(g_deviceState.screen.height, 300);
}

TEST_F(GraphicsTest, AdaptersAndDisplayModesOfTheOffscreenDisplay)
{
    ASSERT_TRUE(Open(64, 64));
    ASSERT_EQ(g_adapters.size(), size_t(Host_MonitorCount()));
    const AdapterInfo& a = g_adapters[0];
    EXPECT_EQ(a.ordinal, 0);
    EXPECT_EQ(a.desktopWidth, Display_GetWidth());
    EXPECT_EQ(a.desktopHeight, Display_GetHeight());
    EXPECT_EQ(a.desktopBitsPerPixel, 32);
    EXPECT_EQ(a.flags & ADAPTER_PORTRAIT, a.desktopWidth < a.desktopHeight ? 1u : 0u);
    EXPECT_EQ(a.modeCount, int32_t(a.modes.size()));
    for (const DisplayModeInfo& mode : a.modes)
        EXPECT_TRUE(mode.bitsPerPixel == 16 || mode.bitsPerPixel == 32);
    EXPECT_EQ(Display_GetColourDepth(), 32);
    EXPECT_GT(Display_GetFrequency(), 0);

    EXPECT_TRUE(Display_TestMode(a.desktopWidth, a.desktopHeight, 0, 32));
    // No mode is 7 pixels wider than the desktop, so the request is refused.
    EXPECT_FALSE(Display_TestMode(a.desktopWidth + 7, a.desktopHeight, 0, 0));
    // Only the height is part of the request; the width stays.
    EXPECT_TRUE(Display_SetSize(0, a.desktopHeight));
    EXPECT_FALSE(Display_SetSize(0, a.desktopHeight + 1));
}

TEST_F(GraphicsTest, SettingTheCursorNeedsTheFocus)
{
    ASSERT_TRUE(Open(64, 64));
    Host_SetCursorPos(5, 6);
    HostPoint before{0, 0};
    // The position is read back and not assumed to be 5, 6, so the comparison holds whatever the
    // host reports.
    Host_GetCursorPos(&before);
    Host_SendMessage(g_windowState.handle, WM_KILLFOCUS, 0, 0);
    Display_SetMouse(40, 41);
    Window_SetMousePosition(30, 31);
    HostPoint after{0, 0};
    Host_GetCursorPos(&after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

} // namespace FrameTests
