// Writing 32-bit pixel arrays as PNG files (8-bit RGBA). Each pixel's four
// bytes are written as they lie in memory, taken as red, green, blue, alpha:
// callers holding device pixels (blue first) exchange red and blue first.
#pragma once

#include <cstdint>

// The file name goes through the save-area rule; false when it is refused,
// cannot be opened or libpng fails (the failing stage is logged).
bool write_png_file(const char* name, const uint32_t* pixels, int32_t width, int32_t height);
// The same on an already resolved path (its folder must exist).
bool Png_WriteFile(const char* path, const uint32_t* pixels, int32_t width, int32_t height);
