/*
 * Places images in descending height with a cursor that moves right along a shelf, then down to a
 * new shelf, then on to a new page. Each image is copied pixel by pixel onto the newest page, and
 * its place is stored under its original index, so the sorting never shows in the result. No
 * images give no pages.
 */
#include "GameAssets/GameAssets_Pack.h"

#include <algorithm>
#include <numeric>

namespace GameAssets {

namespace {

constexpr int32_t GAP = 2;

struct Cursor {
    int32_t x = 0, y = 0, shelfHeight = 0;
};

} // namespace

Packing Pack(const std::vector<const Image*>& images, int32_t pageSize)
{
    Packing packing;
    packing.places.resize(images.size());
    std::vector<size_t> order(images.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return images[a]->Height() > images[b]->Height(); });

    Cursor at;
    for (size_t i : order) {
        const Image& image = *images[i];
        if (packing.pages.empty()) packing.pages.emplace_back(pageSize, pageSize);
        // With 64-pixel pages and images 30 wide, x runs 0, 32, 64; the third would end at 94, so
        // it opens a new shelf.
        if (at.x + image.Width() > pageSize) at = {0, at.y + at.shelfHeight + GAP, 0};
        if (at.y + image.Height() > pageSize) {
            packing.pages.emplace_back(pageSize, pageSize);
            at = {};
        }
        Image& page = packing.pages.back();
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x) page.Set(at.x + x, at.y + y, image.At(x, y));
        packing.places[i] = {int16_t(packing.pages.size() - 1), int16_t(at.x), int16_t(at.y)};
        at.x += image.Width() + GAP;
        at.shelfHeight = std::max(at.shelfHeight, image.Height());
    }
    // The last page keeps only the power-of-two height its shelves reach, so
    // that its texture holds no rows nothing uses.
    if (!packing.pages.empty()) {
        // Shelves that reach down to row 70 give a height of 128.
        int32_t height = 1;
        while (height < at.y + at.shelfHeight) height *= 2;
        Image& last = packing.pages.back();
        Image cut(pageSize, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < pageSize; ++x) cut.Set(x, y, last.At(x, y));
        last = std::move(cut);
    }
    return packing;
}

} // namespace GameAssets
