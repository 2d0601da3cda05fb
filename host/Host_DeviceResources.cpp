// Device resources: textures (with render-target surfaces), vertex buffers,
// sampler states and stage 0's texture operations.
#include "Host_DeviceInternal.h"

#include <algorithm>

namespace {

// Texture management binds on a unit no draw uses, so stage bindings stay.
constexpr GLenum kScratchUnit = GL_TEXTURE0 + 15;

// Describes how one Direct3D format maps onto OpenGL. Either bytesPerPixel or blockBytes is
// non-zero, and the upload code tests blockBytes to choose between the compressed and the plain
// calls.
struct FormatInfo {
    GLenum internal = 0, format = 0, type = 0;
    int bytesPerPixel = 0; // 0 for block-compressed formats
    int blockBytes = 0;    // bytes per 4 × 4 block when compressed
    bool opaque = false;   // alpha reads as 1
    bool single = false;   // one channel; the others read as 1
    bool colour = true;    // can be a render target
};

// Asks once and keeps the answer in a static, so the first call needs a current OpenGL context and
// its result then holds for the whole process.
bool HasS3TC()
{
    static const bool has = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    return has;
}

// Writes to info only on success. A false return means an unlisted format, or a DXT format without
// driver support, and leaves the caller's struct as it was.
bool FormatOf(uint32_t format, FormatInfo* info)
{
    FormatInfo f;
    switch (format) {
    case D3DFMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4}; break;
    case D3DFMT_X8R8G8B8:
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
        f.opaque = true;
        break;
    case D3DFMT_A4R4G4B4: f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2}; break;
    case D3DFMT_R5G6B5: f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; break;
    case D3DFMT_R16F:
        f = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
        f.single = true;
        break;
    case D3DFMT_R32F:
        f = {GL_R32F, GL_RED, GL_FLOAT, 4};
        f.single = true;
        break;
    case D3DFMT_D32:
        f = {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
        f.colour = false;
        break;
    case D3DFMT_D24S8:
        f = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4};
        f.colour = false;
        break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        if (!HasS3TC())
            return false;
        // The comparison relies on the DXT codes rising in numeric order: DXT2 shares the DXT3
        // layout and DXT4 the DXT5 layout, as each pair differs only in whether the colours are
        // premultiplied by alpha.
        f.internal = format == D3DFMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                     : format <= D3DFMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                             : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        f.blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        f.colour = false;
        break;
    default: return false;
    }
    *info = f;
    return true;
}

// Counts the levels down to 1 × 1 by halving the longer side. For 300 × 200 the side runs 300,
// 150, 75, 37, 18, 9, 4, 2, 1, which gives 9 levels.
uint32_t FullChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

// Clamps at 1 because the shorter side runs out first: at level 3 a 300 × 5 texture is 37 × 1, not
// 37 × 0.
uint32_t LevelSide(uint32_t side, uint32_t level)
{
    return std::max(1u, side >> level);
}

// The surface goes before the texture it was built on. The fields are reset so that a later look
// at them finds no texture and no surface.
void DeleteTextureObjects(HostTexture::Impl* t)
{
    HostSurface_Destroy(&t->surface);
    if (t->texture)
        glDeleteTextures(1, &t->texture);
    t->texture = 0;
    t->surfaceMade = false;
}

} // namespace

// ---------------------------------------------------------------------------
// Textures.

int32_t HostDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t pool, HostTexture** texture)
{
    (void)pool; // OpenGL keeps every texture; the pools only matter to Direct3D
    // The out pointer is cleared before the other checks, so a caller sees null after any later
    // failure.
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const uint32_t limit = static_cast<uint32_t>(impl->direct3d->impl->maxTextureSize);
    FormatInfo f;
    if (width == 0 || height == 0 || width > limit || height > limit)
        return D3DERR_INVALIDCALL;
    if (!FormatOf(format, &f))
        return D3DERR_NOTAVAILABLE;
    bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (renderTarget && !f.colour)
        return D3DERR_INVALIDCALL;
    // A count of 0 asks for the full chain, and a larger count than the chain has is cut down to
    // it: 12 levels for 300 × 200 become 9. A render target ends up with one level whatever was
    // asked.
    uint32_t full = FullChain(width, height);
    levels = (levels == 0 || levels > full) ? full : levels;
    if (renderTarget)
        levels = 1;
    // A render target of 32-bit colour takes the base format: the driver then
    // stores it in the byte order of its uploads (blue first), the window's
    // own order, so the copy of a target to the window moves bytes instead of
    // shading every pixel.
    if (renderTarget && f.internal == GL_RGBA8)
        f.internal = GL_RGBA;

    auto* t = new HostTexture::Impl;
    t->device = impl;
    t->width = width;
    t->height = height;
    t->levels = levels;
    t->format = format;
    t->usage = usage;
    glActiveTexture(kScratchUnit);
    glGenTextures(1, &t->texture);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    // Empties the queue of errors left by earlier calls, so that the check after the allocation
    // reports only what this texture caused.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (uint32_t level = 0; level < levels; ++level) {
        GLsizei w = GLsizei(LevelSide(width, level)), h = GLsizei(LevelSide(height, level));
        // Compressed sizes count whole blocks, with partial ones rounded up. A 10 × 6 level in
        // DXT1 takes 3 × 2 blocks of 8 bytes, 48 in all.
        if (f.blockBytes)
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), f.internal, w, h, 0,
                                   ((w + 3) / 4) * ((h + 3) / 4) * f.blockBytes, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internal), w, h, 0, f.format, f.type, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // OpenGL's default maximum level is far above a short chain, and a texture with missing levels
    // counts as incomplete when sampled with a mip filter. This limits the range to the levels
    // allocated above.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    // The storage still has an alpha channel that uploads fill with the unused X byte. The swizzle
    // makes shaders read 1 instead.
    if (f.opaque)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    if (f.single) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    bool ok = glGetError() == GL_NO_ERROR;
    if (ok && renderTarget) {
        // The target's depth buffer follows the device's automatic depth format when that is
        // enabled, and otherwise falls back to D24S8.
        uint32_t depth = impl->parameters.enableAutoDepthStencil ? impl->parameters.autoDepthStencilFormat
                                                                 : uint32_t(D3DFMT_D24S8);
        ok = HostSurface_CreateForTexture(&t->surface, t->texture, int(width), int(height), depth);
        t->surfaceMade = ok;
        if (ok) {
            // A new target starts transparent black.
            glDisable(GL_SCISSOR_TEST);
            // glClear obeys the write masks, so all of them are opened first. The loop after the
            // clear then puts the device's own masks back from its stored render states.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glStencilMask(0xFFFFFFFFu);
            glClearColor(0, 0, 0, 0);
            glClearDepth(1.0);
            glClearStencil(0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            for (uint32_t state : {D3DRS_COLORWRITEENABLE, D3DRS_ZWRITEENABLE, D3DRS_STENCILWRITEMASK})
                HostDevice_ApplyRenderState(impl, state);
        }
        // Creating the surface moves the framebuffer binding away from the device's current
        // targets, so they are bound again whether or not it succeeded.
        HostDevice_BindTargets(impl);
    }
    if (!ok) {
        DeleteTextureObjects(t);
        delete t;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    auto* result = new HostTexture;
    result->impl = t;
    // Registration lets HostDevice_ReleaseResources find the texture if the device goes first.
    impl->liveTextures.insert(result);
    *texture = result;
    return D3D_OK;
}

void HostTexture::AddRef()
{
    ++impl->references;
}

// Returns the references that remain. The last one unhooks the texture from the device before its
// OpenGL objects are deleted, because the device compares against the address of the surface
// inside impl. With the device already gone, only the memory is left to free.
uint32_t HostTexture::Release()
{
    if (--impl->references > 0)
        return impl->references;
    if (impl->device) {
        HostDevice_ForgetTexture(impl->device, this);
        impl->device->liveTextures.erase(this);
        DeleteTextureObjects(impl);
    }
    delete impl;
    delete this;
    return 0;
}

uint32_t HostTexture::GetWidth() const
{
    return impl->width;
}

uint32_t HostTexture::GetHeight() const
{
    return impl->height;
}

uint32_t HostTexture::GetLevelCount() const
{
    return impl->levels;
}

uint32_t HostTexture::GetFormat() const
{
    return impl->format;
}

// Reports the usage given at creation, so a plain texture stays false even after GetSurface has
// made a surface for it.
bool HostTexture::IsRenderTarget() const
{
    return (impl->usage & D3DUSAGE_RENDERTARGET) != 0;
}

// Uploads one rectangle of a level. The arguments are checked against that level's own size, not
// the size of level 0.
int32_t HostTexture::Update(uint32_t level, int x, int y, int width, int height, const void* bytes, int pitch)
{
    FormatInfo f;
    if (!impl->device || !bytes || level >= impl->levels || !FormatOf(impl->format, &f))
        return D3DERR_INVALIDCALL;
    const int levelWidth = int(LevelSide(impl->width, level)), levelHeight = int(LevelSide(impl->height, level));
    // Subtracting x from the level's width, instead of adding x to width, keeps huge arguments
    // from overflowing. On a level 32 wide, x = 24 accepts a width of 8 and rejects 9.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > levelWidth - x || height > levelHeight - y)
        return D3DERR_INVALIDCALL;
    // The upload writes into what an owed clear would have left.
    if (level == 0 && impl->surfaceMade)
        HostDevice_SettleColourClear(impl->device, &impl->surface);
    glActiveTexture(kScratchUnit);
    glBindTexture(GL_TEXTURE_2D, impl->texture);
    if (f.blockBytes) {
        // Compressed data can be replaced only in whole blocks, so the corner must lie on a
        // multiple of 4.
        if (x % 4 || y % 4)
            return D3DERR_INVALIDCALL;
        // The pitch plays no part here: rows of blocks are read back to back. An 8 × 8 area in
        // DXT5 takes 2 × 2 × 16 = 64 bytes.
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), x, y, width, height, f.internal,
                                  ((width + 3) / 4) * ((height + 3) / 4) * f.blockBytes, bytes);
        return D3D_OK;
    }
    // OpenGL takes the row length in pixels, so the pitch must divide evenly. In R5G6B5 a pitch of
    // 24 bytes becomes 12 pixels, enough for a width of up to 12.
    if (pitch < width * f.bytesPerPixel || pitch % f.bytesPerPixel)
        return D3DERR_INVALIDCALL;
    // With the default alignment of 4, OpenGL would step 24 bytes for a row of 11 two-byte pixels
    // although the pitch is 22. An alignment of 1 makes the step equal the pitch.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / f.bytesPerPixel);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), x, y, width, height, f.format, f.type, bytes);
    // These are context-wide settings, so both return to OpenGL's defaults for whatever uploads
    // next.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return D3D_OK;
}

// Makes the surface on first request for a texture that wasn't created as a render target, and
// without a depth buffer, hence D3DFMT_UNKNOWN. It returns null for depth and compressed formats.
// The texture owns the surface, so the pointer is good only as long as the texture.
HostSurface* HostTexture::GetSurface()
{
    if (!impl->device)
        return nullptr;
    if (!impl->surfaceMade) {
        FormatInfo f;
        if (!FormatOf(impl->format, &f) || !f.colour)
            return nullptr;
        impl->surfaceMade = HostSurface_CreateForTexture(&impl->surface, impl->texture, int(impl->width),
                                                         int(impl->height), D3DFMT_UNKNOWN);
        HostDevice_BindTargets(impl->device);
        if (!impl->surfaceMade)
            return nullptr;
    }
    return &impl->surface;
}

// Hands out the same object as GetSurface, since one surface carries both colour and depth. It
// makes nothing itself and gives null when there is no depth part.
HostSurface* HostTexture::GetDepthStencil()
{
    return impl->surfaceMade && impl->surface.depthStencil ? &impl->surface : nullptr;
}

// Clears the device's uses of a texture about to be deleted, which matters because SetTexture
// takes no reference.
void HostDevice_ForgetTexture(HostDevice::Impl* device, HostTexture* texture)
{
    for (HostTexture*& bound : device->textures)
        if (bound == texture)
            bound = nullptr;
    HostSurface* surface = &texture->impl->surface;
    if (device->depthStencil == surface)
        device->depthStencil = nullptr;
    bool rebind = false;
    for (int i = 1; i < 4; ++i)
        if (device->targets[i] == surface) {
            device->targets[i] = nullptr;
            rebind = true;
        }
    // Target 0 falls back to the back buffer instead of becoming empty, and the depth buffer goes
    // with it, replacing whichever was set.
    if (device->targets[0] == surface) {
        device->targets[0] = &device->backBuffer;
        device->depthStencil = &device->backBuffer;
        rebind = true;
    }
    if (rebind)
        HostDevice_BindTargets(device);
}

HostTexture* HostDevice::GetTexture(uint32_t stage)
{
    return stage < HOST_TEXTURE_STAGES ? impl->textures[stage] : nullptr;
}

// Null empties the stage. A texture of another device is refused, as is one whose device has been
// released, because its device pointer is then null.
int32_t HostDevice::SetTexture(uint32_t stage, HostTexture* texture)
{
    if (stage >= HOST_TEXTURE_STAGES || (texture && texture->impl->device != impl))
        return D3DERR_INVALIDCALL;
    impl->textures[stage] = texture;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Sampler and stage states.

int32_t HostDevice::SetSamplerState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= HOST_TEXTURE_STAGES || type >= HOST_SAMPLERSTATE_COUNT)
        return D3DERR_INVALIDCALL;
    // The raw value is stored first, because the apply step reads it back from the table.
    impl->samplerStates[stage][type] = value;
    HostDevice_ApplySamplerState(impl, stage, type);
    return D3D_OK;
}

int32_t HostDevice::GetSamplerState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= HOST_TEXTURE_STAGES || type >= HOST_SAMPLERSTATE_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = impl->samplerStates[stage][type];
    return D3D_OK;
}

void HostDevice_ApplySamplerState(HostDevice::Impl* device, uint32_t stage, uint32_t type)
{
    GLuint sampler = device->draw.samplers[stage];
    const uint32_t* ss = device->samplerStates[stage];
    // Values other than clamp and mirror fall back to repeat.
    auto address = [](uint32_t value) {
        return value == D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
               : value == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                             : GL_REPEAT;
    };
    switch (type) {
    case D3DSAMP_ADDRESSU: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(ss[type])); break;
    case D3DSAMP_ADDRESSV: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(ss[type])); break;
    case D3DSAMP_MAGFILTER:
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, ss[type] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        break;
    case D3DSAMP_MINFILTER:
    // OpenGL has one minification setting where Direct3D has two states, so a change to either
    // recomputes it from both. Linear minification with a point mip filter gives
    // GL_LINEAR_MIPMAP_NEAREST.
    case D3DSAMP_MIPFILTER: {
        // Without a mip filter only level 0 is ever sampled.
        bool point = ss[D3DSAMP_MINFILTER] == D3DTEXF_POINT;
        uint32_t mip = ss[D3DSAMP_MIPFILTER];
        GLenum filter = mip == D3DTEXF_NONE    ? (point ? GL_NEAREST : GL_LINEAR)
                        : mip == D3DTEXF_POINT ? (point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST)
                                               : (point ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(filter));
        break;
    }
    default: break;
    }
}

// Stage state numbers start at 1, so 0 is rejected. Values for the other stages are accepted but
// not kept, and reading them back gives 0.
int32_t HostDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= HOST_TEXTURE_STAGES || type == 0 || type >= HOST_STAGESTATE_COUNT)
        return D3DERR_INVALIDCALL;
    // Only stage 0 takes part in the fixed-function combination.
    if (stage == 0)
        impl->stageStates[type] = value;
    return D3D_OK;
}

int32_t HostDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= HOST_TEXTURE_STAGES || type == 0 || type >= HOST_STAGESTATE_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = stage == 0 ? impl->stageStates[type] : 0;
    return D3D_OK;
}

// Deletes the OpenGL objects while leaving the wrappers to their holders. Clearing each device
// pointer tells a later Release or Update that the device is gone, so the OpenGL context must
// still be current here.
void HostDevice_ReleaseResources(HostDevice::Impl* device)
{
    for (HostTexture* texture : device->liveTextures) {
        DeleteTextureObjects(texture->impl);
        texture->impl->device = nullptr;
    }
    device->liveTextures.clear();
    for (HostVertexBuffer* buffer : device->liveBuffers) {
        glDeleteBuffers(1, &buffer->impl->buffer);
        buffer->impl->device = nullptr;
    }
    device->liveBuffers.clear();
    for (HostIndexBuffer* buffer : device->liveIndexBuffers) {
        glDeleteBuffers(1, &buffer->impl->buffer);
        buffer->impl->device = nullptr;
    }
    device->liveIndexBuffers.clear();
    if (device->draw.targetFramebuffer)
        glDeleteFramebuffers(1, &device->draw.targetFramebuffer);
    device->draw.targetFramebuffer = 0;
}
