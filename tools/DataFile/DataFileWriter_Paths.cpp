/*
 * Writes each present path as a fixed header followed directly by its points, three floats apiece.
 */
#include "DataFile/DataFileWriter_Paths.h"

namespace DataFile {

void Path(Writer& writer, const std::vector<PathSpec>& paths)
{
    ChunkBuilder& c = writer.Chunk("PATH");
    const std::vector<size_t> slots = RecordOffsetList(c, paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathSpec& p = paths[i];
        if (!p.present) continue;
        c.SetLocal(slots[i], c.Size());
        // Only the written count changes: an override of 5 with 2 points writes 5, yet just two
        // points follow.
        const uint32_t count = p.countOverride >= 0 ? uint32_t(p.countOverride) : uint32_t(p.points.size());
        c.Text(p.name).I32(p.kind).U32(p.closed ? 1 : 0).I32(p.precision).U32(count);
        for (const PathPointSpec& point : p.points) c.F32(point.x).F32(point.y).F32(point.speed);
    }
}

} // namespace DataFile
