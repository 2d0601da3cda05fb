// loomwright-runner's icon: a woven mark, three cream warp threads crossing
// three amber weft threads over and under, on a rounded indigo tile. Drawn
// for each size on its own pixel grid, so that the threads stay sharp.
#pragma once

#include "Raster/Raster_IconSource.h"

#include <vector>

// The mark at 16, 32 and 64 pixels.
std::vector<Raster::IconImage> RunnerIconImages();
