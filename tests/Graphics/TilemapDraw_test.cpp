// Tiles and tilemaps on the offscreen device: a tileset of four 16 × 16 tiles
// (empty, red with a white top-left corner, green, blue) made at run time;
// the orientation bits turn the white corner, masks hide bits, the
// animation table picks the frame's tile, and only the cells inside the
// visible rectangle reach the batch. The orientation sheet is saved as
// "tile_orientations.png" in the build folder.
#include "Graphics_API/DrawingTestWindow.h"

#include "Background/Background_Main.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Graphics/Graphics_DrawLayers.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Layers.h"
#include "Support/Support_DataFile.h"

#include <cstdlib>
#include <filesystem>

namespace TilemapDrawTests {

constexpr uint32_t kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

class TilemapDraw : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        Layer_ResetState();
        std::vector<uint32_t> pixels(64 * 16, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 16; x < 64; ++x) {
                const int tile = x / 16;
                pixels[size_t(y * 64 + x)] = tile == 1 ? (x < 24 && y < 8 ? kWhite : kRed) : tile == 2 ? kGreen : kBlue;
            }
        index = Background_AddNew();
        tileset = Background_Get(index);
        tileset->LoadFromPixels(pixels.data(), 64, 16, false, false, true, true);
        tileset->m_tileWidth = tileset->m_tileHeight = 16;
        tileset->m_tileColumns = 4;
        SetFrames(1, {0, 1, 2, 3});
    }
    void TearDown() override
    {
        Background_Shutdown();
        Layer_ResetState();
        DrawingTest::TearDown();
    }

    // The tile table: `frames` entries per tile index.
    void SetFrames(int32_t frames, std::vector<uint32_t> table)
    {
        tableBytes.assign(table.size() * 4, 0);
        for (size_t i = 0; i < table.size(); ++i) DataFile_StoreU32(&tableBytes[i * 4], table[i]);
        tileset->m_framesPerTile = frames;
        tileset->m_tileCount = int32_t(table.size()) / frames;
        tileset->m_tileFrames = tableBytes.data();
    }

    // The quadrant (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right)
    // of the 16 × 16 tile at (x, y) that shows white; -1 for none.
    int WhiteQuadrant(int x, int y)
    {
        for (int q = 0; q < 4; ++q)
            if (At(x + 4 + (q % 2) * 8, y + 4 + (q / 2) * 8) == kWhite) return q;
        return -1;
    }

    static TilemapElement Map(int32_t width, int32_t height, std::vector<uint32_t>& cells, int32_t tilesetIndex)
    {
        TilemapElement map;
        map.kind = ELEMENT_TILEMAP;
        map.tileset = tilesetIndex;
        map.width = width;
        map.height = height;
        map.cells = cells.data();
        return map;
    }

    int32_t index = -1;
    Background* tileset = nullptr;
    std::vector<uint8_t> tableBytes;
    const IntRect screen{0, 0, 640, 480};
};

TEST_F(TilemapDraw, OrientationBitsTurnTheTile)
{
    struct Case {
        const char* name;
        uint32_t bits;
        int quadrant;
    };
    const Case cases[] = {
        {"plain", 0, 0},
        {"mirror", TILE_MIRROR, 1},
        {"flip", TILE_FLIP, 2},
        {"rotate", TILE_ROTATE, 1},
        {"mirror and rotate", TILE_MIRROR | TILE_ROTATE, 3},
        {"flip and rotate", TILE_FLIP | TILE_ROTATE, 0},
        {"all three", TILE_MIRROR | TILE_FLIP | TILE_ROTATE, 2},
    };
    int x = 8;
    for (const Case& c : cases) {
        Draw_TilemapTile(screen, tileset, 1 | c.bits, 0, float(x), 8, 0);
        x += 24;
    }
    x = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhiteQuadrant(x, 8), c.quadrant);
        x += 24;
    }
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    const std::vector<uint32_t> sheet = Read(0, 0, 184, 32);
    DataFile::WriteBytes(std::string(dir ? dir : "/tmp") + "/tile_orientations.png",
                         DataFile::EncodePNG(sheet.data(), 184, 32));
}

TEST_F(TilemapDraw, EmptyCellsMasksAndIndicesOutsideTheTileset)
{
    std::vector<uint32_t> cells = {0, 1 | TILE_MIRROR, 2, 99, 0x80000003u};
    TilemapElement map = Map(5, 1, cells, index);
    Draw_TilemapElement(screen, nullptr, &map, 0, 0, 0);
    EXPECT_EQ(Batch_OpenVertexCount(), 3 * 4) << "index 0 and an index past the tileset draw nothing";
    EXPECT_EQ(At(4, 4), 0xFF000000u);
    EXPECT_EQ(WhiteQuadrant(16, 0), 1);
    EXPECT_EQ(At(40, 8), kGreen);
    EXPECT_EQ(At(72, 8), kBlue) << "bit 31 is cleared by the default masks";

    g_layers.tilemapGlobalMask = 0x7FFFF;
    Draw_TilemapElement(screen, nullptr, &map, 0, 16, 0);
    EXPECT_EQ(WhiteQuadrant(16, 16), 0) << "the global mask hides the mirror bit";
    g_layers.tilemapGlobalMask = TILEMAP_DEFAULT_MASK;
    map.mask = 0x1;
    Draw_TilemapElement(screen, nullptr, &map, 0, 32, 0);
    EXPECT_EQ(At(40, 40), 0xFF000000u) << "the tilemap's mask leaves index 0 for tile 2";
    EXPECT_EQ(At(72, 40), kRed) << "and index 1 for tile 3";
}

TEST_F(TilemapDraw, OnlyCellsInsideTheVisibleRectangleAreDrawn)
{
    std::vector<uint32_t> cells(256 * 256, 2);
    TilemapElement map = Map(256, 256, cells, index);
    Draw_TilemapElement(screen, nullptr, &map, -100, -50, 0);
    // Columns (0 + 100) / 16 = 6 to (640 + 100 + 16) / 16 = 47, rows 3 to 34.
    EXPECT_EQ(Batch_OpenVertexCount(), 41 * 31 * 4);
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_EQ(At(639, 479), kGreen);
    GraphicsFlush();

    Layer layer;
    layer.xOffset = 20;
    map.x = 700; // the layer's offset and the tilemap's position: wholly right of the view
    Draw_TilemapElement(screen, &layer, &map, 0, 0, 0);
    EXPECT_EQ(Batch_OpenVertexCount(), 0);
}

TEST_F(TilemapDraw, AnimatedTilesetsShowTheFrameOfTheirLayerClock)
{
    // Two frames a tile: index 1 shows tile 1 then tile 3, index 2 tile 2 then 2.
    SetFrames(2, {0, 0, 1, 3, 2, 2});
    tileset->m_frameTime = 100000; // a tenth of a second a frame
    std::vector<uint32_t> cells = {1};
    Draw_TilemapTile(screen, tileset, 1, 0, 0, 0, 0);
    Draw_TilemapTile(screen, tileset, 1, 3, 16, 0, 0);
    Draw_TilemapTile(screen, tileset, 1, -1, 32, 0, 0);
    EXPECT_EQ(At(12, 12), kRed);
    EXPECT_EQ(At(28, 12), kBlue) << "frame 3 is frame 1";
    EXPECT_EQ(At(44, 12), kBlue) << "frame -1 is frame 1";

    g_NewBehaviour = true;
    RoomObject room;
    Layer_InitRoom(&room, 128);
    Layer* layer = Layer_Create(&room, 0, "tiles");
    TilemapElement* map = Layer_NewTilemapElement();
    map->tileset = index;
    map->width = map->height = 1;
    map->cells = new uint32_t[1]{1};
    Layer_AddNewElement(&room, layer, map, true);
    // The step's tick adds the time since the clock's last tick: next to nothing here.
    layer->clock.m_accumulated = 150000;
    layer->clock.m_lastTimestamp = Timing_Microseconds();
    Layer_UpdateRoom(&room);
    EXPECT_EQ(map->frame, 1);
    layer->clock.m_accumulated = 250000;
    layer->clock.m_lastTimestamp = Timing_Microseconds();
    Layer_UpdateRoom(&room);
    EXPECT_EQ(map->frame, 0);
    Layer_FreeRoom(&room);
    g_NewBehaviour = false;
}

} // namespace TilemapDrawTests
