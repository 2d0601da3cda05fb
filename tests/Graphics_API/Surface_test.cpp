/*
 * Takes surfaces through their life: creation and ids, use as a draw target, drawing onto the back
 * buffer, resizing and freeing. Setting target 0 saves the current view and puts one of the
 * surface's size in its place; resetting brings the saved view back, so the two calls have to pair
 * up. The device keeps its own stack of render targets beside the saved views, and the tests check
 * both, because a frame's end empties one and not the other. Pixels are read from the current
 * target, or by SurfacePixel from a surface's texture.
 */
#include "Graphics_API/DrawingTestWindow.h"

#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Platform/MemoryManager.h"

#include <memory>

namespace SurfaceTests {

class Surfaces : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Tests that expect literal ids, such as 0 for the first surface, count on this fresh
        // start.
        Surface_Init();
    }
};

constexpr const char* kStackFull =
    "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";

// One pixel of a surface as ARGB.
uint32_t SurfacePixel(int32_t id, int32_t x, int32_t y)
{
    // The pixels read are the caller's to free, so the value is copied out first. A failed read
    // gives 0xDEADBEEF, a colour that no test expects, and so shows up as a plain mismatch.
    uint32_t* pixels = TextureObject_ReadPixels(Texture_Get(Surface_GetTexture(id)), x, y, 1, 1);
    uint32_t pixel = pixels ? pixels[0] : 0xDEADBEEFu;
    MemoryManager::Free(pixels);
    return pixel;
}

TEST_F(Surfaces, TheApplicationSurfaceMarkerIsFeeeDead)
{
    EXPECT_EQ(uint32_t(APPLICATION_SURFACE_NONE), 0xFEEEDEADu);
    EXPECT_EQ(g_applicationSurface.id, APPLICATION_SURFACE_NONE);
    EXPECT_EQ(g_applicationSurface.width, -1);
}

// Ids count up: 0, 1, then 2 although 1 was freed. The failed re-creation of 2 removes that
// surface, and the next new one is 3.
TEST_F(Surfaces, IdsAscendAndAreNeverHandedOutAgain)
{
    EXPECT_EQ(Surface_Create(32, 32, -1), 0);
    EXPECT_EQ(Surface_Create(32, 32, -1), 1);
    Surface_Free(1, false);
    EXPECT_FALSE(Surface_Exists(1));
    EXPECT_EQ(Surface_Create(16, 8, -1), 2);
    EXPECT_EQ(Surface_GetWidth(2), 16);
    EXPECT_EQ(Surface_GetHeight(2), 8);
    EXPECT_GE(Surface_GetTexture(2), 0);
    // A given id must exist; an existing one gets a new texture of the new size.
    EXPECT_EQ(Surface_Create(8, 8, 7), -1);
    int32_t slots = Texture_SlotCount();
    EXPECT_EQ(Surface_Create(64, 16, 0), 0);
    EXPECT_EQ(Surface_GetWidth(0), 64);
    EXPECT_EQ(Texture_Get(Surface_GetTexture(0))->Width(), 64);
    EXPECT_EQ(Texture_SlotCount(), slots); // the old texture's slot was given back
    // A surface whose texture cannot be made is removed.
    EXPECT_EQ(Surface_Create(0, 10, 2), -1);
    EXPECT_FALSE(Surface_Exists(2));
    EXPECT_EQ(Surface_Create(10, 10, -1), 3);
    EXPECT_EQ(Surface_GetWidth(99), -1);
    EXPECT_EQ(Surface_GetTexture(99), -1);
}

// The reset happens between frames, while a target had been set. Both surfaces are gone
// afterwards, but the id counter goes on: two were made from id on, so the next one is id + 2.
TEST_F(Surfaces, ADeviceResetFreesEverySurface)
{
    int32_t id = Surface_Create(16, 16, -1);
    g_applicationSurface.id = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    End_Frame(false);
    EXPECT_TRUE(Graphics_ResetDevice());
    EXPECT_FALSE(Surface_Exists(id));
    EXPECT_EQ(g_applicationSurface.id, APPLICATION_SURFACE_NONE);
    Start_Frame();
    EXPECT_EQ(Surface_Create(16, 16, -1), id + 2);
}

// An unforced free leaves the application surface alone, and resizing it updates the size kept in
// g_applicationSurface too. Surface_FreeAll also puts the id back to the marker.
TEST_F(Surfaces, TheApplicationSurfaceIsFreedOnlyWhenForced)
{
    int32_t id = Surface_Create(20, 10, -1);
    g_applicationSurface.id = id;
    EXPECT_TRUE(Surface_Resize(id, 40, 30));
    EXPECT_EQ(g_applicationSurface.width, 40);
    EXPECT_EQ(g_applicationSurface.height, 30);
    EXPECT_EQ(Surface_GetWidth(id), 40);
    Surface_Free(id, false);
    EXPECT_TRUE(Surface_Exists(id));
    // A failed re-creation leaves the application surface 1 x 1.
    EXPECT_EQ(Surface_Create(-4, 4, id), -1);
    EXPECT_EQ(g_applicationSurface.width, 1);
    EXPECT_FALSE(Surface_Exists(id));
    Surface_FreeAll();
    EXPECT_EQ(g_applicationSurface.id, APPLICATION_SURFACE_NONE);
}

TEST_F(Surfaces, DrawingGoesIntoTheTargetUntilItIsReset)
{
    int32_t id = Surface_Create(64, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_EQ(Surface_CurrentTarget(0), id);
    EXPECT_EQ(g_transformState.viewportWidth, 64);
    EXPECT_EQ(g_transformState.viewWidth, 64.0f);
    Draw_Clear(0xFF000000u);
    Draw_SetColour(0x0000FFu);
    // The rectangle reaches to (9, 9), so (5, 5) lies inside it and (20, 5) keeps the clear
    // colour.
    Draw_Rectangle(0, 0, 9, 9, false);
    // The same red appears in two byte orders: Graphics_GetPixel gives it in the low byte, as
    // Draw_SetColour takes it, while SurfacePixel gives ARGB, 0xFFFF0000.
    EXPECT_EQ(Graphics_GetPixel(5, 5), 0xFF0000FFu); // the surface is the target read
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
    EXPECT_EQ(g_transformState.viewportWidth, 640);

    EXPECT_EQ(SurfacePixel(id, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(SurfacePixel(id, 20, 5), 0xFF000000u);
    EXPECT_EQ(At(5, 5), 0xFF000000u); // the back buffer was left alone

    // Drawn onto the back buffer at (100, 50).
    EXPECT_TRUE(Surface_Draw(id, 100, 50));
    EXPECT_EQ(At(105, 55), 0xFFFF0000u);
    EXPECT_EQ(At(125, 55), 0xFF000000u);
    // The 64 × 32 surface is drawn at twice its size. Pixel 215 is 15 from the left edge and shows
    // surface column 7, which is red; pixel 225 shows column 12, which is black.
    EXPECT_TRUE(Surface_DrawStretched(id, 200, 0, 128, 64, 0xFFFFFFu, 1.0f));
    EXPECT_EQ(At(215, 15), 0xFFFF0000u);
    EXPECT_EQ(At(225, 15), 0xFF000000u);
}

// The saved view comes back in whole numbers, 10.5 as 10. The script camera flag is saved as well,
// so the change made while the surface was the target is undone, and the view is marked dirty on
// return.
TEST_F(Surfaces, ResetRestoresTheSavedViewTruncated)
{
    Graphics_SetViewArea(10.5f, 20.0f, 100.0f, 50.0f, 0.0f);
    Graphics_SetViewport(5, 6, 320, 240);
    g_transformState.scriptCamera = true;
    int32_t id = Surface_Create(32, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_EQ(g_transformState.viewX, 0.0f);
    g_transformState.scriptCamera = false;
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(g_transformState.viewX, 10.0f);
    EXPECT_EQ(g_transformState.viewWidth, 100.0f);
    EXPECT_EQ(g_transformState.viewportX, 5);
    EXPECT_EQ(g_transformState.viewportHeight, 240);
    EXPECT_TRUE(g_transformState.scriptCamera);
    EXPECT_TRUE(g_transformState.viewDirty);
}

TEST_F(Surfaces, CamerasAndTheGuiPassTakeOverTheViewWhenPresent)
{
    // The lambdas below capture nothing, so they can reach these because they are static. Statics
    // outlive the test, hence the clearing before use.
    static std::vector<float> areas;
    static int guiSetups = 0;
    areas.clear();
    guiSetups = 0;
    g_surfaceServices.applyDefaultCamera = [](float x, float y, float w, float h, float angle) {
        areas.insert(areas.end(), {x, y, w, h, angle});
    };
    g_surfaceServices.guiPassActive = [] { return true; };
    g_surfaceServices.applyGUIProjection = [] { ++guiSetups; };
    g_transformState.version2 = true;
    Graphics_SetViewArea(7.9f, 3.0f, 100.0f, 50.0f, 30.0f);
    int32_t id = Surface_Create(32, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_EQ(areas, (std::vector<float>{0, 0, 32, 16, 0}));
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(guiSetups, 1); // the GUI set-up instead of the saved view
    // Still the five numbers from setting the target: while the GUI pass is active, the reset does
    // not go through the camera.
    EXPECT_EQ(areas.size(), 5u);

    g_surfaceServices.guiPassActive = [] { return false; };
    ASSERT_TRUE(Surface_SetTarget(0, id));
    ASSERT_TRUE(Surface_ResetTarget());
    // Without a GUI pass the saved view goes back through the camera, with 7.9 cut to 7 and the
    // angle of 30 kept.
    EXPECT_EQ(std::vector<float>(areas.end() - 5, areas.end()), (std::vector<float>{7, 3, 100, 50, 30}));
    // Takes the test's functions out of the global services again.
    g_surfaceServices = SurfaceServices{};
}

TEST_F(Surfaces, ResetWithoutATargetFails)
{
    EXPECT_FALSE(Surface_ResetTarget());
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
}

// The same surface may be set at several levels. The refused call reports the full stack and
// changes neither the current target nor the number of saved views, so eight resets are enough to
// get back to zero.
TEST_F(Surfaces, TheNinthNestedTargetIsRefused)
{
    int32_t id = Surface_Create(8, 8, -1);
    for (int level = 0; level < RENDER_TARGET_STACK_SIZE; ++level)
        ASSERT_TRUE(Surface_SetTarget(0, id)) << level;
    EXPECT_EQ(LastError(), "");
    int32_t other = Surface_Create(8, 8, -1);
    EXPECT_FALSE(Surface_SetTarget(0, other));
    EXPECT_NE(LastError().find(kStackFull), std::string::npos);
    EXPECT_EQ(Surface_SavedTargetCount(), RENDER_TARGET_STACK_SIZE);
    EXPECT_EQ(Surface_CurrentTarget(0), id);
    for (int level = 0; level < RENDER_TARGET_STACK_SIZE; ++level)
        EXPECT_TRUE(Surface_ResetTarget()) << level;
    EXPECT_EQ(Surface_SavedTargetCount(), 0);
    EXPECT_EQ(RenderTarget_Depth(), 0);
}

TEST_F(Surfaces, MoreThan36SavedViewsAreRefusedSilently)
{
    // The device drops the render-target levels at every frame's end, but the
    // saved views stay until reset.
    int32_t id = Surface_Create(8, 8, -1);
    // Five frames of eight calls are 40 attempts. Ending the frame empties the device's stack, so
    // the limit met here is that of the saved views: 36 succeed, and the last four fail without an
    // error message.
    int32_t set = 0;
    for (int frame = 0; frame < 5; ++frame) {
        for (int level = 0; level < RENDER_TARGET_STACK_SIZE; ++level)
            set += Surface_SetTarget(0, id) ? 1 : 0;
        End_Frame(false);
        Start_Frame();
    }
    EXPECT_EQ(set, SURFACE_SAVE_STACK_SIZE);
    EXPECT_EQ(Surface_SavedTargetCount(), SURFACE_SAVE_STACK_SIZE);
    EXPECT_EQ(LastError(), "");
}

// Setting index 2 leaves the saved view count at 1, and a single reset clears both indices. Index
// 4 and the missing surface 99 are refused.
TEST_F(Surfaces, OtherTargetIndicesSaveNoView)
{
    int32_t first = Surface_Create(16, 16, -1);
    int32_t second = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, first));
    ASSERT_TRUE(Surface_SetTarget(2, second));
    EXPECT_EQ(Surface_CurrentTarget(2), second);
    EXPECT_EQ(Surface_SavedTargetCount(), 1);
    EXPECT_FALSE(Surface_SetTarget(4, second));
    EXPECT_FALSE(Surface_SetTarget(1, 99));
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
    EXPECT_EQ(Surface_CurrentTarget(2), -1);
    EXPECT_EQ(RenderTarget_Depth(), 0);
}

// Freeing or resizing a surface that is the target does the reset by itself: the view is back at
// 640 wide and the device's stack is empty without a call to Surface_ResetTarget.
TEST_F(Surfaces, FreeingOrResizingTheTargetResetsItFirst)
{
    int32_t id = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    Surface_Free(id, false);
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
    EXPECT_EQ(RenderTarget_Depth(), 0);
    EXPECT_EQ(g_transformState.viewportWidth, 640);

    id = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_TRUE(Surface_Resize(id, 24, 12));
    EXPECT_EQ(Surface_CurrentTarget(0), -1);
    EXPECT_EQ(Surface_GetWidth(id), 24);
    EXPECT_EQ(Texture_Get(Surface_GetTexture(id))->Width(), 24);
    EXPECT_FALSE(Surface_Resize(99, 4, 4));
}

// The flush closes an open batch first, so that the kind of -1 proves the zero-width draw opened
// none. Of the draws with a missing surface, Surface_DrawPart is the one that reports an error;
// the two before it just return false.
TEST_F(Surfaces, DrawsOfMissingOrEmptySurfaces)
{
    int32_t id = Surface_Create(16, 16, -1);
    GraphicsFlush();
    EXPECT_FALSE(Surface_DrawStretched(id, 0, 0, 0, 10, 0xFFFFFFu, 1.0f));
    EXPECT_EQ(Batch_OpenKind(), -1);
    EXPECT_FALSE(Surface_Draw(42, 0, 0));
    EXPECT_FALSE(Surface_DrawExt(42, 0, 0, 1, 1, 0, 0xFFFFFFu, 1.0f));
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(Surface_DrawPart(42, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFFu, 1.0f));
    EXPECT_NE(LastError().find("Trying to use non-existing surface."), std::string::npos);
}

TEST_F(Surfaces, BitmapOfASurfaceRectangle)
{
    int32_t id = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    Draw_Clear(0xFF00FF00u);
    ASSERT_TRUE(Surface_ResetTarget());
    // The caller owns the bitmap. Columns 12 to 19 are asked of a 16 wide surface, so entries 0 to
    // 3 of the row are filled and those from 4 on are zero.
    std::unique_ptr<TBitmap> bitmap(Surface_GetBitmap(id, 12, 12, 8, 2));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetFormat(), BITMAP_32BIT);
    const uint32_t* row = reinterpret_cast<const uint32_t*>(bitmap->GetPixels());
    EXPECT_EQ(row[3], 0xFF00FF00u);
    EXPECT_EQ(row[4], 0u); // outside the surface
    EXPECT_FALSE(Surface_GetBitmap(42, 0, 0, 4, 4));
}

} // namespace SurfaceTests
