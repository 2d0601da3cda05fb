// The sprite scene of bench/SpriteQuads_bench.cpp (10,000 rotated,
// alpha-blended 32 × 32 sprites a frame at 640 × 480 for 200 frames), this
// time as 10,000 instances of one object in a room, drawn by the room drawing
// pipeline itself: each frame is the device's frame begin, DrawRoom (the
// application surface, the room colour, every instance's sprite through the
// culled sprite drawing, the copy to the back buffer) and the present.
//
// Each round times the room twice, with the application surface (the
// default: drawn into the surface, which is then copied to the back buffer)
// and without it (application_surface_enable(false): drawn straight to the
// back buffer), then the LOVE scene the same two ways (through a 640 x 480
// canvas copied to the screen, and straight to the screen), so each of the
// room's ways is set against LOVE doing the same.
//
// Runs in turn with the same scene in LOVE 11.4 (bench/love, Debian package
// "love") when it is installed, for several pairs of runs; prints each pair's
// ratios of the engine's frame rates to LOVE's and the minimum, median and
// maximum of those ratios, with the load average at the start.
//
// Options: --frames N, --sprites N, --pairs N (at least 5 for a summary).
#include "BenchDevice.h"
#include "BenchFixtures.h"
#include "LoveScene.h"

#include "DataFile/DataFileWriter_Rooms.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Graphics/Graphics_Module.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Object/Object_Instance.h"
#include "Platform/Platform_Timing.h"
#include "Run/Run_Frame.h"
#include "Support/Support_ChunkRegistry.h"
#include "Runner/Runner_DataChunks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kSide = 32;
constexpr float kRadiansToDegrees = 57.29578f;

NameRecord* s_noNames[] = {nullptr};

CompiledCodeLinkRecord* FillNothing(CompiledCodeLinkRecord* record)
{
    record->variableNames = s_noNames;
    record->builtinNames = s_noNames;
    record->traceHead = &g_traceHead;
    return record;
}

// The sprite of the LOVE scene: the disc on a page.
DataFile::TexturePageSpec Page()
{
    const std::vector<uint32_t> pixels = LoveScene::DiscPixels(kSide);
    return DataFile::TexturePageSpec{0, DataFile::EncodePNG(pixels.data(), kSide, kSide)};
}

// The room: the scene's background colour and `count` instances of an object
// whose sprite is the disc with its origin at the centre.
DataFile::Writer Scene(int count)
{
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, kSide, kSide)});
    DataFile::SpriteSpec sprite;
    sprite.name = "spr_disc";
    sprite.width = sprite.height = kSide;
    sprite.right = sprite.bottom = kSide - 1;
    sprite.xorigin = sprite.yorigin = kSide / 2;
    sprite.frames = {0};
    DataFile::Sprt(w, {sprite});
    DataFile::ObjectSpec object;
    object.name = "obj_disc";
    object.sprite = 0;
    DataFile::Objt(w, {object});
    DataFile::RoomSpec room;
    room.name = "room_discs";
    room.width = kWidth, room.height = kHeight;
    room.colour = 0x302010;
    for (int i = 0; i < count; ++i) room.instances.push_back({0, 0, 0, 100001 + i});
    DataFile::Room(w, {room});
    DataFile::Txtr(w, {Page()});
    w.Strg();
    return w;
}

bool OpenScene(int count)
{
    if (!OpenOffscreenDevice(kWidth, kHeight)) return false;
    Draw_InitState();
    BenchFixtures::InitTables(FillNothing);
    Runner_ClearRegistries();
    DataFile_RegisterOwnReaders();
    Drawing_RegisterModule();
    DataFile::Writer w = Scene(count);
    BenchFixtures::LoadFile(w);
    DataFile_ForEachChunk(g_DataFile.base, g_DataFile.size, [](const DataChunk& c) {
        bool known = false;
        for (const char* tag : {"SPRT", "TPAG", "TXTR"})
            if (std::memcmp(c.tag, tag, 4) == 0) DataFile_FindChunkReader(tag, known)(c.payload, c.length, g_DataFile.base);
        return true;
    });
    Run_Start();
    // The LOVE scene samples its image with nearest filtering.
    Graphics_SetTextureInterpolation(false);
    return true;
}

// The instances in creation order, placed and turned as the LOVE scene's sprites.
std::vector<CInstance*> PlaceInstances()
{
    std::vector<CInstance*> instances;
    for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next) instances.push_back(i);
    std::sort(instances.begin(), instances.end(), [](const CInstance* a, const CInstance* b) { return a->id < b->id; });
    LoveScene::Lcg random;
    for (CInstance* i : instances) {
        i->x = float(random.Next() * kWidth);
        i->y = float(random.Next() * kHeight);
        i->image_angle = float(random.Next() * 6.2831853) * kRadiansToDegrees;
        i->image_alpha = 0.8f;
    }
    return instances;
}

void Frame()
{
    Start_Frame();
    DrawRoom();
    End_Frame(true);
}

// One frame outside the timing, then `frames` frames each turning every
// instance 0.02 radians further; the frame rate.
double RoomFramesPerSecond(const std::vector<CInstance*>& instances, int frames)
{
    std::vector<float> base;
    for (const CInstance* i : instances) base.push_back(i->image_angle);
    Frame();
    const int64_t start = Timing_Microseconds();
    for (int frame = 0; frame < frames; ++frame) {
        const float turn = 0.02f * float(frame) * kRadiansToDegrees;
        for (size_t n = 0; n < instances.size(); ++n) instances[n]->image_angle = base[n] + turn;
        Frame();
    }
    // Wait for the last frame's drawing before stopping the clock.
    uint32_t pixel = 0;
    HostDevice* device = g_deviceState.device;
    device->ReadSurfacePixels(device->GetBackBuffer(), 0, 0, 1, 1, &pixel);
    return double(frames) / (double(Timing_Microseconds() - start) / 1e6);
}

// LOVE's frame rate from the scene's printed line; 0 when it could not run.
double LoveFramesPerSecond(int frames, int sprites, bool throughCanvas)
{
    // The scene beside this source, or under bench/ of the current folder (the
    // source path may be relative to the build folder).
    std::filesystem::path scene = std::filesystem::path(__FILE__).parent_path() / "love";
    if (!std::filesystem::exists(scene / "main.lua")) scene = std::filesystem::path("bench") / "love";
    if (std::system("command -v love >/dev/null 2>&1") != 0 || !std::filesystem::exists(scene / "main.lua")) return 0;
    const std::string command = "SDL_VIDEODRIVER=offscreen SPRITE_FRAMES=" + std::to_string(frames) +
                                " SPRITE_COUNT=" + std::to_string(sprites) +
                                " SPRITE_CANVAS=" + (throughCanvas ? "1" : "0") + " love '" + scene.string() +
                                "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    char line[256];
    double fps = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const char* tail = std::strrchr(line, ',');
        if (std::strncmp(line, "love:", 5) == 0 && tail != nullptr) fps = std::atof(tail + 1);
    }
    pclose(pipe);
    return fps;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 200);
    const int sprites = LoveScene::Option(argc, argv, "--sprites", 10000);
    const int pairs = LoveScene::Option(argc, argv, "--pairs", 5);
    if (!OpenScene(sprites)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    const std::vector<CInstance*> instances = PlaceInstances();
    std::printf("load average: %s", LoveScene::LoadAverage().c_str());
    std::vector<double> surfaceRatios, directRatios;
    for (int pair = 0; pair < pairs; ++pair) {
        ApplicationSurface_Enable(true);
        const double surface = RoomFramesPerSecond(instances, frames);
        ApplicationSurface_Enable(false);
        const double direct = RoomFramesPerSecond(instances, frames);
        const double loveCanvas = LoveFramesPerSecond(frames, sprites, true);
        const double loveDirect = LoveFramesPerSecond(frames, sprites, false);
        std::printf("pair %d: loomwright room pipeline, %d frames of %d instances, %.1f fps (straight to the back "
                    "buffer %.1f fps)",
                    pair + 1, frames, sprites, surface, direct);
        if (loveCanvas <= 0 || loveDirect <= 0) {
            std::printf(" (LOVE 11.4 not run: install the Debian package \"love\")\n");
            continue;
        }
        std::printf(" | LOVE 11.4 through a canvas %.1f fps (straight to the screen %.1f fps)\n", loveCanvas,
                    loveDirect);
        surfaceRatios.push_back(surface / loveCanvas);
        directRatios.push_back(direct / loveDirect);
    }
    const auto summary = [](const char* name, const std::vector<double>& ratios) {
        if (ratios.empty()) return;
        const LoveScene::Spread spread = LoveScene::SpreadOf(ratios);
        std::printf("%s: x LOVE min %.2f, median %.2f, max %.2f (%zu pairs)\n", name, spread.min, spread.median,
                    spread.max, ratios.size());
    };
    summary("room through the application surface, LOVE through a canvas", surfaceRatios);
    summary("room and LOVE straight to the back buffer", directRatios);
    Graphics_Shutdown();
    Window_Destroy();
    return 0;
}
