// The render-target stack (eight levels of the targets 0 to 3 and the
// depth-stencil surface) and the texture stages: binding textures and stage
// 0's texture/vertex-colour combination. Main thread only.
#pragma once

#include <cstdint>

struct TextureObject;

constexpr int32_t RENDER_TARGET_STACK_SIZE = 8;

// Saves the current targets; false when 8 levels are held.
bool RenderTarget_Push();
// Restores the targets of the top level; false without a device, with an
// empty stack or when the device refuses a target.
bool RenderTarget_Pop();
// Pops until the stack is empty.
void RenderTarget_PopAll();
// Number of levels held.
int32_t RenderTarget_Depth();
// Makes the object (a render-target texture) the target of that index (0..3;
// index 0 also takes its depth-stencil surface); false without a device, for
// an index beyond the device's target count or a refused target.
bool RenderTarget_Set(int32_t index, TextureObject* object);
// The texture object that is target index now (null: the back buffer or none).
TextureObject* RenderTarget_Current(int32_t index);
// Drops every reference the stack and the current targets hold to an object
// that is being released.
void RenderTarget_ForgetObject(TextureObject* object);

// Binds a texture (or none) on a texture stage (0 to 8); a texture rendered
// into since it was last bound is resolved first.
void TextureStage_Bind(int32_t stage, TextureObject* texture);
// Stage 0 modulates the texture by the vertex colour (on) or takes the texture alone.
void TextureStage_SetBlending(bool on);
// The stage the batcher binds its texture on (0 unless a shader moved it).
int32_t TextureStage_BaseStage();
void TextureStage_SetBaseStage(int32_t stage);
// Texture changes on the base stage since start (binds of the texture already
// bound do not count).
int64_t TextureStage_ChangeCount();
