/*
 * Exercises a room's tile array: live tiles made from records, growth and release, lookup by id or
 * point, layers and sorting. The fixture gives each test an empty room and a fixed last tile id,
 * so expected ids can be written out. Tests read and even set the array's fields directly, and
 * deleting a tile shifts the later indices, so the order of calls within a test matters.
 */
#include "Fixtures/GameDataFixture.h"

namespace TilesTests {

// The id stays 0 here because AddLiveTile hands out the real one.
RoomTile Tile(float x, float y, float depth, int32_t width = 16, int32_t height = 16)
{
    return RoomTile{x, y, 0, 0, 0, width, height, depth, 0, 1, 1, 0xFFFFFF, 1, 1};
}

class Tiles : public GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        // The next id handed out is one above this, so the first tile added in a test is 10000001.
        Room_SetLastTileId(10000000);
        room = EmptyRoom();
    }
    std::vector<float> Depths() const
    {
        std::vector<float> depths;
        for (int32_t i = 0; i < room->m_tileCount; ++i) depths.push_back(room->m_tiles[i].depth);
        return depths;
    }
    RoomObject* room = nullptr;
};

TEST_F(Tiles, LiveTilesAreMadeFromTheRecords)
{
    DataFile::RoomSpec r;
    r.tiles = {{10, 20, 3, 16, 32, 8, 8, 50, 77, 2.0f, 0.5f, 0x40112233u}};
    DataFile::Writer w = Game();
    DataFile::Room(w, {r});
    w.Strg();
    ASSERT_TRUE(Load(w));
    RoomObject* live = StartRoom(0);
    ASSERT_EQ(live->m_tileCount, 1);
    EXPECT_EQ(live->m_tileCapacity, 1);
    const RoomTile& t = live->m_tiles[0];
    EXPECT_EQ(t.x, 10.0f);
    EXPECT_EQ(t.background, 3);
    EXPECT_EQ(t.left, 16);
    EXPECT_EQ(t.top, 32);
    EXPECT_EQ(t.depth, 50.0f);
    EXPECT_EQ(t.id, 77);
    EXPECT_EQ(t.xscale, 2.0f);
    EXPECT_EQ(t.blend, 0x112233u);
    // The top byte of 0x40112233 is the alpha, 0x40 = 64 of 255; the low three bytes are the blend
    // colour.
    EXPECT_FLOAT_EQ(t.alpha, 64.0f / 255.0f);
    EXPECT_TRUE(t.visible);
}

TEST_F(Tiles, AddingGrowsByTenAndDeletingTheLastFrees)
{
    const int32_t index = room->AddLiveTile(Tile(0, 0, 1));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(room->m_tileCapacity, 10);
    EXPECT_EQ(room->m_tiles[0].id, 10000001);
    EXPECT_EQ(room->m_tileFindCache, 0);
    room->DeleteTile(5);
    room->DeleteTile(-1);
    EXPECT_EQ(room->m_tileCount, 1);
    room->DeleteTile(0);
    EXPECT_EQ(room->m_tiles, nullptr);
    EXPECT_EQ(room->m_tileCapacity, 0);
    room->AddLiveTile(Tile(0, 0, 1));
    EXPECT_EQ(room->m_tileCapacity, 10);
    EXPECT_EQ(room->m_tiles[0].id, 10000002);
}

TEST_F(Tiles, FindingByIdUsesTheCacheOnlyWhenItStillMatches)
{
    for (int i = 0; i < 3; ++i) room->AddLiveTile(Tile(0, 0, 1));
    const int32_t last = room->m_tiles[2].id;
    EXPECT_EQ(room->FindTile(room->m_tiles[0].id), 0);
    EXPECT_EQ(room->m_tileFindCache, 0);
    EXPECT_EQ(room->FindTile(last), 2);
    room->DeleteTile(2);
    // Two tiles are left, so index 2 has to be rejected by the count, whatever the slot still
    // holds.
    room->m_tileFindCache = 2;
    EXPECT_EQ(room->FindTile(last), -1) << "the cached index is past the end";
    const int32_t first = room->m_tiles[0].id;
    room->DeleteTile(0);
    // The deletion moved the next tile into slot 0, so the cached index is in range and only
    // comparing ids shows it is stale.
    room->m_tileFindCache = 0;
    EXPECT_EQ(room->FindTile(first), -1) << "the cached entry now holds another tile";
}

TEST_F(Tiles, FindingAtAPointTakesTheNearestCentre)
{
    room->AddLiveTile(Tile(0, 0, 5));         // centre (8, 8)
    room->AddLiveTile(Tile(4, 4, 5));         // centre (12, 12)
    room->AddLiveTile(Tile(0, 0, 6, 64, 64)); // another depth
    struct Case {
        float x, y;
        int32_t found;
    };
    // (11, 11) lies in both small tiles: its squared distance is 18 to (8, 8) and 2 to (12, 12),
    // so tile 1 wins. Right and bottom edges are excluded, so x = 15.9 hits tile 0 and x = 16
    // misses.
    for (const Case c : {Case{1, 1, 0}, Case{11, 11, 1}, Case{16, 2, -1}, Case{15.9f, 2, 0}, Case{19.9f, 19.9f, 1},
                         Case{20, 10, -1}, Case{10, 20, -1}}) {
        EXPECT_EQ(room->FindTileAt(5, c.x, c.y), c.found) << c.x << "," << c.y;
    }
}

TEST_F(Tiles, LayerOperations)
{
    for (float depth : {3.0f, 7.0f, 3.0f, 9.0f}) room->AddLiveTile(Tile(0, 0, depth));
    room->HideTileLayer(3);
    EXPECT_FALSE(room->m_tiles[0].visible);
    EXPECT_TRUE(room->m_tiles[1].visible);
    room->ShowTileLayer(3);
    EXPECT_TRUE(room->m_tiles[2].visible);
    room->ShiftTileLayer(3, 2, -4);
    for (int32_t i : {0, 2}) {
        EXPECT_EQ(room->m_tiles[i].x, 2.0f);
        EXPECT_EQ(room->m_tiles[i].y, -4.0f);
    }
    EXPECT_EQ(room->m_tiles[1].x, 0.0f);
    room->SetTileLayerDepth(9, 3);
    EXPECT_EQ(Depths(), (std::vector<float>{3, 7, 3, 3}));
    // Tiles 0 and 2 now span y from -4 to 12. The last tile, just moved to depth 3, starts at y =
    // 0 and survives.
    room->DeleteTileLayerAt(3, 3, -3);
    EXPECT_EQ(Depths(), (std::vector<float>{7, 3})) << "the two shifted tiles cover (3, -3)";
    EXPECT_EQ(room->m_tiles[1].y, 0.0f);
    room->DeleteTileLayer(3);
    EXPECT_EQ(Depths(), std::vector<float>{7});
    room->DeleteTileLayer(7);
    EXPECT_EQ(room->m_tiles, nullptr);
}

TEST_F(Tiles, SortingIsDescendingAndStable)
{
    for (float depth : {1.0f, 5.0f, 3.0f, 5.0f, 1.0f}) room->AddLiveTile(Tile(0, 0, depth));
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < room->m_tileCount; ++i) ids.push_back(room->m_tiles[i].id);
    room->SortTiles();
    EXPECT_EQ(Depths(), (std::vector<float>{5, 5, 3, 1, 1}));
    std::vector<int32_t> sorted;
    for (int32_t i = 0; i < room->m_tileCount; ++i) sorted.push_back(room->m_tiles[i].id);
    // Depth 5 was added at positions 1 and 3, depth 1 at 0 and 4; equal depths keep that order.
    EXPECT_EQ(sorted, (std::vector<int32_t>{ids[1], ids[3], ids[2], ids[0], ids[4]}));
}

} // namespace TilesTests
