#include "Graphics_API/TextureTestTarget.h"

namespace RenderTargetTests {

class RenderTargetTest : public TextureTest {};

TEST_F(RenderTargetTest, TheStackHoldsEightLevels)
{
    ASSERT_TRUE(Open(32, 32));
    EXPECT_FALSE(RenderTarget_Pop());
    for (int i = 0; i < RENDER_TARGET_STACK_SIZE; ++i)
        EXPECT_TRUE(RenderTarget_Push());
    EXPECT_FALSE(RenderTarget_Push());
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
    Graphics_SetViewport(0, 0, 16, 16);
    Device_Clear(0xFF00FF00u, 1.0f, 0, 1);
    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_EQ(RenderTarget_Current(0), m_target);
    EXPECT_EQ(TargetPixels()[0], 0xFFFF0000u);
    // The inner target now draws as a texture.
    EXPECT_TRUE(Texture_DrawExt(inner, 0, 0, 4, 4, 0.25f, 0.25f, 0.0f, 0xFFFFFF, 1.0f));
    const std::vector<uint32_t> pixels = TargetPixels();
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
    EXPECT_TRUE(object->flags & TEXOBJ_RENDERED_INTO);
    ASSERT_TRUE(RenderTarget_Pop());
    const int64_t resolves = TextureObject_ResolveCount();
    TextureStage_Bind(0, object);
    TextureStage_Bind(0, object);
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
    EXPECT_EQ(TextureStage_ChangeCount(), before + 3);
}

TEST_F(RenderTargetTest, FreeingTheCurrentTargetFallsBackToTheBackBuffer)
{
    ASSERT_TRUE(Open(32, 32));
    Start_Frame();
    const int32_t slot = Texture_CreateEmpty(8, 8, true, false, 0);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, Texture_Get(slot)));
    Texture_Free(slot);
    EXPECT_EQ(RenderTarget_Current(0), nullptr);
    EXPECT_EQ(g_deviceState.device->GetRenderTarget(0), g_deviceState.device->GetBackBuffer());
    EXPECT_TRUE(RenderTarget_Pop());
    Device_Clear(0xFF123456u, 1.0f, 0, 1);
    EXPECT_EQ(Pixel(3, 3), 0xFF563412u);
}

TEST_F(RenderTargetTest, TargetsNeedADeviceARenderTargetTextureAndAnIndexTheDeviceHas)
{
    EXPECT_FALSE(RenderTarget_Set(0, nullptr));
    ASSERT_TRUE(Open(32, 32));
    const int32_t plain = Texture_CreateEmpty(8, 8, false, false, 0);
    const int32_t target = Texture_CreateEmpty(8, 8, true, false, 0);
    EXPECT_FALSE(RenderTarget_Set(0, Texture_Get(plain)));
    EXPECT_FALSE(RenderTarget_Set(4, Texture_Get(target)));
    EXPECT_FALSE(RenderTarget_Set(-1, Texture_Get(target)));
    if (g_deviceState.renderTargetCount > 1) {
        ASSERT_TRUE(RenderTarget_Push());
        EXPECT_TRUE(RenderTarget_Set(1, Texture_Get(target)));
        EXPECT_TRUE(RenderTarget_Pop());
        EXPECT_EQ(RenderTarget_Current(1), nullptr);
    }
}

} // namespace RenderTargetTests
