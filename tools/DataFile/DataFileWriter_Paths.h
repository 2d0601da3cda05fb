// The "PATH" chunk: the paths' names, kinds, closed flags, precisions and
// control points.
#pragma once

#include "DataFile/DataFileWriter.h"

#include <string>
#include <vector>

namespace DataFile {

struct PathPointSpec {
    float x = 0, y = 0, speed = 100;
};

struct PathSpec {
    bool present = true; // false leaves the index empty
    std::string name;
    int32_t kind = 0; // 1 smooth
    bool closed = false;
    int32_t precision = 4;
    std::vector<PathPointSpec> points;
    // Written as the point count in place of the points' number (damaged files).
    int64_t countOverride = -1;
};

void Path(Writer& writer, const std::vector<PathSpec>& paths);

} // namespace DataFile
