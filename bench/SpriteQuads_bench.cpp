// Sprite quads: 10,000 rotated, alpha-blended 32 × 32 sprites a frame at
// 640 × 480 for 200 frames, drawn through the texture-page entry path that
// draw_sprite_ext takes, each frame cleared, drawn and presented on the
// offscreen device. Prints the frame rate and the main thread's CPU time per
// frame (the driver's vertex processing and binning run there); the
// rasterizer's threads use the rest. bench/compare_love.sh runs the same scene
// in LOVE (bench/love/main.lua) and prints both.
//
// Options: --frames N, --sprites N, --method N (the vertex-buffer method plus
// one: 1 one buffer, 2 a pool, 3 memory); anything else is ignored.
#include "BenchDevice.h"
#include "LoveScene.h"

#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kSide = 32;

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 200);
    const int sprites = LoveScene::Option(argc, argv, "--sprites", 10000);
    if (!OpenOffscreenDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    Batch_SetMethod(LoveScene::Option(argc, argv, "--method", 1) - 1);
    const std::vector<uint32_t> pixels = LoveScene::DiscPixels(kSide);
    const int32_t page = Texture_Create(kSide, kSide, pixels.data(), uint32_t(pixels.size() * 4));
    TexturePageEntry entry{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, int16_t(page)};

    struct Sprite {
        float x, y, angle;
    };
    std::vector<Sprite> scene(static_cast<size_t>(sprites));
    LoveScene::Lcg random;
    for (Sprite& s : scene) {
        s.x = float(random.Next() * kWidth);
        s.y = float(random.Next() * kHeight);
        s.angle = float(random.Next() * 6.2831853);
    }

    // One frame outside the timing: the window's first showing and the program's first use.
    Start_Frame();
    End_Frame(true);
    const int64_t start = Timing_Microseconds();
    const double mainStart = LoveScene::ThreadCpuSeconds();
    for (int frame = 0; frame < frames; ++frame) {
        Start_Frame();
        Device_Clear(0x302010, 1.0f, 0, 1);
        for (const Sprite& s : scene)
            TexturePageEntry_DrawExt(&entry, 16.0f, 16.0f, s.x, s.y, 1.0f, 1.0f, s.angle + 0.02f * float(frame),
                                     0xFFFFFF, 0.8f);
        End_Frame(true);
    }
    // Wait for the last frame's drawing before stopping the clock.
    uint32_t pixel = 0;
    HostDevice* device = g_deviceState.device;
    device->ReadSurfacePixels(device->GetBackBuffer(), 0, 0, 1, 1, &pixel);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;
    const double mainMs = (LoveScene::ThreadCpuSeconds() - mainStart) * 1e3 / frames;
    std::printf("loomwright: %d frames of %d sprites in %.3f s, main thread %.2f ms/frame, %.1f fps\n", frames,
                sprites, seconds, mainMs, double(frames) / seconds);
    Graphics_Shutdown();
    Window_Destroy();
    return 0;
}
