// The interface object: the OpenGL context, the adapters (one per display)
// with their display modes, and device creation.
#include "Host_DeviceInternal.h"
#include "Host_WindowInternal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <malloc.h>

HostDeviceFaults g_hostDeviceFaults{};

bool Host_DesktopCompositorAvailable()
{
    return !g_hostDeviceFaults.noDesktopCompositor;
}

namespace {

uint32_t FormatOf(Uint32 sdlFormat)
{
    switch (SDL_BYTESPERPIXEL(sdlFormat)) {
    case 4: return SDL_ISPIXELFORMAT_ALPHA(sdlFormat) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    case 3: return D3DFMT_R8G8B8;
    case 2: return D3DFMT_R5G6B5;
    default: return D3DFMT_UNKNOWN;
    }
}

HostDisplayMode ModeOf(const SDL_DisplayMode& mode)
{
    return HostDisplayMode{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                           static_cast<uint32_t>(std::max(0, mode.refresh_rate)), FormatOf(mode.format)};
}

// Freed memory at the top of the heap that the allocator keeps for reuse.
constexpr int kHeapKeptForReuse = 128 << 20;
// Blocks below this size come from the heap rather than from their own
// mapping. Setting the trim threshold stops the allocator from raising its
// mapping threshold by itself, so it is raised here: a physics step's island
// arrays (hundreds of kilobytes a step) would otherwise be mapped, faulted
// in, zeroed and unmapped every step. Larger blocks (a data file, a texture
// page) keep their own mappings, which are handed back whole when freed.
constexpr int kLargestHeapBlock = 4 << 20;

// The software rasterizer bins each scene's triangles into heap blocks and
// frees them once the scene is drawn. At the allocator's default trim
// threshold that freed top of the heap goes back to the system after nearly
// every scene and returns as fresh pages, faulted in and zeroed, for the
// next one; keeping it makes the binning reuse warm memory.
void KeepFreedHeapForReuse()
{
    mallopt(M_TRIM_THRESHOLD, kHeapKeptForReuse);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
}

// The driver's version from the last "a.b.c" in the version text (Mesa and
// the vendors' drivers put theirs there): a and b in the high word, c in the
// low one; 0 for what is missing.
void DriverVersion(const std::string& text, uint32_t* high, uint32_t* low)
{
    unsigned numbers[3] = {0, 0, 0};
    for (size_t at = 0; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at])) || (at > 0 && text[at - 1] != ' ')) continue;
        unsigned found[3] = {0, 0, 0};
        if (std::sscanf(text.c_str() + at, "%u.%u.%u", &found[0], &found[1], &found[2]) >= 2)
            std::copy(std::begin(found), std::end(found), numbers);
    }
    *high = (numbers[0] & 0xFFFFu) << 16 | (numbers[1] & 0xFFFFu);
    *low = (numbers[2] & 0xFFFFu) << 16;
}

// 16 bytes that name one vendor and renderer: two 64-bit FNV-1a hashes.
void DeviceIdentifier(const std::string& text, uint8_t out[16])
{
    uint64_t halves[2] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
    for (uint64_t& h : halves)
        for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(halves[i / 8] >> (8 * (i % 8)));
}

} // namespace

HostDirect3D* HostDirect3D::Create(HostWindow* window, bool extended)
{
    if (!Host_IsWindow(window) || !Host_VideoInit())
        return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(Host_SDLWindow(window));
    if (!context)
        return nullptr;
    KeepFreedHeapForReuse();
    if (epoxy_gl_version() < 33) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    auto* direct3d = new HostDirect3D;
    direct3d->impl = new Impl;
    direct3d->impl->window = window;
    direct3d->impl->context = context;
    direct3d->impl->extended = extended;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    direct3d->impl->renderer = renderer ? renderer : "";
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    direct3d->impl->vendor = vendor ? vendor : "";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    direct3d->impl->version = version ? version : "";
    glGetIntegerv(GL_MAX_SAMPLES, &direct3d->impl->maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &direct3d->impl->maxTextureSize);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &direct3d->impl->maxDrawBuffers);
    Host_AttachContext(window);
    return direct3d;
}

void HostDirect3D::Release()
{
    if (impl->device) {
        // The device holds the context; it goes first.
        while (impl->device && impl->device->Release() > 0) {
        }
    }
    SDL_GL_DeleteContext(impl->context);
    Host_DetachContext(impl->window);
    delete impl;
    delete this;
}

bool HostDirect3D::IsExtended() const
{
    return impl->extended;
}

uint32_t HostDirect3D::GetAdapterCount() const
{
    return static_cast<uint32_t>(Host_MonitorCount());
}

int32_t HostDirect3D::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, HostCaps* caps) const
{
    if (adapter >= GetAdapterCount() || deviceType != D3DDEVTYPE_HAL || !caps)
        return D3DERR_INVALIDCALL;
    *caps = HostCaps{};
    caps->deviceType = D3DDEVTYPE_HAL;
    caps->adapterOrdinal = adapter;
    caps->rasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE;
    caps->maxTextureWidth = static_cast<uint32_t>(impl->maxTextureSize);
    caps->maxTextureHeight = static_cast<uint32_t>(impl->maxTextureSize);
    caps->vertexShaderVersion = 0xFFFE0300u;
    caps->pixelShaderVersion = 0xFFFF0300u;
    caps->numSimultaneousRTs = static_cast<uint32_t>(std::clamp(impl->maxDrawBuffers, 1, 4));
    caps->masterAdapterOrdinal = adapter;
    caps->adapterOrdinalInGroup = 0;
    caps->numberOfAdaptersInGroup = 1;
    return D3D_OK;
}

int32_t HostDirect3D::GetAdapterIdentifier(uint32_t adapter, HostAdapterIdentifier* identifier) const
{
    if (adapter >= GetAdapterCount() || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = HostAdapterIdentifier{};
    std::snprintf(identifier->description, sizeof identifier->description, "%s", impl->renderer.c_str());
    // The display's own name; a display that has none (SDL then names it by
    // its bare index) is "DISPLAY" and its number counted from 1.
    const char* name = SDL_GetDisplayName(static_cast<int>(adapter));
    if (name != nullptr && *name != '\0' && std::strspn(name, "0123456789") != std::strlen(name))
        std::snprintf(identifier->deviceName, sizeof identifier->deviceName, "%s", name);
    else
        std::snprintf(identifier->deviceName, sizeof identifier->deviceName, "DISPLAY%u", adapter + 1);
    DriverVersion(impl->version, &identifier->driverVersionHigh, &identifier->driverVersionLow);
    DeviceIdentifier(impl->vendor + "\n" + impl->renderer, identifier->deviceIdentifier);
    return D3D_OK;
}

int32_t HostDirect3D::GetAdapterDisplayMode(uint32_t adapter, HostDisplayMode* mode) const
{
    SDL_DisplayMode desktop;
    if (adapter >= GetAdapterCount() || !mode || SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) != 0)
        return D3DERR_INVALIDCALL;
    *mode = ModeOf(desktop);
    return D3D_OK;
}

uint32_t HostDirect3D::GetAdapterModeCount(uint32_t adapter) const
{
    if (adapter >= GetAdapterCount())
        return 0;
    return static_cast<uint32_t>(std::max(0, SDL_GetNumDisplayModes(static_cast<int>(adapter))));
}

int32_t HostDirect3D::EnumAdapterModes(uint32_t adapter, uint32_t mode, HostDisplayMode* out) const
{
    SDL_DisplayMode found;
    if (adapter >= GetAdapterCount() || !out ||
        SDL_GetDisplayMode(static_cast<int>(adapter), static_cast<int>(mode), &found) != 0)
        return D3DERR_INVALIDCALL;
    *out = ModeOf(found);
    return D3D_OK;
}

int HostDirect3D::GetAdapterMonitor(uint32_t adapter) const
{
    return adapter < GetAdapterCount() ? static_cast<int>(adapter) : -1;
}

int32_t HostDirect3D::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format, bool windowed,
                                                 uint32_t samples) const
{
    (void)format;
    (void)windowed;
    if (adapter >= GetAdapterCount() || deviceType != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if (samples <= 1)
        return D3D_OK;
    int limit = impl->maxSamples;
    if (g_hostDeviceFaults.maxSamples > 0)
        limit = std::min(limit, g_hostDeviceFaults.maxSamples);
    return static_cast<int>(samples) <= limit ? D3D_OK : D3DERR_NOTAVAILABLE;
}

int32_t HostDirect3D::CreateDevice(uint32_t adapter, uint32_t deviceType, HostWindow* focusWindow, uint32_t behaviour,
                                   HostPresentParameters* parameters, HostDevice** device)
{
    (void)behaviour; // vertex processing is the driver's matter under OpenGL
    if (!device || !parameters || adapter >= GetAdapterCount() || deviceType != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (impl->device)
        return D3DERR_INVALIDCALL; // one device per interface
    HostWindow* window = parameters->deviceWindow ? parameters->deviceWindow : focusWindow;
    if (window != impl->window)
        return D3DERR_INVALIDCALL; // the context belongs to the interface's window
    int32_t result = HostDevice_CheckParameters(impl, *parameters);
    if (result != D3D_OK)
        return result;
    result = HostDevice_Create(this, window, parameters, device);
    if (result == D3D_OK)
        impl->device = *device;
    return result;
}
