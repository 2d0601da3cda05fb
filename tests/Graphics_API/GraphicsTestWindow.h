// The main window and the graphics device on the offscreen video driver, for
// tests that draw, present and read pixels back.
#pragma once

#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Host_Window.h"
#include "Host_WindowInternal.h"
#include "IO/IO_WindowInput.h"
#include "Runner/Runner_Header.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Shuts the device down and destroys the window, putting the window, device,
// surface and transform state back as they were at start: the quit that the
// closed window posted is taken, keys that a test left held are let go, and
// surface targets a test left set are forgotten, so that the next test's main
// loop runs, its first press is a press and it draws to the back buffer.
inline void CloseGraphicsWindow()
{
    Graphics_Shutdown();
    Window_Destroy();
    Host_PumpMessages();
    Host_ClearQuit();
    for (int vk = 0; vk < 256; ++vk) HostKeys_Set(vk, false);
    Window_ResetState();
    g_deviceState = DeviceState{};
    Surface_Init();
    Transform_Init();
}

// Opens a frame over the whole 640 × 480 view, the vertex batch kept in
// memory, the target cleared to opaque black.
inline void StartClearedFrame()
{
    Batch_SetMethod(VB_METHOD_MEMORY);
    Start_Frame();
    Graphics_SetViewport(0, 0, 640, 480);
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    Graphics_MarkViewDirty();
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
}

// Sets the device to draw clip space straight through, colours as they come,
// with no lighting, culling, depth test or blending.
inline void SetPassThroughStates(HostDevice* device)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t transform : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
        device->SetTransform(transform, identity);
    for (auto [state, value] : {std::pair{D3DRS_LIGHTING, 0u}, {D3DRS_CULLMODE, uint32_t(D3DCULL_NONE)},
                                {D3DRS_ZENABLE, 0u}, {D3DRS_ZWRITEENABLE, 0u}, {D3DRS_ALPHABLENDENABLE, 0u}})
        device->SetRenderState(state, value);
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    void TearDown() override
    {
        CloseGraphicsWindow();
        g_hostDeviceFaults = HostDeviceFaults{};
        g_windowInput = WindowInputState{};
        g_GameHeader = GameHeader{};
        Runner_ResetCountdown = 0;
    }

    // The window with the header's flags, then the device on it.
    bool Open(int32_t width = 640, int32_t height = 480, uint32_t infoFlags = 0)
    {
        g_GameHeader.infoFlags = infoFlags;
        if (!Window_Create(width, height))
            return false;
        return GR_D3D_Init(g_windowState.handle, width, height, infoFlags);
    }

    // Pixels of the current render target as ARGB words, rows top first.
    std::vector<uint32_t> Read(int x, int y, int width, int height)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xDEADBEEFu);
        HostDevice* device = g_deviceState.device;
        EXPECT_EQ(device->ReadSurfacePixels(device->GetRenderTarget(0), x, y, width, height, pixels.data()), D3D_OK);
        return pixels;
    }

    uint32_t Pixel(int x, int y) { return Read(x, y, 1, 1)[0]; }
};
