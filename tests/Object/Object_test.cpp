/*
 * Builds small game data files in memory, loads them and checks the object records that result:
 * their fields, events inherited through parents, event lists, collision pairs, instance lists and
 * deletion. Specs made by Named go through LoadObjects, and an object's position in that list is
 * the index by which parents, collision events and lookups refer to it. Event lists and collision
 * pairs are read only after a test has built them from the loaded records. Tests that load several
 * files call TearDown and SetUp in between, so that each load starts from fresh global state.
 */
#include "Fixtures/GameDataFixture.h"

#include "Run/Run_RoomRequest.h"

#include <string>

namespace ObjectTests {

using DataFile::EventSpec;
using DataFile::ObjectSpec;

// Goes into the code field of an EventSpec. The values it leaves behind, 100 and 5, let a test
// prove that the code really ran.
constexpr int32_t CREATE_CODE = 2; // hp = 100, score = 2 + 3

// The parent is an index into the list given to LoadObjects and may point forward, which the cycle
// test uses. The default, -100, means no parent.
ObjectSpec Named(const std::string& name, int32_t parent = -100, std::vector<EventSpec> events = {})
{
    ObjectSpec o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

class Objects : public GameDataFixture {
protected:
    // The version goes to both the game header and the object records, as the layout of a record
    // depends on it. The result is false when the loader refuses the file, which the tests for
    // damage and cycles expect.
    bool LoadObjects(const std::vector<ObjectSpec>& objects, uint8_t version = 16)
    {
        DataFile::Writer w = Game(version);
        DataFile::Objt(w, objects, version);
        w.Strg();
        return Load(w);
    }
    // Tells whether the object is in the list for this event type and sub-event. It sees the lists
    // as they were last built or updated, so a test builds them before asking.
    static bool Listed(int32_t type, int32_t sub, int32_t index)
    {
        const ObjectIndexList* list = ObjectLists_Get(type, sub);
        for (int32_t i = 0; i < list->count; ++i)
            if (list->items[i] == index) return true;
        return false;
    }
    static std::string LastError() { return g_error.last; }
};

TEST_F(Objects, RecordFieldsNamesAndEmptyIndices)
{
    ObjectSpec wall = Named("obj_wall");
    wall.sprite = 4;
    wall.solid = true;
    wall.visible = false;
    wall.depth = -7;
    wall.persistent = true;
    wall.mask = 2;
    ObjectSpec gap;
    // An absent record still takes its index: obj_other stays at 2 and the count is 3, while index
    // 1 does not exist.
    gap.present = false;
    ASSERT_TRUE(LoadObjects({wall, gap, Named("obj_other")}));

    EXPECT_EQ(Object_Count(), 3);
    const ObjectRecord* o = Object_Get(0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_spriteIndex, 4);
    EXPECT_EQ(o->m_depth, -7);
    EXPECT_EQ(o->m_maskIndex, 2);
    // The mask keeps the three lowest bits, so a further one of them set beside solid and
    // persistent fails the test. The collisions flag is checked apart, because the spec never asks
    // for it.
    EXPECT_EQ(o->m_flags & 7u, OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT);
    EXPECT_TRUE(o->m_flags & OBJECT_FLAG_COLLISIONS);
    EXPECT_EQ(o->m_parent, nullptr) << "parent index -100 links no parent";
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_GetName(1), "<undefined>");
    EXPECT_STREQ(Object_GetName(2), "obj_other");
    EXPECT_EQ(Object_Find("obj_other"), 2);
    // Names are compared with regard to case, and a name that is not found gives -1.
    EXPECT_EQ(Object_Find("obj_Other"), -1);
}

TEST_F(Objects, PhysicsBlockFollowsTheBytecodeVersion)
{
    struct Case {
        uint8_t version;
        bool physics;
        float friction;
        int32_t points;
    };
    // The same spec is loaded under three versions. At 5 the physics block is not there; at 8 its
    // points are read, but the friction is 0.2 instead of the spec's 0.75; at 16 the friction
    // comes from the file.
    for (const Case c : {Case{5, false, 0.0f, 0}, Case{8, true, 0.2f, 2}, Case{16, true, 0.75f, 2}}) {
        SCOPED_TRACE(int(c.version));
        TearDown();
        SetUp();
        // The step event is there to be found at the end: a block read with the wrong length would
        // throw off the event table behind it.
        ObjectSpec o = Named("obj_body", -100, {{EVENT_STEP, 0, CREATE_CODE}});
        o.usesPhysics = true;
        o.friction = 0.75f;
        o.awake = false;
        o.points = {{1, 2}, {3, 4}};
        ASSERT_TRUE(LoadObjects({o}, c.version));
        const ObjectRecord* r = Object_Get(0);
        EXPECT_EQ(r->m_usesPhysics != 0, c.physics);
        EXPECT_FLOAT_EQ(r->m_physicsFriction, c.friction);
        EXPECT_EQ(r->m_physicsPointCount, c.points);
        // The spec says not awake. Version 8 still gives an awake body, and only from version 9 on
        // does the spec's value count, so version 16 gives false.
        if (c.version >= 6) {
            EXPECT_EQ(r->m_physicsAwake != 0, c.version < 9);
        }
        if (c.points > 0) {
            // Points are stored flat as x, y, x, y, so entry 3 is the y of the second point.
            EXPECT_FLOAT_EQ(r->m_physicsPoints[3], 4.0f);
        }
        EXPECT_NE(r->GetEvent(EVENT_STEP, 0), nullptr) << "the event table follows the physics block";
    }
}

TEST_F(Objects, InheritedEventsAreFoundAndListed)
{
    ASSERT_TRUE(LoadObjects({Named("obj_base", -100, {{EVENT_CREATE, 0, CREATE_CODE}}), Named("obj_child", 0),
                             Named("obj_grandchild", 1)}));
    ObjectLists_Build();
    int32_t owner = -1;
    // Only obj_base has the event, so the search climbs from 2 over 1 to 0 and reports 0 as the
    // owner. GetEvent, by contrast, looks at the record alone.
    CEvent* event = Object_FindEventOwner(Object_Get(2), EVENT_CREATE, 0, &owner);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(Object_Get(2)->GetEvent(EVENT_CREATE, 0), nullptr) << "no parents in the own lookup";
    // The lists hold the objects that inherit an event as well as the one that defines it.
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(Listed(EVENT_CREATE, 0, i)) << i;
    EXPECT_TRUE(Object_HasEvent(Object_Get(2), EVENT_CREATE, 0));

    // The event's code runs on an instance of the grandchild.
    CInstance* instance = EmptyRoom()->AddInstance(0, 0, 2);
    EXPECT_TRUE(event->Execute(instance, instance));
    EXPECT_EQ(Slot(instance, TestGame::varHp), 100.0);
    EXPECT_EQ(Slot(instance, TestGame::varScore), 5.0);
}

TEST_F(Objects, CollisionFallsBackToAncestorsOfTheOtherObject)
{
    // 0 G, 1 P (child of G), 2 Q (child of P); 3 C collides with G and with P.
    ASSERT_TRUE(LoadObjects({Named("G"), Named("P", 0), Named("Q", 1),
                             Named("C", -100, {{EVENT_COLLISION, 0, 0}, {EVENT_COLLISION, 1, 1}})}));
    // The sub-event of a collision event is the index of the other object. C has none for Q (2),
    // so the search climbs Q's parents and meets P (1) before G (0).
    const ObjectRecord* c = Object_Get(3);
    CEvent* againstP = c->GetEvent(EVENT_COLLISION, 1);
    EXPECT_EQ(Object_FindEvent(c, EVENT_COLLISION, 2), againstP) << "the nearest ancestor of Q wins";
    EXPECT_EQ(Object_FindEvent(c, EVENT_COLLISION, 1), againstP);
    EXPECT_EQ(Object_FindEvent(c, EVENT_COLLISION, 0), c->GetEvent(EVENT_COLLISION, 0));
    EXPECT_FALSE(Object_HasEvent(c, EVENT_COLLISION, 2)) << "no fallback in HasEvent";
    // There are only four objects, so 7 has no record and no ancestors to climb; the answer is
    // null.
    EXPECT_EQ(Object_FindEvent(c, EVENT_COLLISION, 7), nullptr);
}

TEST_F(Objects, CollisionPairs)
{
    struct Case {
        const char* name;
        bool bothWays;
        bool indexOption;
        int32_t pairs;
    };
    for (const Case k : {Case{"one way", false, false, 1}, Case{"both ways", true, false, 1},
                         Case{"collision index", true, true, 0}}) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        std::vector<EventSpec> bEvents;
        if (k.bothWays) bEvents.push_back({EVENT_COLLISION, 0, 0});
        ASSERT_TRUE(LoadObjects({Named("A"), Named("B", -100, bEvents), Named("C", -100, {{EVENT_COLLISION, 1, 0}})}));
        // The option has to be set before the lists are built, since the build reads it. With it
        // set no pairs are listed, yet the objects are still flagged as taking part in a
        // collision.
        if (k.indexOption) g_RunnerOptions.flags |= OPTION_COLLISION_RTREE;
        ObjectLists_Build();
        const CollisionPairList& pairs = ObjectLists_Pairs();
        // C (2) collides with B (1); with bothWays B also with A (0).
        const int32_t expected = k.indexOption ? 0 : (k.bothWays ? 2 : 1);
        ASSERT_EQ(pairs.count, expected);
        // Pairs follow the index of the object with the event: B's pair with A, when there is one,
        // comes before C's pair with B. The last pair is therefore the same in both cases.
        if (!k.indexOption) {
            EXPECT_EQ(pairs.pairs[pairs.count - 1].first, 2) << "(object with the event, other)";
            EXPECT_EQ(pairs.pairs[pairs.count - 1].second, 1);
            EXPECT_EQ(pairs.pairs[pairs.count - 1].secondRecord, Object_Get(1));
        }
        for (int32_t i : {1, 2}) EXPECT_TRUE(Object_Get(i)->m_flags & OBJECT_FLAG_COLLISION_PAIR) << i;
        // Both sides of a collision are flagged. B and C are in every case, but A takes part only
        // when B has an event against it.
        EXPECT_EQ((Object_Get(0)->m_flags & OBJECT_FLAG_COLLISION_PAIR) != 0, k.bothWays);
    }
}

TEST_F(Objects, MutualCollisionEventsGiveOnePair)
{
    ASSERT_TRUE(LoadObjects({Named("A", -100, {{EVENT_COLLISION, 1, 0}}), Named("B", -100, {{EVENT_COLLISION, 0, 0}})}));
    // The pairs can be built without the event lists. A's event gives (0, 1), and B's event
    // against A then adds no (1, 0), so the two objects are not tested twice.
    ObjectLists_BuildCollisionPairs();
    ASSERT_EQ(ObjectLists_Pairs().count, 1);
    EXPECT_EQ(ObjectLists_Pairs().pairs[0].first, 0);
    EXPECT_EQ(ObjectLists_Pairs().pairs[0].second, 1);
}

TEST_F(Objects, EventsInAnySubEventOrderGrowTheList)
{
    ASSERT_TRUE(LoadObjects({Named("obj_alarms", -100, {{EVENT_ALARM, 11, 0}, {EVENT_ALARM, 0, 0}})}));
    const ObjectRecord* o = Object_Get(0);
    // Sub-event 11 comes first and makes the list 12 long; sub-event 0 then fills its slot without
    // changing the length. The slots between stay null, so code that walks the list has to check
    // each one.
    EXPECT_EQ(o->m_events[EVENT_ALARM].count, 12);
    for (int32_t sub = 1; sub < 11; ++sub) EXPECT_EQ(o->m_events[EVENT_ALARM].events[sub], nullptr) << sub;
    EXPECT_NE(o->GetEvent(EVENT_ALARM, 0), nullptr);
    EXPECT_NE(o->GetEvent(EVENT_ALARM, 11), nullptr);
}

TEST_F(Objects, AnEventWithoutActionsHasNoCode)
{
    ASSERT_TRUE(LoadObjects({Named("obj_empty", -100, {{EVENT_STEP, 0, 0, false}})}));
    // The slot is filled, but GetEvent answers null as if there were no event. A non-null slot is
    // therefore no proof that there is code to run.
    EXPECT_NE(Object_Get(0)->m_events[EVENT_STEP].events[0], nullptr);
    EXPECT_EQ(Object_Get(0)->GetEvent(EVENT_STEP, 0), nullptr);
}

TEST_F(Objects, InvalidEventArgumentsAreFatal)
{
    ASSERT_TRUE(LoadObjects({Named("obj")}));
    // A negative sub-event is treated as a fatal error, not as a missing event: besides the null
    // answer, the error is recorded and the room request becomes an abort.
    EXPECT_EQ(Object_Get(0)->GetEvent(EVENT_STEP, -1), nullptr);
    EXPECT_NE(LastError().find("Invalid event argument"), std::string::npos);
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
}

TEST_F(Objects, AddDeleteAndLookups)
{
    ASSERT_TRUE(LoadObjects({Named("a"), Named("b"), Named("c")}));
    EXPECT_EQ(Object_Add(), 3);
    // The default name ends in the new object's index.
    EXPECT_STREQ(Object_GetName(3), "__newobject3");
    EXPECT_EQ(Object_Get(3)->m_flags, OBJECT_FLAGS_CLEARED);
    EXPECT_TRUE(Object_Delete(42)) << "an index that was never there";
    EXPECT_TRUE(Object_Delete(1));
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(Object_Count(), 4) << "the count does not shrink";
    // The freed index 1 is not handed out again. New objects go at the end, so an old index never
    // comes to mean another object.
    EXPECT_EQ(Object_Add(), 4);
}

TEST_F(Objects, InstanceListsFollowTheParentChain)
{
    ASSERT_TRUE(LoadObjects({Named("G"), Named("P", 0), Named("C", 1)}));
    RoomObject* room = EmptyRoom();
    CInstance* c = room->AddInstance(0, 0, 2);
    CInstance* p = room->AddInstance(0, 0, 1);
    EXPECT_EQ(Ids(Object_Get(2)->m_instances), std::vector<int32_t>{c->id});
    EXPECT_EQ(Ids(Object_Get(1)->m_instances), std::vector<int32_t>{p->id});
    // m_instances holds an object's own instances, while m_instancesRecursive adds those of its
    // descendants. G has no instance itself, yet its recursive list has both.
    EXPECT_EQ(Ids(Object_Get(1)->m_instancesRecursive), (std::vector<int32_t>{c->id, p->id}));
    EXPECT_EQ(Ids(Object_Get(0)->m_instancesRecursive), (std::vector<int32_t>{c->id, p->id}));
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 0);
    // Removal climbs the parents just as adding does, so the instance leaves G's list too.
    room->DeleteInstance(c);
    EXPECT_EQ(Ids(Object_Get(0)->m_instancesRecursive), std::vector<int32_t>{p->id});
    EXPECT_TRUE(Object_Get(2)->HasAncestor(0));
    // An object does not count as its own ancestor.
    EXPECT_FALSE(Object_Get(0)->HasAncestor(0));
}

TEST_F(Objects, ParentCyclesAreRefusedAtLoad)
{
    struct Case {
        const char* name;
        std::vector<int32_t> parents;
    };
    // The last case has object 0 without a parent and the loop 1, 2, 3 and back to 1, so a check
    // that looked at the first object alone would miss it. A walk up the parents from inside such
    // a loop would never end.
    for (const Case& k : {Case{"itself", {0}}, Case{"two", {1, 0}}, Case{"three, entered from outside", {-100, 2, 3, 1}}}) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        std::vector<ObjectSpec> objects;
        for (int32_t parent : k.parents) objects.push_back(Named("o", parent));
        EXPECT_FALSE(LoadObjects(objects));
        EXPECT_NE(std::string(DataFile_DamageReason()).find("cycle"), std::string::npos);
    }
}

TEST_F(Objects, DamagedRecordsAreRefused)
{
    DataFile::Writer w = Game();
    w.Raw("OBJT", {2, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x00});
    EXPECT_FALSE(Load(w)) << "a count beyond the chunk";

    TearDown();
    SetUp();
    DataFile::Writer w2 = Game();
    w2.Raw("OBJT", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x00});
    EXPECT_FALSE(Load(w2)) << "a record outside the file";

    TearDown();
    SetUp();
    // An event list is as long as its highest sub-event plus one, so this one would need 1,048,577
    // slots.
    EXPECT_FALSE(LoadObjects({Named("o", -100, {{EVENT_STEP, 1 << 20, 0}})})) << "a sub-event no list can hold";
}

// object_delete: nothing keeps pointing at the freed record.
TEST_F(Objects, DeletingAnObjectLeavesNoPointerToIt)
{
    // P (1), in the middle of the chain, is the object to be deleted. It inherits G's step event,
    // is C's parent and is what X's collision event names, so each kind of reference to it exists.
    ASSERT_TRUE(LoadObjects({Named("G", -100, {{EVENT_STEP, 0, 0}}), Named("P", 0), Named("C", 1),
                             Named("X", -100, {{EVENT_COLLISION, 1, 0}})}));
    ObjectLists_Build();
    ASSERT_TRUE(Listed(EVENT_STEP, 0, 1));
    RoomObject* room = EmptyRoom();
    CInstance* p = room->AddInstance(0, 0, 1);
    CInstance* c = room->AddInstance(0, 0, 2);
    // The instances cover different ways of holding P: active, deactivated, and caught between
    // ChangeObject and ApplyObjectChange, when m_previousObject still points to the old object.
    CInstance* asleep = room->AddInstance(0, 0, 1);
    asleep->m_deactivated = 1;
    room->ApplyActivation();
    CInstance* changing = room->AddInstance(0, 0, 1);
    changing->ChangeObject(3);

    ASSERT_TRUE(Object_Delete(1));
    for (CInstance* i : {p, asleep}) EXPECT_EQ(i->m_object, nullptr);
    EXPECT_EQ(changing->m_previousObject, nullptr);
    EXPECT_EQ(c->m_object, Object_Get(2));
    // C is not handed on to G: it becomes an object without a parent, which is why G loses C's
    // instances as well as P's.
    EXPECT_EQ(Object_Get(2)->m_parent, nullptr);
    EXPECT_EQ(Ids(Object_Get(0)->m_instancesRecursive), std::vector<int32_t>{}) << "G forgets P's and C's instances";
    // The lists were not built again after the deletion, so Object_Delete itself has to bring them
    // up to date.
    EXPECT_FALSE(Listed(EVENT_STEP, 0, 1));
    // X keeps its pair with C (through the collision fallback), not the one with P.
    ASSERT_EQ(ObjectLists_Pairs().count, 1);
    EXPECT_EQ(ObjectLists_Pairs().pairs[0].second, 2);

    // Everything that used the record goes on without it.
    changing->ApplyObjectChange();
    // Waking an instance whose object is gone, finishing the pending change and deleting the
    // instances all have to cope with a null object. The counts at the end show that no instance
    // was left behind in a list.
    asleep->m_deactivated = 0;
    room->ApplyActivation();
    room->DeleteAllActive();
    EXPECT_EQ(Object_Get(0)->m_instancesRecursive.Count(), 0);
    EXPECT_EQ(Object_Get(2)->m_instancesRecursive.Count(), 0);
}

} // namespace ObjectTests
