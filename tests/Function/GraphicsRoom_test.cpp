// The room's own tiles, cameras and views through their built-ins, in a
// current room that holds an instance for cameras to follow.
#include "Function/GraphicsCall.h"
#include "Function/Function_Camera.h"
#include "Function/Function_Graphics.h"
#include "Graphics/FollowedRoom.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Background/Background_Main.h"
#include "Variable/Variable_Global.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GraphicsRoomTests {

// Runs the built-ins against a room opened by FollowedRoom, with m_room as the current room and
// m_target as the instance the camera test follows. Tiles, cameras and the default camera outlive
// a single call, so each test gets a newly opened room and TearDown clears the global state again.
class RoomBuiltinsTest : public ::testing::Test, protected FollowedRoom {
protected:
    void SetUp() override
    {
        Transform_Init();
        OpenRoom();
        BuiltinVariables_Init();
        // TearDown leaves the routine table filled, so it is emptied before the names are
        // registered again.
        Builtin_FreeAll();
        Camera_RegisterBuiltins();
        Graphics_RegisterBuiltins();
        m_background = Background_AddNew();
    }
    void TearDown() override
    {
        Background_FreeTable();
        CameraManager::FreeAll();
        // Reset by hand so that the next test does not start with the id of a freed camera as its
        // default.
        g_DefaultCameraId = -1;
        CloseRoom();
        Transform_Init();
    }

    // "Tile does not exist." and the like: the text of the last report.
    static bool Reported(const char* text)
    {
        return g_error.last.find(text) != std::string::npos;
    }

    // Returns the new tile's id, or -1 when tile_add refuses. The two zeros are the left and top
    // of the part taken from the background.
    double AddTile(double x, double y, double depth, double width = 16, double height = 16)
    {
        return Number(CallNamed("tile_add", {Real(m_background), Real(0), Real(0), Real(width), Real(height), Real(x), Real(y),
                                   Real(depth)}));
    }

    int32_t m_background = -1;
};


TEST_F(RoomBuiltinsTest, TilesAddedMovedAndRemoved)
{
    EXPECT_EQ(Number(CallNamed("tile_get_count", {})), 0);
    EXPECT_EQ(Number(CallNamed("tile_get_id", {Real(0)})), -1);
    // A room without tiles gives undefined, whereas a depth without tiles, as with 7 below, gives
    // an array holding a single 0.
    EXPECT_EQ(ValueKind(CallNamed("tile_get_ids", {}).v), VALUE_UNDEFINED);

    // a covers x from 0 to 16 and b from 8 to 24, so they overlap between 8 and 16; c lies apart
    // at another depth.
    const double a = AddTile(0, 0, 1000), b = AddTile(8, 0, 1000), c = AddTile(100, 100, 500);
    EXPECT_EQ(Number(CallNamed("tile_get_count", {})), 3);
    EXPECT_EQ(Reals(CallNamed("tile_get_ids", {})), (std::vector<double>{a, b, c}));
    EXPECT_EQ(Reals(CallNamed("tile_get_ids_at_depth", {Real(1000)})), (std::vector<double>{a, b}));
    EXPECT_EQ(Reals(CallNamed("tile_get_ids_at_depth", {Real(7)})), (std::vector<double>{0}));
    EXPECT_EQ(Number(CallNamed("tile_get_blend", {Real(a)})), 0xFFFFFF);
    EXPECT_EQ(Number(CallNamed("tile_get_visible", {Real(a)})), 1);

    // (10, 8) lies on both: a's centre (8, 8) is nearer than b's (16, 8).
    EXPECT_EQ(Number(CallNamed("tile_layer_find", {Real(1000), Real(10), Real(8)})), a);
    EXPECT_EQ(Number(CallNamed("tile_layer_find", {Real(1000), Real(12), Real(8)})), a); // a tie: the earlier tile
    // x = 20 is past a's right edge at 16, which leaves b alone.
    EXPECT_EQ(Number(CallNamed("tile_layer_find", {Real(1000), Real(20), Real(8)})), b);
    // Scaled by 2, a covers up to 32 (exclusive).
    CallNamed("tile_set_scale", {Real(a), Real(2), Real(2)});
    // Takes b away from this spot, so that only a can answer near x = 32.
    CallNamed("tile_set_position", {Real(b), Real(200), Real(200)});
    EXPECT_EQ(Number(CallNamed("tile_layer_find", {Real(1000), Real(31), Real(8)})), a);
    EXPECT_EQ(Number(CallNamed("tile_layer_find", {Real(1000), Real(32), Real(8)})), -1);
    EXPECT_EQ(Number(CallNamed("tile_get_x", {Real(b)})), 200);

    // Moves a and b to depth 500, where c already is. Hiding depth 1000 then meets no tile and a
    // stays visible, while the shift reaches all three and takes c from (100, 100) to (105, 95).
    CallNamed("tile_layer_depth", {Real(1000), Real(500)});
    CallNamed("tile_layer_hide", {Real(1000)});
    EXPECT_EQ(Number(CallNamed("tile_get_visible", {Real(a)})), 1);
    CallNamed("tile_layer_shift", {Real(500), Real(5), Real(-5)});
    EXPECT_EQ(Number(CallNamed("tile_get_y", {Real(c)})), 95);

    CallNamed("tile_delete", {Real(a)});
    // The list closes up after a deletion, so index 0 now names b.
    EXPECT_EQ(Number(CallNamed("tile_get_id", {Real(0)})), b);
    EXPECT_EQ(Number(CallNamed("tile_exists", {Real(a)})), 0);
    EXPECT_EQ(Number(CallNamed("tile_get_x", {Real(a)})), 0);
    EXPECT_TRUE(Reported("Tile does not exist."));
    // After the shift c covers x from 105 and y from 95, so this point on its left edge hits it.
    // That leaves b as the last tile at depth 500.
    CallNamed("tile_layer_delete_at", {Real(500), Real(105), Real(96)});
    EXPECT_EQ(Number(CallNamed("tile_exists", {Real(c)})), 0);
    CallNamed("tile_layer_delete", {Real(500)});
    EXPECT_EQ(Number(CallNamed("tile_get_count", {})), 0);
}

TEST_F(RoomBuiltinsTest, TileErrors)
{
    EXPECT_EQ(Number(CallNamed("tile_add", {Real(77), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0), Real(0)})), -1);
    EXPECT_TRUE(Reported("Background does not exist."));
    EXPECT_EQ(Number(CallNamed("tile_get_count", {})), 0);
    // An empty room would answer undefined as well. With a tile present, the undefined result must
    // come from the extra argument.
    AddTile(0, 0, 0);
    EXPECT_EQ(ValueKind(CallNamed("tile_get_ids", {Real(1)}).v), VALUE_UNDEFINED);
    EXPECT_TRUE(Reported("Incorrect argument count"));
}

// A camera made from a view rectangle follows its target and keeps it in the room.
TEST_F(RoomBuiltinsTest, CameraWithAViewMatrixAndAFollowTarget)
{
    const double id = Number(CallNamed("camera_create_view", {Real(0), Real(0), Real(320), Real(240)}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Number(CallNamed("camera_get_view_angle", {Real(id)})), 0);
    EXPECT_EQ(Number(CallNamed("camera_get_view_target", {Real(id)})), -1);
    // With the speed at -1, the single Update below carries the view the whole way, from x = 0 to
    // 480.
    EXPECT_EQ(Number(CallNamed("camera_get_view_speed_x", {Real(id)})), -1);
    EXPECT_EQ(Number(CallNamed("camera_get_view_border_y", {Real(id)})), 0);

    CallNamed("camera_set_view_target", {Real(id), Real(m_target->id)});
    CallNamed("camera_set_view_border", {Real(id), Real(32), Real(32)});
    CameraManager::GetCamera(int32_t(id))->Update();
    // The target at (1000, 300) in an 800 × 600 room: the view stops at the
    // right edge and moves down until the target is 32 inside its bottom.
    EXPECT_EQ(Number(CallNamed("camera_get_view_x", {Real(id)})), 800 - 320);
    EXPECT_EQ(Number(CallNamed("camera_get_view_y", {Real(id)})), 300 + 32 - 240);
    // The view matrix looks at the view's centre.
    const std::vector<double> view = Reals(CallNamed("camera_get_view_mat", {Real(id)}));
    ASSERT_EQ(view.size(), 16u);
    // Elements 12 and 13 hold the translation, the negated centre (640, 212).
    EXPECT_FLOAT_EQ(view[12], -(480 + 160));
    EXPECT_FLOAT_EQ(view[13], -(92 + 120));

    Value identity = Row({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    CallNamed("camera_set_view_mat", {Real(id), identity});
    EXPECT_EQ(Reals(CallNamed("camera_get_view_mat", {Real(id)})), Reals(identity));
    CallNamed("camera_set_view_mat", {Real(id), Row({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})});
    EXPECT_TRUE(Reported("camera_set_view_mat() - must be 16 entries in array"));
    // The 15-entry array was refused as a whole, so the identity set before it is still there.
    EXPECT_EQ(Reals(CallNamed("camera_get_view_mat", {Real(id)})), Reals(identity));
}

TEST_F(RoomBuiltinsTest, CameraArgumentChecks)
{
    EXPECT_EQ(Number(CallNamed("camera_create", {Real(1)})), -1);
    EXPECT_TRUE(Reported("camera_create() - doesn't take any arguments"));
    EXPECT_EQ(CameraManager::Count(), 0);
    const double id = Number(CallNamed("camera_create", {}));
    EXPECT_EQ(Reals(CallNamed("camera_get_proj_mat", {Real(id)})),
              (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // An Int32 is refused where a real is wanted, and x keeps its old value.
    CallNamed("camera_set_view_pos", {Real(id), Int32(5), Real(5)});
    EXPECT_TRUE(Reported("camera_set_view_pos() - parameter has wrong type"));
    EXPECT_EQ(Number(CallNamed("camera_get_view_x", {Real(id)})), 0);
    CallNamed("camera_apply", {});
    EXPECT_TRUE(Reported("camera_apply() - wrong number of arguments"));
    EXPECT_EQ(Number(CallNamed("camera_create_view", {Real(0), Real(0)})), -1);
    EXPECT_TRUE(Reported("camera_create_view() - must have at least 4 arguments"));

    CallNamed("camera_set_default", {Real(id)});
    EXPECT_EQ(Number(CallNamed("camera_get_default", {})), id);
    // Destroying the default camera also sets the default back to -1, and reading from the
    // destroyed id gives -1.
    CallNamed("camera_destroy", {Real(id)});
    EXPECT_EQ(Number(CallNamed("camera_get_default", {})), -1);
    EXPECT_EQ(Number(CallNamed("camera_get_view_x", {Real(id)})), -1);
    EXPECT_EQ(Number(CallNamed("camera_get_active", {})), -1);
}

TEST_F(RoomBuiltinsTest, ViewsOfTheCurrentRoom)
{
    // Index 9 ends up at view 0 instead of being dropped.
    CallNamed("view_set_visible", {Real(9), Real(1)});
    EXPECT_EQ(m_room->m_views[0]->visible, 1);
    EXPECT_EQ(Number(CallNamed("view_get_visible", {Real(0)})), 1);
    // The value is rounded to the nearest whole number; cutting it off would give 319.
    CallNamed("view_set_wport", {Real(3), Real(319.6)});
    EXPECT_EQ(m_room->m_views[3]->wport, 320);
    EXPECT_EQ(Number(CallNamed("view_get_wport", {Real(3)})), 320);
    // The id is stored as given: this test creates no camera 7.
    CallNamed("view_set_camera", {Real(2), Real(7)});
    EXPECT_EQ(Number(CallNamed("view_get_camera", {Real(2)})), 7);
}

} // namespace GraphicsRoomTests
