// The glyph table of the built-in font, made at build time with its image
// (built-in image BUILTIN_IMAGE_FONT): per character from BUILTIN_FONT_FIRST
// to BUILTIN_FONT_LAST four bytes x, y, width, height on the image.
#pragma once

#include <cstdint>

constexpr int32_t BUILTIN_FONT_FIRST = 32, BUILTIN_FONT_LAST = 136;
constexpr int32_t BUILTIN_FONT_GLYPHS = BUILTIN_FONT_LAST - BUILTIN_FONT_FIRST + 1;

extern const uint8_t g_builtInFontGlyphs[BUILTIN_FONT_GLYPHS * 4];
