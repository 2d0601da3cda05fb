// Packs images onto square texture pages, shelf by shelf, tallest first,
// with a transparent gap between neighbours; the last page is only as tall
// (a power of two) as its shelves need.
#pragma once

#include "GameAssets/GameAssets_Image.h"

#include <vector>

namespace GameAssets {

struct PagePlace {
    int16_t page, x, y;
};

struct Packing {
    std::vector<Image> pages;
    std::vector<PagePlace> places; // one per image, in the order given
};

Packing Pack(const std::vector<const Image*>& images, int32_t pageSize);

} // namespace GameAssets
