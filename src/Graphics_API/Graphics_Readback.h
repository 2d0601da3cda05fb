// Reading pixels back from the render target and from device textures,
// writing pixel rectangles into textures and copying between them. Pixel
// arrays are width × height ARGB words (bytes blue, green, red, alpha), rows
// top first without padding, from the memory manager; the caller frees them
// with MemoryManager::Free. Main thread only.
#pragma once

#include <cstdint>

struct TextureObject;
class TBitmap;

// The rectangle of the current render target (the back buffer, or the
// surface that is target 0), clipped to the target size given and to the
// source; the size read is reported back. Null when nothing can be read.
uint32_t* Graphics_ReadTargetPixels(int32_t targetWidth, int32_t targetHeight, int32_t x, int32_t y,
                                    int32_t* width, int32_t* height);
// Colour value of one pixel of the current target (red in the low byte, the
// alpha byte on top); 0 when it cannot be read.
uint32_t Graphics_GetPixel(int32_t x, int32_t y);
// A new 32-bit bitmap; the rows of the pixel rectangle (null for none) are
// copied into its top-left corner.
TBitmap* Graphics_NewBitmap32(int32_t width, int32_t height, const uint32_t* pixels, int32_t pixelsWidth,
                              int32_t pixelsHeight);
// A new 32-bit bitmap of the rectangle within the view bounds, or null.
TBitmap* Graphics_ScreenGrab(int32_t x, int32_t y, int32_t width, int32_t height);

// Exactly width × height words; the part outside the texture stays 0.
uint32_t* TextureObject_ReadPixels(TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
uint32_t* TextureObject_GetPixels(TextureObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies a pixel rectangle (rows width words apart) into the texture, clipped to it.
bool TextureObject_WritePixels(const uint32_t* pixels, TextureObject* object, int32_t x, int32_t y, int32_t width,
                               int32_t height);
// Copies a rectangle between two textures, clipped to both; false when the
// device refuses (nothing to copy counts as done).
bool TextureObject_CopyRect(TextureObject* destination, int32_t destinationX, int32_t destinationY,
                            TextureObject* source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height);
