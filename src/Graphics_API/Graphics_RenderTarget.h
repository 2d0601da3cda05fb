// The render-target stack and the texture stages, as far as the device's
// frame, reset and defaults use them. With no texture targets in place yet
// the stack stays empty and the back buffer is the only target.
#pragma once

#include <cstdint>

struct TextureObject;

// Saves the current targets; false when 8 levels are held.
bool RenderTarget_Push();
// Restores the targets of the top level; false when the stack is empty.
bool RenderTarget_Pop();
// Pops until the stack is empty.
void RenderTarget_PopAll();
// Number of levels held.
int32_t RenderTarget_Depth();
// Binds a texture (or none) on a texture stage (0 to 8).
void TextureStage_Bind(int32_t stage, TextureObject* texture);
// Stage 0 modulates the texture by the vertex colour (on) or takes the texture alone.
void TextureStage_SetBlending(bool on);
