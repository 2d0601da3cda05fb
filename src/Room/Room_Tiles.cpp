// The live tiles of a room: made from the tile records when the room starts,
// changed by the tile built-ins, sorted for drawing.
#include "Room/Room_Class.h"

#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"

namespace {

// Number of spare entries gained each time the tile array is full.
constexpr int32_t TILE_GROWTH = 10;

// The left and top edges belong to the tile, the right and bottom edges do not, so neighbouring
// tiles do not both claim a shared edge. A tile at x 32 with width 16 and xscale 2 covers 32 up to
// but not including 64.
bool Contains(const RoomTile& t, float x, float y)
{
    return x >= t.x && x < t.x + float(t.width) * t.xscale && y >= t.y && y < t.y + float(t.height) * t.yscale;
}

} // namespace

void RoomObject::FreeTiles()
{
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    // m_tileFindCache may stay as it is, since FindTile checks it against the count before use.
    m_tileCount = m_tileCapacity = 0;
}

void RoomObject::MakeTilesFromRecords(const RoomRecordData& data)
{
    // Live tiles from before are dropped, also when the record has none.
    FreeTiles();
    const int32_t count = static_cast<int32_t>(data.tiles.size());
    if (count == 0) return;
    m_tiles = static_cast<RoomTile*>(
        MemoryManager::Alloc(sizeof(RoomTile) * static_cast<size_t>(count), "Room/Room_Tiles", __LINE__, true));
    // The array has no spare room, so the first tile appended later makes it grow.
    m_tileCount = m_tileCapacity = count;
    for (int32_t i = 0; i < count; ++i) {
        const RoomTileRecord& r = data.tiles[static_cast<size_t>(i)];
        // The top byte of the record's colour becomes alpha and the rest the blend colour, as for
        // instances. The final 1 makes the tile visible.
        m_tiles[i] = {float(r.x),  float(r.y), r.background, r.sourceX, r.sourceY, r.width,
                      r.height,    float(r.depth), r.id, r.xscale, r.yscale, r.colour & 0xFFFFFF,
                      float(r.colour >> 24) / 255.0f, 1};
    }
}

int32_t RoomObject::AppendTile(const RoomTile& entry)
{
    // An empty array grows to 10 entries, and one filled from 37 records to 47. Growing may move
    // the array, so pointers to tiles must not be kept across an append.
    if (m_tileCount == m_tileCapacity) {
        m_tileCapacity = m_tileCount + TILE_GROWTH;
        MemoryManager::ResizeVar(m_tiles, sizeof(RoomTile) * static_cast<size_t>(m_tileCapacity), "Room/Room_Tiles",
                                 __LINE__);
    }
    m_tiles[m_tileCount] = entry;
    return m_tileCount++;
}

int32_t RoomObject::FindTile(int32_t id)
{
    // The last index found is only a hint. It is used if it is in range and still holds the id, so
    // deleting and sorting need not reset it.
    if (m_tileFindCache >= 0 && m_tileFindCache < m_tileCount && m_tiles[m_tileFindCache].id == id)
        return m_tileFindCache;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].id == id) {
            m_tileFindCache = i;
            return i;
        }
    }
    return -1;
}

int32_t RoomObject::AddLiveTile(const RoomTile& entry)
{
    const int32_t index = AppendTile(entry);
    // Whatever id the entry came with is replaced by a new one. The method returns the index,
    // which holds only until tiles are deleted or sorted.
    m_tiles[index].id = Room_NextTileId();
    m_tileFindCache = index;
    return index;
}

void RoomObject::DeleteTile(int32_t index)
{
    if (index < 0 || index >= m_tileCount) return;
    // Later tiles move down one place, which keeps the drawing order but changes their indexes.
    for (int32_t i = index + 1; i < m_tileCount; ++i) m_tiles[i - 1] = m_tiles[i];
    if (--m_tileCount == 0) FreeTiles();
}

void RoomObject::HideTileLayer(float depth)
{
    // Tiles belong to a layer by exact depth, without a tolerance: a tile at 10.5 is not touched
    // for depth 10.
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = 0;
}

void RoomObject::ShowTileLayer(float depth)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = 1;
}

void RoomObject::ShiftTileLayer(float depth, float dx, float dy)
{
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].depth != depth) continue;
        m_tiles[i].x += dx;
        m_tiles[i].y += dy;
    }
}

void RoomObject::SetTileLayerDepth(float depth, float newDepth)
{
    // The tiles keep their places in the array, so it may no longer be in depth order until
    // SortTiles runs.
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].depth = newDepth;
}

// Among the tiles of this depth that cover the point, the one whose centre is nearest wins, and
// the lower index wins a tie. Hidden tiles count too.
int32_t RoomObject::FindTileAt(float depth, float x, float y) const
{
    int32_t best = -1;
    float bestDistance = 0;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTile& t = m_tiles[i];
        if (t.depth != depth || !Contains(t, x, y)) continue;
        // Distance from the point to the tile's centre: a tile at x 0, 32 wide at scale 1, gives 0
        // + 16 - 10 = 6 for x 10. The squared sum is enough for comparing.
        const float cx = t.x + float(t.width) * t.xscale / 2 - x;
        const float cy = t.y + float(t.height) * t.yscale / 2 - y;
        const float distance = cx * cx + cy * cy;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void RoomObject::DeleteTileLayer(float depth)
{
    // Tiles to keep are moved down within the same array. kept never passes i, so no tile is
    // overwritten before it has been looked at.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth != depth) m_tiles[kept++] = m_tiles[i];
    m_tileCount = kept;
    if (kept == 0) FreeTiles();
}

// Removes every tile of the depth that covers the point, not just the nearest one that FindTileAt
// would return.
void RoomObject::DeleteTileLayerAt(float depth, float x, float y)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth != depth || !Contains(m_tiles[i], x, y)) m_tiles[kept++] = m_tiles[i];
    m_tileCount = kept;
    if (kept == 0) FreeTiles();
}

void RoomObject::SortTiles()
{
    bool sorted = true;
    // The greatest depth comes first. An array already in order, the usual result of an earlier
    // sort, is left after one pass.
    for (int32_t i = 1; i < m_tileCount && sorted; ++i) sorted = !(m_tiles[i].depth > m_tiles[i - 1].depth);
    if (sorted) return;
    // Insertion sort, with a strict comparison so that tiles of equal depth keep their order:
    // depths 5, 10, 10 become 10, 10, 5 with the two tens as they were. The entry is copied out
    // because the shifting overwrites its slot.
    for (int32_t i = 1; i < m_tileCount; ++i) {
        const RoomTile entry = m_tiles[i];
        int32_t j = i;
        for (; j > 0 && entry.depth > m_tiles[j - 1].depth; --j) m_tiles[j] = m_tiles[j - 1];
        m_tiles[j] = entry;
    }
}
