#include "Graphics_API/Graphics_BackgroundMask.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Quad.h"
#include "Graphics_API/Graphics_Shader.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"

#include <array>
#include <vector>

namespace {

constexpr uint32_t MASK_STENCIL = 1, ALL_STENCIL_BITS = 0xFF;
// In texels of an entry's source rectangle.
constexpr float SAMPLE_REACH = 0.5f, INSET_MARGIN = 1.0f / 16;

struct BackgroundMaskState {
    std::vector<std::array<float, 8>> quads;
    bool testing = false;
};
BackgroundMaskState g_backgroundMask;

void SetStencil(uint32_t function, uint32_t pass, uint32_t writeMask)
{
    GPUState::SetRenderState(GPU_RS_STENCILENABLE, 1);
    GPUState::SetRenderState(GPU_RS_STENCILFUNC, function);
    GPUState::SetRenderState(GPU_RS_STENCILREF, MASK_STENCIL);
    GPUState::SetRenderState(GPU_RS_STENCILMASK, ALL_STENCIL_BITS);
    GPUState::SetRenderState(GPU_RS_STENCILWRITEMASK, writeMask);
    GPUState::SetRenderState(GPU_RS_STENCILFAIL, D3DSTENCILOP_KEEP);
    GPUState::SetRenderState(GPU_RS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    GPUState::SetRenderState(GPU_RS_STENCILPASS, pass);
}

} // namespace

void BackgroundMask_Add(const float corners[8])
{
    std::array<float, 8> quad;
    std::copy(corners, corners + 8, quad.begin());
    g_backgroundMask.quads.push_back(quad);
}

bool BackgroundMask_AddEntry(const TexturePageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale,
                             float yScale, float angle)
{
    const TextureSlot* page = e ? Texture_GetSlot(e->texture) : nullptr;
    if (!page || e->sourceWidth <= 0 || e->sourceHeight <= 0 || e->targetWidth <= 0 || e->targetHeight <= 0 ||
        !TextureObject_IsOpaque(page->texture, e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight))
        return false;
    // Smoothing reads the texels whose centres lie within one texel of the
    // sampled point, so a point half a texel inside the rectangle reads only
    // its own texels; the margin beyond that holds the rounding of edges
    // (1/256 pixel) and of interpolation many times over.
    const float insetX = (SAMPLE_REACH + INSET_MARGIN) * float(e->targetWidth) / float(e->sourceWidth);
    const float insetY = (SAMPLE_REACH + INSET_MARGIN) * float(e->targetHeight) / float(e->sourceHeight);
    if (2 * insetX >= float(e->targetWidth) || 2 * insetY >= float(e->targetHeight))
        return false;
    const float left = e->targetX + insetX - xOrigin, top = e->targetY + insetY - yOrigin;
    const float right = e->targetX + e->targetWidth - insetX - xOrigin;
    const float bottom = e->targetY + e->targetHeight - insetY - yOrigin;
    float corners[8];
    Quad_Corners(x, y, left * xScale, top * yScale, right * xScale, bottom * yScale, angle, QUAD_ROTATION_THRESHOLD,
                 corners);
    BackgroundMask_Add(corners);
    return true;
}

int32_t BackgroundMask_Count()
{
    return int32_t(g_backgroundMask.quads.size());
}

bool BackgroundMask_Begin()
{
    BackgroundMaskState& m = g_backgroundMask;
    // A clear that draws a quad (the manual clears) leaves the stencil as it
    // was; a shader of the script's may place and keep pixels otherwise.
    if (m.quads.empty() || !g_deviceState.device || g_deviceState.manualClears || g_deviceState.sceneDepth != 1 ||
        g_shaderState.wanted != nullptr)
        return false;
    GraphicsFlush();
    GPUState::Push();
    Device_Clear(0, 1.0f, 0, D3DCLEAR_STENCIL);
    GPUState::SetRenderState(GPU_RS_COLORWRITEENABLE, 0);
    GPUState::SetRenderState(GPU_RS_ZENABLE, 0);
    GPUState::SetRenderState(GPU_RS_ZWRITEENABLE, 0);
    GPUState::SetRenderState(GPU_RS_ALPHATESTENABLE, 0);
    SetStencil(D3DCMP_ALWAYS, D3DSTENCILOP_REPLACE, ALL_STENCIL_BITS);
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Untextured: only the stencil is written.
    for (const std::array<float, 8>& quad : m.quads)
        Quad_Write(Quad_Reserve(nullptr, white), quad.data(), 0, 0, 1, 1, white);
    GraphicsFlush();
    GPUState::Pop();
    GPUState::Push();
    SetStencil(D3DCMP_NOTEQUAL, D3DSTENCILOP_KEEP, 0);
    m.testing = true;
    return true;
}

void BackgroundMask_End()
{
    BackgroundMaskState& m = g_backgroundMask;
    if (m.testing) {
        GraphicsFlush();
        GPUState::Pop();
        m.testing = false;
    }
    m.quads.clear();
}

void BackgroundMask_Forget()
{
    g_backgroundMask.quads.clear();
}
