#include "Graphics_API/Graphics_GPUState.h"

namespace {

// Defaults of render-state ids 0 to 35.
constexpr uint32_t kDefaults[GPUState::RENDER_STATE_COUNT] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0,
    0x3F800000u, 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6,
};

uint32_t g_wanted[GPUState::RENDER_STATE_COUNT];
bool g_hidden = true;
bool g_repeat = false;

} // namespace

void GPUState::Reset()
{
    for (int i = 0; i < RENDER_STATE_COUNT; ++i)
        g_wanted[i] = kDefaults[i];
    g_hidden = true;
    g_repeat = false;
}

void GPUState::SetRenderState(uint32_t id, uint32_t value)
{
    if (id < RENDER_STATE_COUNT)
        g_wanted[id] = value;
}

uint32_t GPUState::GetRenderState(uint32_t id)
{
    return id < RENDER_STATE_COUNT ? g_wanted[id] : 0;
}

void GPUState::ApplyAll() {}

void Graphics_SetHidden(bool on)
{
    g_hidden = on;
}

bool Graphics_GetHidden()
{
    return g_hidden;
}

void Graphics_ApplyStoredFog() {}

void Graphics_SetFogRange() {}

void Graphics_SetTextureInterpolation(bool) {}

bool Graphics_GetTextureRepeat()
{
    return g_repeat;
}

void Graphics_SetTextureRepeat(bool on)
{
    g_repeat = on;
}
