/*
 * Live rooms are driven here without a room record: the fixture loads a game of two objects at
 * depths 10 and -10, and each test fills an empty room by hand. Instances sit on the room's active
 * or deactivated list, on their object's lists and in the instance map, and the tests check that
 * these stay in step through removal, activation, copying and saving. Collision and layer work is
 * replaced by hooks that only count calls. The flags an instance carries take effect when the
 * room's own pass runs, so each test sets them first and calls the pass afterwards.
 */
#include "Fixtures/GameDataFixture.h"

#include "Buffer/Buffer_SaveForm.h"

#include <string>

namespace LiveRoomTests {

using DataFile::ObjectSpec;

// The hooks are lambdas without captures, so what they count has to live outside the fixture
// object.
int s_indexDeletes = 0;
int s_indexRebuilds = 0;
int s_indexRemovals = 0;

class LiveRooms : public GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        ObjectSpec a, b;
        a.name = "obj_a";
        a.depth = 10;
        b.name = "obj_b";
        b.depth = -10;
        DataFile::Writer w = Game();
        DataFile::Objt(w, {a, b});
        w.Strg();
        ASSERT_TRUE(Load(w));
        // Set after the load, because loading seeds the instance counter from the game's header.
        Room_SetLastInstanceId(100000);
        Room_SetLastTileId(500);
        s_indexDeletes = s_indexRebuilds = s_indexRemovals = 0;
        g_roomHooks.collisionDeleteIndex = [] { ++s_indexDeletes; };
        g_roomHooks.collisionRebuildIndex = [] { ++s_indexRebuilds; };
        g_instanceHooks.collisionRemoveInstance = [](CInstance*) { ++s_indexRemovals; };
        room = EmptyRoom();
    }
    RoomObject* room = nullptr;
};

TEST_F(LiveRooms, DestroyedInstancesLeaveBeforeDrawingWithTheRebuildThreshold)
{
    struct Case {
        bool indexOption;
        int32_t destroyed;
        int rebuilds;
    };
    // 250 destroyed instances are still taken out one by one, and 251 bring one index rebuild.
    // With the option off, even 300 bring none.
    for (const Case c : {Case{true, 250, 0}, Case{true, 251, 1}, Case{false, 300, 0}}) {
        SCOPED_TRACE(c.destroyed);
        // The map count of 3 expected below holds only if the survivors of the case before are
        // gone, so each case gets its own empty room and zeroed counters.
        room = EmptyRoom();
        s_indexDeletes = s_indexRebuilds = s_indexRemovals = 0;
        g_RunnerOptions.flags = c.indexOption ? uint32_t(OPTION_COLLISION_RTREE) : 0u;
        // The first three instances survive, two of object 0 and one of object 1. The lower depth
        // comes first, so the head of the active list is the survivor of object 1 (i = 1).
        for (int32_t i = 0; i < c.destroyed + 3; ++i) {
            CInstance* instance = room->AddInstance(0, 0, i % 2);
            if (i >= 3) {
                instance->m_markedForDeletion = 1;
                // The mark is written directly, so the pending count has to be raised along with
                // it. RemoveDestroyed brings it back to 0.
                ++g_DestroyedCount;
            }
        }
        CInstance* kept = room->m_active.head;
        // The tail is the last instance of object 0 and is marked, so an instance is destroyed
        // while it still waits on the change queue.
        PointerList_AddUnique(g_ObjectChangeQueue, room->m_active.tail);
        room->RemoveDestroyed();
        EXPECT_EQ(room->m_active.count, 3);
        EXPECT_EQ(room->m_active.head, kept);
        EXPECT_EQ(InstanceMap::Count(), 3);
        EXPECT_EQ(g_DestroyedCount, 0);
        EXPECT_EQ(s_indexDeletes, c.rebuilds);
        EXPECT_EQ(s_indexRebuilds, c.rebuilds);
        // The removals are counted per instance in all three cases, also in the one that rebuilds
        // the index.
        EXPECT_EQ(s_indexRemovals, c.destroyed) << "each destroyed instance leaves the index";
        EXPECT_EQ(Object_Get(0)->m_instancesRecursive.Count() + Object_Get(1)->m_instancesRecursive.Count(), 3);
    }
}

TEST_F(LiveRooms, ActivationMovesInstancesBetweenTheLists)
{
    CInstance* a = room->AddInstance(0, 0, 0); // depth 10
    CInstance* b = room->AddInstance(0, 0, 1); // depth -10
    CInstance* c = room->AddInstance(0, 0, 0);
    a->m_deactivated = 1;
    c->m_deactivated = 1;
    c->m_deactivated = 0; // deactivated and activated again in the same phase
    // Only the flag's value at this call counts: a moves to the deactivated list, while c, back at
    // 0, keeps its place.
    room->ApplyActivation();
    EXPECT_EQ(Ids(room->m_active), (std::vector<int32_t>{b->id, c->id}));
    EXPECT_EQ(Ids(room->m_deactivated), std::vector<int32_t>{a->id});
    EXPECT_EQ(Ids(Object_Get(0)->m_instances), std::vector<int32_t>{c->id});
    EXPECT_EQ(InstanceMap::Find(a->id), a) << "deactivated instances stay in the map";

    a->m_deactivated = 0;
    room->ApplyActivation();
    // Activation inserts by depth, behind instances of equal depth. So a now follows c, although
    // it was created before it.
    EXPECT_EQ(Ids(room->m_active), (std::vector<int32_t>{b->id, c->id, a->id}));
    EXPECT_EQ(room->m_deactivated.count, 0);
    EXPECT_EQ(Ids(Object_Get(0)->m_instances), (std::vector<int32_t>{c->id, a->id}));

    b->m_deactivated = 1;
    room->ApplyActivation();
    // The id is kept apart so that the lookup need not read b after its deletion.
    const int32_t deleted = b->id;
    room->DeleteAllDeactivated();
    EXPECT_EQ(InstanceMap::Find(deleted), nullptr);
    EXPECT_EQ(room->m_deactivated.count, 0);
}

TEST_F(LiveRooms, CopyOfALiveRoomCopiesItsInstances)
{
    room->m_caption = strdup("Cave");
    room->m_backgrounds[2]->hspeed = 3;
    CInstance* a = room->AddInstance(1, 2, 0);
    CInstance* b = room->AddInstance(3, 4, 1);
    b->m_deactivated = 1;
    room->ApplyActivation();
    RoomObject copy;
    copy.CopyFrom(room, false);
    EXPECT_STREQ(copy.m_caption, "Cave");
    // The caption is duplicated, not shared, so changing or releasing one room's text leaves the
    // other's alone.
    EXPECT_NE(copy.m_caption, room->m_caption);
    EXPECT_EQ(copy.m_backgrounds[2]->hspeed, 3.0f);
    ASSERT_EQ(copy.m_active.count, 1);
    EXPECT_NE(copy.m_active.head, a);
    // The copy is a new instance under the same id, so that id now stands for two instances.
    EXPECT_EQ(copy.m_active.head->id, a->id);
    ASSERT_EQ(copy.m_deactivated.count, 1);
    EXPECT_EQ(copy.m_deactivated.head->id, b->id);
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 2) << "the active copy joins its object's list";
    EXPECT_EQ(Object_Get(1)->m_instances.Count(), 0) << "the deactivated one does not";
    // Two originals and two copies: the map counts instances sharing an id separately, and
    // deactivated ones too.
    EXPECT_EQ(InstanceMap::Count(), 4);
}

TEST_F(LiveRooms, ScrollingMovesTheBackgroundSlots)
{
    room->m_backgrounds[0]->hspeed = 2;
    room->m_backgrounds[7]->vspeed = -0.5f;
    room->ScrollBackgrounds();
    // Two steps add each speed twice: 2 * 2 = 4 for the first slot and 2 * -0.5 = -1 for the last.
    room->ScrollBackgrounds();
    EXPECT_EQ(room->m_backgrounds[0]->x, 4.0f);
    EXPECT_EQ(room->m_backgrounds[7]->y, -1.0f);
}

TEST_F(LiveRooms, SavedRoomRoundTrips)
{
    room->SetCaption("Depths");
    room->m_width = 1280;
    room->m_colour = 0xFF102030u;
    room->m_viewsEnabled = 1;
    room->m_views[1]->xview = 17.75f;
    room->m_views[1]->surfaceId = 4;
    room->m_backgrounds[3]->blend = 0xABCDEFu;
    RoomTile tile{8, 16, 2, 0, 0, 16, 16, 100, 0, 1, 1, 0xFFFFFF, 1, 1};
    room->AddLiveTile(tile);
    room->AddLiveTile(tile);
    const int32_t firstTile = room->m_tiles[0].id, secondTile = room->m_tiles[1].id;
    CInstance* a = room->AddInstance(5, 5, 0);
    CInstance* b = room->AddInstance(6, 6, 1);
    CInstance* c = room->AddInstance(7, 7, 0);
    c->m_deactivated = 1;
    room->ApplyActivation();

    IBuffer buffer(256, BUFFER_GROW, 1);
    room->Serialise(&buffer, {});
    // Read after saving, so the later comparison covers loading alone: saved tiles come back with
    // their own ids and draw none from the counter.
    const int32_t nextTile = Room_LastTileId();
    buffer.Seek(0, 0);
    RoomObject loaded;
    ASSERT_TRUE(loaded.Deserialise(&buffer, false, {}));
    // Loading must stop exactly where saving did; a field written but not read, or the reverse,
    // would shift this position.
    EXPECT_EQ(buffer.m_Position, buffer.GetUsedSize());
    EXPECT_STREQ(loaded.m_caption, "Depths");
    EXPECT_EQ(loaded.m_width, 1280);
    EXPECT_EQ(loaded.m_colour, 0xFF102030u);
    EXPECT_TRUE(loaded.m_viewsEnabled);
    EXPECT_EQ(loaded.m_views[1]->xview, 17.0f) << "view positions are saved as integers";
    EXPECT_EQ(loaded.m_views[1]->surfaceId, 4);
    EXPECT_EQ(loaded.m_backgrounds[3]->blend, 0xABCDEFu);
    ASSERT_EQ(loaded.m_tileCount, 2);
    EXPECT_EQ(loaded.m_tiles[0].id, firstTile);
    EXPECT_EQ(loaded.m_tiles[1].id, secondTile);
    EXPECT_EQ(Room_LastTileId(), nextTile) << "the next tile id is unchanged";
    // b comes first again because of its depth of -10, as in the saved room.
    EXPECT_EQ(Ids(loaded.m_active), (std::vector<int32_t>{b->id, a->id}));
    EXPECT_EQ(Ids(loaded.m_deactivated), std::vector<int32_t>{c->id});
    EXPECT_EQ(InstanceMap::Count(), 3) << "not registered";
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 1) << "only the originals are on the object lists";

    buffer.Seek(0, 0);
    // The same bytes, now with registration: three more instances enter the map, but only the
    // active copy of a joins object 0's list, as c is deactivated.
    RoomObject registered;
    ASSERT_TRUE(registered.Deserialise(&buffer, true, {}));
    EXPECT_EQ(InstanceMap::Count(), 6);
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 2);
}

TEST_F(LiveRooms, SavedRoomCountsAreCheckedAgainstTheBytes)
{
    room->AddInstance(5, 5, 0);
    IBuffer buffer(256, BUFFER_GROW, 1);
    room->Serialise(&buffer, {});
    const int32_t full = buffer.GetUsedSize();
    // Caption "\x04", 6 words, the creation code text "\x04", the slots.
    const int32_t tilesAt = 2 + 6 * 4 + 2 + (8 * 13 + 1 + 8 * 16) * 4;
    struct Case {
        const char* name;
        int32_t at, value;
    };
    for (const Case c : {Case{"tiles", tilesAt, 0x7FFFFFFF}, Case{"negative tiles", tilesAt, -1},
                         Case{"instances", tilesAt + 4, 1000}}) {
        SCOPED_TRACE(c.name);
        IBuffer copy(full, BUFFER_FIXED, 1);
        std::memcpy(copy.m_pData, buffer.m_pData, static_cast<size_t>(full));
        copy.Seek(0, c.at);
        SaveWriter(&copy).I32(c.value);
        copy.Seek(0, 0);
        RoomObject loaded;
        // A count has to be refused before it sizes anything: 0x7FFFFFFF tiles or 1000 instances
        // cannot fit in the bytes that are left.
        EXPECT_FALSE(loaded.Deserialise(&copy, true, {}));
        EXPECT_EQ(loaded.m_tileCount, 0);
    }
    // 40 bytes end inside the slots, which begin at byte 28, so the data runs out before any count
    // is reached.
    IBuffer truncated(40, BUFFER_FIXED, 1);
    std::memcpy(truncated.m_pData, buffer.m_pData, 40);
    RoomObject loaded;
    EXPECT_FALSE(loaded.Deserialise(&truncated, false, {}));
}

TEST_F(LiveRooms, InstancesOnTheLayerPathAndAtDepth)
{
    g_GameHeader.major = 2;
    static int s_layerAdds = 0, s_elements = 0;
    // Statics outlive the test, so a repeated run in the same process would otherwise start from
    // the old counts.
    s_layerAdds = s_elements = 0;
    g_roomHooks.layerAddInstance = [](RoomObject*, CInstance*) { ++s_layerAdds; };
    g_roomHooks.layerCreateInstanceElement = [](RoomObject*, void*, CInstance*) { ++s_elements; };
    // The room hands the layer pointer on without looking inside, so the address of a plain float
    // can serve as a layer.
    g_roomHooks.layerDepth = [](void* layer) { return *static_cast<float*>(layer); };
    float layerDepth = -50;
    CInstance* onLayer = room->AddInstanceOnLayer(0, 0, &layerDepth, 0);
    CInstance* deep = room->AddInstanceAtDepth(0, 0, 99, 1);
    room->AddInstance(0, 0, 1);
    // The layer's -50 replaces obj_a's own 10, and the given 99 replaces obj_b's -10. The third
    // instance keeps -10 and so lies between head and tail.
    EXPECT_EQ(onLayer->depth, -50.0f);
    EXPECT_EQ(deep->depth, 99.0f);
    EXPECT_EQ(room->m_active.head, onLayer);
    EXPECT_EQ(room->m_active.tail, deep);
    // Three instances are added, and each reaches one hook: two the general one, one the hook that
    // is told the layer.
    EXPECT_EQ(s_layerAdds, 2);
    EXPECT_EQ(s_elements, 1);
}

} // namespace LiveRoomTests
