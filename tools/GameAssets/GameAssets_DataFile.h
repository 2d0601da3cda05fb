// Assembles the game's data file from its art (and, as they are made, its
// fonts and sounds) with the data-file writer: header, options, sprites,
// backgrounds, scripts, objects, the room, texture pages and the empty code
// chunks of a compiled game.
#pragma once

#include "GameAssets/GameAssets_Art.h"
#include "GameAssets/GameAssets_Sounds.h"

#include <cstdint>
#include <vector>

namespace GameAssets {

struct GameAssetSet {
    std::vector<SpriteArt> sprites; // sorted by index
    std::vector<BackgroundArt> backgrounds;
    std::vector<SoundArt> sounds; // sorted by index
};

std::vector<uint8_t> BuildGameData(const GameAssetSet& assets);

} // namespace GameAssets
