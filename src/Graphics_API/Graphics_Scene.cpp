// The device's scene begin and end, presentation with its optional
// self-paced sync, and clears.
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics/Graphics_Window.h"
#include "Host_Clock.h"
#include "Host_Window.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>

namespace {

// Turns a colour value (red in the low byte) into an ARGB word.
uint32_t SwapRedBlue(uint32_t colour)
{
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

void ShowWindowOnce()
{
    DeviceState& s = g_deviceState;
    if (s.windowShown)
        return;
    Host_ShowWindow(s.window, SW_SHOW);
    int rounds = (s.infoFlags & INFO_BORDERLESS) ? 1 : 10;
    for (int i = 0; i < rounds; ++i)
        Host_PumpMessages();
    s.windowShown = true;
}

// Self-paced sync: sleeps until just before the frame's slot, waits for the
// vertical blank and carries the error over to the next frame.
void PaceFrame()
{
    DeviceState& s = g_deviceState;
    float refreshPeriod = 16666.666f;
    if (!g_adapters.empty() && g_adapters[0].desktopRefreshRate > 0) {
        refreshPeriod = 1000000.0f / float(g_adapters[0].desktopRefreshRate);
        if (g_adapters[0].interlaced)
            refreshPeriod *= 0.5f;
    }
    int64_t now = Timing_Microseconds();
    int64_t before = s.previousPresent;
    if (s.previousPresent == -1)
        s.previousPresent = now;
    int64_t framePeriod = static_cast<int64_t>(1000000.0 / std::max(1, Runner_FrameRate));
    double wait = double(framePeriod) - 0.9 * refreshPeriod - double(now - s.previousPresent) +
                  double(s.paceCorrection);
    int64_t sleep = std::clamp<int64_t>(static_cast<int64_t>(wait), 0, 1000000);
    Host_SleepMicroseconds(sleep);
    HostRasterStatus status;
    while (s.device->GetRasterStatus(&status) == D3D_OK && !status.inVBlank) {
    }
    s.previousPresent = Timing_Microseconds();
    if (before != -1) {
        int64_t correction = s.paceCorrection + framePeriod - (s.previousPresent - before);
        int64_t limit = static_cast<int64_t>(refreshPeriod);
        s.paceCorrection = std::clamp(correction, -limit, limit);
    }
}

// The clear drawn as a quad over the viewport instead of the device's clear.
void ManualClear(uint32_t argb, float depth, uint32_t flags)
{
    HostDevice* device = g_deviceState.device;
    static const uint32_t kStates[] = {D3DRS_ZENABLE,   D3DRS_ZFUNC,    D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE,
                                       D3DRS_LIGHTING,  D3DRS_CULLMODE, D3DRS_COLORWRITEENABLE, D3DRS_ZWRITEENABLE,
                                       D3DRS_FOGENABLE, D3DRS_STENCILENABLE};
    constexpr int kStateCount = sizeof kStates / sizeof kStates[0];
    uint32_t saved[kStateCount];
    for (int i = 0; i < kStateCount; ++i)
        device->GetRenderState(kStates[i], &saved[i]);
    float transforms[3][16];
    static const uint32_t kTransforms[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    for (int i = 0; i < 3; ++i)
        device->GetTransform(kTransforms[i], transforms[i]);

    const uint32_t values[kStateCount] = {1, D3DCMP_ALWAYS, 0, 0, 0, D3DCULL_NONE,
                                          (flags & D3DCLEAR_TARGET) ? 15u : 0u,
                                          (flags & D3DCLEAR_ZBUFFER) ? 1u : 0u, 0, 0};
    for (int i = 0; i < kStateCount; ++i)
        device->SetRenderState(kStates[i], values[i]);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t transform : kTransforms)
        device->SetTransform(transform, kIdentity);

    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    const Vertex quad[4] = {{-1, -1, depth, argb}, {-1, 1, depth, argb}, {1, -1, depth, argb}, {1, 1, depth, argb}};
    // Each bound target gets the quad, drawn alone as target 0.
    HostSurface* first = device->GetRenderTarget(0);
    for (int32_t i = 0; i < g_deviceState.renderTargetCount; ++i) {
        HostSurface* target = device->GetRenderTarget(static_cast<uint32_t>(i));
        if (!target)
            continue;
        if (target != first)
            device->SetRenderTarget(0, target);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }
    if (device->GetRenderTarget(0) != first)
        device->SetRenderTarget(0, first);

    for (int i = 0; i < 3; ++i)
        device->SetTransform(kTransforms[i], transforms[i]);
    for (int i = 0; i < kStateCount; ++i)
        device->SetRenderState(kStates[i], saved[i]);
}

} // namespace

bool Device_BeginScene()
{
    DeviceState& s = g_deviceState;
    if (!s.device || s.sceneDepth != 0)
        return false;
    int32_t level = s.device->TestCooperativeLevel();
    if (level == D3DERR_DEVICENOTRESET || (level == D3DERR_DEVICELOST && !s.legacyInterface))
        Graphics_ResetDevice();
    s.device->BeginScene();
    RenderTarget_PopAll();
    HostRect client{0, 0, 0, 0};
    if (Host_GetClientRect(s.window, &client))
        s.client = Size32{client.right, client.bottom};
    s.sceneDepth = 1;
    return true;
}

bool Device_EndScene()
{
    DeviceState& s = g_deviceState;
    if (!s.device || s.sceneDepth != 1)
        return false;
    GraphicsFlush();
    s.sceneDepth = 0;
    GraphicsFlush();
    if (RenderTarget_Depth() == 1)
        RenderTarget_Pop();
    else
        RenderTarget_PopAll();
    GraphicsFlush();
    Batch_EndFrame();
    s.device->EndScene();
    RenderTarget_PopAll();
    return true;
}

bool Device_Present()
{
    DeviceState& s = g_deviceState;
    if (!s.device)
        return false;
    ShowWindowOnce();
    if (s.alternateSync && s.vsync && Runner_ResetCountdown != 1)
        PaceFrame();
    return s.device->Present() == D3D_OK;
}

void Device_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    DeviceState& s = g_deviceState;
    if (!s.device || flags == 0 || s.sceneDepth != 1)
        return;
    GraphicsFlush();
    uint32_t argb = SwapRedBlue(colour);
    if (s.manualClears) {
        ManualClear(argb, depth, flags);
        return;
    }
    (void)stencil; // the device clear always clears to depth 1 and stencil 0
    s.device->Clear(0, nullptr, flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL), argb, 1.0f, 0);
}
