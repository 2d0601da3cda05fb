// The graphics built-ins: display, window and screen, colours and shapes,
// sprites, backgrounds and text, surfaces and textures, room tiles; their
// registration into the "Graphic.." group, and the drawing entries compiled
// code calls directly.
#pragma once

#include "Code/Code_Function.h"

#include <cstdint>

// Registers the 290 graphics names, in their fixed order, with their
// argument counts and flags.
void Graphics_RegisterBuiltins();

// Direct entries of compiled code (no argument array, no result).
void Draw_SetFont(int32_t font);
void Draw_SetHAlign(int32_t alignment);
void Draw_SetVAlign(int32_t alignment);
// A negative subimage takes the instance's image_index truncated toward
// zero; a sprite index that names no sprite draws nothing.
void Draw_SpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);
// For a frame that this view's draw event will draw with Draw_SpriteExt and
// these arguments at alpha 1 in the normal blend mode: called in the
// draw-begin event, the room's backgrounds skip what it certainly hides.
void Draw_SpriteOpaqueMark(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                           float yscale, float angle);


// Makes the result a new array with one row of the n reals.
void Graphics_MakeArrayResult(RValue& result, int32_t n, const double* values);

// Pixel rows (pixels per row, row count), in place: bytes 0 and 2 of every
// pixel exchanged; every alpha byte set to 255.
void Pixels_SwapRedBlue(uint32_t* pixels, int32_t width, int32_t height);
void Pixels_SetOpaque(uint32_t* pixels, int32_t width, int32_t height);
