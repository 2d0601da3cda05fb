// The runner's single graphics device: creation with its fallbacks, reset,
// scenes, presentation with optional self-paced sync ("alternate sync"),
// clears and the engine's default device state. Main thread only.
#pragma once

#include "Host_Device.h"

#include <cstdint>

struct HostWindow;

struct Size32 {
    int32_t width, height;
};

// Game header info flags the device reads.
enum : uint32_t {
    INFO_FULLSCREEN = 0x1,
    INFO_VSYNC = 0x2,
    INFO_SOFTWARE_VERTICES = 0x4,
    INFO_INTERPOLATE = 0x8,
    INFO_KEEP_ASPECT = 0x10,
    INFO_SHOW_CURSOR = 0x20,
    INFO_SIZEABLE = 0x40,
    INFO_BORDERLESS = 0x4000,
};

struct DeviceState {
    HostDirect3D* direct3d = nullptr;
    HostDevice* device = nullptr;
    HostWindow* window = nullptr;
    bool legacyInterface = false; // plain interface: managed texture pool
    HostPresentParameters present{};
    HostCaps caps{};
    uint32_t multisampleMask = 0;  // bit n set when n samples are offered
    int32_t renderTargetCount = 1; // at most 4
    int32_t sceneDepth = 0;
    bool vsync = false;
    bool alternateSync = false; // "-manualvsync", "AlternateSyncMethod"
    bool fullscreen = false;
    int32_t requestedMultisample = 0;
    uint32_t resetSwapEffect = D3DSWAPEFFECT_COPY;
    Size32 screen{0, 0};                // the back buffer in use
    Size32 pendingBackBuffer{-1, -1};
    Size32 pendingWindow{-1, -1};
    Size32 windowSize{0, 0};            // client size kept for windowed mode
    Size32 client{0, 0};                // read at every scene begin
    bool manualClears = false;
    bool bufferWorkaround = false;
    bool vanillaGraphics = false;       // "-vanillaGFX"
    bool softwareVertices = false;      // "-software"
    bool keepAspect = false;
    bool keepPosition = false;          // the next reset leaves the window where it is
    uint32_t infoFlags = 0;
    bool windowShown = false;
    int64_t previousPresent = -1;       // alternate-sync pacing, microseconds
    int64_t paceCorrection = 0;
};
extern DeviceState g_deviceState;

// Graphics initialisation after the main window exists; false ends start-up.
bool GR_D3D_Init(HostWindow* window, int32_t width, int32_t height, uint32_t infoFlags);
// The same on the main window (the start-up sequence's form).
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t infoFlags);
bool Device_Create(HostWindow* window, int32_t width, int32_t height, uint32_t infoFlags);
bool Device_Reset();
// Unless "-vanillaGFX" was given: an adapter described as "intel" (any case)
// switches manual clears and the batcher's buffer workaround on.
void Device_DetectVendorWorkarounds();
// Releases surfaces, resets, clears and applies the defaults; false when the reset failed.
bool Graphics_ResetDevice();
bool Device_BeginScene();
bool Device_EndScene();
bool Device_Present();
// Flags 1 colour, 2 depth, 4 stencil; colour has red in the low byte and alpha on top.
void Device_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
void Device_ApplyDefaults();
void Graphics_Shutdown();
// The start-up sequence's name for the shutdown of the device.
void GR_D3D_Release();
void Device_Release();
void Graphics_ApplyWindowSize();
void Graphics_PrepareForDialog();
bool Device_ShadersSupported();
int32_t Device_FogCapability();
void Display_SetAntialias(int32_t level);
void Display_SetVsync(bool on);
void Device_ErrorBox(const char* text);
// Sets the device viewport (depth 0 to 1) when a device exists.
void Device_SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height);
