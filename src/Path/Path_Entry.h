// Entry points of the path table that the drawing built-ins call. The bodies
// answer "no such path" until the path module fills them.
#pragma once

#include <cstdint>

// True when the index names a path.
bool Path_Exists(int32_t index);
// Draws the path as a line strip in the draw colour: moved so that its start
// lies at (x, y), or at its own coordinates when absolute.
void Path_Draw(int32_t index, float x, float y, bool absolute);
