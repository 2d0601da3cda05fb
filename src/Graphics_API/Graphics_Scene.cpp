// The device's scene begin and end, presentation with its optional
// self-paced sync, and clears.
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_WindowState.h"
#include "Host_Clock.h"
#include "Host_Window.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>

namespace {

// The window stays hidden until the first present; windowShown makes later calls return at once.
void ShowWindowOnce()
{
    DeviceState& s = g_deviceState;
    if (s.windowShown)
        return;
    Host_ShowWindow(s.window, SW_SHOW);
    // The message rounds let the window handle what showing it has queued before the first frame
    // is presented.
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
    // Periods here are in microseconds; this is the 60 Hz value, used when no refresh rate is
    // known. A desktop at 144 Hz gives about 6944.
    float refreshPeriod = 16666.666f;
    if (!g_adapters.empty() && g_adapters[0].desktopRefreshRate > 0) {
        refreshPeriod = 1000000.0f / float(g_adapters[0].desktopRefreshRate);
        if (g_adapters[0].interlaced)
            refreshPeriod *= 0.5f;
    }
    int64_t now = Timing_Microseconds();
    int64_t before = s.previousPresent;
    // On the first call the elapsed time becomes 0, and the old value of -1, kept in before, skips
    // the correction below.
    if (s.previousPresent == -1)
        s.previousPresent = now;
    int64_t framePeriod = static_cast<int64_t>(1000000.0 / std::max(1, Runner_FrameRate));
    // Sleeping stops 0.9 of a refresh early, leaving the rest to the wait for the blank. At 60
    // frames and 60 Hz, with 1000 elapsed and no correction, this is 16666 - 15000 - 1000, so
    // about 666 microseconds.
    double wait = double(framePeriod) - 0.9 * refreshPeriod - double(now - s.previousPresent) +
                  double(s.paceCorrection);
    // A frame that is already late gives a negative wait, which becomes 0; the upper limit is one
    // second.
    int64_t sleep = std::clamp<int64_t>(static_cast<int64_t>(wait), 0, 1000000);
    Host_SleepMicroseconds(sleep);
    HostRasterStatus status;
    // Polls without sleeping. A failing status call also ends the loop, so a lost device cannot
    // hold it here.
    while (s.device->GetRasterStatus(&status) == D3D_OK && !status.inVBlank) {
    }
    s.previousPresent = Timing_Microseconds();
    if (before != -1) {
        // A frame that took 17000 where 16666 was due leaves -334, which shortens the next wait by
        // that much. The clamp to one refresh period keeps a long stall from being made up over
        // many frames.
        int64_t correction = s.paceCorrection + framePeriod - (s.previousPresent - before);
        int64_t limit = static_cast<int64_t>(refreshPeriod);
        s.paceCorrection = std::clamp(correction, -limit, limit);
    }
}

// The clear drawn as a quad over the viewport instead of the device's clear,
// through the state cache and the batch, on every bound target in turn.
void ManualClear(uint32_t argb, float depth, uint32_t flags)
{
    HostDevice* device = g_deviceState.device;
    TransformState& t = g_transformState;
    HostSurface* targets[4] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < std::min(g_deviceState.renderTargetCount, 4); ++i)
        if (HostSurface* target = device->GetRenderTarget(uint32_t(i)))
            targets[count++] = target;
    HostSurface* depthStencil = device->GetDepthStencilSurface();
    const Matrix4 saved[3] = {t.matrices[MATRIX_VIEW], t.matrices[MATRIX_PROJECTION], t.matrices[MATRIX_WORLD]};

    GPUState::Push();
    // The wanted shader is remembered and fixed-function drawing takes over, so the quad's vertex
    // colour is what gets written.
    Shader* shader = g_shaderState.wanted;
    Shader_Select(nullptr);
    Shader_ApplyIfDirty();
    GPUState::SetRenderState(GPU_RS_ZENABLE, 1);
    // Direct3D writes depth only while the depth test is enabled, so the test stays on and is made
    // to pass for every pixel.
    GPUState::SetRenderState(GPU_RS_ZFUNC, D3DCMP_ALWAYS);
    GPUState::SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    GPUState::SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    GPUState::SetRenderState(GPU_RS_LIGHTING, 0);
    GPUState::SetRenderState(GPU_RS_CULLMODE, 0);
    // 15 enables the four colour channels; with 0 a depth-only clear leaves the colours untouched.
    GPUState::SetRenderState(GPU_RS_COLORWRITEENABLE, (flags & D3DCLEAR_TARGET) ? 15 : 0);
    GPUState::SetRenderState(GPU_RS_ZWRITEENABLE, (flags & D3DCLEAR_ZBUFFER) ? 1 : 0);
    // Switched off before the identity matrices are set, so the corners at -1 and 1 meet the
    // viewport edges without a shift.
    t.halfPixelCorrection = false;
    for (int32_t index : {MATRIX_VIEW, MATRIX_PROJECTION, MATRIX_WORLD})
        Matrix_Set(index, MATRIX4_IDENTITY);
    const bool several = count > 1;
    // With more than one target, each takes a turn as target 0 while the others are unbound; the
    // push lets the pop below put them back.
    if (several) {
        RenderTarget_Push();
        for (uint32_t i = 1; i < 4; ++i)
            device->SetRenderTarget(i, nullptr);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (several) {
            device->SetRenderTarget(0, targets[i]);
            // Depth is written in the first pass only, together with the first target.
            device->SetDepthStencilSurface(i == 0 ? depthStencil : nullptr);
        }
        auto* quad = Batch_ReserveVertices<VertexPosColour>(PRIM_TRIANGLESTRIP, nullptr, 4);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int v = 0; v < 4; ++v)
            quad[v] = VertexPosColour{corners[v][0], corners[v][1], depth, argb};
        // The quad has to reach the device before the next turn switches the target.
        GraphicsFlush();
    }
    if (several)
        RenderTarget_Pop();
    GPUState::Pop();
    // The saved projection already holds its half-pixel correction.
    Matrix_Set(MATRIX_VIEW, saved[0]);
    Matrix_Set(MATRIX_PROJECTION, saved[1]);
    Matrix_Set(MATRIX_WORLD, saved[2]);
    // The shader returns after the matrices because applying it uploads them.
    Shader_Select(shader);
    Shader_ApplyIfDirty();
    t.halfPixelCorrection = true;
}

} // namespace

bool Device_BeginScene()
{
    DeviceState& s = g_deviceState;
    if (!s.device || s.sceneDepth != 0)
        return false;
    int32_t level = s.device->TestCooperativeLevel();
    // A lost device is also reset right away, unless the legacy interface is in use.
    if (level == D3DERR_DEVICENOTRESET || (level == D3DERR_DEVICELOST && !s.legacyInterface))
        Graphics_ResetDevice();
    s.device->BeginScene();
    // Each scene starts with an empty target stack, whatever earlier code left pushed.
    RenderTarget_PopAll();
    HostRect client{0, 0, 0, 0};
    if (Host_GetClientRect(s.window, &client))
        s.client = Size32{client.right, client.bottom};
    Timing_StartFrame();
    s.sceneDepth = 1;
    return true;
}

bool Device_EndScene()
{
    DeviceState& s = g_deviceState;
    if (!s.device || s.sceneDepth != 1)
        return false;
    // The frame's batched drawing goes out first, so the overlay is drawn after it.
    GraphicsFlush();
    DebugOverlay_Draw();
    s.sceneDepth = 0;
    // Each pop flushes the batch before it changes the target.
    RenderTarget_PopAll();
    Batch_EndFrame();
    s.device->EndScene();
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
    // Drawing queued before the clear must land before it, or it would appear on top of the
    // cleared target.
    GraphicsFlush();
    // The colour value (red in the low byte) as ARGB, keeping its alpha byte.
    uint32_t argb = Colour_ToARGB(colour, colour >> 24);
    // The manual path honours the depth passed in, unlike the device clear below.
    if (s.manualClears) {
        ManualClear(argb, depth, flags);
        return;
    }
    (void)stencil; // the device clear always clears to depth 1 and stencil 0
    s.device->Clear(0, nullptr, flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL), argb, 1.0f, 0);
}
