// Particles: 100,000 live particles updated and drawn each frame at 640 × 480
// for 200 frames. An emitter streams 500 particles a step over the whole
// screen; each lives 200 steps, moves 1 pixel a step in a random direction
// and fades out, drawn as the built-in disk shape at size 0.0625 (4 × 4
// pixels, so the software rasteriser's fill does not hide the engine's work). The system is filled to its steady count first, outside the
// timing; the clock stops once the last frame has been read back from the
// GPU. Prints the frame rate; bench/compare_love_particles.sh runs the same
// scene with LOVE's ParticleSystem (bench/love_particles/main.lua) and the
// same disk image.
//
// Options: --frames N, --emit N (particles a step; 200 steps of life make
// the live count 200 × N).
#include "BenchDevice.h"
#include "LoveScene.h"

#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Particle/Particle_Main.h"
#include "Platform/Platform_Timing.h"

#include <cstdio>

namespace {

constexpr int kWidth = 640, kHeight = 480, kLife = 200;

void Frame(int32_t system)
{
    Start_Frame();
    Device_Clear(0xFF302010u, 1.0f, 0, 1);
    ParticleSystem_Update(system);
    ParticleSystem_Draw(system);
    End_Frame(true);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 200);
    const int emit = LoveScene::Option(argc, argv, "--emit", 500);
    if (!OpenOffscreenDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize);
    Particle_Init();

    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, PT_SHAPE_DISK);
    ParticleType_Size(type, 0.0625f, 0.0625f, 0, 0);
    ParticleType_Life(type, kLife, kLife);
    ParticleType_Speed(type, 1, 1, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Colour1(type, 0x40A0FF);
    ParticleType_Alpha2(type, 1, 0);
    const int32_t system = ParticleSystem_Create();
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_Region(system, emitter, 0, kWidth, 0, kHeight, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_Stream(system, emitter, type, emit);

    // Filled to the steady count, and one frame drawn, outside the timing.
    for (int step = 0; step < kLife; ++step) ParticleSystem_Update(system);
    Frame(system);
    const int32_t live = ParticleSystem_ParticleCount(system);

    const int64_t start = Timing_Microseconds();
    for (int frame = 0; frame < frames; ++frame) Frame(system);
    // Wait for the last frame's drawing before stopping the clock.
    uint32_t pixel = 0;
    HostDevice* device = g_deviceState.device;
    device->ReadSurfacePixels(device->GetBackBuffer(), 0, 0, 1, 1, &pixel);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;
    std::printf("loomwright: %d frames of %d particles in %.3f s, %.1f fps\n", frames, live, seconds,
                double(frames) / seconds);
    Particle_Quit();
    Graphics_Shutdown();
    Window_Destroy();
    return 0;
}
