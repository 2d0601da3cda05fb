// The render-state cache: every render and sampler state the engine uses is
// set here as a wanted value; a flush sends only the states whose wanted value
// differs from the one last sent, render states first, each group in
// ascending order. A stack of 32 snapshots saves and restores the wanted set.
// Beside it: the draw-state operations (blend presets, fog, culling, alpha
// test, filtering and addressing) and the draw-state variables they keep.
// Main thread only.
#pragma once

#include <cstdint>

// Render-state ids of the cache (not the device's numbers).
enum : uint32_t {
    GPU_RS_ZENABLE = 1,
    GPU_RS_FILLMODE = 2,
    GPU_RS_SHADEMODE = 3,
    GPU_RS_ZWRITEENABLE = 4,
    GPU_RS_ALPHATESTENABLE = 5,
    GPU_RS_SRCBLEND = 6,
    GPU_RS_DESTBLEND = 7,
    GPU_RS_CULLMODE = 8,
    GPU_RS_ZFUNC = 9,
    GPU_RS_ALPHAREF = 10,
    GPU_RS_ALPHAFUNC = 11,
    GPU_RS_ALPHABLENDENABLE = 12,
    GPU_RS_FOGENABLE = 13,
    GPU_RS_FOGCOLOR = 15,
    GPU_RS_FOGTABLEMODE = 16,
    GPU_RS_FOGSTART = 17,
    GPU_RS_FOGEND = 18,
    GPU_RS_RANGEFOGENABLE = 20,
    GPU_RS_LIGHTING = 21,
    GPU_RS_FOGVERTEXMODE = 23,
    GPU_RS_COLORWRITEENABLE = 24,
    GPU_RS_STENCILENABLE = 25,
    GPU_RS_STENCILFAIL = 26,
    GPU_RS_STENCILZFAIL = 27,
    GPU_RS_STENCILPASS = 28,
    GPU_RS_STENCILFUNC = 29,
    GPU_RS_STENCILREF = 30,
    GPU_RS_STENCILMASK = 31,
    GPU_RS_STENCILWRITEMASK = 32,
    GPU_RS_SEPARATEALPHABLENDENABLE = 33,
    GPU_RS_SRCBLENDALPHA = 34,
    GPU_RS_DESTBLENDALPHA = 35,
};

// Sampler-state kinds of the cache (per stage 0..7).
enum : uint32_t {
    GPU_SAMP_MAGPOINT = 0, // non-zero: point filtering when magnifying
    GPU_SAMP_MINPOINT = 1, // non-zero: point filtering when minifying
    GPU_SAMP_CLAMPU = 2,   // non-zero: clamp U, else wrap
    GPU_SAMP_CLAMPV = 3,   // non-zero: clamp V, else wrap
};

struct GPUStateSnapshot {
    uint32_t render[36];
    uint32_t sampler[32];
};

class GPUState {
public:
    static constexpr int RENDER_STATE_COUNT = 36;
    static constexpr int SAMPLER_STAGE_COUNT = 8;
    static constexpr int SAMPLER_KIND_COUNT = 4;
    static constexpr int SAMPLER_STATE_COUNT = 32;
    static constexpr int STACK_SIZE = 32;

    // Render states and stage 0's sampler states back to their defaults,
    // everything marked for sending, the stack emptied, the draw-state
    // variables reset.
    static void Reset();
    static void SetRenderState(uint32_t id, uint32_t value);
    static void SetSamplerState(uint32_t stage, uint32_t kind, uint32_t value);
    // Wanted values; 0 for ids above 35, stages above 7 or kinds above 3.
    static uint32_t GetRenderState(uint32_t id);
    static uint32_t GetSamplerState(uint32_t stage, uint32_t kind);
    // Saves the wanted values; a 33rd push is refused with a log line.
    static void Push();
    // Restores the top entry (the bottom one when the stack is empty).
    static void Pop();
    // Sends the pending states (the batcher's flush and ApplyAll only).
    static void Flush();
    // Marks every state for sending, then flushes.
    static void ApplyAll();

    // OR of the render and sampler dirty masks: zero when nothing is pending.
    static uint64_t CombinedDirtyMask();
    static uint64_t RenderDirtyMask();
    static uint64_t SamplerDirtyMask();
    static int32_t StackCount();
};

// Test hook: called for every state a flush sends to the device (sampler:
// index = stage × 4 + kind), with the cache's own id and value.
using GPUStateSendHook = void (*)(bool sampler, uint32_t index, uint32_t value);
extern GPUStateSendHook g_gpuStateSendHook;

// Draw-state variables kept beside the cache.
struct GPUDrawState {
    bool hidden = true;
    bool interpolation[8] = {true, true, true, true, true, true, true, true};
    bool repeat[8] = {};
    bool fogEnabled = false;
    uint32_t fogColour = 0; // ARGB
    float fogStart = 0.0f, fogEnd = 1.0f;
};
extern GPUDrawState g_gpuDrawState;

// Draw-state operations: each sets wanted values through the cache.
void Graphics_SetBlendFactors(uint32_t source, uint32_t destination);
// 1 add, 2 max, 3 subtract, anything else normal.
void Graphics_SetBlendMode(int32_t mode);
void Graphics_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void Graphics_SetCulling(bool on);
// Hidden-surface removal (default on): the depth test follows it in 3-D mode.
void Graphics_SetHidden(bool on);
bool Graphics_GetHidden();
void Graphics_SetLighting(bool on);
void Graphics_SetShading(bool smooth);
void Graphics_SetZWriteEnable(bool on);
void Graphics_SetAlphaTest(bool on);
bool Graphics_GetAlphaTest();
void Graphics_SetAlphaTestRef(uint32_t value);
uint32_t Graphics_GetAlphaTestRef();
void Graphics_SetTextureInterpolation(bool on);
void Graphics_SetTextureInterpolationStage(uint32_t stage, bool on);
bool Graphics_GetTextureInterpolation();
void Graphics_SetTextureRepeat(bool on);
void Graphics_SetTextureRepeatStage(uint32_t stage, bool on);
bool Graphics_GetTextureRepeat();
// Flushes the batch, then stage 0 modulates the texture by the vertex colour
// (on) or takes the texture alone (off).
void Graphics_SetTextureBlending(bool on);
// Fog with a colour value (red in the low byte); start and end are taken as
// 16-bit signed whole numbers.
void Graphics_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end);
// Fog start and end for the current projection (every projection change).
void Graphics_SetFogRange();
// Fog again with its stored settings (device defaults).
void Graphics_ApplyStoredFog();
