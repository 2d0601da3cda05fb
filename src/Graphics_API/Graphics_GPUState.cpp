/*
 * Holds device state back until a flush: the setters write wanted values and keep one dirty bit
 * per state, and GPUState::Flush translates the marked ones into Direct3D numbers, sends them and
 * records them as applied. The Graphics_ operations further down turn engine settings into calls
 * of these setters. g_gpuDrawState keeps what the cache cannot give back, such as the fog range
 * before scaling. A cached state changed and changed back between two flushes costs no device
 * call.
 */
#include "Graphics_API/Graphics_GPUState.h"

#include "Platform/Console.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Transform.h"

#include <algorithm>
#include <cstring>
#include <iterator>

GPUStateSendHook g_gpuStateSendHook = nullptr;
GPUDrawState g_gpuDrawState;

namespace {

constexpr int kRenderCount = GPUState::RENDER_STATE_COUNT;
constexpr int kSamplerCount = GPUState::SAMPLER_STATE_COUNT;

// Defaults of render-state ids 0 to 35 (fog end is 1.0f by its bits).
constexpr uint32_t kDefaults[kRenderCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0,
    0x3F800000u, 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6,
};

// Bit n of renderDirty is render id n; bit n of samplerDirty is stage n / 4, kind n % 4. The masks
// are 64 bits wide because 36 render ids do not fit in 32.
struct Cache {
    uint64_t renderDirty = 0;
    uint64_t samplerDirty = 0;
    uint32_t appliedRender[kRenderCount] = {};
    uint32_t appliedSampler[kSamplerCount] = {};
    uint32_t wantedRender[kRenderCount] = {};
    uint32_t wantedSampler[kSamplerCount] = {};
    GPUStateSnapshot stack[GPUState::STACK_SIZE] = {};
    // Both the number of saved entries and the index of the next free slot.
    int32_t count = 0;
};
Cache g_cache;

// The device's value maps.
uint32_t BlendMap(uint32_t v)
{
    // 1 is D3DBLEND_ZERO itself, so it comes out unchanged through the fallback, along with 0 and
    // values above 17.
    return v >= 2 && v <= 17 ? v : D3DBLEND_ZERO;
}
uint32_t CompareMap(uint32_t v)
{
    // D3DCMP_ALWAYS is 8 in Direct3D, so 8 keeps its meaning; 0 and larger values join it.
    return v >= 1 && v <= 7 ? v : D3DCMP_ALWAYS;
}
uint32_t FogMap(uint32_t v)
{
    return v <= 2 ? v : D3DFOG_LINEAR;
}
uint32_t StencilMap(uint32_t v)
{
    // D3DSTENCILOP_KEEP is 1, so the fallback alters just 0 and values above 8.
    return v >= 2 && v <= 8 ? v : D3DSTENCILOP_KEEP;
}

// Sends one render state with its translation; ids without a device state do nothing.
void Device_ApplyRenderState(HostDevice* device, uint32_t id, uint32_t v)
{
    uint32_t state = 0, value = v;
    switch (id) {
    case GPU_RS_ZENABLE: state = D3DRS_ZENABLE; break;
    case GPU_RS_FILLMODE:
        state = D3DRS_FILLMODE;
        value = v == 1 ? D3DFILL_POINT : v == 2 ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
        break;
    case GPU_RS_SHADEMODE:
        state = D3DRS_SHADEMODE;
        value = v == 1 ? 1 : 2;
        break;
    case GPU_RS_ZWRITEENABLE: state = D3DRS_ZWRITEENABLE; break;
    case GPU_RS_ALPHATESTENABLE: state = D3DRS_ALPHATESTENABLE; break;
    case GPU_RS_SRCBLEND: state = D3DRS_SRCBLEND, value = BlendMap(v); break;
    case GPU_RS_DESTBLEND: state = D3DRS_DESTBLEND, value = BlendMap(v); break;
    case GPU_RS_CULLMODE:
        state = D3DRS_CULLMODE;
        // The cached numbers sit one below Direct3D's: 0, 1 and 2 mean none, clockwise and
        // counter-clockwise, which the device numbers 1, 2 and 3.
        value = v == 1 ? D3DCULL_CW : v == 2 ? D3DCULL_CCW : D3DCULL_NONE;
        break;
    case GPU_RS_ZFUNC: state = D3DRS_ZFUNC, value = CompareMap(v); break;
    case GPU_RS_ALPHAREF: state = D3DRS_ALPHAREF; break;
    case GPU_RS_ALPHAFUNC: state = D3DRS_ALPHAFUNC, value = CompareMap(v); break;
    case GPU_RS_ALPHABLENDENABLE: state = D3DRS_ALPHABLENDENABLE; break;
    case GPU_RS_FOGENABLE: state = D3DRS_FOGENABLE; break;
    case GPU_RS_FOGCOLOR: state = D3DRS_FOGCOLOR; break;
    case GPU_RS_FOGTABLEMODE: state = D3DRS_FOGTABLEMODE, value = FogMap(v); break;
    case GPU_RS_FOGSTART: state = D3DRS_FOGSTART; break;
    case GPU_RS_FOGEND: state = D3DRS_FOGEND; break;
    case GPU_RS_RANGEFOGENABLE: state = D3DRS_RANGEFOGENABLE; break;
    case GPU_RS_LIGHTING: state = D3DRS_LIGHTING; break;
    case GPU_RS_FOGVERTEXMODE: state = D3DRS_FOGVERTEXMODE, value = FogMap(v); break;
    case GPU_RS_COLORWRITEENABLE: state = D3DRS_COLORWRITEENABLE, value = v & 15; break;
    case GPU_RS_STENCILENABLE: state = D3DRS_STENCILENABLE; break;
    case GPU_RS_STENCILFAIL: state = D3DRS_STENCILFAIL, value = StencilMap(v); break;
    case GPU_RS_STENCILZFAIL: state = D3DRS_STENCILZFAIL, value = StencilMap(v); break;
    case GPU_RS_STENCILPASS: state = D3DRS_STENCILPASS, value = StencilMap(v); break;
    case GPU_RS_STENCILFUNC: state = D3DRS_STENCILFUNC, value = CompareMap(v); break;
    case GPU_RS_STENCILREF: state = D3DRS_STENCILREF; break;
    case GPU_RS_STENCILMASK: state = D3DRS_STENCILMASK; break;
    case GPU_RS_STENCILWRITEMASK: state = D3DRS_STENCILWRITEMASK; break;
    case GPU_RS_SEPARATEALPHABLENDENABLE: state = D3DRS_SEPARATEALPHABLENDENABLE; break;
    case GPU_RS_SRCBLENDALPHA: state = D3DRS_SRCBLENDALPHA, value = BlendMap(v); break;
    case GPU_RS_DESTBLENDALPHA: state = D3DRS_DESTBLENDALPHA, value = BlendMap(v); break;
    // Ids 0, 14, 19 and 22 end here, before the hook, so they can be dirty in the cache and still
    // send nothing.
    default: return;
    }
    // The hook gets the untranslated value and runs even when there is no device.
    if (g_gpuStateSendHook)
        g_gpuStateSendHook(false, id, v);
    if (device)
        device->SetRenderState(state, value);
}

void Device_ApplySamplerState(HostDevice* device, uint32_t index, uint32_t v)
{
    if (g_gpuStateSendHook)
        g_gpuStateSendHook(true, index, v);
    if (!device)
        return;
    // Index 6, for example, is stage 1 and kind 2, the U addressing of that stage.
    uint32_t stage = index / 4;
    switch (index % 4) {
    case GPU_SAMP_MAGPOINT: device->SetSamplerState(stage, D3DSAMP_MAGFILTER, v ? D3DTEXF_POINT : D3DTEXF_LINEAR); break;
    case GPU_SAMP_MINPOINT: device->SetSamplerState(stage, D3DSAMP_MINFILTER, v ? D3DTEXF_POINT : D3DTEXF_LINEAR); break;
    case GPU_SAMP_CLAMPU:
        device->SetSamplerState(stage, D3DSAMP_ADDRESSU, v ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        break;
    default: device->SetSamplerState(stage, D3DSAMP_ADDRESSV, v ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP); break;
    }
}

// SetRenderState takes a 32-bit integer, so fog distances travel as the bit pattern of the float:
// 1.0f becomes 0x3F800000, not 1. Copying the bytes avoids reading a float through an integer
// pointer, which the language does not allow.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A texture stage's switch: kept in `record` and sent as the two sampler
// states it drives, each 0 when on and 1 when off.
void SetStageSwitch(bool record[], uint32_t stage, uint32_t first, uint32_t second, bool on)
{
    // This check has to come before the write because record has 8 entries; the one in
    // SetSamplerState would be too late for it.
    if (stage >= uint32_t(GPUState::SAMPLER_STAGE_COUNT))
        return;
    record[stage] = on;
    GPUState::SetSamplerState(stage, first, on ? 0 : 1);
    GPUState::SetSamplerState(stage, second, on ? 0 : 1);
}

} // namespace

void GPUState::Reset()
{
    Cache& c = g_cache;
    // The loop below makes wanted and applied equal, so a comparison would find nothing to send;
    // setting the whole mask forces it. Bits above 35 match no state and go away when Flush zeroes
    // the mask.
    c.renderDirty = ~uint64_t(0);
    for (int i = 1; i < kRenderCount; ++i)
        c.appliedRender[i] = c.wantedRender[i] = kDefaults[i];
    std::fill(std::begin(c.appliedSampler), std::end(c.appliedSampler), 0u);
    std::fill(c.wantedSampler, c.wantedSampler + SAMPLER_KIND_COUNT, 0u);
    c.count = 0;
    GPUDrawState& d = g_gpuDrawState;
    d.fogStart = 0.0f;
    d.fogEnd = 1.0f;
    d.hidden = true;
    std::fill(std::begin(d.interpolation), std::end(d.interpolation), true);
    d.fogEnabled = false;
    d.fogColour = 0;
    std::fill(std::begin(d.repeat), std::end(d.repeat), false);
    g_transformState.perspective = true;
}

// The dirty bit follows the applied value, not the previous wanted one. If 5 was last sent for id
// 6, setting 2 marks bit 6 and setting 5 again clears it, so the next flush leaves that state out.
// Ids above 35 are ignored.
void GPUState::SetRenderState(uint32_t id, uint32_t value)
{
    Cache& c = g_cache;
    if (id >= uint32_t(kRenderCount) || c.wantedRender[id] == value)
        return;
    uint64_t bit = uint64_t(1) << id;
    if (value != c.appliedRender[id])
        c.renderDirty |= bit;
    else
        c.renderDirty &= ~bit;
    c.wantedRender[id] = value;
}

void GPUState::SetSamplerState(uint32_t stage, uint32_t kind, uint32_t value)
{
    Cache& c = g_cache;
    if (stage >= uint32_t(SAMPLER_STAGE_COUNT) || kind >= uint32_t(SAMPLER_KIND_COUNT))
        return;
    // Stage 2, kind 1 gives index 9; the checks above keep the result at 31 or less.
    uint32_t index = stage * SAMPLER_KIND_COUNT + kind;
    if (c.wantedSampler[index] == value)
        return;
    uint64_t bit = uint64_t(1) << index;
    if (value != c.appliedSampler[index])
        c.samplerDirty |= bit;
    else
        c.samplerDirty &= ~bit;
    c.wantedSampler[index] = value;
}

uint32_t GPUState::GetRenderState(uint32_t id)
{
    return id < uint32_t(kRenderCount) ? g_cache.wantedRender[id] : 0;
}

uint32_t GPUState::GetSamplerState(uint32_t stage, uint32_t kind)
{
    if (stage >= uint32_t(SAMPLER_STAGE_COUNT) || kind >= uint32_t(SAMPLER_KIND_COUNT))
        return 0;
    return g_cache.wantedSampler[stage * SAMPLER_KIND_COUNT + kind];
}

// Takes the wanted arrays as they are, including changes not yet flushed. The applied values, the
// dirty masks and g_gpuDrawState are not part of a snapshot.
void GPUState::Push()
{
    Cache& c = g_cache;
    if (c.count >= STACK_SIZE) {
        g_runnerConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    // The copy size comes from the cache's arrays, so the literal 36 and 32 in GPUStateSnapshot
    // must change together with the counts in GPUState.
    std::memcpy(c.stack[c.count].render, c.wantedRender, sizeof c.wantedRender);
    std::memcpy(c.stack[c.count].sampler, c.wantedSampler, sizeof c.wantedSampler);
    ++c.count;
}

void GPUState::Pop()
{
    Cache& c = g_cache;
    // The count drops first because the top entry sits at count - 1.
    if (c.count > 0)
        --c.count;
    else
        g_runnerConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    const GPUStateSnapshot& entry = c.stack[c.count];
    // Going through the setters, rather than copying the arrays back, works out the dirty bits
    // against what was last applied; a restored value that is already applied is not sent again.
    for (int id = 0; id < kRenderCount; ++id)
        if (entry.render[id] != c.wantedRender[id])
            SetRenderState(uint32_t(id), entry.render[id]);
    for (int i = 0; i < kSamplerCount; ++i)
        if (entry.sampler[i] != c.wantedSampler[i])
            SetSamplerState(uint32_t(i) / SAMPLER_KIND_COUNT, uint32_t(i) % SAMPLER_KIND_COUNT, entry.sampler[i]);
}

void GPUState::Flush()
{
    Cache& c = g_cache;
    HostDevice* device = g_deviceState.device;
    if (c.renderDirty) {
        for (int id = 0; id < kRenderCount; ++id) {
            if (!(c.renderDirty & (uint64_t(1) << id)))
                continue;
            Device_ApplyRenderState(device, uint32_t(id), c.wantedRender[id]);
            // The setters compare against this record, so it has to be updated together with the
            // send.
            c.appliedRender[id] = c.wantedRender[id];
        }
        c.renderDirty = 0;
    }
    if (c.samplerDirty) {
        for (int i = 0; i < kSamplerCount; ++i) {
            if (!(c.samplerDirty & (uint64_t(1) << i)))
                continue;
            Device_ApplySamplerState(device, uint32_t(i), c.wantedSampler[i]);
            c.appliedSampler[i] = c.wantedSampler[i];
        }
        c.samplerDirty = 0;
    }
}

void GPUState::ApplyAll()
{
    // The shifts must be done in 64 bits, since shifting a 32-bit operand by 36 or 32 is
    // undefined. Marking by hand bypasses the comparison with the applied values, so states that
    // look up to date are sent too.
    g_cache.renderDirty = (uint64_t(1) << kRenderCount) - 1;
    g_cache.samplerDirty = (uint64_t(1) << kSamplerCount) - 1;
    Flush();
}

// Render id 3 and sampler index 3 share bit 3 of the result, so compare it with zero and use the
// separate masks to learn which state is pending.
uint64_t GPUState::CombinedDirtyMask()
{
    return g_cache.renderDirty | g_cache.samplerDirty;
}

uint64_t GPUState::RenderDirtyMask()
{
    return g_cache.renderDirty;
}

uint64_t GPUState::SamplerDirtyMask()
{
    return g_cache.samplerDirty;
}

int32_t GPUState::StackCount()
{
    return g_cache.count;
}

// ---------------------------------------------------------------------------
// Draw-state operations.

void Graphics_SetBlendFactors(uint32_t source, uint32_t destination)
{
    GPUState::SetRenderState(GPU_RS_SRCBLEND, source);
    GPUState::SetRenderState(GPU_RS_DESTBLEND, destination);
    // The alpha factors mirror the colour factors, so the result is the same whether or not
    // separate alpha blending is enabled.
    GPUState::SetRenderState(GPU_RS_SRCBLENDALPHA, source);
    GPUState::SetRenderState(GPU_RS_DESTBLENDALPHA, destination);
}

void Graphics_SetBlendMode(int32_t mode)
{
    switch (mode) {
    case 1: Graphics_SetBlendFactors(D3DBLEND_SRCALPHA, D3DBLEND_ONE); break;
    case 2: Graphics_SetBlendFactors(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR); break;
    case 3: Graphics_SetBlendFactors(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR); break;
    default: Graphics_SetBlendFactors(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA); break;
    }
}

void Graphics_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha)
{
    // The bits follow Direct3D's write mask; red and alpha together give 1 + 8 = 9.
    GPUState::SetRenderState(GPU_RS_COLORWRITEENABLE, (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) |
                                                           (alpha ? 8u : 0u));
}

void Graphics_SetCulling(bool on)
{
    GPUState::SetRenderState(GPU_RS_CULLMODE, on ? 2 : 0);
}

// The choice is remembered in 2-D mode too, where the depth test stays off. The state is worked
// out at the time of the call, so a later change of mode3D does not alter it by itself.
void Graphics_SetHidden(bool on)
{
    g_gpuDrawState.hidden = on;
    GPUState::SetRenderState(GPU_RS_ZENABLE, (g_transformState.mode3D && on) ? 1 : 0);
}

bool Graphics_GetHidden()
{
    return g_gpuDrawState.hidden;
}

void Graphics_SetLighting(bool on)
{
    GPUState::SetRenderState(GPU_RS_LIGHTING, on ? 1 : 0);
}

void Graphics_SetShading(bool smooth)
{
    GPUState::SetRenderState(GPU_RS_SHADEMODE, smooth ? 2 : 1);
}

void Graphics_SetZWriteEnable(bool on)
{
    GPUState::SetRenderState(GPU_RS_ZWRITEENABLE, on ? 1 : 0);
}

// Without a device the request is dropped, and Graphics_GetAlphaTest goes on returning the earlier
// wanted value.
void Graphics_SetAlphaTest(bool on)
{
    if (g_deviceState.device)
        GPUState::SetRenderState(GPU_RS_ALPHATESTENABLE, on ? 1 : 0);
}

bool Graphics_GetAlphaTest()
{
    return GPUState::GetRenderState(GPU_RS_ALPHATESTENABLE) != 0;
}

void Graphics_SetAlphaTestRef(uint32_t value)
{
    GPUState::SetRenderState(GPU_RS_ALPHAREF, value);
}

uint32_t Graphics_GetAlphaTestRef()
{
    return GPUState::GetRenderState(GPU_RS_ALPHAREF);
}

void Graphics_SetTextureInterpolationStage(uint32_t stage, bool on)
{
    SetStageSwitch(g_gpuDrawState.interpolation, stage, GPU_SAMP_MAGPOINT, GPU_SAMP_MINPOINT, on);
}

void Graphics_SetTextureInterpolation(bool on)
{
    for (uint32_t stage = 0; stage < uint32_t(GPUState::SAMPLER_STAGE_COUNT); ++stage)
        Graphics_SetTextureInterpolationStage(stage, on);
}

bool Graphics_GetTextureInterpolation()
{
    // Stage 0 answers for the whole set; a change made to another stage alone does not show here.
    return g_gpuDrawState.interpolation[0];
}

void Graphics_SetTextureRepeatStage(uint32_t stage, bool on)
{
    SetStageSwitch(g_gpuDrawState.repeat, stage, GPU_SAMP_CLAMPU, GPU_SAMP_CLAMPV, on);
}

void Graphics_SetTextureRepeat(bool on)
{
    for (uint32_t stage = 0; stage < uint32_t(GPUState::SAMPLER_STAGE_COUNT); ++stage)
        Graphics_SetTextureRepeatStage(stage, on);
}

bool Graphics_GetTextureRepeat()
{
    return g_gpuDrawState.repeat[0];
}

void Graphics_SetTextureBlending(bool on)
{
    // Vertices already queued must be drawn before the switch, or they would take on the new
    // blending.
    GraphicsFlush();
    TextureStage_SetBlending(on);
}

// An orthographic projection needs the distances as fractions of its depth range: with near 0 and
// far 1000, a fog from 250 to 750 is sent as 0.25 to 0.75. The stored distances stay unscaled, so
// this can be repeated after each projection change without scaling twice.
void Graphics_SetFogRange()
{
    const TransformState& t = g_transformState;
    const GPUDrawState& d = g_gpuDrawState;
    float start = d.fogStart, end = d.fogEnd;
    if (t.orthographic) {
        double range = double(t.projectionFar) - double(t.projectionNear);
        start = float((double(d.fogStart) - t.projectionNear) / range);
        end = float((double(d.fogEnd) - t.projectionNear) / range);
    }
    GPUState::SetRenderState(GPU_RS_FOGSTART, FloatBits(start));
    GPUState::SetRenderState(GPU_RS_FOGEND, FloatBits(end));
}

void Graphics_SetFog(bool enable, uint32_t colour, int32_t start, int32_t end)
{
    GPUDrawState& d = g_gpuDrawState;
    d.fogEnabled = enable;
    d.fogColour = Colour_ToARGB(colour, 255);
    // These are stored before Graphics_SetFogRange runs because it reads them. Narrowing to 16
    // bits wraps, so 40000 becomes -25536.
    d.fogStart = float(int16_t(start));
    d.fogEnd = float(int16_t(end));
    if (!enable) {
        GPUState::SetRenderState(GPU_RS_FOGENABLE, 0);
        return;
    }
    int32_t capability = Device_FogCapability();
    if (capability != 1 && capability != 2) {
        // Clearing the stored flag as well means a later Graphics_ApplyStoredFog keeps fog off.
        d.fogEnabled = false;
        GPUState::SetRenderState(GPU_RS_FOGENABLE, 0);
        return;
    }
    GPUState::SetRenderState(GPU_RS_FOGENABLE, 1);
    // Capability 1 selects table fog and 2 selects vertex fog measured by range. The 3 becomes
    // D3DFOG_LINEAR in FogMap, which is the mode that uses the start and end distances.
    if (capability == 1) {
        GPUState::SetRenderState(GPU_RS_FOGTABLEMODE, 3);
    } else {
        GPUState::SetRenderState(GPU_RS_FOGVERTEXMODE, 3);
        GPUState::SetRenderState(GPU_RS_RANGEFOGENABLE, 1);
    }
    GPUState::SetRenderState(GPU_RS_FOGCOLOR, d.fogColour);
    Graphics_SetFogRange();
}

// Swaps red and blue because Graphics_SetFog takes red in the low byte: a stored 0xFF112233 is
// passed as 0x332211. Distances set through Graphics_SetFog are whole numbers within 16 bits, so
// the round trip through int32_t loses nothing.
void Graphics_ApplyStoredFog()
{
    const GPUDrawState& d = g_gpuDrawState;
    // The stored colour is ARGB; hand it back as a colour value.
    uint32_t colour = ((d.fogColour >> 16) & 0xFF) | (d.fogColour & 0xFF00) | ((d.fogColour & 0xFF) << 16);
    Graphics_SetFog(d.fogEnabled, colour, int32_t(d.fogStart), int32_t(d.fogEnd));
}
