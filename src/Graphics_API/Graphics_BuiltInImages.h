// The images built into the program, made at build time (tools/BuiltInImages)
// in the layout BuiltInImage_SetTable takes: a 32-bit image count, a size and
// an offset per image (size 0: no image), then the PNG images.
#pragma once

#include <cstdint>

constexpr int32_t BUILTIN_IMAGE_COUNT = 16;
// The 256 × 128 glyph image of the built-in font.
constexpr int32_t BUILTIN_IMAGE_FONT = 15;
constexpr int32_t BUILTIN_FONT_IMAGE_WIDTH = 256, BUILTIN_FONT_IMAGE_HEIGHT = 128;

extern const uint8_t g_builtInImages[];
extern const uint32_t g_builtInImagesSize;
