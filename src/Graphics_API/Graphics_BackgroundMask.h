// The room's backgrounds skip what later drawing certainly hides. During a
// view's draw-begin event, code that will draw fully opaque images in the
// normal blend mode over the backgrounds adds the quads whose every pixel
// those images cover opaquely; before the backgrounds the quads go into the
// stencil buffer (colour untouched), and the backgrounds are drawn only
// outside them. A pixel whose last opaque layer has alpha 255 ends the same
// whatever lay under it, so the picture does not change. Main thread only.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// Adds a quad (room coordinates under the view's transform; corners
// top-left, top-right, bottom-right, bottom-left).
void BackgroundMask_Add(const float corners[8]);
// Adds the part of an entry drawn with these arguments (as
// TexturePageEntry_DrawExt, angle in radians) that samples only texels of
// alpha 255: the target rectangle less (1/2 + 1/16) texel on every side, as
// smoothing reads the texels within one texel of a point. Nothing
// when a texel of the entry's source rectangle is not known to be opaque;
// true when added.
bool BackgroundMask_AddEntry(const TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y,
                             float xScale, float yScale, float angle);
int32_t BackgroundMask_Count();
// Writes the quads added since the last BackgroundMask_Forget into the
// cleared stencil buffer and sets the backgrounds' stencil test; nothing
// (false) when there are none, when the device clears by drawing or while a
// shader of the script's is set.
bool BackgroundMask_Begin();
// Draws what was batched under the test, restores the render states and
// forgets the quads.
void BackgroundMask_End();
// Forgets the quads (each view starts without any).
void BackgroundMask_Forget();
