// Pictures of the game's assets for people to look at: the contact sheet,
// every sprite frame and background on one image, labelled, over a
// checkerboard that shows transparency; and the text card of its fonts.
#pragma once

#include "GameAssets/GameAssets_Art.h"

namespace GameAssets {

Image ContactSheet(const std::vector<SpriteArt>& sprites, const std::vector<BackgroundArt>& backgrounds);

// The text card: each of the game's fonts, rasterised as the data file holds
// it, writing its menu words, the alphabet, digits and signs; an empty image
// when the face cannot be read.
Image FontCard();

} // namespace GameAssets
