/*
 * Tracks which surfaces the device draws into, next to the texture objects that own them, so that
 * drawing into textures can be nested and undone. A push records the device's surfaces with the
 * matching objects, a set replaces one target, and a pop puts both back, which keeps device and
 * bookkeeping in step. Objects made a target are flagged, and binding such a texture for sampling
 * resolves it first. An object has to be forgotten here before its surfaces go, since the stack
 * holds plain pointers.
 */
#include "Graphics_API/Graphics_RenderTarget.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_TextureObject.h"

#include <algorithm>

namespace {

struct TargetLevel {
    HostSurface* surfaces[4] = {};
    HostSurface* depthStencil = nullptr;
    TextureObject* objects[4] = {};
};

struct TargetState {
    TargetLevel levels[RENDER_TARGET_STACK_SIZE];
    int32_t depth = 0;
    TextureObject* current[4] = {};
    int32_t baseStage = 0;
    // Used for comparison when counting texture changes; nothing is read through it.
    TextureObject* lastBound = nullptr;
    int64_t changes = 0;
};
TargetState g_targets;

int32_t TargetCount()
{
    // The clamp to 1..4 keeps loops inside the four-element arrays and handles target 0 even when
    // the device's count is 0.
    return std::min<int32_t>(std::max<int32_t>(g_deviceState.renderTargetCount, 1), 4);
}

// Makes an object's device resources in on-demand mode and marks it drawn into.
void MarkTarget(TextureObject* object)
{
    if (!object)
        return;
    if (g_textureSettings.onDemand && !object->texture)
        TextureObject_EnsureDevice(object);
    object->flags |= TEXOBJ_RENDERED_INTO;
}

} // namespace

bool RenderTarget_Push()
{
    TargetState& s = g_targets;
    HostDevice* device = g_deviceState.device;
    // A refused push stores nothing, so it must not be matched by a pop, which would take an outer
    // level.
    if (s.depth >= RENDER_TARGET_STACK_SIZE)
        return false;
    TargetLevel& level = s.levels[s.depth];
    level = TargetLevel{};
    for (int32_t i = 0; i < TargetCount(); ++i) {
        // Without a device the level still counts, with null surfaces beside the remembered
        // objects.
        level.surfaces[i] = device ? device->GetRenderTarget(uint32_t(i)) : nullptr;
        level.objects[i] = s.current[i];
    }
    level.depthStencil = device ? device->GetDepthStencilSurface() : nullptr;
    ++s.depth;
    return true;
}

bool RenderTarget_Set(int32_t index, TextureObject* object)
{
    HostDevice* device = g_deviceState.device;
    if (!device || index < 0 || index >= TargetCount() || !object)
        return false;
    // Batched vertices were meant for the old target, so they have to be drawn before the switch.
    GraphicsFlush();
    if (g_textureSettings.onDemand && !object->texture)
        TextureObject_EnsureDevice(object);
    // Checked after the on-demand creation above, which may be what supplies the surface.
    if (!object->surface)
        return false;
    int32_t result = device->SetRenderTarget(uint32_t(index), object->surface);
    // The depth-stencil surface follows target 0; the other indices leave it alone.
    if (index == 0 && result == D3D_OK)
        result = device->SetDepthStencilSurface(object->depthStencil);
    if (result != D3D_OK)
        return false;
    g_targets.current[index] = object;
    object->flags |= TEXOBJ_RENDERED_INTO;
    return true;
}

bool RenderTarget_Pop()
{
    TargetState& s = g_targets;
    HostDevice* device = g_deviceState.device;
    if (!device || s.depth == 0)
        return false;
    GraphicsFlush();
    --s.depth;
    TargetLevel& level = s.levels[s.depth];
    // One refused target does not stop the others from being restored; it just makes the result
    // false.
    bool ok = true;
    for (int32_t i = 0; i < TargetCount(); ++i) {
        HostSurface* surface = level.surfaces[i];
        // Target 0 always names a surface; one that went away falls back to the back buffer.
        if (i == 0 && !surface)
            surface = device->GetBackBuffer();
        if (device->SetRenderTarget(uint32_t(i), surface) != D3D_OK)
            ok = false;
        s.current[i] = level.objects[i];
        MarkTarget(level.objects[i]);
    }
    if (device->SetDepthStencilSurface(level.depthStencil) != D3D_OK)
        ok = false;
    // Emptying the level leaves no stale pointers, which is why RenderTarget_ForgetObject can stop
    // at the current depth.
    level = TargetLevel{};
    return ok;
}

void RenderTarget_PopAll()
{
    while (g_targets.depth > 0) {
        if (!g_deviceState.device) {
            // Without a device there is nothing to restore.
            g_targets.depth = 0;
            break;
        }
        // With a device present, a pop lowers the depth even when it reports failure, so this loop
        // ends.
        RenderTarget_Pop();
    }
    if (!g_deviceState.device)
        for (TextureObject*& object : g_targets.current)
            object = nullptr;
}

int32_t RenderTarget_Depth()
{
    return g_targets.depth;
}

TextureObject* RenderTarget_Current(int32_t index)
{
    return index >= 0 && index < 4 ? g_targets.current[index] : nullptr;
}

void RenderTarget_ForgetObject(TextureObject* object)
{
    TargetState& s = g_targets;
    if (!object)
        return;
    for (int32_t d = 0; d < s.depth; ++d) {
        TargetLevel& level = s.levels[d];
        for (int i = 0; i < 4; ++i) {
            if (level.objects[i] == object)
                level.objects[i] = nullptr;
            // Surfaces are matched through the object's own pointers, so this has to run while the
            // object still holds them. The null test keeps an object without a surface from
            // matching empty slots.
            if (object->surface && level.surfaces[i] == object->surface)
                level.surfaces[i] = nullptr;
        }
        if (object->depthStencil && level.depthStencil == object->depthStencil)
            level.depthStencil = nullptr;
    }
    for (TextureObject*& current : s.current)
        if (current == object)
            current = nullptr;
    // Otherwise a new object at the same address would pass for the one already bound and not be
    // counted.
    if (s.lastBound == object)
        s.lastBound = nullptr;
}

void TextureStage_Bind(int32_t stage, TextureObject* texture)
{
    HostDevice* device = g_deviceState.device;
    if (stage < 0 || stage > 8 || !device)
        return;
    // Unbinding leaves lastBound as it was, so binding the same texture again afterwards adds no
    // change.
    if (!texture) {
        device->SetTexture(uint32_t(stage), nullptr);
        return;
    }
    if (g_textureSettings.onDemand)
        TextureObject_EnsureDevice(texture);
    if ((texture->flags & TEXOBJ_RENDERED_INTO) && (!g_textureSettings.onDemand || texture->texture))
        TextureObject_Resolve(texture);
    device->SetTexture(uint32_t(stage), texture->texture);
    // Binding A, A, B, A counts three changes, whichever stages were used.
    if (texture != g_targets.lastBound) {
        ++g_targets.changes;
        g_targets.lastBound = texture;
    }
}

void TextureStage_SetBlending(bool on)
{
    HostDevice* device = g_deviceState.device;
    if (!device)
        return;
    // SELECTARG1 passes on the first argument, the texture, so the vertex colour set as second
    // argument has no effect on colour or alpha.
    const uint32_t op = on ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
    device->SetTextureStageState(0, D3DTSS_COLOROP, op);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

int32_t TextureStage_BaseStage()
{
    return g_targets.baseStage;
}

void TextureStage_SetBaseStage(int32_t stage)
{
    if (stage >= 0 && stage <= 8)
        g_targets.baseStage = stage;
}

int64_t TextureStage_ChangeCount()
{
    return g_targets.changes;
}
