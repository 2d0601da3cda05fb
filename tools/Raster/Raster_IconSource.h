// A program's icon made at build time: its images (square, ARGB words, rows
// top first) written as the C++ source of the program's icon group
// (`g_programIcon`, src/Win32/Win32_ProgramIcon.h), and each image as a PNG
// for people to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Raster {

struct IconImage {
    int32_t side = 0;
    std::vector<uint32_t> argb; // side × side
};

// The source text; `tool` names the program that made it.
std::string IconSource(const std::string& tool, const std::vector<IconImage>& images);

// Writes the file only when its content differs, so that what is built from
// it is not rebuilt for nothing; false when it cannot be written.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes the source to `sourcePath` and each image to "<pngPrefix><side>.png".
bool WriteIcon(const std::string& tool, const std::vector<IconImage>& images, const std::string& sourcePath,
               const std::string& pngPrefix);

} // namespace Raster
