// The device: back buffer, presentation, scenes, clears, viewport,
// transforms and render states.
#include "Host_DeviceInternal.h"
#include "Host_WindowInternal.h"

#include <algorithm>
#include <cstring>

namespace {

// The identity is the same read by rows or by columns, so it holds whichever layout the shaders
// take.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Slot of a transform in the device's transforms array. SetTransform and GetTransform turn the -1
// for other states into D3DERR_INVALIDCALL before they index with it.
int TransformIndex(uint32_t state)
{
    switch (state) {
    case D3DTS_VIEW: return 0;
    case D3DTS_PROJECTION: return 1;
    case D3DTS_WORLD: return 2;
    default: return -1;
    }
}

// D3DCMP_ALWAYS has no case of its own: it reaches GL_ALWAYS through the default, as does a value
// outside the enumeration, which therefore lets everything pass instead of failing.
GLenum CompareFunction(uint32_t value)
{
    switch (value) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Translates one factor at a time. The "both" factors have no meaning for a single side, so
// ApplyBlendFunction must expand them first; left in, they would fall to GL_ZERO.
GLenum BlendFactor(uint32_t value)
{
    switch (value) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ZERO;
    }
}

// The names cross over between the two interfaces: Direct3D's plain INCR wraps while OpenGL's
// GL_INCR saturates. With 8 stencil bits, a value of 255 stays 255 under INCRSAT and becomes 0
// under INCR.
GLenum StencilOperation(uint32_t value)
{
    switch (value) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// OpenGL takes the four factors in one call, so a change to any one blend state comes here and
// rebuilds the whole set from the stored states.
void ApplyBlendFunction(const uint32_t* rs)
{
    uint32_t source = rs[D3DRS_SRCBLEND], destination = rs[D3DRS_DESTBLEND];
    // The "both" factors set the source and destination together.
    if (source == D3DBLEND_BOTHSRCALPHA) {
        source = D3DBLEND_SRCALPHA;
        destination = D3DBLEND_INVSRCALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        source = D3DBLEND_INVSRCALPHA;
        destination = D3DBLEND_SRCALPHA;
    }
    // The alpha factors follow the colour factors, taken after the "both" expansion, unless
    // separate alpha blending is on. With BOTHSRCALPHA and no separation, alpha too is blended
    // with source alpha and its inverse.
    uint32_t sourceAlpha = source, destinationAlpha = destination;
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        sourceAlpha = rs[D3DRS_SRCBLENDALPHA];
        destinationAlpha = rs[D3DRS_DESTBLENDALPHA];
    }
    glBlendFuncSeparate(BlendFactor(source), BlendFactor(destination), BlendFactor(sourceAlpha),
                        BlendFactor(destinationAlpha));
}

void Enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// OpenGL calls act on whichever context is current, so creation, reset, release and presentation
// come through here before their first one. The context belongs to the Direct3D object and
// outlives the device.
void MakeCurrent(HostDevice::Impl* device)
{
    SDL_GL_MakeCurrent(Host_SDLWindow(device->window), device->direct3d->impl->context);
}

void SetSwapInterval(const HostPresentParameters& parameters)
{
    // Every interval other than IMMEDIATE is treated as one swap per vertical blank.
    SDL_GL_SetSwapInterval(parameters.presentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

// Waits for the frame presented HOST_FRAME_LATENCY presents ago, then marks
// the end of the frame just presented.
void BoundFrameLatency(HostDevice::Impl* device)
{
    // The fences form a ring, and the slot about to be reused holds the oldest one. With a latency
    // of 2, the third present finds the first present's fence here and waits for it; an empty slot
    // means no wait. This keeps the processor from queueing frames far ahead of the graphics card.
    GLsync& oldest = device->frameFences[device->nextFrameFence];
    if (oldest) {
        // The flush bit sends the fence to the card if it is still queued; without it a wait with
        // no timeout might not end.
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(oldest);
    }
    oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    device->nextFrameFence = (device->nextFrameFence + 1) % HOST_FRAME_LATENCY;
}

// Deletes the fences without waiting on them. The context must be current, and the slots are
// emptied so that no deleted fence can be waited for later.
void ForgetFrameFences(HostDevice::Impl* device)
{
    for (GLsync& fence : device->frameFences) {
        if (fence)
            glDeleteSync(fence);
        fence = nullptr;
    }
}

// The viewport on the bound target; the window's rows run upwards, so its
// rectangle is turned over.
void ApplyViewport(const HostDevice::Impl* device)
{
    const HostViewport& v = device->viewport;
    const HostSurface* target = device->targets[0];
    // The stored viewport counts y from the top. On a window 480 high, a viewport at y 0 with
    // height 100 starts at OpenGL row 380; on an offscreen target it stays at 0.
    const GLint y = target && target->window ? target->height - GLint(v.y + v.height) : GLint(v.y);
    glViewport(GLint(v.x), y, GLsizei(v.width), GLsizei(v.height));
    glDepthRange(v.minZ, v.maxZ);
}

// Makes the surface the drawn target and resets the viewport to all of it with the full depth
// range, as Direct3D does on a change of target 0. The caller must have stored the surface in
// targets[0] already, since the binding and the viewport's turn both read it from there.
void BindTarget(HostDevice::Impl* device, HostSurface* surface)
{
    HostDevice_BindTargets(device);
    device->viewport = HostViewport{0, 0, static_cast<uint32_t>(surface->width),
                                    static_cast<uint32_t>(surface->height), 0.0f, 1.0f};
    // The binding has just applied the old viewport, measured against the old target, so the new
    // one has to be applied after it.
    ApplyViewport(device);
}

// Draws into the window's framebuffer turn y over through the clip control,
// so that the programs write every target the same way.
void SetUpperLeftClip(HostDevice::Impl* device, bool upperLeft)
{
    // The cached value spares a call on each binding. It is right only as long as every change of
    // the clip origin goes through this function.
    if (device->upperLeftClip == upperLeft)
        return;
    // The depth convention stays at OpenGL's default of -1 to 1, so only the direction of y
    // changes.
    glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    device->upperLeftClip = upperLeft;
}

// Whether the window's framebuffer can be the back buffer: no samples, the
// window's drawable size, depth and stencil when a depth buffer is asked for,
// and the clip control that turns y over. `depth` tells whether it has them.
bool WindowHoldsBackBuffer(const HostDevice::Impl* device, int width, int height, int samples, uint32_t depthFormat,
                           bool* depth)
{
    if (g_hostDeviceFaults.noWindowBackBuffer || samples > 0)
        return false;
    // Clip control belongs to OpenGL 4.5 or its extension. Refusing the window here also means
    // that SetUpperLeftClip is not asked for the upper-left origin on a driver that lacks the
    // call.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control"))
        return false;
    int drawWidth = 0, drawHeight = 0;
    HostWindow_SurfaceSize(device->window, &drawWidth, &drawHeight);
    // A size that differs from the window's needs the scaling copy that Present makes from an
    // offscreen buffer.
    if (drawWidth != width || drawHeight != height)
        return false;
    // The queries below read the bound framebuffer, and 0 is the window's own.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint alphaBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    // The offscreen back buffer is stored with 8 alpha bits, so a window with fewer would give
    // different results to blending that reads destination alpha.
    if (alphaBits < 8)
        return false;
    GLint depthType = GL_NONE, depthBits = 0, stencilType = GL_NONE, stencilBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &stencilType);
    // The size of an attachment may be asked for only when it exists; with the type GL_NONE the
    // query is an error, and the bits stay 0.
    if (depthType != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    if (stencilType != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                              &stencilBits);
    *depth = depthBits >= 24 && stencilBits >= 8;
    // Without a depth format asked for, a window lacking depth still serves; with one, it needs at
    // least 24 depth and 8 stencil bits.
    return depthFormat == D3DFMT_UNKNOWN || *depth;
}

// Fills in the window's client size for a back buffer of size 0.
void ResolveBackBufferSize(HostWindow* window, HostPresentParameters* parameters)
{
    // Works on the caller's own structure, so the caller gets the resolved size back. Width and
    // height are filled in separately: with width 0, height 300 and a client area of 640 × 480,
    // the buffer becomes 640 × 300. An empty client area gives 1, since a surface of size 0 cannot
    // be complete.
    HostRect client{};
    Host_GetClientRect(window, &client);
    if (parameters->backBufferWidth == 0)
        parameters->backBufferWidth = static_cast<uint32_t>(std::max(1, client.right));
    if (parameters->backBufferHeight == 0)
        parameters->backBufferHeight = static_cast<uint32_t>(std::max(1, client.bottom));
}

// Prefers the window's own framebuffer, which spares Present a copy, and falls back to an
// offscreen surface. Device creation and Reset both need the parameters stored with their size
// resolved before they call this.
bool MakeBackBuffer(HostDevice::Impl* device)
{
    const HostPresentParameters& p = device->parameters;
    uint32_t depth = p.enableAutoDepthStencil ? p.autoDepthStencilFormat : D3DFMT_UNKNOWN;
    // Types 0 and 1 both give a buffer without samples; from 2 up the type is the number of
    // samples.
    int samples = p.multiSampleType > 1 ? static_cast<int>(p.multiSampleType) : 0;
    const int width = static_cast<int>(p.backBufferWidth), height = static_cast<int>(p.backBufferHeight);
    bool windowDepth = false;
    if (WindowHoldsBackBuffer(device, width, height, samples, depth, &windowDepth)) {
        // Frees an earlier offscreen buffer and zeroes the record. The framebuffer name left at 0
        // is then the window's, and the sample count left at 0 lets it be read without a resolve.
        HostSurface_Destroy(&device->backBuffer);
        HostSurface& back = device->backBuffer;
        back.width = width;
        back.height = height;
        back.window = true;
        // Depth the window happens to have is reported only if it was asked for; otherwise clears
        // and SetRenderTarget would treat the device as having a depth buffer.
        back.windowDepth = back.hasStencil = depth != D3DFMT_UNKNOWN && windowDepth;
        return true;
    }
    return HostSurface_Create(&device->backBuffer, width, height, samples, depth);
}

// The depth renderbuffer of the bound framebuffer, with stencil for D24S8:
// `internal` its storage, `samples` its samples (0 stores it as
// glRenderbufferStorage does).
void AttachDepthStencil(HostSurface* surface, uint32_t depthFormat, GLenum internal, int samples, int width,
                        int height)
{
    surface->hasStencil = depthFormat == D3DFMT_D24S8;
    glGenRenderbuffers(1, &surface->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthStencil);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    // A packed depth and stencil format must be attached at the combined point, or the stencil
    // half would be missing from the framebuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, surface->hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, surface->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// The colour clears fill with, from an ARGB word.
void SetClearColour(uint32_t argb)
{
    // The word's top byte is alpha, but OpenGL takes it last. 0xFF336699 gives red 51/255 = 0.2,
    // green 102/255 = 0.4, blue 153/255 = 0.6 and alpha 1.
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
}

// Whether target 0 is drawn through the combined framebuffer, which holds its
// depth-stencil renderbuffer whenever it is bound.
bool CombinedTargets(const HostDevice::Impl* device)
{
    // This test must agree with the choice HostDevice_BindTargets makes: a window as target 0 is
    // drawn alone even when other targets are set, so it is not combined.
    const HostSurface* first = device->targets[0];
    return first && !first->window && (device->targets[1] || device->targets[2] || device->targets[3]);
}

// Makes the clear owed to target 0's depth and stencil.
void SettleDepthStencil(HostDevice::Impl* device)
{
    // Clears whatever framebuffer is bound for drawing, so target 0 must be bound when this is
    // called. A missing target or one with nothing owed returns at once, which lets callers ask
    // freely.
    HostSurface* target = device->targets[0];
    if (!target || !target->depthClearOwed)
        return;
    target->depthClearOwed = false;
    // glClear obeys the write masks, so both are opened for the clear and the device's own values
    // are put back afterwards. With depth writing off, the owed clear would otherwise be lost
    // while its flag was already down.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearDepth(target->owedDepth);
    glClearStencil(static_cast<GLint>(target->owedStencil));
    glClear(GL_DEPTH_BUFFER_BIT | (target->hasStencil ? GL_STENCIL_BUFFER_BIT : 0));
    HostDevice_ApplyRenderState(device, D3DRS_ZWRITEENABLE);
    HostDevice_ApplyRenderState(device, D3DRS_STENCILWRITEMASK);
}

// Whether a clear of `count` rectangles (0: the viewport) covers the whole of target 0.
bool ClearsWholeTarget(const HostDevice::Impl* device, uint32_t count)
{
    // The caller must have a target 0. A list of rectangles is not examined: even one that covers
    // the target answers false and is cleared at once.
    const HostSurface* target = device->targets[0];
    const HostViewport& v = device->viewport;
    return count == 0 && v.x == 0 && v.y == 0 && v.width == static_cast<uint32_t>(target->width) &&
           v.height == static_cast<uint32_t>(target->height);
}

// Owes a clear of `bits` (depth, stencil) to target 0 instead of making it:
// only for a clear of the whole target through its own framebuffer, of every
// channel it has unless a clear is owed already (which then takes the new
// values).
bool OweDepthClear(HostDevice::Impl* device, uint32_t count, GLbitfield bits, float z, uint32_t stencil)
{
    // On a target with stencil, a depth-only clear cannot start a debt, because settling it would
    // also overwrite stencil values that must survive. Once both are owed it can join: after an
    // owed depth of 1 and stencil of 0, a depth clear to 0.5 leaves 0.5 and 0 owed. A false answer
    // has changed nothing, and the caller then clears at once.
    HostSurface* target = device->targets[0];
    const GLbitfield channels = GL_DEPTH_BUFFER_BIT | (target->hasStencil ? GL_STENCIL_BUFFER_BIT : 0);
    if (!HostSurface_HasDepth(target) || CombinedTargets(device) || !ClearsWholeTarget(device, count) ||
        (bits != channels && !target->depthClearOwed))
        return false;
    if (bits & GL_DEPTH_BUFFER_BIT)
        target->owedDepth = std::clamp(z, 0.0f, 1.0f);
    if (bits & GL_STENCIL_BUFFER_BIT)
        target->owedStencil = stencil;
    target->depthClearOwed = true;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Surfaces.

bool HostSurface_Create(HostSurface* surface, int width, int height, int samples, uint32_t depthFormat)
{
    // Starting from an emptied record means that the surface can be made again in place, and that
    // a failure halfway finds only names made here or zeros.
    HostSurface_Destroy(surface);
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    glGenFramebuffers(1, &surface->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer);
    glGenRenderbuffers(1, &surface->colour);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->colour);
    if (depthFormat != D3DFMT_UNKNOWN) {
        // A depth format without a case of its own gets 24 bits and no stencil. AttachDepthStencil
        // decides on stencil by D3DFMT_D24S8 alone, so a new packed format has to be added in both
        // places.
        const GLenum internal = depthFormat == D3DFMT_D16     ? GL_DEPTH_COMPONENT16
                                : depthFormat == D3DFMT_D32   ? GL_DEPTH_COMPONENT32F
                                : depthFormat == D3DFMT_D24S8 ? GL_DEPTH24_STENCIL8
                                                              : GL_DEPTH_COMPONENT24;
        AttachDepthStencil(surface, depthFormat, internal, samples, width, height);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A multisampled buffer cannot be read or copied at another size directly. This second
    // framebuffer with one sample per pixel receives the resolved picture in
    // HostSurface_ReadFramebuffer.
    if (complete && samples > 0) {
        glGenFramebuffers(1, &surface->resolveFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, surface->resolveFramebuffer);
        glGenRenderbuffers(1, &surface->resolveColour);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->resolveColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->resolveColour);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // A failure leaves an empty record instead of a half-made surface. On success one of the new
    // framebuffers stays bound, so the caller must bind its targets again before it draws.
    if (!complete)
        HostSurface_Destroy(surface);
    return complete;
}

// Wraps a texture's top level as a target. The surface only borrows the texture:
// HostSurface_Destroy deletes the framebuffer and the depth buffer but leaves the texture to its
// owner. The sample count stays 0, so the surface is read through its own framebuffer.
bool HostSurface_CreateForTexture(HostSurface* surface, GLuint texture, int width, int height, uint32_t depthFormat)
{
    HostSurface_Destroy(surface);
    surface->width = width;
    surface->height = height;
    surface->colourTexture = texture;
    glGenFramebuffers(1, &surface->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (depthFormat != D3DFMT_UNKNOWN)
        AttachDepthStencil(surface, depthFormat,
                           depthFormat == D3DFMT_D24S8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, 0, width, height);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete)
        HostSurface_Destroy(surface);
    return complete;
}

// OpenGL ignores the name 0 in these deletions, so empty, partly made and window surfaces can all
// be passed. Resetting the record also drops clears still owed, which have no pixels left to
// reach.
void HostSurface_Destroy(HostSurface* surface)
{
    GLuint framebuffers[2] = {surface->framebuffer, surface->resolveFramebuffer};
    GLuint renderbuffers[3] = {surface->colour, surface->depthStencil, surface->resolveColour};
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(3, renderbuffers);
    *surface = HostSurface{};
}

bool HostSurface_HasDepth(const HostSurface* surface)
{
    // The window's depth has no renderbuffer name, which is why it needs a flag of its own.
    return surface->depthStencil != 0 || surface->windowDepth;
}

GLuint HostSurface_ReadFramebuffer(HostSurface* surface)
{
    // Gives a framebuffer with one sample per pixel to read from: the surface's own (0 for the
    // window), or the resolved copy. The resolve changes the read and draw bindings, so callers
    // bind the device's targets again when they are done. An owed colour clear must be settled
    // before this, or old pixels are resolved.
    if (surface->samples == 0)
        return surface->framebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->resolveFramebuffer);
    glBlitFramebuffer(0, 0, surface->width, surface->height, 0, 0, surface->width, surface->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return surface->resolveFramebuffer;
}

// ---------------------------------------------------------------------------
// Creation, reset and release.

int32_t HostDevice_CheckParameters(const HostDirect3D::Impl* direct3d, const HostPresentParameters& parameters)
{
    (void)direct3d;
    // The fault switches make a request fail on demand, so that a caller's fallback to other
    // parameters can be exercised.
    const HostDeviceFaults& faults = g_hostDeviceFaults;
    if (faults.refuseAll)
        return D3DERR_NOTAVAILABLE;
    if (parameters.swapEffect == D3DSWAPEFFECT_FLIPEX && faults.refuseFlipEx)
        return D3DERR_INVALIDCALL;
    if (parameters.enableAutoDepthStencil && parameters.autoDepthStencilFormat == D3DFMT_D24S8 && faults.refuseD24S8)
        return D3DERR_NOTAVAILABLE;
    // The back buffer holds 8 bits a channel whichever of these is named, so the formats accepted
    // are the 32-bit ones and the unknown format, which leaves the choice to the device.
    if (parameters.backBufferFormat != D3DFMT_A8R8G8B8 && parameters.backBufferFormat != D3DFMT_X8R8G8B8 &&
        parameters.backBufferFormat != D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

int32_t HostDevice_Create(HostDirect3D* direct3d, HostWindow* window, HostPresentParameters* parameters,
                          HostDevice** out)
{
    auto* device = new HostDevice;
    device->impl = new HostDevice::Impl;
    HostDevice::Impl* d = device->impl;
    d->direct3d = direct3d;
    d->window = window;
    // The size has to be settled before the parameters are copied, since the back buffer is made
    // from the copy.
    ResolveBackBufferSize(window, parameters);
    d->parameters = *parameters;
    MakeCurrent(d);
    // If the back buffer fails, the draw state is never created, yet HostDraw_Destroy still runs
    // on it and has to cope with that. The caller's out pointer is written only on success.
    if (!MakeBackBuffer(d) || !HostDraw_Create(&d->draw)) {
        HostSurface_Destroy(&d->backBuffer);
        HostDraw_Destroy(&d->draw);
        delete d;
        delete device;
        return D3DERR_NOTAVAILABLE;
    }
    SetSwapInterval(d->parameters);
    Host_SetFullscreen(window, !d->parameters.windowed);
    // Comes after the back buffer is made, because it binds that buffer as target 0 and sets the
    // viewport from its size.
    HostDevice_ResetState(d);
    *out = device;
    return D3D_OK;
}

void HostDevice::AddRef()
{
    ++impl->references;
}

uint32_t HostDevice::Release()
{
    // Earlier releases only report the count that is left; the last one returns 0 after the device
    // is gone.
    if (--impl->references > 0)
        return impl->references;
    // The deletions below need this device's context, and they read impl, so both deletes come
    // last.
    MakeCurrent(impl);
    ForgetFrameFences(impl);
    HostDevice_ReleaseResources(impl);
    HostShaders_ReleaseAll(impl);
    HostDraw_Destroy(&impl->draw);
    HostSurface_Destroy(&impl->backBuffer);
    // The context lives on after the device, so it is handed back with the window's framebuffer
    // bound and OpenGL's default clip origin.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SetUpperLeftClip(impl, false);
    impl->direct3d->impl->device = nullptr;
    delete impl;
    delete this;
    return 0;
}

int32_t HostDevice::TestCooperativeLevel()
{
    HostDeviceFaults& faults = g_hostDeviceFaults;
    // Each call uses up one lost frame. With lostFrames at 2 and needsReset set, the first two
    // calls answer D3DERR_DEVICELOST, and the following ones D3DERR_DEVICENOTRESET until a Reset
    // succeeds.
    if (faults.lostFrames > 0) {
        --faults.lostFrames;
        return D3DERR_DEVICELOST;
    }
    return faults.needsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

int32_t HostDevice::Reset(HostPresentParameters* parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    // Checked before anything is touched, so refused parameters leave the device as it was.
    int32_t result = HostDevice_CheckParameters(impl->direct3d->impl, *parameters);
    if (result != D3D_OK)
        return result;
    MakeCurrent(impl);
    // The window changes mode before the size is resolved, so that a back buffer of size 0 takes
    // the client area of the new mode.
    if (!parameters->windowed)
        Host_SetFullscreen(impl->window, true);
    else
        Host_SetFullscreen(impl->window, false);
    ResolveBackBufferSize(impl->window, parameters);
    impl->parameters = *parameters;
    // A scene open at the reset is dropped, and the next BeginScene is accepted.
    impl->inScene = false;
    if (!MakeBackBuffer(impl))
        return D3DERR_OUTOFVIDEOMEMORY;
    SetSwapInterval(impl->parameters);
    HostDevice_ResetState(impl);
    g_hostDeviceFaults.needsReset = false;
    return D3D_OK;
}

// Default device state, as a new or reset device has it.
void HostDevice_ResetState(HostDevice::Impl* device)
{
    uint32_t* rs = device->renderStates;
    // The states not named below start at 0, among them blending, the alpha test, fog and the
    // stencil test.
    std::memset(rs, 0, sizeof device->renderStates);
    // Depth testing starts on only when the device was given a depth buffer of its own.
    rs[D3DRS_ZENABLE] = device->parameters.enableAutoDepthStencil ? 1 : 0;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = 2;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = 0x3F800000; // 1.0f
    rs[D3DRS_FOGDENSITY] = 0x3F800000;
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_FOGTABLEMODE] = rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    // Pushing the whole table makes the context agree with it whatever was set before. Grouped
    // states such as the blend factors are sent several times, which does no harm, and states
    // without an OpenGL counterpart do nothing.
    for (uint32_t state = 0; state < HOST_RENDERSTATE_COUNT; ++state)
        HostDevice_ApplyRenderState(device, state);
    for (uint32_t stage = 0; stage < HOST_TEXTURE_STAGES; ++stage) {
        uint32_t* ss = device->samplerStates[stage];
        std::fill(ss, ss + HOST_SAMPLERSTATE_COUNT, 0u);
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        // Only the sampler states with a default set here are carried over; the mipmap filter
        // stays in the table.
        for (uint32_t type : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER})
            HostDevice_ApplySamplerState(device, stage, type);
        device->textures[stage] = nullptr;
    }
    // These defaults take alpha from the texture alone, so StatesCopyTexels is false on a fresh
    // device: the caller has to select modulation with the diffuse colour for both colour and
    // alpha first.
    uint32_t* ts = device->stageStates;
    ts[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    device->stream = nullptr;
    device->streamOffset = device->streamStride = 0;
    // The winding is fixed here, and the cull mode later picks the front or the back faces instead
    // of changing it.
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    for (auto& transform : device->transforms)
        std::memcpy(transform, kIdentity, sizeof kIdentity);
    device->fvf = 0;
    // Pointers to surfaces from before the reset are dropped, and the back buffer, which keeps its
    // address, becomes target 0 again. The final binding depends on this.
    std::fill(std::begin(device->targets), std::end(device->targets), nullptr);
    device->targets[0] = &device->backBuffer;
    device->depthStencil = &device->backBuffer;
    BindTarget(device, &device->backBuffer);
}

// ---------------------------------------------------------------------------
// Scenes and presentation.

int32_t HostDevice::BeginScene()
{
    // Scenes do not nest: a second BeginScene, or an EndScene without a scene, is refused and
    // leaves the flag as it was.
    if (impl->inScene)
        return D3DERR_INVALIDCALL;
    impl->inScene = true;
    return D3D_OK;
}

int32_t HostDevice::EndScene()
{
    if (!impl->inScene)
        return D3DERR_INVALIDCALL;
    impl->inScene = false;
    return D3D_OK;
}

int32_t HostDevice::Present()
{
    if (!Host_IsWindow(impl->window))
        return D3DERR_INVALIDCALL;
    MakeCurrent(impl);
    HostSurface* back = &impl->backBuffer;
    // A frame that was cleared but never drawn has only an owed clear, so it must reach the pixels
    // before they are copied or swapped.
    HostDevice_SettleColourClear(impl, back);
    // A back buffer that is the window's framebuffer is already what the swap shows. Any other is
    // resolved if it has samples, then copied across.
    if (!back->window) {
        GLuint source = HostSurface_ReadFramebuffer(back);
        int drawWidth = 0, drawHeight = 0;
        SDL_GL_GetDrawableSize(Host_SDLWindow(impl->window), &drawWidth, &drawHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test would clip the copy as it clips drawing.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // At equal sizes nearest sampling copies each pixel exactly; linear sampling is kept for
        // when the picture is stretched to the window.
        bool sameSize = drawWidth == back->width && drawHeight == back->height;
        // The back buffer is stored top row first; the window's rows run upwards.
        glBlitFramebuffer(0, 0, back->width, back->height, 0, drawHeight, drawWidth, 0, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(Host_SDLWindow(impl->window));
    ++impl->presents;
    // Runs after the swap, so that the new fence marks the end of everything this frame asked for.
    BoundFrameLatency(impl);
    // The copy left other framebuffers bound and the colour mask open; the next draw expects the
    // device's targets and its own mask.
    HostDevice_BindTargets(impl);
    HostDevice_ApplyRenderState(impl, D3DRS_COLORWRITEENABLE);
    return D3D_OK;
}

int32_t HostDevice::GetRasterStatus(HostRasterStatus* status)
{
    if (!status)
        return D3DERR_INVALIDCALL;
    // The swap interval does the waiting under OpenGL; report the blank.
    *status = HostRasterStatus{true, 0};
    return D3D_OK;
}

int32_t HostDevice::GetDeviceCaps(HostCaps* caps)
{
    return impl->direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
}

// ---------------------------------------------------------------------------
// Clears, viewport, transforms and render states.

int32_t HostDevice::Clear(uint32_t count, const HostClearRect* rects, uint32_t flags, uint32_t colour, float z,
                          uint32_t stencil)
{
    HostSurface* target = impl->targets[0];
    if (!target || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    // Channels that target 0 lacks are left out of the mask without an error, so asking for
    // stencil on a surface without it still clears the rest.
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) && HostSurface_HasDepth(target))
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) && target->hasStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    // A depth clear that cannot be owed first settles the one that is. With depth 1 owed
    // everywhere and a rectangle now cleared to 0.5, the whole buffer gets 1 here and the
    // rectangle gets 0.5 below; in the other order the 0.5 would be lost.
    if (const GLbitfield depthBits = mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) {
        if (OweDepthClear(impl, count, depthBits, z, stencil))
            mask &= ~depthBits;
        else
            SettleDepthStencil(impl);
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        // A full clear of one plain target is only noted down, and a newer one replaces it without
        // touching pixels. CopyTextureToTarget can even pass the debt on. Whatever reads or draws
        // the surface must settle it first.
        if (target->samples == 0 && !CombinedTargets(impl) && ClearsWholeTarget(impl, count)) {
            target->colourClearOwed = true;
            target->owedColour = colour;
            mask &= ~GL_COLOR_BUFFER_BIT;
        } else {
            // Through the combined framebuffer a clear reaches every target bound.
            for (HostSurface* bound : impl->targets)
                HostDevice_SettleColourClear(impl, bound);
        }
    }
    // Everything asked for was owed or had no channel to go to.
    if (mask == 0)
        return D3D_OK;
    SetClearColour(colour);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil));
    // A clear writes every channel, whatever the write masks say.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    // glClear ignores the viewport, so the scissor rectangle is what confines it.
    glEnable(GL_SCISSOR_TEST);
    const HostViewport& v = impl->viewport;
    HostClearRect whole{static_cast<int32_t>(v.x), static_cast<int32_t>(v.y), static_cast<int32_t>(v.x + v.width),
                        static_cast<int32_t>(v.y + v.height)};
    // A count of 0 still makes one pass, with the viewport as its rectangle. Otherwise each
    // rectangle is cut to the viewport: in one 640 wide, a rectangle from 600 to 700 clears 600 to
    // 640.
    for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
        HostClearRect r = whole;
        if (count > 0) {
            r.x1 = std::max(r.x1, rects[i].x1);
            r.y1 = std::max(r.y1, rects[i].y1);
            r.x2 = std::min(r.x2, rects[i].x2);
            r.y2 = std::min(r.y2, rects[i].y2);
        }
        // A rectangle outside the viewport comes out empty or inverted, and a negative scissor
        // size would be an OpenGL error.
        if (r.x2 <= r.x1 || r.y2 <= r.y1)
            continue;
        // For the window the lower edge becomes the start: with a height of 480, rows 10 to 30
        // from the top begin at OpenGL row 450 and are 20 high.
        glScissor(r.x1, target->window ? target->height - r.y2 : r.y1, r.x2 - r.x1, r.y2 - r.y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    // The masks opened for the clear go back to the stored states, or later draws would write
    // channels that the caller had closed.
    HostDevice_ApplyRenderState(impl, D3DRS_COLORWRITEENABLE);
    HostDevice_ApplyRenderState(impl, D3DRS_ZWRITEENABLE);
    HostDevice_ApplyRenderState(impl, D3DRS_STENCILWRITEMASK);
    return D3D_OK;
}

int32_t HostDevice::SetViewport(const HostViewport& viewport)
{
    HostSurface* target = impl->targets[0];
    // An empty viewport or one reaching past the target is refused, and the old one stays in
    // force.
    if (!target || viewport.width == 0 || viewport.height == 0 ||
        viewport.x + viewport.width > static_cast<uint32_t>(target->width) ||
        viewport.y + viewport.height > static_cast<uint32_t>(target->height))
        return D3DERR_INVALIDCALL;
    // Kept with y counted from the top, which GetViewport, Clear and the whole-target test rely
    // on; the turn for the window is made only when it is applied.
    impl->viewport = viewport;
    ApplyViewport(impl);
    return D3D_OK;
}

int32_t HostDevice::GetViewport(HostViewport* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = impl->viewport;
    return D3D_OK;
}

int32_t HostDevice::SetTransform(uint32_t state, const float matrix[16])
{
    int index = TransformIndex(state);
    if (index < 0 || !matrix)
        return D3DERR_INVALIDCALL;
    // The matrix is only stored, in the caller's element order; no OpenGL state changes here.
    std::memcpy(impl->transforms[index], matrix, sizeof impl->transforms[index]);
    return D3D_OK;
}

int32_t HostDevice::GetTransform(uint32_t state, float matrix[16])
{
    int index = TransformIndex(state);
    if (index < 0 || !matrix)
        return D3DERR_INVALIDCALL;
    std::memcpy(matrix, impl->transforms[index], sizeof impl->transforms[index]);
    return D3D_OK;
}

int32_t HostDevice::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= HOST_RENDERSTATE_COUNT)
        return D3DERR_INVALIDCALL;
    // The value is stored first because applying it reads the table. States OpenGL has no setting
    // for are kept all the same and can be read back.
    impl->renderStates[state] = value;
    HostDevice_ApplyRenderState(impl, state);
    return D3D_OK;
}

int32_t HostDevice::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= HOST_RENDERSTATE_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = impl->renderStates[state];
    return D3D_OK;
}

// Carries a render state over to OpenGL; the alpha test is applied by the
// draw itself, fog and lighting by the shaders that use them.
void HostDevice_ApplyRenderState(HostDevice::Impl* device, uint32_t state)
{
    // Takes its values from the table, not from an argument. That lets clears and copies change a
    // mask for a moment and restore it by applying the state again.
    const uint32_t* rs = device->renderStates;
    switch (state) {
    case D3DRS_ZENABLE: Enable(GL_DEPTH_TEST, rs[state] != 0); break;
    case D3DRS_ZWRITEENABLE: glDepthMask(rs[state] ? GL_TRUE : GL_FALSE); break;
    case D3DRS_ZFUNC: glDepthFunc(CompareFunction(rs[state])); break;
    case D3DRS_ALPHABLENDENABLE: Enable(GL_BLEND, rs[state] != 0); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA: ApplyBlendFunction(rs); break;
    case D3DRS_CULLMODE:
        // Direct3D's clockwise on a y-down target is OpenGL's counter-clockwise
        // on these top-row-first targets.
        Enable(GL_CULL_FACE, rs[state] == D3DCULL_CW || rs[state] == D3DCULL_CCW);
        // With counter-clockwise as the front face, removing Direct3D's clockwise faces means
        // removing OpenGL's front. When culling is off the face chosen here has no effect.
        glCullFace(rs[state] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        break;
    case D3DRS_FILLMODE:
        glPolygonMode(GL_FRONT_AND_BACK, rs[state] == D3DFILL_POINT       ? GL_POINT
                                         : rs[state] == D3DFILL_WIREFRAME ? GL_LINE
                                                                          : GL_FILL);
        break;
    case D3DRS_COLORWRITEENABLE:
        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a value of 7 writes the colour
        // and leaves alpha alone.
        glColorMask((rs[state] & 1) != 0, (rs[state] & 2) != 0, (rs[state] & 4) != 0, (rs[state] & 8) != 0);
        break;
    case D3DRS_STENCILENABLE: Enable(GL_STENCIL_TEST, rs[state] != 0); break;
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
        // Comparison, reference and mask go over in one call, so a change to one sends the stored
        // values of the other two along.
        glStencilFunc(CompareFunction(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                      rs[D3DRS_STENCILMASK]);
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
        glStencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                    StencilOperation(rs[D3DRS_STENCILPASS]));
        break;
    case D3DRS_STENCILWRITEMASK: glStencilMask(rs[state]); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Render targets.

HostSurface* HostDevice::GetBackBuffer()
{
    // Points into the device itself: it stays valid across a Reset, though size and contents may
    // change, and ends with the last Release.
    return &impl->backBuffer;
}

bool HostDevice::BackBufferIsWindow() const
{
    return impl->backBuffer.window;
}

HostSurface* HostDevice::GetRenderTarget(uint32_t index)
{
    return index < 4 ? impl->targets[index] : nullptr;
}

int32_t HostDevice::SetRenderTarget(uint32_t index, HostSurface* surface)
{
    // Targets 1 to 3 may be taken away with null, but target 0 must exist, since viewport, clears
    // and depth all come from it.
    if (index >= 4 || (index == 0 && !surface))
        return D3DERR_INVALIDCALL;
    // The clamp keeps target 0 usable even if the driver's limit was read as 0. With a limit of 2,
    // indices 2 and 3 are refused.
    if (index >= static_cast<uint32_t>(std::clamp(impl->direct3d->impl->maxDrawBuffers, 1, 4)))
        return D3DERR_INVALIDCALL;
    impl->targets[index] = surface;
    // Depth travels with target 0, and only a change of that target resets the viewport; the
    // others are added beside it with the viewport kept.
    if (index == 0) {
        impl->depthStencil = HostSurface_HasDepth(surface) ? surface : nullptr;
        BindTarget(impl, surface);
    } else {
        HostDevice_BindTargets(impl);
    }
    return D3D_OK;
}

void HostDevice_PrepareDepthStencil(HostDevice::Impl* device)
{
    const uint32_t* rs = device->renderStates;
    // With both tests off, a draw neither reads nor writes depth or stencil, so the owed clear can
    // wait and may yet be replaced by a newer one.
    if (!rs[D3DRS_ZENABLE] && !rs[D3DRS_STENCILENABLE])
        return;
    SettleDepthStencil(device);
}

void HostDevice_SettleColourClear(HostDevice::Impl* device, HostSurface* surface)
{
    // Null and surfaces that owe nothing are accepted, so callers can pass every target slot
    // without a test.
    if (!surface || !surface->colourClearOwed)
        return;
    surface->colourClearOwed = false;
    // The surface's own framebuffer (0 for the window's), drawing to its one colour buffer.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->framebuffer);
    SetClearColour(surface->owedColour);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    HostDevice_ApplyRenderState(device, D3DRS_COLORWRITEENABLE);
    // Only when the surface is target 0, drawn through its own framebuffer, is the right one still
    // bound after the clear.
    if (device->targets[0] != surface || CombinedTargets(device))
        HostDevice_BindTargets(device);
}

void HostDevice_SettleDrawnClears(HostDevice::Impl* device)
{
    // Meant for just before a draw: the targets must hold their clears before anything is blended
    // over them, and a texture whose surface owes one would otherwise be sampled with its old
    // texels.
    for (HostSurface* target : device->targets)
        HostDevice_SettleColourClear(device, target);
    for (HostTexture* texture : device->textures)
        if (texture && texture->impl->surfaceMade)
            HostDevice_SettleColourClear(device, &texture->impl->surface);
}

HostSurface* HostDevice::GetDepthStencilSurface()
{
    return impl->depthStencil;
}

int32_t HostDevice::SetDepthStencilSurface(HostSurface* surface)
{
    impl->depthStencil = surface;
    return D3D_OK;
}

void HostDevice_BindTargets(HostDevice::Impl* device)
{
    HostSurface* first = device->targets[0];
    if (!first)
        return;
    bool several = device->targets[1] || device->targets[2] || device->targets[3];
    // The window's framebuffer takes no other targets beside it: with the
    // back buffer as target 0, only it is drawn.
    if (!several || first->window) {
        glBindFramebuffer(GL_FRAMEBUFFER, first->framebuffer);
        // The draw buffer is named on every binding, because the window's colour buffer and an
        // attachment have different names.
        glDrawBuffer(first->window ? GL_BACK : GL_COLOR_ATTACHMENT0);
        SetUpperLeftClip(device, first->window);
        ApplyViewport(device);
        return;
    }
    SetUpperLeftClip(device, false);
    ApplyViewport(device);
    // Targets 1 to 3 beside target 0 in one framebuffer, target 0's depth buffer included.
    GLuint& combined = device->draw.targetFramebuffer;
    // One framebuffer is made on first need and reused for every combination. It remembers its
    // attachments between uses, so each slot below is either set anew or emptied.
    if (!combined)
        glGenFramebuffers(1, &combined);
    glBindFramebuffer(GL_FRAMEBUFFER, combined);
    GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (int i = 0; i < 4; ++i) {
        HostSurface* t = device->targets[i];
        GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        if (t && t->colourTexture) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, t->colourTexture, 0);
        } else if (t) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, t->colour);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        }
        // An output keeps its slot number even with gaps: with targets 0 and 2 set, the list is
        // attachment 0, none, attachment 2, none, and shader output 2 still reaches target 2.
        if (t)
            buffers[i] = attachment;
    }
    // Both depth points are emptied first; otherwise going from a target with stencil to one
    // without would leave the old stencil attached.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (first->depthStencil)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  first->hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, first->depthStencil);
    glDrawBuffers(4, buffers);
}

namespace {

// Whether the device's states pass a white, opaque draw of a texture's texels
// through unchanged.
bool StatesCopyTexels(const HostDevice::Impl* device)
{
    const uint32_t* rs = device->renderStates;
    const uint32_t* ts = device->stageStates;
    // Modulating with white and opaque multiplies each texel by 1. Any shader, blend, test, fog,
    // lighting or closed channel could alter or drop a texel, so each has to be off.
    const bool modulates = ts[D3DTSS_COLOROP] == D3DTOP_MODULATE && ts[D3DTSS_ALPHAOP] == D3DTOP_MODULATE &&
                           ts[D3DTSS_COLORARG1] == D3DTA_TEXTURE && ts[D3DTSS_ALPHAARG1] == D3DTA_TEXTURE &&
                           ts[D3DTSS_COLORARG2] == D3DTA_DIFFUSE && ts[D3DTSS_ALPHAARG2] == D3DTA_DIFFUSE;
    return modulates && !device->vertexShader && !device->pixelShader && !rs[D3DRS_ALPHABLENDENABLE] &&
           !rs[D3DRS_ALPHATESTENABLE] && !rs[D3DRS_FOGENABLE] && !rs[D3DRS_LIGHTING] && !rs[D3DRS_ZENABLE] &&
           !rs[D3DRS_STENCILENABLE] && (rs[D3DRS_COLORWRITEENABLE] & 0xF) == 0xF;
}

} // namespace

int32_t HostDevice::CopyTextureToTarget(HostTexture* source)
{
    HostSurface* target = impl->targets[0];
    // Every refusal in this method comes before the target is touched, so after D3DERR_INVALIDCALL
    // the caller can still draw the texture the ordinary way.
    if (!source || !source->impl->device || !target || target->samples > 0 ||
        source->impl->format != D3DFMT_A8R8G8B8 || !(source->impl->usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    HostSurface* surface = source->GetSurface();
    const int width = target->width, height = target->height;
    const HostViewport& v = impl->viewport;
    // The copy stands in for a draw over the full target at one texel per pixel, so the sizes must
    // match, the viewport must cover everything and no other target may be set.
    if (!surface || surface == target || surface->samples > 0 || surface->width != width ||
        surface->height != height || v.x != 0 || v.y != 0 || v.width != uint32_t(width) ||
        v.height != uint32_t(height) || impl->targets[1] || impl->targets[2] || impl->targets[3] ||
        !StatesCopyTexels(impl))
        return D3DERR_INVALIDCALL;
    // The copy writes every channel of every pixel: a clear owed to the target
    // is moot, and one owed to the source is owed to the target in its place,
    // leaving both surfaces unrasterized.
    target->colourClearOwed = surface->colourClearOwed;
    target->owedColour = surface->owedColour;
    // The source's stored pixels are out of date while its clear is owed, so passing the colour on
    // is the whole copy.
    if (surface->colourClearOwed)
        return D3D_OK;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The window's rows run upwards, a texture target's downwards, as the texture's do.
    const int top = target->window ? height : 0, bottom = target->window ? 0 : height;
    glBlitFramebuffer(0, 0, width, height, 0, top, width, bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    HostDevice_BindTargets(impl);
    return D3D_OK;
}

int32_t HostDevice::ReadSurfacePixels(HostSurface* surface, int x, int y, int width, int height, uint32_t* out)
{
    // The rectangle has to lie wholly inside the surface, and out needs room for width × height
    // pixels.
    if (!surface || !out || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > surface->width ||
        y + height > surface->height)
        return D3DERR_INVALIDCALL;
    // The owed clear has to be in the pixels before they are resolved or read.
    HostDevice_SettleColourClear(impl, surface);
    GLuint source = HostSurface_ReadFramebuffer(surface);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(surface->window ? GL_BACK : GL_COLOR_ATTACHMENT0);
    // BGRA in this packed type gives words with alpha in the top byte and blue in the lowest, the
    // ARGB order that clears use. On a window 480 high, 20 rows from y 10 are read from OpenGL row
    // 450.
    glReadPixels(x, surface->window ? surface->height - y - height : y, width, height, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, out);
    // Only half the rows are visited because each step swaps a pair; with an odd height the middle
    // row is already in place.
    if (surface->window) {
        // The window's rows run upwards: turn them over.
        for (int row = 0; row < height / 2; ++row)
            std::swap_ranges(out + size_t(row) * width, out + size_t(row + 1) * width,
                             out + size_t(height - 1 - row) * width);
    }
    HostDevice_BindTargets(impl);
    return D3D_OK;
}
