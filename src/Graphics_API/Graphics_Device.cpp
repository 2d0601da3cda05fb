// Graphics initialisation, device creation with its fallbacks, reset and
// release.
#include "Graphics_API/Graphics_Device.h"

#include "Platform/Console.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Model.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Graphics_API/Graphics_VertexBuffer.h"
#include "Graphics_API/Graphics_WindowState.h"
#include "Host_Dialogs.h"
#include "Host_Window.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// Brings the graphics device up, keeps it usable when the window or its settings change, and takes
// it down again. The start-up form of GR_D3D_Init copies the runner options into g_deviceState,
// and its other form calls Device_Create and sets the engine's default state. Later changes of
// size, antialiasing or sync are first stored in g_deviceState, then carried out together by
// Device_Reset, which reuses the present parameters left by creation. Creation and reset both step
// down through simpler settings when the device refuses the ones asked for. Graphics_Shutdown
// frees what depends on the device before Device_Release drops the device and its interface.
DeviceState g_deviceState;
WindowState g_windowState;
// Follows DeviceState::fullscreen, written by Device_Create and Device_Reset before the device
// call is known to succeed.
bool g_windowFullscreenMirror = false;
bool g_windowFocus = true;

namespace {

// A -1 in either dimension means no request. A size of 0 still counts as pending; Device_Reset
// raises it to 1 for the back buffer.
bool HasPending(const Size32& size)
{
    return size.width != -1 && size.height != -1;
}

// Alternate sync outranks the vsync flag. The result depends on both, so it has to be computed
// again whenever alternateSync is cleared in a fallback.
uint32_t PresentInterval(const DeviceState& s)
{
    if (s.alternateSync)
        return D3DPRESENT_INTERVAL_ONE;
    return s.vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// The depth, colour and stencil clear right after creation and reset.
void ClearAll()
{
    if (g_deviceState.device)
        g_deviceState.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void SendIcons()
{
    HostWindow* window = g_deviceState.window;
    Host_SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<intptr_t>(g_windowState.bigIcon));
    Host_SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<intptr_t>(g_windowState.smallIcon));
}

// Centres the window on the primary screen with the given client size.
void CentreWindow(int32_t width, int32_t height)
{
    // The client area is centred first and the frame is added around it afterwards. On a 1920 ×
    // 1080 screen, 800 × 600 gives left 560 and top 240, and the outer size is then taken from the
    // adjusted rectangle.
    int32_t left = (Host_GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int32_t top = (Host_GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HostRect rect{left, top, left + width, top + height};
    Host_AdjustWindowRect(&rect, g_windowState.windowedStyle);
    Host_SetWindowPos(g_deviceState.window, HostZOrder::NotTopMost, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, 0);
}

int32_t Reset(HostPresentParameters* parameters)
{
    return g_deviceState.device->Reset(parameters);
}

} // namespace

void Device_DetectVendorWorkarounds()
{
    DeviceState& s = g_deviceState;
    if (s.vanillaGraphics || g_adapters.empty())
        return;
    // Only the first adapter is looked at, and a copy is lowered so the stored description keeps
    // its case. The flags are only ever switched on here, so a workaround forced by the options
    // stays on.
    std::string description = g_adapters[0].description;
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which a signed char can hold.
    for (char& c : description)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (description.find("intel") != std::string::npos) {
        s.manualClears = true;
        s.bufferWorkaround = true;
        g_runnerConsole->Output("Switching to manual clears\n");
    }
}

bool GR_D3D_Init(HostWindow* window, int32_t width, int32_t height, uint32_t infoFlags)
{
    DeviceState& s = g_deviceState;
    TransformState& t = g_transformState;
    // Preloaded with the requested size. The render size becomes the smaller of request and client
    // area on each axis: a request of 1024 × 768 in a 1000 × 700 client area renders at 1000 ×
    // 700.
    HostRect client{0, 0, width, height};
    Host_GetClientRect(window, &client);
    t.renderWidth = std::min(width, client.right);
    t.renderHeight = std::min(height, client.bottom);

    int32_t depth = Display_GetColourDepth();
    if (depth != 16 && depth != 32) {
        Device_ErrorBox("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this "
                        "in your display properties and run again.");
        return false;
    }
    // The result is kept until the end. ClearAll and Device_ApplyDefaults test for a device
    // themselves and do nothing without one.
    bool created = Device_Create(window, t.renderWidth, t.renderHeight, infoFlags);

    Matrix4 identity;
    Matrix_Identity(&identity);
    Matrix_Set(MATRIX_WORLD, identity);
    Texture_ResetTable();
    // Comes before Device_ApplyDefaults, which sets its states through GPUState and finishes with
    // ApplyAll.
    GPUState::Reset();
    Device_ApplyDefaults();
    ClearAll();
    GraphicsFlush();
    Graphics_SetViewport(0, 0, s.screen.width, s.screen.height);
    Graphics_SetViewArea(0.0f, 0.0f, float(s.screen.width), float(s.screen.height), 0.0f);
    Graphics_TimingInit();
    Texture_EnsureWhite();
    return created;
}

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t infoFlags)
{
    // These fields must be filled before the call at the end, because Device_Create reads them to
    // choose the vertex processing, the swap effect and the vendor workarounds.
    DeviceState& s = g_deviceState;
    const RunnerOptions& o = g_RunnerOptions;
    s.softwareVertices = o.softwareVertexProcessing;
    s.vanillaGraphics = o.vanillaGraphics;
    s.alternateSync = o.manualVsync;
    // Only switches the workarounds on; without the option, Device_DetectVendorWorkarounds can
    // still do so.
    if (o.intelWorkarounds)
        s.manualClears = s.bufferWorkaround = true;
    Batch_SetMethod(o.vertexBufferMethod);
    g_textureSettings.onDemand = o.createTexturesOnDemand;
    g_textureSettings.compress = o.compressTextures;
    g_transformState.version2 = g_NewBehaviour;
    return GR_D3D_Init(g_windowState.handle, width, height, infoFlags);
}

// Makes up to three attempts at a device, each asking for less. It returns false only when the
// Direct3D interface itself cannot be created; when every device attempt fails, the process exits
// instead.
bool Device_Create(HostWindow* window, int32_t width, int32_t height, uint32_t infoFlags)
{
    DeviceState& s = g_deviceState;
    s.window = window;
    s.infoFlags = infoFlags;
    // Alternate sync relies on the FLIPEX swap effect, which exists only on the extended
    // interface, so it is dropped here, before the interval is computed from it.
    bool extended = Host_DesktopCompositorAvailable();
    if (extended)
        g_runnerConsole->Output("Enable DwmEnableMMCSS\n");
    else
        s.alternateSync = false;

    s.vsync = (infoFlags & INFO_VSYNC) != 0;
    uint32_t interval = PresentInterval(s);
    if (infoFlags & INFO_INTERPOLATE)
        Graphics_SetTextureInterpolation(true);
    // Either the game's flag or the runner option is enough for software processing. FPU_PRESERVE
    // keeps Direct3D from lowering the floating-point precision of the calling thread, which would
    // affect double arithmetic elsewhere.
    uint32_t behaviour = (infoFlags & INFO_SOFTWARE_VERTICES) || s.softwareVertices
                             ? D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE
                             : D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
    s.keepAspect = (infoFlags & INFO_KEEP_ASPECT) != 0;

    g_runnerConsole->Output(extended ? "Create D3D9Ex interface\n" : "Create D3D9 interface\n");
    s.direct3d = HostDirect3D::Create(window, extended);
    if (!s.direct3d) {
        Device_ErrorBox(extended ? "Failed to create Direct3D 9ex device" : "Failed to create Direct3D 9 device");
        return false;
    }
    s.legacyInterface = !extended;

    g_runnerConsole->Output("Enumerate Adapters\n");
    Device_EnumerateAdapters(s.direct3d);
    Device_DetectVendorWorkarounds();

    // Fullscreen takes the first adapter's desktop size and ignores the requested one, so no
    // display mode change is asked for.
    bool fullscreen = (infoFlags & INFO_FULLSCREEN) != 0;
    Size32 size{width, height};
    if (fullscreen && !g_adapters.empty())
        size = Size32{g_adapters[0].desktopWidth, g_adapters[0].desktopHeight};
    g_runnerConsole->Output("Selected Resolution: %dx%d\n", size.width, size.height);
    g_runnerConsole->Output("Prepare to create device\n");

    // A reference into g_deviceState: the fallbacks below edit the same parameters that
    // Device_Reset later starts from.
    HostPresentParameters& p = s.present;
    p = HostPresentParameters{};
    p.backBufferWidth = static_cast<uint32_t>(size.width);
    p.backBufferHeight = static_cast<uint32_t>(size.height);
    p.backBufferFormat = D3DFMT_A8R8G8B8;
    // FLIPEX needs at least two back buffers, while COPY allows only one, so count and swap effect
    // have to change together.
    p.backBufferCount = s.alternateSync ? 2 : 1;
    p.swapEffect = s.alternateSync ? D3DSWAPEFFECT_FLIPEX : D3DSWAPEFFECT_COPY;
    p.windowed = !fullscreen;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = D3DFMT_D24S8;
    p.presentationInterval = interval;
    s.requestedMultisample = 0;
    s.resetSwapEffect = p.swapEffect;
    s.fullscreen = fullscreen;
    g_windowFullscreenMirror = fullscreen;

    g_runnerConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                            (behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? "Software vertex processing"
                                                                               : "Hardware vertex processing");
    int32_t result = s.direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, behaviour, &p, &s.device);
    // First fallback: the same device without alternate sync. The flag is cleared before
    // PresentInterval is called, so the interval follows the vsync setting again.
    if (result != D3D_OK && s.alternateSync) {
        s.alternateSync = false;
        p.presentationInterval = PresentInterval(s);
        p.backBufferCount = 1;
        p.swapEffect = D3DSWAPEFFECT_COPY;
        s.resetSwapEffect = p.swapEffect;
        result = s.direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, behaviour, &p, &s.device);
    }
    // Last fallback, also reached directly when alternate sync was off: 16-bit depth, DISCARD and
    // software vertex processing whatever was chosen above.
    if (result != D3D_OK) {
        p.autoDepthStencilFormat = D3DFMT_D16;
        p.swapEffect = D3DSWAPEFFECT_DISCARD;
        s.resetSwapEffect = p.swapEffect;
        g_runnerConsole->Output(
            "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        result = s.direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &p, &s.device);
    }
    if (result != D3D_OK) {
        Device_ErrorBox("Failed to create Direct3D Device. Please check that your drivers are up-to-date. "
                        "Alternatively try switching your computer to a lower resolution to reduce graphics memory "
                        "requirements.");
        std::exit(-1);
    }

    g_runnerConsole->Output("Creating screen render target\n");
    // Read from the parameters after the call, since CreateDevice receives them by pointer and may
    // adjust them.
    s.screen = Size32{static_cast<int32_t>(p.backBufferWidth), static_cast<int32_t>(p.backBufferHeight)};
    g_runnerConsole->Output("Get Device Caps\n");
    s.device->GetDeviceCaps(&s.caps);
    // The sample count itself is the value added to the mask: 2, 4 and 8 samples on offer give 2 +
    // 4 + 8 = 14.
    s.multisampleMask = 0;
    for (uint32_t samples : {2u, 4u, 8u, 16u})
        if (s.direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, p.backBufferFormat, true, samples) == D3D_OK)
            s.multisampleMask |= samples;
    s.renderTargetCount = static_cast<int32_t>(std::min(s.caps.numSimultaneousRTs, 4u));
    s.pendingBackBuffer = Size32{-1, -1};
    g_runnerConsole->Output("Graphics initialisation end...\n");
    return true;
}

// Applies the stored size, window mode, antialiasing and sync in one go. On a false return
// pendingBackBuffer is left as it is, so a later call tries the same size again; only success
// clears it.
bool Device_Reset()
{
    DeviceState& s = g_deviceState;
    // A pending window size becomes the back buffer request unless one is already waiting. It is
    // consumed in both cases.
    if (!s.fullscreen && HasPending(s.pendingWindow)) {
        if (!HasPending(s.pendingBackBuffer))
            s.pendingBackBuffer = s.pendingWindow;
        s.pendingWindow = Size32{-1, -1};
    }
    // Direct3D 9 refuses a reset while render targets from the default pool are still in use, so
    // the target stack is emptied first.
    RenderTarget_PopAll();
    if (!s.device)
        return false;

    HostDisplayMode mode;
    if (s.direct3d->GetAdapterDisplayMode(0, &mode) != D3D_OK)
        return false;
    // An unsupported sample count is dropped before the reset, and the swap effect returns to
    // COPY, which is only valid without multisampling.
    if (s.direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, mode.format, true,
                                               static_cast<uint32_t>(s.requestedMultisample)) != D3D_OK) {
        s.requestedMultisample = 0;
        s.resetSwapEffect = D3DSWAPEFFECT_COPY;
    }
    HostPresentParameters& p = s.present;
    p.presentationInterval = PresentInterval(s);

    // Remembered now because the size handling after the reset needs it too. Without a request,
    // windowed mode uses windowSize and fullscreen uses the desktop size.
    bool pending = HasPending(s.pendingBackBuffer);
    Size32 size = pending ? s.pendingBackBuffer : s.screen;
    if (!s.fullscreen) {
        Host_SetWindowStyle(s.window, g_windowState.windowedStyle | WS_VISIBLE);
        p.windowed = true;
        g_windowFullscreenMirror = false;
        if (!pending) {
            size = s.windowSize;
            s.client = s.windowSize;
        }
        SendIcons();
    } else {
        Host_SetWindowStyle(s.window, g_windowState.fullscreenStyle | WS_VISIBLE);
        p.windowed = false;
        g_windowFullscreenMirror = true;
        if (!g_adapters.empty())
            size = Size32{g_adapters[0].desktopWidth, g_adapters[0].desktopHeight};
        s.screen = size;
    }

    p.backBufferWidth = static_cast<uint32_t>(std::max(1, size.width));
    p.backBufferHeight = static_cast<uint32_t>(std::max(1, size.height));
    p.backBufferCount = s.alternateSync ? 2 : 1;
    p.swapEffect = s.alternateSync ? D3DSWAPEFFECT_FLIPEX : s.resetSwapEffect;
    p.multiSampleType = static_cast<uint32_t>(s.requestedMultisample);
    int32_t result = Reset(&p);
    if (result != D3D_OK) {
        g_runnerConsole->Output("Reset() Failed: %X\n", static_cast<unsigned>(result));
        // Alternate sync is given up first, keeping the multisampling. The flag stays off
        // afterwards, so later resets do not try it again.
        if (s.alternateSync) {
            s.alternateSync = false;
            p.presentationInterval = PresentInterval(s);
            p.swapEffect = s.resetSwapEffect;
            p.backBufferCount = 1;
            result = Reset(&p);
        }
    }
    // The last try drops multisampling as well. resetSwapEffect is changed along with the
    // parameters so that the next reset starts from the combination chosen here.
    if (result != D3D_OK) {
        s.requestedMultisample = 0;
        s.resetSwapEffect = D3DSWAPEFFECT_DISCARD;
        p.swapEffect = D3DSWAPEFFECT_DISCARD;
        p.multiSampleType = 0;
        g_runnerConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
        if (Reset(&p) != D3D_OK)
            return false;
    }

    if (pending) {
        if (!s.fullscreen)
            s.screen = s.pendingBackBuffer;
        Graphics_SetRenderSize(s.screen.width, s.screen.height);
    }
    // In windowed mode the sizes all end up equal: a pending 800 × 600 becomes screen, windowSize
    // and client. In fullscreen the screen keeps the desktop size, and the pending size is only
    // stored as windowSize for the return to a window.
    if (!s.fullscreen) {
        if (pending)
            s.windowSize = s.pendingBackBuffer;
        s.client = s.windowSize;
        s.screen = s.windowSize;
        if (!s.keepPosition)
            CentreWindow(s.windowSize.width, s.windowSize.height);
        Graphics_SetRenderSize(s.screen.width, s.screen.height);
    } else if (pending) {
        s.windowSize = s.pendingBackBuffer;
    }

    // Holds for one successful reset only; the next one centres the window again unless the flag
    // is set anew.
    s.keepPosition = false;
    ClearAll();
    s.pendingBackBuffer = Size32{-1, -1};
    // A Direct3D 9 reset loses the device's render and sampler states, so they have to be set
    // again.
    Device_ApplyDefaults();
    return true;
}

bool Graphics_ResetDevice()
{
    // Surfaces must go first, because a reset fails while default-pool resources are alive. Their
    // contents are lost.
    Surface_FreeAll();
    // A successful reset has already cleared and applied the defaults.
    return Device_Reset();
}

void Device_ApplyDefaults()
{
    DeviceState& s = g_deviceState;
    if (!s.device)
        return;
    TextureStage_SetBaseStage(0);
    // Has Direct3D renormalise vertex normals after transformation, so scaled world matrices do
    // not distort the lighting.
    s.device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    GPUState::SetRenderState(12, 1);
    // State 1 is on only when 3D mode and Graphics_GetHidden() both hold; either one alone leaves
    // it off.
    GPUState::SetRenderState(1, (g_transformState.mode3D && Graphics_GetHidden()) ? 1 : 0);
    Graphics_ApplyStoredFog();
    TextureStage_Bind(0, nullptr);
    Graphics_SetTextureInterpolation((s.infoFlags & INFO_INTERPOLATE) != 0);
    GraphicsFlush();
    TextureStage_SetBlending(true);
    Graphics_SetTextureRepeat(Graphics_GetTextureRepeat());
    // Stays last so that it covers the states set above.
    GPUState::ApplyAll();
}

void Device_Release()
{
    DeviceState& s = g_deviceState;
    RenderTarget_PopAll();
    if (s.device) {
        // Releases until the reference count reaches zero, so references still held elsewhere do
        // not keep the device alive. Pointers to it are invalid from here on.
        while (s.device->Release() > 0) {
        }
        s.device = nullptr;
    }
    // The interface goes after the device it created. Both pointers are nulled, so a second call
    // skips both releases.
    if (s.direct3d) {
        s.direct3d->Release();
        s.direct3d = nullptr;
    }
    s.sceneDepth = 0;
    s.pendingWindow = Size32{-1, -1};
}

void Graphics_Shutdown()
{
    // The device must outlive all of these calls, as Device_Release does not stop until it is
    // destroyed.
    Timing_FreeOverlay();
    Texture_FreeWhite();
    Surface_FreeAll();
    Shader_FreeAll();
    VertexBuffer_ReleaseDeviceBuffers();
    Model_FreeAll();
    VertexBufferNode_FreeAll();
    // Every texture goes while the device that holds it still exists.
    Texture_FreeAll();
    Device_Release();
}

void GR_D3D_Release()
{
    Graphics_Shutdown();
}

// Resizes the window to the pending back buffer size without resetting the device. The request
// stays pending, so Device_Reset still picks it up. Does nothing in fullscreen or without a
// request.
void Graphics_ApplyWindowSize()
{
    DeviceState& s = g_deviceState;
    HostRect rect;
    if (s.fullscreen || !HasPending(s.pendingBackBuffer) || !Host_GetWindowRect(s.window, &rect))
        return;
    // Starting at 0, 0, the adjusted rectangle can have negative left and top, hence the
    // subtractions for the outer size. SWP_NOMOVE makes the call ignore the position passed with
    // it.
    HostRect outer{0, 0, s.pendingBackBuffer.width, s.pendingBackBuffer.height};
    Host_AdjustWindowRect(&outer, g_windowState.windowedStyle);
    Host_SetWindowPos(s.window, HostZOrder::NotTopMost, rect.left, rect.top, outer.right - outer.left,
                      outer.bottom - outer.top, SWP_NOMOVE);
    Graphics_SetRenderSize(s.pendingBackBuffer.width, s.pendingBackBuffer.height);
}

// Makes sure the window is visible and out of fullscreen, so that a dialog can appear over it. The
// switch is lasting: nothing here restores fullscreen.
void Graphics_PrepareForDialog()
{
    DeviceState& s = g_deviceState;
    if (!s.windowShown && Host_IsWindow(s.window)) {
        Host_ShowWindow(s.window, SW_SHOW);
        s.windowShown = true;
    }
    if (!s.fullscreen)
        return;
    // Cleared before Device_Reset, which chooses its windowed branch by this flag.
    s.fullscreen = false;
    // Read before End_Frame. An open scene is closed around the reset and started again, so the
    // caller can go on drawing; a depth other than 1 is left alone.
    bool sceneOpen = s.sceneDepth == 1;
    if (sceneOpen)
        End_Frame(false);
    Device_Reset();
    if (sceneOpen)
        Start_Frame();
}

bool Device_ShadersSupported()
{
    const HostCaps& caps = g_deviceState.caps;
    // The low word holds the version as major and minor bytes, and the high word only marks the
    // shader kind. 0xFFFE0300 masks to 0x300, which passes; both shader kinds need at least 2.0.
    return (caps.vertexShaderVersion & 0xFFFF) >= 0x200 && (caps.pixelShaderVersion & 0xFFFF) >= 0x200;
}

// Answers 1 for table fog, 2 for vertex fog and 0 for neither; table fog wins when both are
// offered.
int32_t Device_FogCapability()
{
    uint32_t raster = g_deviceState.caps.rasterCaps;
    if (raster & D3DPRASTERCAPS_FOGTABLE)
        return 1;
    return (raster & D3DPRASTERCAPS_FOGVERTEX) ? 2 : 0;
}

void Display_SetAntialias(int32_t level)
{
    DeviceState& s = g_deviceState;
    // Only stores the request; Device_Reset checks it against the adapter and applies it.
    // Multisampling requires the DISCARD swap effect in Direct3D 9. Other levels, such as 3,
    // switch antialiasing off.
    if (level == 2 || level == 4 || level == 8 || level == 16) {
        s.requestedMultisample = level;
        s.resetSwapEffect = D3DSWAPEFFECT_DISCARD;
    } else {
        s.requestedMultisample = 0;
        s.resetSwapEffect = D3DSWAPEFFECT_COPY;
    }
}

void Display_SetVsync(bool on)
{
    // The presentation interval follows at the next Device_Reset, and not while alternate sync is
    // on.
    g_deviceState.vsync = on;
}

void Device_ErrorBox(const char* text)
{
    // Logged first, so the message is kept in headless runs, where no box is shown.
    g_runnerConsole->Output("%s\n", text);
    if (g_headless)
        return;
    Host_MessageBox(g_windowState.caption.c_str(), text, true);
}

void Device_SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_deviceState.device)
        return;
    // Negative values would turn into huge unsigned ones. Each value is clamped on its own: x -10
    // with width 100 gives 0 and 100, not 90.
    HostViewport viewport{static_cast<uint32_t>(std::max(0, x)), static_cast<uint32_t>(std::max(0, y)),
                          static_cast<uint32_t>(std::max(0, width)), static_cast<uint32_t>(std::max(0, height)), 0.0f,
                          1.0f};
    g_deviceState.device->SetViewport(viewport);
}
