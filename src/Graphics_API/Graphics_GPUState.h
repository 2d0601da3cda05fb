// The render-state cache and the draw-state variables beside it, as far as
// the device's start-up, defaults and transforms use them. Wanted values are
// kept; sending them to the device is the cache's flush, not in place yet.
#pragma once

#include <cstdint>

class GPUState {
public:
    static constexpr int RENDER_STATE_COUNT = 36;
    // Every render state back to its default.
    static void Reset();
    static void SetRenderState(uint32_t id, uint32_t value);
    // The wanted value; 0 for ids above 35.
    static uint32_t GetRenderState(uint32_t id);
    // Marks every state for sending and sends the pending ones.
    static void ApplyAll();
};

// Hidden-surface removal (default on): the depth test follows it in 3-D mode.
void Graphics_SetHidden(bool on);
bool Graphics_GetHidden();
// Fog again with its stored settings (device defaults).
void Graphics_ApplyStoredFog();
// Fog start and end for the current projection (every projection change).
void Graphics_SetFogRange();
// Linear filtering on every sampler stage, and stage 0's repeat byte on every stage.
void Graphics_SetTextureInterpolation(bool on);
bool Graphics_GetTextureRepeat();
void Graphics_SetTextureRepeat(bool on);
