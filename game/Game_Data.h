// The game's data file, built by the asset build and placed in the program
// image at link time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Game {

struct EmbeddedData {
    const uint8_t* bytes;
    size_t length;
};

EmbeddedData EmbeddedGameData();

} // namespace Game
