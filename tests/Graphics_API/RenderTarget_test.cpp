/*
 * Checks the render target stack, the binding of textures that were drawn into, and the direct
 * copy of a texture onto the target. The stack tests push the current targets, set another one,
 * and pop to get the outer ones back. Results are judged by pixels read back, by running counters
 * compared with an earlier value, and by what the device itself reports as its target.
 */
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/TextureTestTarget.h"


namespace RenderTargetTests {

class RenderTargetTest : public TextureTest {};

TEST_F(RenderTargetTest, TheStackHoldsEightLevels)
{
    ASSERT_TRUE(Open(32, 32));
    // An empty stack refuses a pop, and it does so again below once PopAll has emptied it.
    EXPECT_FALSE(RenderTarget_Pop());
    for (int i = 0; i < RENDER_TARGET_STACK_SIZE; ++i)
        EXPECT_TRUE(RenderTarget_Push());
    EXPECT_FALSE(RenderTarget_Push());
    // The refused ninth push must leave the depth alone. The plain 8 also fixes the value of
    // RENDER_TARGET_STACK_SIZE, which the loop alone would not.
    EXPECT_EQ(RenderTarget_Depth(), 8);
    RenderTarget_PopAll();
    EXPECT_EQ(RenderTarget_Depth(), 0);
    EXPECT_FALSE(RenderTarget_Pop());
}

TEST_F(RenderTargetTest, NestedTargetsReceiveTheirOwnDrawingAndPopRestoresTheOuterOne)
{
    ASSERT_TRUE(OpenTarget(16, 16, 0xFF0000FFu)); // outer target, red
    const int32_t inner = Texture_CreateEmpty(16, 16, true, false, 0);
    TextureObject* innerObject = Texture_Get(inner);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, innerObject));
    EXPECT_EQ(RenderTarget_Current(0), innerObject);
    // The viewport spans the whole inner target, so the clear that follows reaches all of it.
    Graphics_SetViewport(0, 0, 16, 16);
    Device_Clear(0xFF00FF00u, 1.0f, 0, 1);
    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_EQ(RenderTarget_Current(0), m_target);
    // Still the red of the first clear, so the green one went to the inner target alone.
    EXPECT_EQ(TargetPixels()[0], 0xFFFF0000u);
    // The inner target now draws as a texture.
    EXPECT_TRUE(Texture_DrawExt(inner, 0, 0, 4, 4, 0.25f, 0.25f, 0.0f, 0xFFFFFF, 1.0f));
    const std::vector<uint32_t> pixels = TargetPixels();
    // A quarter of 16 is 4, so the texture drawn at (4, 4) covers pixels 4 to 7. Pixel (5, 5) lies
    // inside it and (9, 9) outside.
    EXPECT_EQ(pixels[size_t(5) * 16 + 5], 0xFF00FF00u);
    EXPECT_EQ(pixels[size_t(9) * 16 + 9], 0xFFFF0000u);
}

TEST_F(RenderTargetTest, ATargetIsResolvedOnceWhenFirstBoundAfterDrawing)
{
    ASSERT_TRUE(Open(32, 32));
    const int32_t slot = Texture_CreateEmpty(8, 8, true, false, 0);
    TextureObject* object = Texture_Get(slot);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, object));
    // Setting the texture as a target is enough to raise the flag, even though nothing is drawn
    // here.
    EXPECT_TRUE(object->flags & TEXOBJ_RENDERED_INTO);
    ASSERT_TRUE(RenderTarget_Pop());
    // The count is taken after the pop, so that only the two binds below can add to it.
    const int64_t resolves = TextureObject_ResolveCount();
    TextureStage_Bind(0, object);
    TextureStage_Bind(0, object);
    // The first bind resolves the texture and clears the flag, so the second finds nothing to do.
    EXPECT_EQ(TextureObject_ResolveCount(), resolves + 1);
    EXPECT_FALSE(object->flags & TEXOBJ_RENDERED_INTO);
}

TEST_F(RenderTargetTest, TextureChangesCountOnlyWhenTheBoundTextureDiffers)
{
    ASSERT_TRUE(Open(32, 32));
    const int32_t a = Texture_CreateEmpty(4, 4, false, false, 0), b = Texture_CreateEmpty(4, 4, false, false, 0);
    const int64_t before = TextureStage_ChangeCount();
    TextureStage_Bind(0, Texture_Get(a));
    TextureStage_Bind(0, Texture_Get(a));
    TextureStage_Bind(0, Texture_Get(b));
    TextureStage_Bind(0, Texture_Get(a));
    // Binding a, a, b, a adds 1, 0, 1 and 1. Going back to a counts again because the comparison
    // is with the texture bound just before.
    EXPECT_EQ(TextureStage_ChangeCount(), before + 3);
}

TEST_F(RenderTargetTest, FreeingTheCurrentTargetFallsBackToTheBackBuffer)
{
    ASSERT_TRUE(Open(32, 32));
    Start_Frame();
    const int32_t slot = Texture_CreateEmpty(8, 8, true, false, 0);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, Texture_Get(slot)));
    // The texture is freed while it is still the current target. The recorded target and the
    // device's own must both let go of it, so both are checked.
    Texture_Free(slot);
    EXPECT_EQ(RenderTarget_Current(0), nullptr);
    EXPECT_EQ(g_deviceState.device->GetRenderTarget(0), g_deviceState.device->GetBackBuffer());
    // The pushed level outlives the freed texture and still has to be popped.
    EXPECT_TRUE(RenderTarget_Pop());
    Device_Clear(0xFF123456u, 1.0f, 0, 1);
    // The clear shows up in the window's own pixels, with red and blue swapped as in other reads,
    // so drawing really has returned to the back buffer.
    EXPECT_EQ(Pixel(3, 3), 0xFF563412u);
}

TEST_F(RenderTargetTest, TargetsNeedADeviceARenderTargetTextureAndAnIndexTheDeviceHas)
{
    // This runs before Open, so it covers the case without a device and has to stay first.
    EXPECT_FALSE(RenderTarget_Set(0, nullptr));
    ASSERT_TRUE(Open(32, 32));
    const int32_t plain = Texture_CreateEmpty(8, 8, false, false, 0);
    const int32_t target = Texture_CreateEmpty(8, 8, true, false, 0);
    EXPECT_FALSE(RenderTarget_Set(0, Texture_Get(plain)));
    EXPECT_FALSE(RenderTarget_Set(4, Texture_Get(target)));
    EXPECT_FALSE(RenderTarget_Set(-1, Texture_Get(target)));
    // Index 1 can be set only where the device has more than one target, so this part is skipped
    // elsewhere.
    if (g_deviceState.renderTargetCount > 1) {
        ASSERT_TRUE(RenderTarget_Push());
        EXPECT_TRUE(RenderTarget_Set(1, Texture_Get(target)));
        EXPECT_TRUE(RenderTarget_Pop());
        // Push and pop cover the further targets as well as target 0: index 1 was empty at the
        // push and is empty again.
        EXPECT_EQ(RenderTarget_Current(1), nullptr);
    }
}

// A render-target texture of the target's size is copied texel for texel
// only where drawing it over the whole target would write its texels
// unchanged; otherwise the device refuses and the target keeps its pixels.
TEST_F(RenderTargetTest, ATextureIsCopiedOntoTheTargetOnlyWhereADrawWouldCopyItUnchanged)
{
    constexpr uint32_t kClear = 0xFF102030u;
    ASSERT_TRUE(OpenTarget(16, 16, kClear));
    HostDevice* device = g_deviceState.device;
    std::vector<uint32_t> pattern(16 * 16);
    // Texel 1 is 0x00030507 and texel 85 is 0x0300AB53. With alpha this low, only a copy that
    // ignores alpha can give the pattern back.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint32_t(i * 0x01030507u) ^ uint32_t(i << 24); // every row differs, alpha varies
    // The values are taken in order from the start of the pattern, so the 8 by 8 texture holds its
    // first 64 values, not its top left corner. EXPECT is used because ASSERT cannot return from a
    // lambda that gives a value; the pointers are asserted afterwards.
    auto targetOf = [&](int32_t side) {
        TextureObject* texture = Texture_Get(Texture_CreateEmpty(side, side, true, false, 0));
        EXPECT_TRUE(texture && TextureObject_WritePixels(pattern.data(), texture, 0, 0, side, side));
        return texture;
    };
    TextureObject* source = targetOf(16);
    TextureObject* smaller = targetOf(8);
    // It has the same size and pixels as source, so only its not being a render target can explain
    // a refusal.
    TextureObject* plain = Texture_Get(SlotOf(pattern, 16, 16));
    ASSERT_TRUE(source && smaller && plain);
    const HostViewport whole{0, 0, 16, 16, 0.0f, 1.0f}, part{0, 0, 8, 16, 0.0f, 1.0f};
    // Each case departs from the accepted copy in one respect, so a failure names its cause.
    struct Case {
        const char* name;
        TextureObject* texture;
        uint32_t state, value; // a render state changed from the copy's states (0: none)
        HostViewport viewport;
        bool copies;
    };
    const Case cases[] = {
        {"the copy's states", source, 0, 0, whole, true},
        {"blending", source, D3DRS_ALPHABLENDENABLE, 1, whole, false},
        {"alpha test", source, D3DRS_ALPHATESTENABLE, 1, whole, false},
        {"fog", source, D3DRS_FOGENABLE, 1, whole, false},
        {"lighting", source, D3DRS_LIGHTING, 1, whole, false},
        {"depth test", source, D3DRS_ZENABLE, 1, whole, false},
        {"stencil test", source, D3DRS_STENCILENABLE, 1, whole, false},
        {"red not written", source, D3DRS_COLORWRITEENABLE, 0xE, whole, false},
        {"part of the target in the viewport", source, 0, 0, part, false},
        {"a smaller texture", smaller, 0, 0, whole, false},
        {"a texture that is no render target", plain, 0, 0, whole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device_Clear(kClear, 1.0f, 0, 1);
        // The cleared target is kept as the expected picture for refused copies, which must not
        // change a single pixel.
        const std::vector<uint32_t> cleared = TargetPixels();
        for (uint32_t state : {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_FOGENABLE, D3DRS_LIGHTING,
                               D3DRS_ZENABLE, D3DRS_STENCILENABLE})
            device->SetRenderState(state, 0);
        // 0xF writes all four channels. The case with 0xE leaves out the lowest bit, which is red.
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // The case's own state comes after the common ones, which would otherwise overwrite it.
        if (c.state != 0) device->SetRenderState(c.state, c.value);
        device->SetViewport(c.viewport);
        EXPECT_EQ(device->CopyTextureToTarget(c.texture->texture), c.copies ? D3D_OK : D3DERR_INVALIDCALL);
        // The next round clears the target before it sets its states. A viewport left at half
        // width would confine that clear to half the target.
        device->SetViewport(whole);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        const std::vector<uint32_t> pixels = TargetPixels();
        EXPECT_EQ(pixels, c.copies ? pattern : cleared);
    }
    EXPECT_EQ(device->CopyTextureToTarget(nullptr), D3DERR_INVALIDCALL);
}

} // namespace RenderTargetTests
