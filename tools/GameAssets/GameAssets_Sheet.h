// The contact sheet: every sprite frame and background of the game on one
// image, labelled, over a checkerboard that shows transparency, for people
// to look at.
#pragma once

#include "GameAssets/GameAssets_Art.h"

namespace GameAssets {

Image ContactSheet(const std::vector<SpriteArt>& sprites, const std::vector<BackgroundArt>& backgrounds);

} // namespace GameAssets
