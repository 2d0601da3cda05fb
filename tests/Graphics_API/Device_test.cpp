/*
 * Drives the graphics device through a real window and checks the pixels it reads back, the
 * presentation settings it chose and the lines it logged. A typical test opens a window, starts a
 * frame, clears or draws, and then reads pixels. The device state and the simulated device faults
 * are globals, so a fault that device creation must meet is set before Open, while a lost device
 * is simulated after it. Settings such as the antialias count reach the device only through
 * Graphics_ResetDevice. The fixture captures the console log around each test, which lets
 * fallbacks be checked by their messages too.
 */
#include "Graphics_API/GraphicsTestWindow.h"

#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_GPUState.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace DeviceTests {


// The layout has to match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats, then one 32-bit ARGB colour,
// 16 bytes in all. sizeof(ColourVertex) is passed as the stride, so an extra field would also need
// a new vertex format.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// A quad through the current transforms, as the batcher will send one.
void DrawQuad(float left, float top, float right, float bottom, uint32_t argb)
{
    // Strip order: the first three corners make one triangle and the last three the other, sharing
    // the edge from top right to bottom left.
    const ColourVertex quad[4] = {
        {left, top, 0, argb}, {right, top, 0, argb}, {left, bottom, 0, argb}, {right, bottom, 0, argb}};
    HostDevice* device = g_deviceState.device;
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // A failed ASSERT here returns from this helper alone; the calling test records the failure
    // and carries on.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
}

class DeviceTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // Capture starts before the test body runs, so the messages written while Open creates the
        // device are in g_consoleLog.
        StartConsoleLog();
    }
    void TearDown() override
    {
        StopConsoleLog();
        GraphicsTest::TearDown();
    }
};

TEST_F(DeviceTest, ClearsTheFrameToAColourAndPresentsIt)
{
    ASSERT_TRUE(Open(320, 200));
    EXPECT_EQ(g_deviceState.screen.width, 320);
    Start_Frame();
    // A colour value has red in the low byte; pixels come back as ARGB words.
    Device_Clear(0x80FF4020u, 1.0f, 0, 1);
    // 0x80FF4020 holds alpha 80, blue FF, green 40 and red 20; with red and blue exchanged it
    // reads back as 0x802040FF.
    for (uint32_t pixel : Read(0, 0, 320, 200))
        ASSERT_EQ(pixel, 0x802040FFu);
    EXPECT_TRUE(End_Frame(true));
    EXPECT_TRUE(Host_IsWindowVisible(g_windowState.handle)); // shown by the first present
    // Reading after the present requires the back buffer to keep its picture, here as far as the
    // bottom right corner.
    EXPECT_EQ(Pixel(319, 199), 0x802040FFu);
}

TEST_F(DeviceTest, FreedHeapIsKeptForTheRasterizersNextScene)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own heap";
#endif
    ASSERT_TRUE(Open(64, 64));
    // Small blocks until the heap's top has grown by 96 MiB, more than the
    // allocator's own threshold ever keeps (the heap may start with room that
    // earlier tests freed), are freed; the heap keeps its size.
    const char* before = static_cast<const char*>(sbrk(0));
    std::vector<void*> blocks;
    // Blocks of 64 KiB are small enough for malloc to take from the heap instead of mapping each
    // separately, so about 1536 of them move the break by 96 MiB. The cap of 16384 blocks, 1 GiB,
    // ends the loop if the break does not move.
    while (static_cast<const char*>(sbrk(0)) - before < (96 << 20) && blocks.size() < 16384)
        blocks.push_back(std::malloc(64 * 1024));
    const char* grown = static_cast<const char*>(sbrk(0));
    ASSERT_GE(grown - before, 96 << 20);
    for (void* block : blocks)
        std::free(block);
    // An allocator that gave the freed top back to the system would have lowered the break below
    // the value taken before the frees.
    EXPECT_EQ(static_cast<const char*>(sbrk(0)), grown);
}

TEST_F(DeviceTest, PresentWaitsUntilTheFrameBeforeLastIsDrawn)
{
    ASSERT_TRUE(Open(320, 200));
    // A slow frame (hundreds of blended full-screen quads), then two quick
    // ones: once the third is presented, the first must have been drawn.
    Start_Frame();
    g_deviceState.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // 400 quads of 320 by 200 make 25.6 million blended pixels, enough work to be still unfinished
    // when the next frames are issued if nothing waits for it.
    for (int i = 0; i < 400; ++i)
        DrawQuad(0, 0, 320, 200, 0x10FFFFFFu);
    // The fence goes in after the quads and before the present, so it signals only once the slow
    // frame's drawing is complete.
    GLsync slowFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_TRUE(End_Frame(true));
    for (int frame = 0; frame < 2; ++frame) {
        Start_Frame();
        Device_Clear(0xFF000000u, 1.0f, 0, 1);
        ASSERT_TRUE(End_Frame(true));
    }
    // A timeout of zero only polls. GL_ALREADY_SIGNALED therefore proves that the waiting took
    // place inside the earlier presents and not in this call.
    EXPECT_EQ(glClientWaitSync(slowFrame, 0, 0), GLenum(GL_ALREADY_SIGNALED));
    glDeleteSync(slowFrame);
}

TEST_F(DeviceTest, ClearsHappenOnlyInsideAFrameWithFlags)
{
    ASSERT_TRUE(Open(64, 64));
    Device_Clear(0xFFFFFFFFu, 1.0f, 0, 1); // no frame open
    EXPECT_EQ(Pixel(5, 5), 0x00000000u);
    Start_Frame();
    Device_Clear(0xFFFFFFFFu, 1.0f, 0, 0); // no flags
    EXPECT_EQ(Pixel(5, 5), 0x00000000u);
    End_Frame(false);
    // The first call opens a scene and the second is refused. Since && would also give false if
    // the first call failed, the depth of 1 checked next is what shows that one scene did open.
    EXPECT_FALSE(Device_BeginScene() && Device_BeginScene()); // no nesting
    EXPECT_EQ(g_deviceState.sceneDepth, 1);
}

TEST_F(DeviceTest, ManualClearsDrawTheSamePixelsAsTheDeviceClear)
{
    ASSERT_TRUE(Open(64, 48));
    Start_Frame();
    for (bool manual : {false, true}) {
        // Both passes paint the background with the device clear over the full viewport, so only
        // the small green clear differs between them.
        g_deviceState.manualClears = false;
        Graphics_SetViewport(0, 0, 64, 48);
        Device_Clear(0xFF000000u, 1.0f, 0, 1);
        g_deviceState.manualClears = manual;
        Graphics_SetViewport(8, 4, 20, 10);
        Device_Clear(0xFF00FF00u, 1.0f, 0, 3);
        std::vector<uint32_t> pixels = Read(0, 0, 64, 48);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The viewport starts at (8, 4) and measures 20 by 10, so columns 8 to 27 and rows
                // 4 to 13 are green and their neighbours stay black.
                bool inside = x >= 8 && x < 28 && y >= 4 && y < 14;
                ASSERT_EQ(pixels[size_t(y) * 64 + x], inside ? 0xFF00FF00u : 0xFF000000u)
                    << (manual ? "manual " : "device ") << x << "," << y;
            }
        }
    }
    // The manual clear leaves the render states as it found them: the cache's
    // wanted values are back and reach the device at the next flush.
    Graphics_SetCulling(true);
    GPUState::SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    GraphicsFlush();
    // manualClears is still true from the last pass of the loop, so this clear takes the manual
    // path over the states just set.
    Device_Clear(0xFF0000FFu, 1.0f, 0, 1);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_CULLMODE), 2u);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_ALPHABLENDENABLE), 0u);
    // An empty stack shows that whatever states the clear pushed were popped again.
    EXPECT_EQ(GPUState::StackCount(), 0);
    GraphicsFlush();
    // The starting values differ from the expected ones, so a query that wrote nothing would fail
    // the checks. The cache and the device number culling differently: the cached 2 arrives as
    // D3DCULL_CCW.
    uint32_t cull = 0, blend = 1;
    g_deviceState.device->GetRenderState(D3DRS_CULLMODE, &cull);
    g_deviceState.device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(cull, uint32_t(D3DCULL_CCW));
    EXPECT_EQ(blend, 0u);
}

TEST_F(DeviceTest, QuadsThroughTheViewAreaCoverWholePixels)
{
    ASSERT_TRUE(Open(64, 48));
    Start_Frame();
    Device_Clear(0xFF000000u, 1.0f, 0, 1);
    g_deviceState.device->SetRenderState(D3DRS_ZENABLE, 0);
    DrawQuad(10, 5, 20, 12, 0xFF00FF00u);
    std::vector<uint32_t> pixels = Read(0, 0, 64, 48);
    // Left and top edges are included, right and bottom ones are not: the quad from (10, 5) to
    // (20, 12) fills columns 10 to 19 and rows 5 to 11. A half-pixel shift in the transforms would
    // show at these borders.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(pixels[size_t(y) * 64 + x], (x >= 10 && x < 20 && y >= 5 && y < 12) ? 0xFF00FF00u : 0xFF000000u)
                << x << "," << y;

    // A view of half the size doubles everything; y still grows downwards.
    Graphics_SetViewArea(0, 0, 32, 24, 0);
    Device_Clear(0xFF000000u, 1.0f, 0, 1);
    DrawQuad(1, 2, 3, 4, 0xFFFF0000u);
    // At scale 2 the quad from (1, 2) to (3, 4) covers columns 2 to 5 and rows 4 to 7. Two
    // opposite corner pixels are checked, then pixels just outside the left, right and bottom
    // edges.
    EXPECT_EQ(Pixel(2, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(5, 7), 0xFFFF0000u);
    EXPECT_EQ(Pixel(1, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(6, 7), 0xFF000000u);
    EXPECT_EQ(Pixel(2, 8), 0xFF000000u);
}

// A frame with every y-dependent operation: a cleared rectangle, a quad
// through a viewport inside the target, a triangle of each winding (one
// culled); the whole target after it, and a read of a part of it.
struct BackBufferPicture {
    // Pixels run row by row from the top: the whole is 64 wide, the part 20 wide and 7 high,
    // starting at (10, 5). Both stay empty if the window does not open.
    std::vector<uint32_t> whole, part;
    bool window = false;
};

TEST_F(DeviceTest, TheWindowsFramebufferAsBackBufferShowsWhatAFramebufferDoes)
{
    auto draw = [this](bool windowRefused) {
        // Set before Open, because the kind of back buffer must be settled by the time the device
        // exists.
        g_hostDeviceFaults.noWindowBackBuffer = windowRefused;
        BackBufferPicture picture;
        // The lambda returns a picture, so the ASSERT macros, which return nothing, cannot be used
        // inside it.
        if (!Open(64, 48))
            return picture;
        HostDevice* device = g_deviceState.device;
        picture.window = device->BackBufferIsWindow();
        Start_Frame();
        Device_Clear(0xFF000000u, 1.0f, 0, 1);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        const HostClearRect rect{2, 30, 12, 46};
        // The device's own Clear takes an ARGB word, unlike Device_Clear, so this blue reads back
        // unchanged.
        device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        Graphics_SetViewport(8, 4, 40, 20);
        Graphics_SetViewArea(0, 0, 40, 20, 0);
        // The view area and viewport are both 40 by 20, so nothing is scaled. The viewport's
        // origin moves the quad by (8, 4), to columns 13 to 37 and rows 6 to 12.
        DrawQuad(5, 2, 30, 9, 0xFF00FF00u);
        Graphics_SetViewport(0, 0, 64, 48);
        Graphics_SetViewArea(0, 0, 64, 48, 0);
        // With y growing downwards, the red triangle runs clockwise and the yellow one
        // counter-clockwise, so D3DCULL_CCW drops only the yellow. A picture flipped without
        // adjusting the winding would keep the wrong one.
        const ColourVertex triangles[6] = {{40, 30, 0, 0xFFFF0000u}, {60, 30, 0, 0xFFFF0000u},
                                           {40, 45, 0, 0xFFFF0000u}, {50, 40, 0, 0xFFFFFF00u},
                                           {62, 47, 0, 0xFFFFFF00u}, {62, 35, 0, 0xFFFFFF00u}};
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(ColourVertex)), D3D_OK);
        picture.whole = Read(0, 0, 64, 48);
        picture.part = Read(10, 5, 20, 7);
        End_Frame(true);
        // Closing here lets the second call open a new window with the other kind of back buffer.
        CloseGraphicsWindow();
        return picture;
    };
    const BackBufferPicture window = draw(false), framebuffer = draw(true);
    EXPECT_TRUE(window.window);
    EXPECT_FALSE(framebuffer.window);
    ASSERT_EQ(window.whole.size(), framebuffer.whole.size());
    EXPECT_EQ(window.whole, framebuffer.whole);
    EXPECT_EQ(window.part, framebuffer.part);
    auto at = [&](int x, int y) { return window.whole[size_t(y) * 64 + x]; };
    EXPECT_EQ(at(3, 31), 0xFF0000FFu);  // the cleared rectangle
    EXPECT_EQ(at(14, 7), 0xFF00FF00u);  // the quad, moved by the viewport
    EXPECT_EQ(at(41, 31), 0xFFFF0000u); // clockwise on screen: kept
    EXPECT_EQ(at(60, 40), 0xFF000000u); // counter-clockwise: culled
    // GL counts window rows from the bottom, so rows 5 to 11 of the 48 lie at 36 to 42 there. A
    // partial read that missed this conversion would return other rows than the whole read does.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(window.part[size_t(y) * 20 + x], at(10 + x, 5 + y)) << x << "," << y;
}

TEST_F(DeviceTest, AMultisampledBackBufferIsAFramebufferOfItsOwn)
{
    g_hostDeviceFaults.maxSamples = 4;
    ASSERT_TRUE(Open(64, 64));
    EXPECT_TRUE(g_deviceState.device->BackBufferIsWindow());
    // The mask's bit of value n stands for n samples, so 4u asks about four.
    if (!(g_deviceState.multisampleMask & 4u))
        GTEST_SKIP() << "no 4-sample back buffer here";
    Display_SetAntialias(4);
    // The new sample count takes effect at the reset, which replaces the window's framebuffer as
    // back buffer.
    ASSERT_TRUE(Graphics_ResetDevice());
    EXPECT_FALSE(g_deviceState.device->BackBufferIsWindow());
}

TEST_F(DeviceTest, AlternateSyncFallsBackWhenFlipExIsRefused)
{
    g_deviceState.alternateSync = true;
    g_hostDeviceFaults.refuseFlipEx = true;
    ASSERT_TRUE(Open(64, 64, INFO_VSYNC));
    // The refusal also clears the request itself, and the settings fall back to one back buffer,
    // copied at the default interval.
    EXPECT_FALSE(g_deviceState.alternateSync);
    EXPECT_EQ(g_deviceState.present.backBufferCount, 1u);
    EXPECT_EQ(g_deviceState.present.swapEffect, uint32_t(D3DSWAPEFFECT_COPY));
    EXPECT_EQ(g_deviceState.present.presentationInterval, uint32_t(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_EQ(g_deviceState.present.autoDepthStencilFormat, uint32_t(D3DFMT_D24S8));
}

TEST_F(DeviceTest, RefusedDepthFormatFallsBackToD16WithDiscard)
{
    g_hostDeviceFaults.refuseD24S8 = true;
    ASSERT_TRUE(Open(64, 64));
    EXPECT_EQ(g_deviceState.present.autoDepthStencilFormat, uint32_t(D3DFMT_D16));
    EXPECT_EQ(g_deviceState.present.swapEffect, uint32_t(D3DSWAPEFFECT_DISCARD));
    EXPECT_NE(
        g_consoleLog.find("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n"),
        std::string::npos);
}

TEST_F(DeviceTest, NoCompositorMeansThePlainInterfaceWithoutAlternateSync)
{
    g_hostDeviceFaults.noDesktopCompositor = true;
    g_deviceState.alternateSync = true;
    ASSERT_TRUE(Open(64, 64, INFO_VSYNC));
    EXPECT_TRUE(g_deviceState.legacyInterface);
    // Alternate sync is dropped here although FlipEx was not refused: the plain interface alone
    // rules it out.
    EXPECT_FALSE(g_deviceState.alternateSync);
    EXPECT_NE(g_consoleLog.find("Create D3D9 interface\n"), std::string::npos);
    EXPECT_EQ(g_consoleLog.find("Enable DwmEnableMMCSS"), std::string::npos);
}

TEST_F(DeviceTest, DeviceThatCannotBeCreatedEndsTheProcess)
{
    // The threadsafe style runs the test again in a fresh process instead of continuing in a fork,
    // where the threads of the parent would be missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_headless = true;
    g_hostDeviceFaults.refuseAll = true;
    // Open runs in the child process only. An exit status keeps eight bits, so exit(-1) would also
    // be seen as 255.
    EXPECT_EXIT(Open(64, 64), ::testing::ExitedWithCode(255), "");
}

TEST_F(DeviceTest, FullScreenUsesTheDesktopSize)
{
    ASSERT_TRUE(Open(640, 480, INFO_FULLSCREEN));
    ASSERT_FALSE(g_adapters.empty());
    // The desktop size replaces the requested 640 by 480; the adapter list has to be filled before
    // it can be read.
    Size32 desktop{g_adapters[0].desktopWidth, g_adapters[0].desktopHeight};
    EXPECT_EQ(g_deviceState.screen.width, desktop.width);
    EXPECT_EQ(g_deviceState.screen.height, desktop.height);
    EXPECT_TRUE(g_windowFullscreenMirror);
    std::string line = "Selected Resolution: " + std::to_string(desktop.width) + "x" + std::to_string(desktop.height);
    EXPECT_NE(g_consoleLog.find(line), std::string::npos);
}

TEST_F(DeviceTest, ResetDropsMultisamplingTheAdapterDoesNotOffer)
{
    g_hostDeviceFaults.maxSamples = 4;
    ASSERT_TRUE(Open(64, 64));
    EXPECT_EQ(g_deviceState.multisampleMask & 16u, 0u);
    Display_SetAntialias(16);
    // Direct3D 9 allows multisampling only with the discard swap effect, so asking for samples
    // changes the effect planned for the next reset. When the reset finds 16 samples unavailable,
    // it drops the request and plans a copy again.
    EXPECT_EQ(g_deviceState.resetSwapEffect, uint32_t(D3DSWAPEFFECT_DISCARD));
    ASSERT_TRUE(Graphics_ResetDevice());
    EXPECT_EQ(g_deviceState.requestedMultisample, 0);
    EXPECT_EQ(g_deviceState.resetSwapEffect, uint32_t(D3DSWAPEFFECT_COPY));
    EXPECT_EQ(g_deviceState.present.multiSampleType, 0u);
    EXPECT_EQ(g_deviceState.present.swapEffect, uint32_t(D3DSWAPEFFECT_COPY));

    // An offered count is kept, and a multisampled back buffer still reads back.
    if (g_deviceState.multisampleMask & 4u) {
        Display_SetAntialias(4);
        ASSERT_TRUE(Graphics_ResetDevice());
        EXPECT_EQ(g_deviceState.present.multiSampleType, 4u);
        Start_Frame();
        Device_Clear(0xFF0000FFu, 1.0f, 0, 1);
        // Red sits in the low byte of the cleared value, so it comes back as ARGB red.
        EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    }
}

TEST_F(DeviceTest, LostDeviceIsResetWhenItCanBe)
{
    // The plain interface waits until the device says it can be reset.
    g_hostDeviceFaults.noDesktopCompositor = true;
    ASSERT_TRUE(Open(64, 64));
    g_hostDeviceFaults.lostFrames = 2;
    g_hostDeviceFaults.needsReset = true;
    // Both frames pass while the device is still lost, so neither may reset it; the Start_Frame
    // after them does.
    for (int frame = 0; frame < 2; ++frame) {
        Start_Frame();
        End_Frame(true);
        EXPECT_TRUE(g_hostDeviceFaults.needsReset) << frame;
    }
    Start_Frame();
    EXPECT_FALSE(g_hostDeviceFaults.needsReset);
    End_Frame(true);
}

TEST_F(DeviceTest, LostDeviceOnTheExtendedInterfaceIsResetAtOnce)
{
    ASSERT_TRUE(Open(64, 64));
    g_hostDeviceFaults.lostFrames = 1;
    g_hostDeviceFaults.needsReset = true;
    Start_Frame();
    // One lost frame is still pending, which would hold back the plain interface. Here the same
    // Start_Frame resets the device and goes on to open the scene.
    EXPECT_FALSE(g_hostDeviceFaults.needsReset);
    EXPECT_EQ(g_deviceState.sceneDepth, 1);
}

TEST_F(DeviceTest, IntelAdaptersSwitchManualClearsOnUnlessVanilla)
{
    ASSERT_TRUE(Open(64, 64));
    ASSERT_FALSE(g_adapters.empty());
    // The vendor's name is in mixed case and in the middle of the text, so the match has to ignore
    // case and position. Detection is then called directly to see the changed description.
    std::snprintf(g_adapters[0].description, sizeof g_adapters[0].description, "Mesa InTeL(R) UHD Graphics");
    g_deviceState.vanillaGraphics = true;
    Device_DetectVendorWorkarounds();
    EXPECT_FALSE(g_deviceState.manualClears);
    g_deviceState.vanillaGraphics = false;
    Device_DetectVendorWorkarounds();
    EXPECT_TRUE(g_deviceState.manualClears);
    EXPECT_TRUE(g_deviceState.bufferWorkaround);
    EXPECT_NE(g_consoleLog.find("Switching to manual clears\n"), std::string::npos);
}

TEST_F(DeviceTest, FrameRoutinesNeedADevice)
{
    // No window is opened in this test, so each routine has to return without touching a device,
    // and the scene depth stays at zero.
    EXPECT_FALSE(End_Frame(true));
    Start_Frame();
    EXPECT_EQ(g_deviceState.sceneDepth, 0);
    EXPECT_FALSE(Device_Present());
}

TEST_F(DeviceTest, CapabilitiesAsTheRunnerReadsThem)
{
    ASSERT_TRUE(Open(64, 64));
    EXPECT_TRUE(Device_ShadersSupported());
    EXPECT_EQ(Device_FogCapability(), 1);
    EXPECT_GE(g_deviceState.renderTargetCount, 1);
    EXPECT_LE(g_deviceState.renderTargetCount, 4);
    EXPECT_NE(g_consoleLog.find("Graphics initialisation end...\n"), std::string::npos);
}

} // namespace DeviceTests
