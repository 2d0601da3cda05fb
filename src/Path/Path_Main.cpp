/*
 * Keeps the paths in one vector of slots, where a slot's position is the path's index. Loading the
 * chunk replaces the whole table, while paths made later are appended through AppendNamed.
 * Path_Get answers null both for an index out of range and for an empty slot, and the other
 * functions rest on that test.
 */
#include "Path/Path_Main.h"

#include "Base/Error.h"
#include "Code/Code_Constant.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A null path marks an empty slot. As the record is held by pointer, its address survives growth
// of the table, until the path is deleted or the table is emptied.
struct PathSlot {
    std::unique_ptr<PathRecord> path;
    std::string name;
};

struct PathTable {
    std::vector<PathSlot> slots;
};
PathTable g_paths;

// The count includes empty slots, so an index freed by Path_Delete is not handed out again: with 3
// slots, one of them deleted, the new path is "__newpath3".
int32_t AppendNamed(std::unique_ptr<PathRecord> path)
{
    const int32_t index = Path_Count();
    g_paths.slots.push_back({std::move(path), "__newpath" + std::to_string(index)});
    return index;
}

} // namespace

void Path_ResetTable()
{
    g_paths.slots.clear();
}

void Path_FreeAll()
{
    // Swapping with an empty temporary also gives back the vector's storage, which clear() would
    // keep.
    std::vector<PathSlot>().swap(g_paths.slots);
}

// The payload is a count followed by one file offset per record. When a record fails, those loaded
// before it remain in the table.
bool Path_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "path")) return false;
    Path_FreeAll();
    g_paths.slots.resize(count);
    const uint32_t chunkEnd = DataFile_OffsetOf(payload) + length;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataFile_LoadU32(payload + 4 + 4 * i);
        // A zero offset leaves the slot empty but keeps its place, so later records keep their
        // indices.
        if (offset == 0) continue;
        uint32_t nameOffset;
        if (!DataFile_U32(offset, nameOffset, "path")) return false;
        auto path = std::make_unique<PathRecord>();
        if (!path->Load(offset, chunkEnd)) return false;
        const char* name = nameOffset != 0 ? DataFile_Text(nameOffset, "path name") : nullptr;
        // A name that can't be read shows in the damage flag, so it is tested before the slot is
        // filled.
        if (DataFile_IsDamaged()) return false;
        g_paths.slots[i] = {std::move(path), name != nullptr ? name : ""};
    }
    return true;
}

void Path_RegisterModule()
{
    DataFile_RegisterChunkReader("PATH", Path_LoadChunk);
    DataFile_RegisterTableReset(TableReset::Paths, Path_FreeAll);
    g_assetLookups[ASSET_PATH] = Path_Find;
}

int32_t Path_Count()
{
    return static_cast<int32_t>(g_paths.slots.size());
}

PathRecord* Path_Get(int32_t index)
{
    return index >= 0 && index < Path_Count() ? g_paths.slots[size_t(index)].path.get() : nullptr;
}

bool Path_Exists(int32_t index)
{
    return Path_Get(index) != nullptr;
}

// The pointer is short-lived: adding a path can move the slots, and short names with them.
const char* Path_GetName(int32_t index)
{
    return Path_Exists(index) ? g_paths.slots[size_t(index)].name.c_str() : "<undefined>";
}

// Compares case-sensitively and gives the lowest index when names repeat.
int32_t Path_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < Path_Count(); ++i)
        if (Path_Exists(i) && g_paths.slots[size_t(i)].name == name) return i;
    return -1;
}

int32_t Path_Add()
{
    return AppendNamed(std::make_unique<PathRecord>());
}

int32_t Path_Duplicate(int32_t index)
{
    const PathRecord* source = Path_Get(index);
    if (source == nullptr) return -1;
    auto copy = std::make_unique<PathRecord>();
    copy->Assign(*source);
    return AppendNamed(std::move(copy));
}

bool Path_Assign(int32_t target, int32_t source)
{
    const PathRecord* from = Path_Get(source);
    if (from == nullptr || target < 0 || target >= Path_Count()) return false;
    if (target == source) {
        Error_ReportRuntime("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    PathSlot& slot = g_paths.slots[size_t(target)];
    // A target emptied by Path_Delete is filled again here, but its name stays empty.
    if (slot.path == nullptr) slot.path = std::make_unique<PathRecord>();
    slot.path->Assign(*from);
    return true;
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index)) return false;
    g_paths.slots[size_t(index)] = {};
    return true;
}

void Path_Draw(int32_t index, float x, float y, bool absolute)
{
    if (const PathRecord* path = Path_Get(index)) path->Draw(x, y, absolute);
}
