// The tilemap scene that bench/Tilemap_bench.cpp and the LOVE scene
// (bench/love_tilemap/main.lua) both draw: a 256 × 256-cell map of 16 × 16
// tiles from a 64 × 64 tileset of 16 tiles, each cell a tile from the shared
// random sequence, seen through a 640 × 480 view that scrolls every frame.
#pragma once

#include "LoveScene.h"

#include <cstdint>
#include <vector>

namespace TilemapScene {

constexpr int kCells = 256, kTile = 16, kTilesetSide = 64, kWidth = 640, kHeight = 480;

// Tile t (0 to 15) is a square of its own colour with a darker one-pixel rim.
inline std::vector<uint32_t> TilesetPixels()
{
    std::vector<uint32_t> pixels(size_t(kTilesetSide) * kTilesetSide);
    for (int y = 0; y < kTilesetSide; ++y)
        for (int x = 0; x < kTilesetSide; ++x) {
            const uint32_t t = uint32_t((y / kTile) * 4 + x / kTile);
            const bool rim = x % kTile == 0 || y % kTile == 0;
            const uint32_t r = (40 + 13 * t) >> (rim ? 1 : 0), g = (200 - 11 * t) >> (rim ? 1 : 0),
                           b = (90 + 9 * t) >> (rim ? 1 : 0);
            pixels[size_t(y) * kTilesetSide + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// Cell values 1 to 15, row after row.
inline std::vector<uint32_t> Cells()
{
    std::vector<uint32_t> cells(size_t(kCells) * kCells);
    LoveScene::Lcg random;
    for (uint32_t& c : cells) c = 1 + uint32_t(random.Next() * 15);
    return cells;
}

// The view's top-left corner at a frame.
inline int ViewX(int frame)
{
    return (frame * 7) % (kCells * kTile - kWidth);
}
inline int ViewY(int frame)
{
    return (frame * 5) % (kCells * kTile - kHeight);
}

} // namespace TilemapScene
