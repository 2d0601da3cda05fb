// The script, path, timeline, object, room and asset built-ins of the
// resource group on a loaded game: names and indices, existence, copies,
// deletions, and a room made at run time with instances, then entered.
#include "Code/Code_Constant.h"
#include "Function/Function_Resource.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Timeline/Timeline_Main.h"
#include "Variable/BuiltinFixture.h"

namespace ResourceGameTests {

// Runs the resource built-ins against a started game with objects 0 to 2 and one room whose
// instance has id 100000. The base fixture comes up first, then the group is registered and the
// game started, and last the name lookups are saved and replaced; TearDown puts them back before
// the base goes down. Tests pass Num and Str arguments to Call or CallReal and find reports of
// misuse in LastError.
class ResourceGame : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        Resource_RegisterBuiltins();
        StartGame({Object("obj_a", {}), Object("obj_b", {}), Object("obj_c", {})},
                  {RoomWith({{0, 0, 0, 100000}}, "room_first")});
        // The name lookups the start-up installs with each table.
        std::copy(std::begin(g_assetLookups), std::end(g_assetLookups), std::begin(m_savedLookups));
        // Objects, rooms and paths are the kinds that AssetsAreFoundByNameAndKind looks up by
        // name. The saved copy is taken before these lines, or TearDown would put the replacements
        // back.
        g_assetLookups[ASSET_OBJECT] = Object_Find;
        g_assetLookups[ASSET_ROOM] = Room_Find;
        g_assetLookups[ASSET_PATH] = Path_Find;
    }
    void TearDown() override
    {
        // The lookups are global and would otherwise stay replaced for the tests that follow.
        std::copy(std::begin(m_savedLookups), std::end(m_savedLookups), std::begin(g_assetLookups));
        BuiltinFixture::TearDown();
    }

    static std::string TextOf(RValue value)
    {
        const char* text = ValueStringText(value);
        std::string out = text != nullptr ? text : "<none>";
        ValueFree(value);
        return out;
    }

    // Has room for the whole table, so the kinds that SetUp leaves alone are saved and restored
    // too.
    AssetNameLookup m_savedLookups[ASSET_KIND_COUNT] = {};
};

TEST_F(ResourceGame, PathsAreMadeEditedCopiedAndDeleted)
{
    const double path = CallReal("path_add");
    // rfind with position 0 finds the text at the very start or not at all, so this checks the
    // prefix and leaves the rest of the name open.
    EXPECT_EQ(TextOf(Call("path_get_name", {Num(path)})).rfind("__newpath", 0), 0u);
    Call("path_set_kind", {Num(path), Num(0)});
    Call("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
    // From (0, 0) to (30, 40) the straight line is 50 long, as 30² + 40² = 50². Halfway, at 25, x
    // is 15.
    Call("path_add_point", {Num(path), Num(30), Num(40), Num(50)});
    // The path must be open for these numbers: a closed one would add the way back and be 100
    // long.
    Call("path_set_closed", {Num(path), Num(0)});
    EXPECT_EQ(CallReal("path_get_number", {Num(path)}), 2.0);
    EXPECT_EQ(CallReal("path_get_length", {Num(path)}), 50.0);
    EXPECT_EQ(CallReal("path_get_x", {Num(path), Num(0.5)}), 15.0);
    EXPECT_EQ(CallReal("path_get_point_y", {Num(path), Num(1)}), 40.0);
    EXPECT_EQ(CallReal("path_get_point_x", {Num(path), Num(5)}), 0.0) << "past the last point";
    // Index 5 is past the two points here as well, but the speed falls back to 1 where a
    // coordinate falls back to 0.
    EXPECT_EQ(CallReal("path_get_point_speed", {Num(path), Num(5)}), 1.0);
    // A precision of 12 is brought down to 8.
    Call("path_set_precision", {Num(path), Num(12)});
    EXPECT_EQ(CallReal("path_get_precision", {Num(path)}), 8.0);
    Call("path_shift", {Num(path), Num(10), Num(0)});
    EXPECT_EQ(CallReal("path_get_point_x", {Num(path), Num(0)}), 10.0);

    // The copy is made after the shift, which moves the points together and so leaves the length
    // at 50.
    const double copy = CallReal("path_duplicate", {Num(path)});
    EXPECT_EQ(CallReal("path_get_length", {Num(copy)}), 50.0);
    // There is no path 77. The misuse is reported and the copy keeps its two points.
    Call("path_append", {Num(copy), Num(77)});
    EXPECT_NE(LastError().find("Appending a non-existing path."), std::string::npos);
    EXPECT_EQ(CallReal("path_get_number", {Num(copy)}), 2.0);
    EXPECT_EQ(CallReal("path_delete", {Num(copy)}), 1.0);
    EXPECT_EQ(CallReal("path_exists", {Num(copy)}), 0.0);
    // A deleted path answers -1 for its length but 0 for closed, so the answer for a missing path
    // depends on the query.
    EXPECT_EQ(CallReal("path_get_length", {Num(copy)}), -1.0);
    EXPECT_EQ(CallReal("path_get_closed", {Num(copy)}), 0.0);
    EXPECT_EQ(CallReal("path_duplicate", {Num(copy)}), -1.0);
    EXPECT_NE(LastError().find("Trying to duplicate non-existing path."), std::string::npos);
    // The misuse above is reported without ending the game.
    EXPECT_FALSE(g_error.fatalOccurred);
}

TEST_F(ResourceGame, TimelinesCountTheirMoments)
{
    const double timeline = CallReal("timeline_add");
    EXPECT_EQ(CallReal("timeline_exists", {Num(timeline)}), 1.0);
    EXPECT_EQ(CallReal("timeline_max_moment", {Num(timeline)}), 0.0);
    // The later moment is added first, so the maximum of 30 shows that the greatest moment is
    // meant and not the one added last. Once 30 is cleared, the maximum falls to 10.
    Call("timeline_moment_add_script", {Num(timeline), Num(30), Num(0)});
    Call("timeline_moment_add_script", {Num(timeline), Num(10), Num(0)});
    EXPECT_EQ(CallReal("timeline_size", {Num(timeline)}), 2.0);
    EXPECT_EQ(CallReal("timeline_max_moment", {Num(timeline)}), 30.0);
    Call("timeline_moment_clear", {Num(timeline), Num(30)});
    EXPECT_EQ(CallReal("timeline_max_moment", {Num(timeline)}), 10.0);
    Call("timeline_clear", {Num(timeline)});
    EXPECT_EQ(CallReal("timeline_size", {Num(timeline)}), 0.0);
    EXPECT_EQ(CallReal("timeline_delete", {Num(timeline)}), 1.0);
    // A deleted timeline answers -1, which sets it apart from an empty one with its 0.
    EXPECT_EQ(CallReal("timeline_max_moment", {Num(timeline)}), -1.0);
    EXPECT_EQ(CallReal("timeline_delete", {Num(timeline)}), 0.0);
    EXPECT_NE(LastError().find("Trying to delete non-existing timeline."), std::string::npos);
}

TEST_F(ResourceGame, ObjectsKeepTheirParentsFreeOfCycles)
{
    EXPECT_EQ(TextOf(Call("object_get_name", {Num(1)})), "obj_b");
    // Builds the chain 2 → 1 → 0, so object 0 is an ancestor of object 2 through object 1 and not
    // as its direct parent.
    Call("object_set_parent", {Num(1), Num(0)});
    Call("object_set_parent", {Num(2), Num(1)});
    EXPECT_EQ(CallReal("object_is_ancestor", {Num(2), Num(0)}), 1.0);
    const double before = CallReal("object_get_parent", {Num(0)});
    // Object 0 under object 2 would close the loop 0 → 2 → 1 → 0, and a walk up the parents would
    // find no end. The refusal must leave the old parent, which is why it was read beforehand.
    Call("object_set_parent", {Num(0), Num(2)});
    EXPECT_NE(LastError().find("Creating a cycle in the parent relation."), std::string::npos);
    EXPECT_EQ(CallReal("object_get_parent", {Num(0)}), before);
    // A negative parent means none: -5 is stored as -1. Index 40, which is not negative but has no
    // object, is refused with a message instead.
    Call("object_set_parent", {Num(2), Num(-5)});
    EXPECT_EQ(CallReal("object_get_parent", {Num(2)}), -1.0);
    Call("object_set_parent", {Num(2), Num(40)});
    EXPECT_NE(LastError().find("Setting a non-existing parent."), std::string::npos);

    Call("object_set_solid", {Num(0), Num(1)});
    Call("object_set_visible", {Num(0), Num(0)});
    Call("object_set_sprite", {Num(0), Num(3)});
    EXPECT_EQ(CallReal("object_get_solid", {Num(0)}), 1.0);
    EXPECT_EQ(CallReal("object_get_visible", {Num(0)}), 0.0);
    EXPECT_EQ(CallReal("object_get_sprite", {Num(0)}), 3.0);
    // For a missing object the flag reads 0 and the sprite -1.
    EXPECT_EQ(CallReal("object_get_solid", {Num(40)}), 0.0);
    EXPECT_EQ(CallReal("object_get_sprite", {Num(40)}), -1.0);
    EXPECT_EQ(CallReal("object_delete", {Num(40)}), 0.0);
    EXPECT_NE(LastError().find("Trying to delete non-existing object."), std::string::npos);
}

TEST_F(ResourceGame, AssetsAreFoundByNameAndKind)
{
    const double path = CallReal("path_add");
    // The name is made at run time, and the row below holds just a pointer into this string, so it
    // must live as long as the rows.
    const std::string pathName = TextOf(Call("path_get_name", {Num(path)}));
    // The types expected are 0 for an object, 3 for a room and 5 for a path; an unknown name gives
    // -1 for both index and type.
    const struct {
        const char* name;
        double index, type;
    } rows[] = {
        {"obj_c", 2, 0},
        {"room_first", 0, 3},
        {pathName.c_str(), path, 5},
        {"nothing_of_that_name", -1, -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CallReal("asset_get_index", {Str(row.name)}), row.index) << row.name;
        EXPECT_EQ(CallReal("asset_get_type", {Str(row.name)}), row.type) << row.name;
    }
}

// A room made at run time with two instance definitions, entered with
// room_goto: its instances are made with the ids room_instance_add gave,
// counting on from the last id in use.
TEST_F(ResourceGame, RoomsMadeAtRunTimeAreEnteredWithTheirInstances)
{
    const double room = CallReal("room_add");
    // The loaded room has index 0, so the new one gets 1, and the number also ends its made-up
    // name.
    EXPECT_EQ(room, 1.0);
    EXPECT_EQ(TextOf(Call("room_get_name", {Num(room)})), "__newroom1");
    Call("room_set_width", {Num(room), Num(800)});
    Call("room_set_caption", {Num(room), Str("made")});
    const double first = CallReal("room_instance_add", {Num(room), Num(40), Num(50), Num(1)});
    const double second = CallReal("room_instance_add", {Num(room), Num(60), Num(70), Num(2)});
    // The loaded game uses ids up to 100000, so the two definitions get 100001 and 100002. Room 9
    // does not exist, and adding to it answers -1.
    EXPECT_EQ(first, 100001.0);
    EXPECT_EQ(second, 100002.0);
    EXPECT_EQ(CallReal("room_instance_add", {Num(9), Num(0), Num(0), Num(1)}), -1.0);
    // Index 8 must be ignored and not pulled back to 7: the call passes a width of 10, so view 7
    // would no longer show 640.
    Call("room_set_view", {Num(room), Num(8), Num(1), Num(0), Num(0), Num(10), Num(10), Num(0), Num(0), Num(10),
                           Num(10), Num(0), Num(0), Num(0), Num(0), Num(-1)});
    EXPECT_EQ(Room_Get(1)->m_views[7]->wview, 640.0f) << "slot 8 is outside the views";

    Call("room_goto", {Num(room)});
    // room_goto asks for the change and the frame carries it out, so the current room is checked
    // after Run_Frame.
    Run_Frame();
    ASSERT_EQ(g_currentRoom.index, 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(g_currentRoom.room->m_width, 800);
    EXPECT_EQ(g_currentRoom.room->m_active.head->x, 40.0f);

    // A duplicate carries the definitions; clearing them leaves a room without instances.
    const double copy = CallReal("room_duplicate", {Num(room)});
    // Clearing works on the definitions of the copy before it is entered, so the frame finds none
    // to make instances from.
    Call("room_instance_clear", {Num(copy)});
    Call("room_goto", {Num(copy)});
    Run_Frame();
    ASSERT_EQ(g_currentRoom.index, int32_t(copy));
    EXPECT_TRUE(ActiveIds().empty());
    EXPECT_EQ(CallReal("room_duplicate", {Num(40)}), -1.0);
    EXPECT_FALSE(g_error.fatalOccurred);
}

TEST_F(ResourceGame, TilesNeedAnExistingBackground)
{
    // The game was started without backgrounds, so index 3 is missing although room 0 exists. The
    // call answers -1 and reports why.
    EXPECT_EQ(CallReal("room_tile_add", {Num(0), Num(3), Num(0), Num(0), Num(16), Num(16), Num(0), Num(0), Num(0)}),
              -1.0);
    EXPECT_NE(LastError().find("Background does not exist."), std::string::npos);
}

} // namespace ResourceGameTests
