// Vertex buffers: 1,000,000 textured triangles a frame (small triangles
// spread over 640 × 480) drawn from one frozen vertex buffer of a script
// format (position, colour, texture coordinate), for 5 frames. Prints the
// frame rate; bench/compare_love_vertex.sh draws the same triangles in LOVE
// from a static Mesh (bench/love_vertex/main.lua).
//
// Options: --frames N, --triangles N.
#include "BenchDevice.h"
#include "LoveScene.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_VertexBuffer.h"
#include "Platform/Platform_Timing.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr float kSide = 4.0f;

// The 8 × 8 texture: a two-colour checkerboard of 2 × 2 squares.
int32_t CheckerTexture()
{
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[size_t(y * 8 + x)] = ((x / 2 + y / 2) % 2) ? 0xFFE0A040u : 0xFF4060C0u;
    return Texture_Create(8, 8, pixels.data(), 256);
}

// The buffer of the scene's triangles, written element by element and frozen.
int32_t FrozenTriangles(int triangles)
{
    auto format = std::make_shared<VertexFormat>();
    format->AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 1);
    format->AddElement(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 2);
    format->AddElement(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 4);
    VertexFormat_Register(format);
    VertexFormat_BuildDeclaration(format.get());
    const int32_t index = VertexBuffer_Create(32768);
    VertexBuffer* buffer = VertexBuffer_Get(index);
    buffer->Begin(format);
    LoveScene::Lcg random;
    const uint32_t white = 0xFFFFFFFFu;
    for (int t = 0; t < triangles; ++t) {
        const float x = float(random.Next() * (kWidth - kSide)), y = float(random.Next() * (kHeight - kSide));
        const float corners[3][4] = {{x, y, 0, 0}, {x + kSide, y, 1, 0}, {x, y + kSide, 0, 1}};
        for (const auto& c : corners) {
            buffer->WriteChecked(VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, c);
            buffer->WriteChecked(VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, &white);
            buffer->WriteChecked(VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, c + 2);
        }
    }
    buffer->format = std::move(buffer->writingFormat);
    return VertexBuffer_Freeze(buffer) ? index : -1;
}

void DrawScene(VertexBuffer* buffer, int32_t texture)
{
    Device_Clear(0x302010, 1.0f, 0, 1);
    VertexBuffer_Submit(buffer, PRIM_TRIANGLELIST, texture);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 5);
    const int triangles = LoveScene::Option(argc, argv, "--triangles", 1000000);
    if (!OpenOffscreenDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    const int32_t texture = CheckerTexture();
    const int32_t index = FrozenTriangles(triangles);
    if (index < 0) {
        std::fprintf(stderr, "the vertex buffer could not be frozen\n");
        return 1;
    }
    VertexBuffer* buffer = VertexBuffer_Get(index);
    // One frame outside the timing: the window's first showing, the program's first use.
    Start_Frame();
    DrawScene(buffer, texture);
    End_Frame(true);
    const int64_t start = Timing_Microseconds();
    for (int frame = 0; frame < frames; ++frame) {
        Start_Frame();
        DrawScene(buffer, texture);
        End_Frame(true);
    }
    // Wait for the last frame's drawing before stopping the clock.
    uint32_t pixel = 0;
    HostDevice* device = g_deviceState.device;
    device->ReadSurfacePixels(device->GetBackBuffer(), 0, 0, 1, 1, &pixel);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;
    std::printf("loomwright: %d frames of %d triangles in %.3f s, %.2f fps\n", frames, triangles, seconds,
                double(frames) / seconds);
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Graphics_Shutdown();
    Window_Destroy();
    return 0;
}
