// PNG encoding of ARGB pixels for images made at build time (texture pages,
// glyph pages, the program's built-in images).
#pragma once

#include <cstdint>
#include <vector>

namespace Raster {

// An 8-bit RGBA PNG of width × height ARGB words (rows top first); empty on failure.
std::vector<uint8_t> EncodePNG(const uint32_t* argb, int32_t width, int32_t height);

} // namespace Raster
