// Writers of the sprite ("SPRT") and background ("BGND") chunks, the inverse
// of their readers. Records name their texture-page entries by index in the
// "TPAG" list (DataFileWriter_Textures.h), so the chunks may come in any order.
#pragma once

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DataFile {

// An untrimmed image of `page` at (x, y).
TexturePageEntrySpec UntrimmedEntry(int16_t page, int16_t x, int16_t y, int16_t width, int16_t height);

struct SpriteSpec {
    bool present = true;
    std::string name;
    int32_t width = 16, height = 16;
    int32_t left = 0, right = 15, bottom = 15, top = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    bool precise = false;
    int32_t xorigin = 0, yorigin = 0;
    // TPAG indices of the frames; -1 writes a frame without an entry.
    std::vector<int32_t> frames;
    // One byte per pixel (width × height, 0 or 1) per mask; packed when written.
    std::vector<std::vector<uint8_t>> masks;
    // The versioned layout (frame count word -1, then version and type); with
    // `major` 2 and above also the playback speed and a frame count word.
    bool versioned = false;
    int32_t type = 0;
    float playbackSpeed = 30.0f;
    // Type 1: the vector stream (DataFileWriter_Vector.h) after one word, in
    // place of the frames and masks.
    std::vector<uint8_t> vectorStream;
    // Type 2: the skeleton's JSON and atlas texts (written scrambled) and its
    // atlas page's PNG with the page size, after one word.
    std::string skeletonJson, skeletonAtlas;
    std::vector<uint8_t> skeletonPage;
    int32_t skeletonPageWidth = 0, skeletonPageHeight = 0;
};
void Sprt(Writer& writer, const std::vector<SpriteSpec>& sprites, uint32_t major = 1);

struct BackgroundSpec {
    bool present = true;
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    int32_t entry = -1; // TPAG index, -1 none
    // Tile set (written for `major` 2 and above; its fields only when the
    // tile-set version is 2 or more).
    int32_t tileSetVersion = 0;
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0, tileColumns = 0;
    int32_t framesPerTile = 0, tileCount = 0;
    int64_t frameTime = 0;
    std::vector<int32_t> tileFrames; // framesPerTile × tileCount
};
void Bgnd(Writer& writer, const std::vector<BackgroundSpec>& backgrounds, uint32_t major = 1);
// A tile set of `count` square tiles of `side` pixels in `columns` columns on
// its entry (-1 none), without animation: index i shows tile i.
BackgroundSpec TileSet(const std::string& name, int32_t entry, int32_t side, int32_t columns, int32_t count);

} // namespace DataFile
