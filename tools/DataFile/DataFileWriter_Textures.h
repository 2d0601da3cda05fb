// Writers of the texture-page entries ("TPAG") and the texture pages
// ("TXTR", each page a PNG image), the inverse of their readers, and the PNG
// encoder that makes page images from pixels.
#pragma once

#include "DataFile/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DataFile {

// One image placed on a page. Each entry is labelled "tpag:<index>" so that
// records in other chunks (sprites, backgrounds, fonts) can point at it.
struct TexturePageEntrySpec {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t boundingWidth = 0, boundingHeight = 0;
    int16_t page = 0; // index of the page in "TXTR"
};

// The label of texture-page entry i.
std::string TexturePageLabel(size_t index);

// A 32-bit reference to TPAG entry `index` (0 for a negative index).
void TexturePageRef(ChunkBuilder& c, int32_t index);

void Tpag(Writer& writer, const std::vector<TexturePageEntrySpec>& entries);

struct TexturePageSpec {
    uint32_t option = 0;
    std::vector<uint8_t> image; // an encoded image, normally PNG
};

void Txtr(Writer& writer, const std::vector<TexturePageSpec>& pages);

// An 8-bit RGBA PNG of width × height ARGB words (rows top first); empty on failure.
std::vector<uint8_t> EncodePNG(const uint32_t* argb, int32_t width, int32_t height);

} // namespace DataFile
