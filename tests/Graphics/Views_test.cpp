/*
 * Runs the per-step view update, the GUI transform, the letterbox fit and the render-size choice
 * against one small room, and compares the results with hand-worked numbers. Inputs go in through
 * the room's views and through global state: the screen size, the application surface and the draw
 * settings. Results come back from the views, return values or other globals such as PortScale and
 * ViewMouseMap. Because that state outlives a test, the fixture resets it on both sides.
 */
#include "FollowedRoom.h"

#include "Graphics/Graphics_DrawRoom.h"
#include "Graphics/Graphics_Views.h"
#include "IO/IO_ViewMouseMap.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Object/Object_Instance.h"

#include <gtest/gtest.h>

class ViewsTest : public ::testing::Test, protected FollowedRoom {
protected:
    void SetUp() override
    {
        // Must come first: m_room is dereferenced on the next line.
        OpenRoom();
        m_room->m_viewsEnabled = 1;
        Transform_Init();
        RoomTable_ResetDrawSettings();
        // The GUI cases rely on this size: with no GUI size set, their rectangle is 0, 0 to 640,
        // 480.
        g_deviceState.screen = Size32{640, 480};
    }
    void TearDown() override
    {
        CloseRoom();
        g_deviceState.screen = Size32{0, 0};
        // PortScaleFitsThePortsIntoTheApplicationSurface changes this global, so its size must not
        // reach the next test.
        g_applicationSurface = ApplicationSurfaceState{};
        RoomTable_ResetDrawSettings();
        Transform_Init();
    }

    // Resets view `i` to the room's origin and makes it follow the target, so a loop can reuse one
    // view without carrying over the last position. Border and speed apply to both axes. The ports
    // are left untouched; tests that depend on them set them afterwards.
    RoomView& View(int i, float w, float h, int32_t hborder, int32_t hspeed)
    {
        RoomView& v = *m_room->m_views[i];
        v.visible = 1;
        v.xview = v.yview = 0;
        v.wview = w;
        v.hview = h;
        v.hborder = v.vborder = hborder;
        v.hspeed = v.vspeed = hspeed;
        v.object = m_target->id;
        return v;
    }
};

TEST_F(ViewsTest, FollowingViews)
{
    struct Case {
        const char* what;
        float viewWidth;
        int32_t border, speed;
        float targetX;
        float expectedX;
    };
    // The expected values imply a room 800 wide. Clamped: 800 - 320 = 480. Wider than the room:
    // 800 - 1000 = -200. Two borders of 100 don't fit in 150, so the target is centred: 400 - 75 =
    // 325. Speed -1 sets no limit, as the first case jumps 480 in one update. A target at 100 lies
    // between the borders, 32 and 288.
    const Case cases[] = {
        {"clamped to the room", 320, 32, -1, 1000, 480},
        {"wider than the room ends at a negative x", 1000, 32, -1, 1000, -200},
        {"meeting borders keep it centred", 150, 100, -1, 400, 325},
        {"speed 4 moves at most 4", 320, 32, 4, 1000, 4},
        {"inside the borders stays", 320, 32, -1, 100, 0},
    };
    for (const Case& c : cases) {
        m_target->x = c.targetX;
        RoomView& v = View(0, c.viewWidth, 240, c.border, c.speed);
        Draw_UpdateViews();
        EXPECT_EQ(v.xview, c.expectedX) << c.what;
    }
}

TEST_F(ViewsTest, AbsentTargetLeavesTheViewWhereItIs)
{
    RoomView& v = View(0, 320, 240, 32, -1);
    v.xview = 17;
    v.object = 123456;
    Draw_UpdateViews();
    EXPECT_EQ(v.xview, 17);
}

TEST_F(ViewsTest, PortScaleFitsThePortsIntoTheApplicationSurface)
{
    g_applicationSurface.width = 1280;
    g_applicationSurface.height = 960;
    RoomView& a = View(0, 320, 480, 32, -1);
    RoomView& b = View(1, 320, 480, 32, -1);
    a.object = b.object = -1;
    // Side by side the two ports cover 640 × 480, so the scale is 1280 / 640 = 2 across and 960 /
    // 480 = 2 down.
    a.xport = 0, a.wport = 320, a.hport = 480;
    b.xport = 320, b.wport = 320, b.hport = 480;
    Draw_UpdateViews();
    EXPECT_EQ(PortScale.x, 2.0f);
    EXPECT_EQ(PortScale.y, 2.0f);
    EXPECT_TRUE(ViewMouseMap.entries[1].active);
    EXPECT_EQ(ViewMouseMap.entries[1].portX, 320);
    EXPECT_FALSE(ViewMouseMap.entries[2].active);
}

TEST_F(ViewsTest, GuiSpace)
{
    struct Case {
        const char* what;
        void (*set)();
        float xScale, yScale;
        IntRect rect;
    };
    // In the last case the rectangle is the screen's edges less the offset, divided by the scale:
    // left -40 / 2 = -20, top -20 / 2 = -10, right (640 - 40) / 2 = 300, bottom (480 - 20) / 2 =
    // 230.
    const Case cases[] = {
        {"back-buffer size", [] {}, 1, 1, {0, 0, 640, 480}},
        {"gui size 320 x 240", [] { Draw_SetGUISize(320, 240); }, 2, 2, {0, 0, 320, 240}},
        {"maximise, no arguments", [] { Draw_SetGUIMaximise(0, 0, 0, 0, 0); }, 1, 1, {0, 0, 640, 480}},
        {"maximise with scale 2 and offsets", [] { Draw_SetGUIMaximise(4, 2, 2, 40, 20); }, 2, 2,
         {-20, -10, 300, 230}},
    };
    for (const Case& c : cases) {
        // GUI size and maximise settings persist, so each case starts from the defaults.
        RoomTable_ResetDrawSettings();
        c.set();
        const GUITransform t = Draw_ComputeGUIMatrices();
        EXPECT_EQ(t.xScale, c.xScale) << c.what;
        EXPECT_EQ(t.yScale, c.yScale) << c.what;
        Draw_ApplyGUITransform();
        const IntRect r = g_transformState.viewBounds;
        EXPECT_EQ(r.left, c.rect.left) << c.what;
        EXPECT_EQ(r.top, c.rect.top) << c.what;
        EXPECT_EQ(r.right, c.rect.right) << c.what;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.what;
        // The inverse takes the back buffer's top-left corner to the GUI rectangle's.
        float x = 0, y = 0, z = 0;
        Matrix_TransformPoint(GUISettings.inverse, &x, &y, &z);
        EXPECT_NEAR(x, float(c.rect.left), 0.5f) << c.what;
    }
}

TEST_F(ViewsTest, KeepAspectLetterboxesTheApplicationSurface)
{
    // The picture keeps its size and the spare room is split evenly: (1000 - 640) / 2 = 180 here,
    // (600 - 480) / 2 = 60 for the tall area.
    const DrawArea wide = Draw_FitApplicationSurface(640, 480, 0, 0, 1000, 480, true);
    EXPECT_EQ(wide.x, 180);
    EXPECT_EQ(wide.width, 640);
    EXPECT_EQ(wide.height, 480);
    const DrawArea tall = Draw_FitApplicationSurface(640, 480, 0, 0, 640, 600, true);
    EXPECT_EQ(tall.y, 60);
    EXPECT_EQ(tall.height, 480);
    const DrawArea plain = Draw_FitApplicationSurface(640, 480, 0, 0, 1000, 480, false);
    EXPECT_EQ(plain.width, 1000);
}

TEST_F(ViewsTest, RenderSizeOfARoomIsCappedAtTheDisplay)
{
    RoomView& v = View(0, 320, 240, 32, -1);
    v.xport = 100000;
    v.wport = 64;
    v.hport = 100000;
    Draw_SetBackbufferForRoom();
    int32_t w, h;
    Graphics_GetRenderSize(&w, &h);
    EXPECT_EQ(w, Display_GetWidth());
    EXPECT_EQ(h, Display_GetHeight());

    // Ports whose far edge passes the largest 32-bit number (a damaged file).
    v.xport = v.yport = INT32_MAX - 10;
    // The sum is 4294967284, which would wrap to -12 in 32 bits and escape a cap that only checks
    // for large values.
    v.wport = v.hport = INT32_MAX;
    Draw_SetBackbufferForRoom();
    Graphics_GetRenderSize(&w, &h);
    EXPECT_EQ(w, Display_GetWidth());
    EXPECT_EQ(h, Display_GetHeight());
}
