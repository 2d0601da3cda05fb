/*
 * Room records are written into small in-memory games, loaded, and checked as templates, as live
 * rooms and through the room functions for order, adding, duplicating and assigning. A template
 * keeps its instances as records; live instances appear only when the room is started, which is
 * why many tests load, inspect the template and then call StartRoom. Later tests feed in records
 * that must be refused and run the runner's own chunk dispatcher. A test that loads more than once
 * resets the fixture in between, because tables and id counters are global.
 */
#include "Base/Error_Context.h"
#include "Fixtures/GameDataFixture.h"

#include "Runner/Runner_Startup.h"

#include <cmath>
#include <string>

namespace RoomTests {

using DataFile::ObjectSpec;
using DataFile::RoomInstanceSpec;
using DataFile::RoomSpec;

// The name and depth are enough here, since depth decides where an instance stands in the active
// list.
ObjectSpec Object(const std::string& name, int32_t depth)
{
    ObjectSpec o;
    o.name = name;
    o.depth = depth;
    return o;
}

class Rooms : public GameDataFixture {
protected:
    // Loads the rooms with two objects, index 0 at depth 5 and index 1 at depth 1. The version
    // goes to the header and to both chunk writers alike, because the reader picks the record
    // layout by it. The order is separate from the rooms and may leave some out.
    bool LoadRooms(const std::vector<RoomSpec>& rooms, std::vector<int32_t> order = {0}, uint8_t version = 16)
    {
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        header.bytecodeVersion = version;
        header.lastInstanceId = 100000;
        header.lastTileId = 10000000;
        header.roomOrder.assign(order.begin(), order.end());
        w.Gen8(header);
        DataFile::Objt(w, {Object("obj_deep", 5), Object("obj_high", 1)}, version);
        DataFile::Room(w, rooms, version);
        w.Strg();
        return Load(w);
    }
};

TEST_F(Rooms, RecordFieldsFlagsAndSlots)
{
    RoomSpec r;
    r.name = "rm_first";
    r.caption = "First";
    r.width = 800;
    r.height = 600;
    r.speed = 60;
    r.persistent = true;
    r.colour = 0x123456;
    // With both bits clear, clearing the view background reads as off but clearing the display
    // buffer as on.
    r.flags = 1 | (2u << 16); // views enabled; bits 1 and 2 clear; format 2
    r.usesPhysics = false;
    r.gravityX = -2.5f;
    r.gravityY = 9.8f;
    r.creationCode = 2;
    DataFile::RoomBackgroundSpec b;
    b.visible = true;
    b.index = 3;
    b.x = 10;
    b.hspeed = -2;
    b.tileVertical = false;
    // A default entry comes first, so the filled one must land in slot 1: entries go to slots by
    // position.
    r.backgrounds = {DataFile::RoomBackgroundSpec{}, b};
    DataFile::RoomViewSpec v;
    v.visible = true;
    v.xview = 5;
    v.wview = 320;
    v.object = 1;
    r.views = {v};
    ASSERT_TRUE(LoadRooms({r}));

    const RoomObject* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(Room_GetName(0), "rm_first");
    EXPECT_STREQ(room->m_caption, "First");
    EXPECT_EQ(room->m_width, 800);
    EXPECT_EQ(room->m_speed, 60);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_colour, 0x123456u);
    EXPECT_TRUE(room->m_viewsEnabled);
    EXPECT_FALSE(room->m_clearViewBackground);
    EXPECT_TRUE(room->m_clearDisplayBuffer);
    ASSERT_NE(room->m_creationCode, nullptr);
    EXPECT_EQ(room->m_creationCode->m_codeIndex, 2);
    EXPECT_STREQ(room->m_creationCodeText, "");
    // Truncation gives -2 for -2.5, where rounding down would give -3.
    EXPECT_EQ(room->m_gravityX, -2) << "truncated toward zero";
    EXPECT_EQ(room->m_gravityY, 9);
    const RoomBackground& slot = *room->m_backgrounds[1];
    EXPECT_TRUE(slot.visible);
    EXPECT_EQ(slot.index, 3);
    EXPECT_EQ(slot.x, 10.0f);
    EXPECT_EQ(slot.hspeed, -2.0f);
    EXPECT_FALSE(slot.tileVertical);
    // The spec sets no blend, so the slot has white.
    EXPECT_EQ(slot.blend, 0xFFFFFFu);
    EXPECT_EQ(room->m_backgrounds[2]->index, -1) << "slots beyond the list keep the defaults";
    const RoomView& view = *room->m_views[0];
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.xview, 5.0f);
    EXPECT_EQ(view.wview, 320.0f);
    EXPECT_EQ(view.object, 1);
    // Only one view is in the record, so the second shows the default border.
    EXPECT_EQ(room->m_views[1]->hborder, 32);
    EXPECT_EQ(Room_Find("rm_first"), 0);
    // Room names are compared with their case, unlike layer names.
    EXPECT_EQ(Room_Find("RM_FIRST"), -1);
    // An index without a room gives a placeholder text and not null, so callers can print the
    // result directly.
    EXPECT_STREQ(Room_GetName(5), "<undefined>");
}

// Gravity out of the 32-bit range (or no number) reads as the machine's
// conversion gives it, the most negative number.
TEST_F(Rooms, GravityBeyondTheIntegerRangeReadsAsTheMostNegative)
{
    RoomSpec r;
    r.name = "rm_far";
    // Both values lie outside what int32_t holds, and a plain C++ cast of them is undefined, so
    // the reader has to settle the result itself. Even the large positive number becomes
    // INT32_MIN, not INT32_MAX.
    r.gravityX = 1e30f;
    r.gravityY = std::nanf("");
    ASSERT_TRUE(LoadRooms({r}));
    EXPECT_EQ(Room_Get(0)->m_gravityX, INT32_MIN);
    EXPECT_EQ(Room_Get(0)->m_gravityY, INT32_MIN);
}

TEST_F(Rooms, OlderRecordsHaveNoPhysicsBlock)
{
    RoomSpec r;
    r.name = "rm_old";
    // Asked for on purpose: version 5 has no place to store it, so the flag must still read as
    // false.
    r.usesPhysics = true;
    r.instances = {{4, 4, 1, 100001}};
    ASSERT_TRUE(LoadRooms({r}, {0}, 5));
    const RoomObject* room = Room_Get(0);
    EXPECT_FALSE(room->m_usesPhysics);
    EXPECT_EQ(room->m_creationCode, nullptr);
    // The instance list is found although the physics fields are absent. A reader expecting them
    // would take the wrong bytes for it.
    EXPECT_EQ(StartRoom(0)->m_createdIds, std::vector<int32_t>{100001});
}

TEST_F(Rooms, StretchedBackgroundsScaleToTheRoom)
{
    // Index 0 exists with width 0, index 1 measures 200 by 100, and from 2 on there is no
    // background. The hook must be set before the load, because the scales are worked out while
    // the record is read.
    g_roomHooks.backgroundSize = [](int32_t index, int32_t* w, int32_t* h) {
        *w = index == 0 ? 0 : 200;
        *h = 100;
        return index < 2;
    };
    RoomSpec r;
    r.width = 800;
    r.height = 300;
    for (int32_t index : {0, 1, 7}) {
        DataFile::RoomBackgroundSpec b;
        b.index = index;
        b.stretch = true;
        r.backgrounds.push_back(b);
    }
    ASSERT_TRUE(LoadRooms({r}));
    const RoomObject* room = Room_Get(0);
    EXPECT_EQ(room->m_backgrounds[0]->xscale, 1.0f) << "a background of width 0";
    // 800 / 200 = 4 across and 300 / 100 = 3 down. With width 0 there is nothing to divide by, so
    // that scale stays 1.
    EXPECT_EQ(room->m_backgrounds[1]->xscale, 4.0f);
    EXPECT_EQ(room->m_backgrounds[1]->yscale, 3.0f);
    EXPECT_EQ(room->m_backgrounds[2]->xscale, 1.0f) << "no such background";
}

TEST_F(Rooms, OrderPreviousAndNext)
{
    struct Case {
        std::vector<int32_t> order;
        int32_t room, previous, next;
    };
    // Neighbours come from the order, not the index: with {2, 0, 1}, room 0 stands between 2 and
    // 1. Both ends give -1, and so does a room the order leaves out, such as 1 in {2, 0}.
    const Case cases[] = {
        {{0}, 0, -1, -1},        {{2, 0, 1}, 0, 2, 1}, {{2, 0, 1}, 2, -1, 0},
        {{2, 0, 1}, 1, 0, -1},   {{2, 0}, 1, -1, -1},  {{}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Three rooms exist in every case, so a result of -1 comes from the order and not from a
        // missing room.
        ASSERT_TRUE(LoadRooms({RoomSpec{}, RoomSpec{}, RoomSpec{}}, c.order));
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
        EXPECT_EQ(Room_First(), c.order.empty() ? -1 : c.order.front());
        EXPECT_EQ(Room_Last(), c.order.empty() ? -1 : c.order.back());
    }
}

TEST_F(Rooms, InstantiationFollowsTheRecords)
{
    RoomSpec r;
    r.instances = {
        {10, 20, 0, 100001, -1, 2.0f, 0.5f, 0x80FF0000u, 45.0f},
        {0, 0, -1, 100002},     // no object: skipped
        {30, 40, 1, 100003, 2}, // with creation code
        {50, 60, 0, 100004},
    };
    ASSERT_TRUE(LoadRooms({r}));
    RoomObject* room = StartRoom(0);
    // The creation list follows the records, while the active list is sorted by depth, so the same
    // three ids appear in two orders.
    EXPECT_EQ(room->m_createdIds, (std::vector<int32_t>{100001, 100003, 100004}));
    EXPECT_EQ(Ids(room->m_active), (std::vector<int32_t>{100003, 100001, 100004})) << "by depth: 1, then 5, 5";
    CInstance* first = InstanceMap::Find(100001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 10.0f);
    EXPECT_EQ(first->image_xscale, 2.0f);
    EXPECT_EQ(first->image_yscale, 0.5f);
    // The colour 0x80FF0000 is split: the low 24 bits are the blend, and the top byte is the
    // alpha, 128 of 255.
    EXPECT_EQ(first->image_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(first->image_alpha, 128.0f / 255.0f);
    EXPECT_EQ(first->image_angle, 45.0f);
    EXPECT_EQ(first->m_creationCode, nullptr);
    EXPECT_EQ(InstanceMap::Find(100002), nullptr);
    CInstance* coded = InstanceMap::Find(100003);
    ASSERT_NE(coded->m_creationCode, nullptr);
    EXPECT_EQ(coded->m_creationCode->m_codeIndex, 2);
    // Both instances of object 0 stand in creation order; 100003 belongs to object 1.
    EXPECT_EQ(Ids(Object_Get(0)->m_instances), (std::vector<int32_t>{100001, 100004}));
    EXPECT_EQ(InstanceMap::Count(), 3);
}

TEST_F(Rooms, AnEmptyInstanceListCreatesNothing)
{
    ASSERT_TRUE(LoadRooms({RoomSpec{}}));
    // The flag tells a room without a list from one with records, and starting the room has to
    // cope with it being off.
    EXPECT_FALSE(Room_Get(0)->Data()->hasInstanceList);
    RoomObject* room = StartRoom(0);
    EXPECT_EQ(room->m_active.count, 0);
    EXPECT_TRUE(room->m_createdIds.empty());
}

TEST_F(Rooms, AddDuplicateAndAssign)
{
    RoomSpec r;
    r.name = "rm_start";
    r.width = 1024;
    r.instances = {{1, 2, 0, 100001}};
    ASSERT_TRUE(LoadRooms({r}));
    EXPECT_EQ(Room_Add(), 1);
    // The name is built from the new room's index, which is why the duplicate below becomes
    // "__newroom2".
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
    EXPECT_EQ(Room_Get(1)->m_speed, 30);
    EXPECT_EQ(Room_First(), 0) << "an added room stays outside the order";
    EXPECT_EQ(Room_Next(0), -1);

    EXPECT_EQ(Room_Duplicate(0), 2);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    RoomObject* copy = Room_Get(2);
    EXPECT_EQ(copy->m_width, 1024);
    EXPECT_TRUE(copy->m_madeAtRunTime);
    EXPECT_EQ(copy->m_active.count, 0) << "no instances are created";
    // What is duplicated is the record: the copy creates its instance only when it is started.
    ASSERT_EQ(copy->Data()->instances.size(), 1u);
    EXPECT_NE(copy->Data(), Room_Get(0)->Data()) << "its own record";
    copy->AddInstanceRecord(5, 5, 1);
    // The copy now holds two records and the source still one, so editing a duplicate leaves the
    // source as it was.
    EXPECT_EQ(Room_Get(0)->Data()->instances.size(), 1u);
    EXPECT_EQ(Room_Duplicate(9), -1);

    // The first argument is the target. Room 1 takes over room 0's contents but keeps its own
    // name, so lookups by name still find the right room.
    EXPECT_TRUE(Room_Assign(1, 0));
    EXPECT_EQ(Room_Get(1)->m_width, 1024);
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
    EXPECT_EQ(Room_Get(1)->Data()->instances.size(), 1u);
    // A missing source and a missing target are both refused.
    EXPECT_FALSE(Room_Assign(1, 9));
    EXPECT_FALSE(Room_Assign(9, 0));
}

TEST_F(Rooms, TemplateEditing)
{
    ASSERT_TRUE(LoadRooms({RoomSpec{}}));
    RoomObject* room = Room_Get(0);
    // The first added record also raises the instance list flag, which was off for this empty
    // room. The position is cut toward zero: 12.9 becomes 12 and -3.5 becomes -3.
    const int32_t id = room->AddInstanceRecord(12.9f, -3.5f, 1);
    EXPECT_EQ(id, 100001) << "the header's last instance id plus one";
    ASSERT_TRUE(room->Data()->hasInstanceList);
    ASSERT_EQ(room->Data()->instances.size(), 1u);
    const RoomInstanceRecord& record = room->Data()->instances[0];
    EXPECT_EQ(record.x, 12);
    EXPECT_EQ(record.y, -3);
    EXPECT_EQ(record.colour, 0xFFFFFFFFu);
    EXPECT_EQ(Room_NextInstanceId(), 100002);

    // Tiles have a counter of their own, which the header started at 10000000.
    EXPECT_EQ(room->AddTile(2, 0, 0, 16, 16, 32, 48, 100, 1, 1, 0xFFFFFFFF), 10000001);
    EXPECT_EQ(room->Data()->tiles.size(), 1u);
    room->ClearTileRecords();
    EXPECT_TRUE(room->Data()->tiles.empty());

    RoomObject* live = StartRoom(0);
    // A record added at run time is instantiated like a loaded one and keeps the id it was given
    // when added.
    EXPECT_EQ(Ids(live->m_active), std::vector<int32_t>{100001});
}

TEST_F(Rooms, DamagedRecordsAreRefused)
{
    RoomSpec tooMany;
    // One more than the eight slots a room has; accepting it would write past them.
    tooMany.backgrounds.resize(9);
    EXPECT_FALSE(LoadRooms({tooMany}));
    EXPECT_NE(std::string(DataFile_DamageReason()).find("backgrounds"), std::string::npos);

    TearDown();
    SetUp();
    DataFile::Writer w = Game();
    // A count of 1, then the record offset 0x00FFFFF0 in little-endian order, about 16 million
    // bytes into a file far smaller than that.
    w.Raw("ROOM", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x00});
    EXPECT_FALSE(Load(w)) << "a record outside the file";

    TearDown();
    SetUp();
    DataFile::Writer w2 = Game();
    // Claims 0x0FFFFFFF rooms with no offsets behind the count, so the count must be checked
    // against the chunk's size before it is used.
    w2.Raw("ROOM", {0xFF, 0xFF, 0xFF, 0x0F});
    EXPECT_FALSE(Load(w2)) << "a count beyond the chunk";
}


namespace {

// The runner's own path: the pre-scan, the table resets and the chunk
// dispatcher hand the chunks to the registered readers.
TEST_F(Rooms, TheChunkDispatcherReadsObjectsRoomsAndTimelines)
{
    DataFile::Writer w = Game();
    DataFile::ObjectSpec o;
    o.name = "obj_player";
    o.events = {{0, 0, 2}};
    DataFile::Objt(w, {o});
    RoomSpec r;
    r.name = "rm_only";
    r.instances = {{1, 1, 0, 100001}};
    DataFile::Room(w, {r});
    DataFile::Tmln(w, {{true, "tl_only", {{3, 2}}}});
    w.EmptyChunk("CODE");
    w.Strg();
    // Kept in the fixture's member so that the bytes stay in place for both passes and for the
    // checks after them.
    m_block = w.Build();
    // The readers must be registered before the dispatcher runs, as it can hand a chunk only to a
    // reader it knows.
    Runner_RegisterModules();
    Instances_RegisterModule();
    ASSERT_TRUE(Data_PreScan(m_block.data(), static_cast<uint32_t>(m_block.size())));
    ASSERT_TRUE(GameDataChunks(m_block.data(), static_cast<uint32_t>(m_block.size()))) << DataFile_DamageReason();
    EXPECT_STREQ(Object_GetName(0), "obj_player");
    EXPECT_NE(Object_Get(0)->GetEvent(0, 0), nullptr);
    EXPECT_STREQ(Room_GetName(0), "rm_only");
    EXPECT_EQ(Room_First(), 0);
    EXPECT_STREQ(TimeLine_GetName(0), "tl_only");
    EXPECT_EQ(Room_NextInstanceId(), 100001) << "the header's last instance id seeds the counter";
    // Each event and moment is compiled in its place; the error context is
    // the one from before afterwards.
    g_currentEvent = {0, 0, -1, 0};
    EXPECT_TRUE(Object_Prepare());
    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(g_currentEvent.type, 0);
    EXPECT_EQ(g_currentEvent.number, 0);
    // obj_player is object 0, so the -1 cannot be left over from compiling its event. Type and
    // number would be 0 either way.
    EXPECT_EQ(g_currentEvent.object, -1);
}

} // namespace

} // namespace RoomTests
