// What a player sees of a motion-planning grid: mp_grid_draw's cells (red
// where forbidden, dark green where free) and the found path drawn over them
// in white with draw_path, checked by pixels and saved as "mp_grid_path.png" in the
// build folder.
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Graphics_API/DrawingTestWindow.h"
#include "Motion/Motion_Grid.h"
#include "Path/Path_Main.h"

#include <cstdlib>

namespace GridPictureTests {

class GridPicture : public DrawingTest {
protected:
    void TearDown() override
    {
        Path_FreeAll();
        Grid_FreeAll();
        DrawingTest::TearDown();
    }
};

TEST_F(GridPicture, CellsAndTheFoundPathShowOnScreen)
{
    // 20 × 15 cells of 32 pixels; a wall down column 10 but for its last row.
    const int32_t grid = Grid_Create(0, 0, 20, 15, 32, 32);
    for (int32_t y = 0; y < 14; ++y) Grid_Get(grid)->AddCell(10, y);
    const int32_t path = Path_Add();
    ASSERT_TRUE(Grid_Get(grid)->FindPath(Path_Get(path), 48, 48, 592, 48, true));
    Grid_Get(grid)->Draw();
    Draw_SetColour(0xFFFFFF);
    Path_Draw(path, 0, 0, true);
    GraphicsFlush();
    const std::vector<uint32_t> screen = Read(0, 0, 640, 480);
    const auto at = [&](int x, int y) { return screen[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(336, 100), 0xFF0000u) << "a wall cell is red";
    EXPECT_EQ(at(100, 300), 0x008000u) << "a free cell far from the path is dark green";
    bool under = false;
    for (int y = 448; y < 480; ++y) under |= at(336, y) == 0xFFFFFFu;
    EXPECT_TRUE(under) << "the path passes under the wall through its last row";
    bool through = false;
    for (int y = 0; y < 448; ++y) through |= at(336, y) == 0xFFFFFFu;
    EXPECT_FALSE(through) << "and nowhere through the wall";
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    EXPECT_TRUE(DataFile::WriteBytes(std::string(dir != nullptr ? dir : ".") + "/mp_grid_path.png",
                                     DataFile::EncodePNG(screen.data(), 640, 480)));
}

} // namespace GridPictureTests
