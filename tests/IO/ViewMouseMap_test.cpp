/*
 * Checks how window positions become room positions and back through the table of view entries,
 * with letterboxing, rotation and cameras taken into account. The tests write the global device,
 * surface and input state directly, so no window is opened. Screen() sets the drawn area, View()
 * enters a view in both the map and the test's room, and MouseToRoom() asks for the result. The
 * mapping code finds the room through g_viewMapHooks, which points at CurrentRoom while a test
 * runs. Because all of this is global, it is cleared before and after each test.
 */
#include "IO/IO_ViewMouseMap.h"

#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Transform.h"
#include "IO/IO_GameInput.h"

#include <gtest/gtest.h>

namespace ViewMouseMapTests {

ViewMapRoom g_room;
bool g_hasRoom;
// Copies the room out and tells whether there is one. The copy is made even when the answer is
// false, so a caller has to go by the result and not by what out holds.
bool CurrentRoom(ViewMapRoom* out)
{
    *out = g_room;
    return g_hasRoom;
}

// The window, device and view state of each test from their start values,
// and back to them afterwards.
class ViewMouseMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clear();
        // The second hook, the camera, stays null here; the test that needs one sets it itself.
        g_viewMapHooks = ViewMapHooks{CurrentRoom, nullptr};
    }
    void TearDown() override
    {
        Clear();
        g_viewMapHooks = ViewMapHooks{};
    }
    static void Clear()
    {
        // Globals keep their values from one test to the next, so state missed here would let one
        // test's window or views change another's result.
        g_deviceState = DeviceState{};
        g_transformState.version2 = false;
        g_applicationSurfaceView = ApplicationSurfaceView{};
        g_gameInput = GameInputState{};
        ViewMouseMap_Reset();
        g_room = ViewMapRoom{};
        g_hasRoom = false;
    }

    // A window whose drawn area is the whole client area.
    void Screen(int32_t width, int32_t height, int32_t surfaceWidth, int32_t surfaceHeight)
    {
        g_deviceState.screen = g_deviceState.client = Size32{width, height};
        g_applicationSurfaceView = ApplicationSurfaceView{surfaceWidth, surfaceHeight, true, 1.0f, 1.0f};
    }
    // The view is entered in the map and marked visible in the room with the same surface number,
    // so the two agree about each index.
    void View(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
              float viewWidth, float viewHeight, float angle = 0, int32_t surface = -1)
    {
        ViewMouseMap_Set(index, portX, portY, portWidth, portHeight, viewX, viewY, viewWidth, viewHeight, angle, surface,
                         -1);
        g_hasRoom = true;
        g_room.viewVisible[index] = true;
        g_room.viewSurface[index] = surface;
    }
    std::pair<int32_t, int32_t> MouseToRoom(int32_t x, int32_t y)
    {
        // Start values that no test expects, so a call that writes nothing fails the comparison.
        int32_t rx = -999, ry = -999;
        Window_MouseToRoom(x, y, &rx, &ry);
        return {rx, ry};
    }
};

TEST_F(ViewMouseMapTest, LetterboxKeepsTheApplicationSurfaceAspect)
{
    struct Case {
        int32_t screenWidth, screenHeight, surfaceWidth, surfaceHeight;
        bool keepAspect, inUse;
        int32_t x, y, right, bottom;
    };
    // In the first case the height sets the scale: 640 * 500 / 480 is 666.67, which leaves 166.67
    // on each side, expected as 166 and 832 (166 + 666). In the second, 480 * 500 / 640 is 375,
    // running from 312.5 to 687.5, expected as 312 and 687.
    const Case cases[] = {
        {1000, 500, 640, 480, true, true, 166, 0, 832, 500},   // bars left and right
        {500, 1000, 640, 480, true, true, 0, 312, 500, 687},   // bars above and below
        {640, 480, 640, 480, true, true, 0, 0, 640, 480},      // same aspect
        {1000, 500, 640, 480, false, true, 0, 0, 1000, 500},   // keep-aspect off
        {1000, 500, 640, 480, true, false, 0, 0, 1000, 500},   // surface not in use
        {1000, 500, 0, 480, true, true, 0, 0, 1000, 500},      // no surface size
    };
    for (const Case& c : cases) {
        Screen(c.screenWidth, c.screenHeight, c.surfaceWidth, c.surfaceHeight);
        g_deviceState.keepAspect = c.keepAspect;
        // Has to come after Screen(), which sets inUse back to true.
        g_applicationSurfaceView.inUse = c.inUse;
        int32_t x, y, right, bottom;
        Window_GetLetterboxRect(&x, &y, &right, &bottom);
        EXPECT_EQ(x, c.x) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(y, c.y) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(right, c.right) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(bottom, c.bottom) << c.screenWidth << "x" << c.screenHeight;
    }
}

TEST_F(ViewMouseMapTest, LetterboxedWindowPositionsStartAtTheDrawnArea)
{
    Screen(1000, 500, 640, 480);
    g_deviceState.keepAspect = true;
    g_applicationSurfaceView.portScaleX = g_applicationSurfaceView.portScaleY = 1.0f;
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    // Window x 166 is x 0 of the drawn area; the area is 668 wide for 640
    // pixels and 500 high for 480.
    EXPECT_EQ(MouseToRoom(166, 0), std::make_pair(0, 0));
    // 335 * 640 / 668 is 320.96 and 251 * 480 / 500 is 240.96, so fractions are dropped and not
    // rounded.
    EXPECT_EQ(MouseToRoom(166 + 335, 251), std::make_pair(320, 240));
}

TEST_F(ViewMouseMapTest, WithoutViewsTheRoomIsStretchedOverTheClientArea)
{
    Screen(704, 640, 704, 640);
    g_hasRoom = true;
    g_room.width = 704;
    g_room.height = 6400;
    // The room is ten times as high as the client area, so y is 320 * 6400 / 640 = 3200, while x
    // maps 1 to 1.
    EXPECT_EQ(MouseToRoom(100, 320), std::make_pair(100, 3200));
    g_hasRoom = false; // no room: window coordinates as they are
    EXPECT_EQ(MouseToRoom(100, 320), std::make_pair(100, 320));
}

TEST_F(ViewMouseMapTest, OverlappingPortsMapThroughTheHigherView)
{
    Screen(640, 480, 640, 480);
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(3, 320, 0, 320, 240, 1000, 1000, 160, 120);
    // The point is 80 pixels into view 3's port: 80 * 160 / 320 = 40 and 100 * 120 / 240 = 50,
    // added to the view's corner at 1000. View 0 covers the point too and would give (400, 100).
    EXPECT_EQ(MouseToRoom(400, 100), std::make_pair(1040, 1050));
    EXPECT_EQ(MouseToRoom(100, 300), std::make_pair(100, 300));
    // A view drawn into a surface takes no part.
    ViewMouseMap_Clear(3);
    View(3, 320, 0, 320, 240, 1000, 1000, 160, 120, 0, 7);
    EXPECT_EQ(MouseToRoom(400, 100), std::make_pair(400, 100));
}

TEST_F(ViewMouseMapTest, OutsideEveryViewTheLowestViewsMappingStands)
{
    Screen(640, 480, 640, 480);
    View(1, 0, 0, 100, 100, 500, 500, 100, 100);
    View(2, 200, 0, 100, 100, 0, 0, 200, 200);
    // View 1 adds 500 to each coordinate. View 2 would have given (150 - 200) * 2 = -100 and 300 *
    // 2 = 600.
    EXPECT_EQ(MouseToRoom(150, 300), std::make_pair(650, 800));
}

TEST_F(ViewMouseMapTest, RotatedViewsAndTheNoRotationThreshold)
{
    Screen(640, 480, 640, 480);
    // An angle this small must leave the point exactly where it was.
    View(0, 0, 0, 200, 100, 0, 0, 200, 100, 0.005f);
    int32_t x = 0, y = 0;
    ViewMouseMap_WindowToRoom(0, 150, 25, &x, &y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 25);

    // A half turn maps a point to its mirror through the view's centre.
    View(0, 0, 0, 200, 100, 0, 0, 200, 100, 180.0f);
    // The centre is (100, 50), so (150, 25) goes to (200 - 150, 100 - 25).
    ViewMouseMap_WindowToRoom(0, 150, 25, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 75);
    int32_t px = 0, py = 0;
    // The way back has to undo the turn and land on the point it started from.
    ViewMouseMap_RoomToPort(0, 50, 75, &px, &py);
    EXPECT_EQ(px, 150);
    EXPECT_EQ(py, 25);
}

TEST_F(ViewMouseMapTest, RoomToPortScalesIntoThePort)
{
    Screen(640, 480, 640, 480);
    View(0, 10, 20, 320, 240, 100, 100, 160, 120);
    int32_t px = 0, py = 0;
    // The scale is 320 / 160 = 2, so x gives 40.25 * 2 = 80.5 and is expected 80 pixels past the
    // port's left edge.
    ViewMouseMap_RoomToPort(0, 140.25f, 160, &px, &py);
    EXPECT_EQ(px, 10 + 80);
    EXPECT_EQ(py, 20 + 120);
    // An inactive entry gives the rounded room position (halves to even).
    ViewMouseMap_RoomToPort(5, 2.5f, 3.5f, &px, &py);
    EXPECT_EQ(px, 2);
    EXPECT_EQ(py, 4);
}

TEST_F(ViewMouseMapTest, UnknownCameraGivesThePortRelativePosition)
{
    Screen(640, 480, 640, 480);
    // The camera hook is null, so with version2 on there is no matrix to map through. The port's
    // corner is subtracted but the view's scale of 400 / 200 is left out, or the answer would be
    // (60, 40).
    g_transformState.version2 = true;
    View(0, 100, 50, 200, 200, 0, 0, 400, 400);
    int32_t x = 0, y = 0;
    ViewMouseMap_WindowToRoom(0, 130, 70, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 20);
}

TEST_F(ViewMouseMapTest, CameraMapsThroughItsInverseViewProjection)
{
    Screen(640, 480, 640, 480);
    g_transformState.version2 = true;
    g_viewMapHooks.camera = [](int32_t, Matrix4* viewProjection, Matrix4* inverse) {
        // A camera showing room (0, 0)-(400, 200) over clip space -1..1.
        Matrix_Identity(viewProjection);
        viewProjection->m[0][0] = 2.0f / 400;
        viewProjection->m[1][1] = 2.0f / 200;
        // The offsets sit in row 3, so room x becomes x * 2 / 400 - 1: 0 gives -1, 200 gives 0 and
        // 400 gives 1.
        viewProjection->m[3][0] = -1;
        viewProjection->m[3][1] = -1;
        return Matrix_Inverse(inverse, *viewProjection);
    };
    View(0, 0, 0, 640, 480, 0, 0, 400, 200);
    int32_t x = 0, y = 0;
    // Window y 120 of 480 is clip y -0.5, and (-0.5 + 1) * 200 / 2 = 50. The port's top counts as
    // -1 with this camera; with the axis turned over, y would be 150.
    ViewMouseMap_WindowToRoom(0, 320, 120, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 50);
    int32_t px = 0, py = 0;
    ViewMouseMap_RoomToPort(0, 200, 50, &px, &py);
    EXPECT_EQ(px, 320);
    EXPECT_EQ(py, 120);
}

TEST_F(ViewMouseMapTest, MapMaintenanceCountsActiveEntries)
{
    ViewMouseMap_Set(3, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    // Setting an entry that is already active must not count it again, so 3 and 31 make two.
    ViewMouseMap_Set(3, 0, 0, 2, 2, 0, 0, 2, 2, 0, -1, -1);
    ViewMouseMap_Set(31, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    ViewMouseMap_Set(32, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1); // ignored
    EXPECT_EQ(ViewMouseMap.activeCount, 2);
    ViewMouseMap_Clear(3);
    // The second clear finds the entry empty and must not lower the count again.
    ViewMouseMap_Clear(3);
    EXPECT_EQ(ViewMouseMap.activeCount, 1);
    ViewMouseMap_Reset();
    EXPECT_EQ(ViewMouseMap.activeCount, 0);
}

TEST_F(ViewMouseMapTest, DeviceMouseInTheRoom)
{
    Screen(640, 480, 640, 480);
    g_gameInput.mouse[0].windowX = 30;
    g_gameInput.mouse[0].windowY = 40;
    EXPECT_EQ(Input_GetMouseRoomX(0), 30); // no room
    View(0, 0, 0, 320, 240, 0, 0, 160, 120);
    // 30 * 160 / 320 = 15, and for y 40 * 120 / 240 = 20.
    EXPECT_EQ(Input_GetMouseRoomX(0), 15);
    EXPECT_EQ(Input_GetMouseRoomY(0), 20);
    EXPECT_EQ(Input_GetMouseRoomX(10), 0);
    EXPECT_EQ(Window_GetViewMouseX(0), 15);
    EXPECT_EQ(Window_GetViewMouseY(0), 20);
    // A view with nothing in its entry leaves the drawn area's offset.
    EXPECT_EQ(Window_GetViewMouseY(6), 0);
}

} // namespace ViewMouseMapTests
