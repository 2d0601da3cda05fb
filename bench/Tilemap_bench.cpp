// A scrolling tilemap: the 256 × 256-cell map of bench/TilemapScene.h drawn as
// a tilemap element of a run-time tileset through a 640 × 480 view that moves
// every frame, for 200 frames cleared, drawn and presented on the offscreen
// device. Prints the frame rate; bench/compare_love_tilemap.sh runs the same
// scene in LOVE 11 (bench/love_tilemap/main.lua), which adds the cells in view
// to a SpriteBatch each frame as this side draws only those, and prints the
// paired ratios.
//
// Options: --frames N.
#include "BenchDevice.h"
#include "TilemapScene.h"

#include "Background/Background_Main.h"
#include "Graphics/Graphics_DrawLayers.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Layers.h"
#include "Support/Support_DataFile.h"

#include <cstdio>
#include <vector>

using namespace TilemapScene;

namespace {

void DrawFrame(const TilemapElement& map, int frame)
{
    const int x = ViewX(frame), y = ViewY(frame);
    Start_Frame();
    Device_Clear(0x302010, 1.0f, 0, 1);
    Graphics_SetViewArea(float(x), float(y), float(kWidth), float(kHeight), 0);
    Draw_TilemapElement(IntRect{x, y, x + kWidth, y + kHeight}, nullptr, &map, 0, 0, 0);
    End_Frame(true);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 200);
    if (!OpenOffscreenDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    const std::vector<uint32_t> pixels = TilesetPixels();
    Background* tileset = Background_Get(Background_AddNew());
    tileset->LoadFromPixels(pixels.data(), kTilesetSide, kTilesetSide, false, false, true, true);
    tileset->m_tileWidth = tileset->m_tileHeight = kTile;
    tileset->m_tileColumns = kTilesetSide / kTile;
    tileset->m_framesPerTile = 1;
    tileset->m_tileCount = 16;
    std::vector<uint8_t> table(16 * 4);
    for (uint32_t t = 0; t < 16; ++t) DataFile_StoreU32(&table[t * 4], t);
    tileset->m_tileFrames = table.data();

    std::vector<uint32_t> cells = Cells();
    TilemapElement map;
    map.kind = ELEMENT_TILEMAP;
    map.tileset = 0;
    map.width = map.height = kCells;
    map.cells = cells.data();

    // One frame outside the timing: the window's first showing and the program's first use.
    DrawFrame(map, 0);
    const int64_t start = Timing_Microseconds();
    for (int frame = 1; frame <= frames; ++frame) DrawFrame(map, frame);
    // Wait for the last frame's drawing before stopping the clock.
    uint32_t pixel = 0;
    HostDevice* device = g_deviceState.device;
    device->ReadSurfacePixels(device->GetBackBuffer(), 0, 0, 1, 1, &pixel);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;
    std::printf("loomwright: %d frames of a %d x %d-cell tilemap in %.3f s, %.1f fps\n", frames, kCells, kCells,
                seconds, double(frames) / seconds);
    Background_Shutdown();
    Graphics_Shutdown();
    Window_Destroy();
    return 0;
}
