/*
 * Exercises CInstance from creation through saving, loading, copying and change of object to
 * deletion, against a small game built in memory. SetUp writes a data file with two objects, loads
 * it and makes an empty room; the tests then add instances to that room or build them as locals.
 * What an instance does shows up in shared global state, namely the instance map, each object's
 * instance lists, the room's depth-ordered active list and the change queues, so many checks
 * compare those and not only the instance's fields. The base fixture's SetUp has to run before the
 * file is written, and the room comes last because its instances take their settings from the
 * loaded objects.
 */
#include "Fixtures/GameDataFixture.h"

#include "Buffer/Buffer_SaveForm.h"
#include "Code/Code_VariableList.h"
#include "Fixtures/CaptureConsole.h"

#include <memory>
#include <string>

namespace InstanceTests {

using DataFile::ObjectSpec;

// The fixed part of the saved form (63 four-byte items); the slot count follows.
constexpr int32_t SLOT_COUNT_AT = 63 * 4;


// Object 0 is the wall, with non-default settings that the tests can recognise, and object 1 is
// the ball at depth -4. The tests refer to both by these numbers.
class Instances : public GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        ObjectSpec wall;
        wall.name = "obj_wall";
        wall.sprite = 3;
        wall.mask = 7;
        wall.depth = 12;
        wall.solid = true;
        wall.visible = false;
        wall.persistent = true;
        ObjectSpec ball;
        ball.name = "obj_ball";
        ball.depth = -4;
        DataFile::Writer w = Game();
        // The order in this list fixes the object indices, so swapping the two would change what
        // every AddInstance call below creates.
        DataFile::Objt(w, {wall, ball});
        w.Strg();
        ASSERT_TRUE(Load(w));
        // Sprite 3 has 3 frames; other sprites do not exist.
        g_instanceHooks.spriteFrameCount = [](int32_t sprite) { return sprite == 3 ? 3 : -1; };
        // What the header reader does with the header's last instance id.
        Room_SetLastInstanceId(g_GameHeader.lastInstanceId);
        room = EmptyRoom();
    }
    void TearDown() override
    {
        // A test that swaps the console points the global at one of its own locals, which is gone
        // by the time TearDown runs. The old console therefore goes back before the base class
        // tears down.
        if (saved != nullptr) g_runnerConsole = saved;
        GameDataFixture::TearDown();
    }
    RoomObject* room = nullptr;
    // Stays null unless a test replaces g_runnerConsole; such a test must store the old pointer
    // here first.
    tagIConsole* saved = nullptr;
};

TEST_F(Instances, NewInstanceDefaultsAndObjectSettings)
{
    // An arbitrary stamp, set before the instance is made, so that the creation stamp can be told
    // from a default.
    EventStamp = 41;
    CInstance* i = room->AddInstance(16, 24, 0);
    // Numbering continues from the last id that SetUp handed to the room code, so the first
    // instance gets the next one.
    EXPECT_EQ(i->id, 100001);
    EXPECT_EQ(i->m_creationStamp, 41);
    for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a) EXPECT_EQ(i->alarm[a], -1);
    EXPECT_EQ(i->gravity_direction, 270.0f);
    EXPECT_EQ(i->image_blend, 0xFFFFFFu);
    EXPECT_EQ(i->path_index, -1);
    EXPECT_EQ(i->timeline_index, -1);
    EXPECT_EQ(i->timeline_speed, 1.0f);
    EXPECT_EQ(i->m_mouseOver, 2);
    EXPECT_EQ(i->layer, -1);
    // From here to persistent the values come from the wall's ObjectSpec, copied when the instance
    // is bound to object 0.
    EXPECT_EQ(i->depth, 12.0f);
    EXPECT_EQ(i->mask_index, 7);
    EXPECT_EQ(i->sprite_index, 3);
    EXPECT_TRUE(i->solid);
    EXPECT_FALSE(i->visible);
    EXPECT_TRUE(i->persistent);
    EXPECT_EQ(i->xstart, 16.0f);
    EXPECT_EQ(i->yprevious, 24.0f);
    EXPECT_TRUE(i->m_bboxDirty);
    EXPECT_EQ(i->m_objectKind, OBJECT_KIND_INSTANCE);
    EXPECT_EQ(i->m_slotCount, TestGame::INSTANCE_SLOTS);
    EXPECT_GE(i->m_registryIndex, 0);
}

TEST_F(Instances, BindingToNoObject)
{
    // Index -1 is stored as object_index 0, the same number a wall instance has. Only the null
    // m_object tells the two apart.
    CInstance i(0, 0, 5, -1, true);
    EXPECT_EQ(i.object_index, 0);
    EXPECT_EQ(i.m_object, nullptr);
    // Only objects 0 and 1 exist. An index past them is kept as given, again with a null m_object.
    CInstance j(0, 0, 6, 9, true);
    EXPECT_EQ(j.object_index, 9);
    EXPECT_EQ(j.m_object, nullptr);
}

TEST_F(Instances, SpriteChangeKeepsOrResetsTheFrame)
{
    struct Case {
        int32_t sprite;
        float before, after;
    };
    // Sprite 3 has frames 0 to 2, so 3.5 lies past the end and resets to 0, while 2.9 is still
    // below 3 and stays. Sprite 8 does not exist: its hook answers -1, the frame resets and the
    // image number is reported as 0, not -1.
    for (const Case c : {Case{3, 3.5f, 0.0f}, Case{3, 2.9f, 2.9f}, Case{8, 0.5f, 0.0f}}) {
        CInstance* i = room->AddInstance(0, 0, 1);
        i->image_index = c.before;
        i->SetSpriteIndex(c.sprite);
        EXPECT_EQ(i->image_index, c.after) << c.sprite << " " << c.before;
        EXPECT_EQ(i->GetImageNumber(), c.sprite == 3 ? 3 : 0);
    }
}

TEST_F(Instances, AlarmsOutsideTheTwelve)
{
    CInstance* i = room->AddInstance(0, 0, 1);
    // Index 11 is the last valid alarm. Reading 12 or -1 gives -1, which is also what an alarm
    // that was never set holds.
    i->SetAlarm(11, 4);
    i->SetAlarm(12, 9);
    i->SetAlarm(-1, 9);
    EXPECT_EQ(i->GetAlarm(11), 4);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
}

TEST_F(Instances, DepthOrderedInsertion)
{
    // Depths 5, 1, 5 into an empty list: 1, the first 5, the second 5.
    CInstance* a = room->AddInstanceAtDepth(0, 0, 5, 1);
    CInstance* b = room->AddInstanceAtDepth(0, 0, 1, 1);
    CInstance* c = room->AddInstanceAtDepth(0, 0, 5, 1);
    // The list runs from low depth to high, and an equal depth goes behind those already there, so
    // a stays ahead of c.
    EXPECT_EQ(Ids(room->m_active), (std::vector<int32_t>{b->id, a->id, c->id}));
    EXPECT_EQ(room->m_active.tail, c);
    EXPECT_EQ(c->m_sortDepth, 5.0f);
    CInstance* d = room->AddInstanceAtDepth(0, 0, -3, 1);
    EXPECT_EQ(room->m_active.head, d);
    // The instance leaves the list before its depth changes and is then inserted afresh. Depth 0
    // puts it between d at -3 and b at 1; insertion goes by depth, as the test leaves m_sortDepth
    // alone.
    InstanceList_Unlink(room->m_active, a);
    a->depth = 0;
    InstanceList_InsertByDepth(room->m_active, a);
    EXPECT_EQ(Ids(room->m_active), (std::vector<int32_t>{d->id, a->id, b->id, c->id}));
    EXPECT_EQ(room->m_active.count, 4);
}

TEST_F(Instances, InstanceMapBuckets)
{
    // Ids 512 apart share a bucket.
    CInstance first(0, 0, 100000, 1, false), second(0, 0, 100512, 1, false), third(0, 0, 100000, 1, false);
    // The bucket is the id's low nine bits: 100000 and 100512 both give 160, so the three
    // instances share one chain.
    InstanceMap::Insert(first.id, &first);
    InstanceMap::Insert(second.id, &second);
    InstanceMap::Insert(third.id, &third);
    EXPECT_EQ(InstanceMap::Count(), 3);
    EXPECT_EQ(InstanceMap::Find(100512), &second);
    EXPECT_EQ(InstanceMap::Find(100000), &first) << "the first entered under an id";
    EXPECT_EQ(InstanceMap::BucketHead(100000 & 511)->value, &first);
    // Removal by pointer takes out third even though a lookup of its id finds first. Removal by id
    // then takes first, and a second try finds nothing left under 100000, while second remains in
    // the same bucket.
    EXPECT_TRUE(InstanceMap::RemoveInstance(&third));
    EXPECT_TRUE(InstanceMap::Remove(100000));
    EXPECT_FALSE(InstanceMap::Remove(100000));
    EXPECT_EQ(InstanceMap::Find(100512), &second);
    InstanceMap::Clear(false);
    EXPECT_EQ(InstanceMap::Count(), 0);
    EXPECT_EQ(InstanceMap::Find(100512), nullptr);
}

TEST_F(Instances, SavedFormRoundTrips)
{
    CInstance* a = room->AddInstance(3.5f, -7.25f, 0);
    a->image_index = 1.5f;
    a->image_speed = 0.25f;
    a->image_blend = 0x00FF80u;
    a->image_alpha = 0.5f;
    a->direction = 90;
    a->speed = 4;
    // Direction 90 at speed 4 would give no horizontal speed, so -1.5 survives only if the fields
    // are restored as stored and not worked out from each other.
    a->hspeed = -1.5f;
    a->alarm[3] = 17;
    a->path_index = 2;
    a->path_scale = 3;
    a->m_pathStartX = 11;
    a->timeline_index = 1;
    a->timeline_position = 6;
    a->timeline_running = 1;
    a->m_outsideRoom = 1;
    a->bbox_left = 1;
    a->bbox_right = 2;
    a->bbox_top = 3;
    a->bbox_bottom = 4;
    a->m_bboxDirty = 0;
    ValueSetReal(*a->SlotAt(0), 42.0);
    ValueSetString(*a->SlotAt(1), "kept");

    // The fixed part alone takes 252 bytes, so the 64-byte buffer has to grow while it is written.
    IBuffer buffer(64, BUFFER_GROW, 1);
    a->Serialise(&buffer, {});
    buffer.Seek(0, 0);
    // Starts with id 0 and no object, so the id and the binding checked below must come from the
    // saved bytes.
    CInstance b(0, 0, 0, -1, false);
    ASSERT_TRUE(b.Deserialise(&buffer, false, {}));
    // Reader and writer must agree on the length: the load has to end exactly where the saved
    // bytes do.
    EXPECT_EQ(buffer.m_Position, buffer.GetUsedSize());
    EXPECT_EQ(b.id, a->id);
    EXPECT_EQ(b.object_index, 0);
    EXPECT_EQ(b.m_object, Object_Get(0));
    for (auto field : {&CInstance::x, &CInstance::y, &CInstance::image_index, &CInstance::image_speed,
                       &CInstance::image_alpha, &CInstance::direction, &CInstance::speed, &CInstance::hspeed,
                       &CInstance::path_scale, &CInstance::m_pathStartX, &CInstance::timeline_position,
                       &CInstance::depth, &CInstance::gravity_direction})
        EXPECT_EQ(b.*field, a->*field);
    EXPECT_EQ(b.image_blend, a->image_blend);
    EXPECT_EQ(b.alarm[3], 17);
    EXPECT_EQ(b.path_index, 2);
    EXPECT_EQ(b.timeline_index, 1);
    EXPECT_TRUE(b.timeline_running);
    EXPECT_TRUE(b.m_outsideRoom);
    EXPECT_EQ(b.bbox_right, 2);
    EXPECT_EQ(b.bbox_top, 3);
    EXPECT_EQ(Slot(&b, TestGame::varHp), 42.0);
    EXPECT_STREQ(ValueStringText(*b.SlotAt(1)), "kept");
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 1) << "not added to the object lists when asked not to";
}

TEST_F(Instances, LoadingAnotherVariableCountWarnsAndGoesOn)
{
    CInstance* a = room->AddInstance(0, 0, 1);
    IBuffer buffer(64, BUFFER_GROW, 1);
    a->Serialise(&buffer, {});
    // Overwrites the slot count at byte 252 with 1, leaving the rest of the saved form as it was.
    buffer.Seek(0, SLOT_COUNT_AT);
    SaveWriter(&buffer).I32(1);
    buffer.Seek(0, 0);

    CaptureConsole console;
    saved = g_runnerConsole;
    g_runnerConsole = &console;
    CInstance b(0, 0, 0, -1, false);
    EXPECT_TRUE(b.Deserialise(&buffer, false, {}));
    EXPECT_EQ(console.text, "WARNING! game_load variable mismatch - unpredictable results!");
}

TEST_F(Instances, SavedFormsThatRunShortAreRefused)
{
    CInstance* a = room->AddInstance(0, 0, 1);
    IBuffer buffer(64, BUFFER_GROW, 1);
    a->Serialise(&buffer, {});
    struct Case {
        const char* name;
        int32_t size;
        int32_t slotCount;
    };
    const int32_t full = buffer.GetUsedSize();
    const int32_t countAt = SLOT_COUNT_AT;
    // The first size ends inside the 252-byte fixed part, the second removes the last eight bytes
    // of the slots, and the third keeps every byte but claims 268435456 slots.
    for (const Case c : {Case{"cut in the fixed part", 100, 2}, Case{"cut in the slots", full - 8, 2},
                         Case{"a slot count far beyond the bytes", full, 0x10000000}}) {
        SCOPED_TRACE(c.name);
        // A fixed buffer cannot grow, so the reader meets a real end at the chosen size.
        IBuffer copy(c.size, BUFFER_FIXED, 1);
        std::memcpy(copy.m_pData, buffer.m_pData, static_cast<size_t>(std::min(c.size, full)));
        copy.Seek(0, countAt);
        // The count occupies bytes 252 to 255. The 100-byte case has no room for it and is left
        // unpatched.
        if (c.size > countAt + 4) SaveWriter(&copy).I32(c.slotCount);
        copy.Seek(0, 0);
        CInstance b(0, 0, 0, -1, false);
        EXPECT_FALSE(b.Deserialise(&copy, false, {}));
    }
}

TEST_F(Instances, CopyTakesStateButKeepsItsOwnPathStart)
{
    CInstance* source = room->AddInstance(5, 6, 0);
    source->m_pathStartX = 70;
    source->path_position = 0.5f;
    source->alarm[0] = 3;
    ValueSetString(*source->SlotAt(1), "shared");
    CInstance copy(0, 0, 0, -1, false);
    // Differs from the source's 70, so the check below shows which of the two path starts was
    // kept.
    copy.m_pathStartX = 9;
    copy.CopyFrom(source, true);
    EXPECT_EQ(copy.id, source->id);
    EXPECT_EQ(copy.x, 5.0f);
    EXPECT_EQ(copy.path_position, 0.5f);
    EXPECT_EQ(copy.m_pathStartX, 9.0f);
    EXPECT_EQ(copy.alarm[0], 3);
    EXPECT_EQ(copy.m_object, Object_Get(0));
    // The copy joins object 0's list beside its source, although both carry the same id.
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 2);
    // The variables are copied, not shared.
    ValueSetString(*source->SlotAt(1), "changed");
    EXPECT_STREQ(ValueStringText(*copy.SlotAt(1)), "shared");
}

TEST_F(Instances, ChangeOfObjectAppliesAfterThePhase)
{
    CInstance* low = room->AddInstance(0, 0, 1);  // depth -4
    CInstance* high = room->AddInstance(0, 0, 0); // depth 12
    // The new object's settings apply at once, but moving between lists waits for
    // ApplyObjectChange. Until then m_previousObject names the object whose list still holds the
    // instance.
    low->ChangeObject(0);
    EXPECT_EQ(low->object_index, 0);
    EXPECT_EQ(low->depth, 12.0f);
    EXPECT_EQ(low->sprite_index, 3);
    EXPECT_EQ(low->m_previousObject, Object_Get(1));
    EXPECT_TRUE(PointerList_Contains(g_ObjectChangeQueue, low));
    EXPECT_TRUE(PointerList_Contains(g_DepthChangeQueue, low));
    EXPECT_EQ(Ids(Object_Get(1)->m_instances), std::vector<int32_t>{low->id}) << "lists unchanged until applied";

    low->ApplyObjectChange();
    EXPECT_EQ(low->m_previousObject, nullptr);
    EXPECT_EQ(Object_Get(1)->m_instances.Count(), 0);
    EXPECT_EQ(Ids(Object_Get(0)->m_instances), (std::vector<int32_t>{high->id, low->id}));
    // At depth -4 low came first; at 12 it ties with high and goes in behind it.
    EXPECT_EQ(Ids(room->m_active), (std::vector<int32_t>{high->id, low->id})) << "re-sorted by its new depth";
}

TEST_F(Instances, DeletedInstancesLeaveQueuesMapAndLists)
{
    CInstance* a = room->AddInstance(0, 0, 1);
    a->ChangeObject(0); // queued, and still in object 1's lists
    PointerList_AddUnique(g_ActivationQueue, a);
    // Taken before the delete, so that the map lookup need not read through the pointer
    // afterwards.
    const int32_t id = a->id;
    room->DeleteInstance(a);
    EXPECT_EQ(g_ObjectChangeQueue.count, 0);
    EXPECT_EQ(g_DepthChangeQueue.count, 0);
    EXPECT_EQ(g_ActivationQueue.count, 0);
    EXPECT_EQ(InstanceMap::Find(id), nullptr);
    // After ChangeObject, object_index already says 0 while the list entry is still under object
    // 1. Unlinking by object_index alone would leave that entry behind.
    EXPECT_EQ(Object_Get(1)->m_instances.Count(), 0);
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 0);
    EXPECT_EQ(room->m_active.count, 0);
}

TEST_F(Instances, TargetAccessWalksTheObjectsInstances)
{
    // Routine 6 reads `score` of object 0's first instance into its own hp.
    CInstance* reader = room->AddInstance(0, 0, 1);
    CInstance* first = room->AddInstance(0, 0, 0);
    CInstance* second = room->AddInstance(0, 0, 0);
    ValueSetReal(*first->SlotAt(TestGame::Slot(TestGame::varScore)), 7);
    ValueSetReal(*second->SlotAt(TestGame::Slot(TestGame::varScore)), 8);
    // The first instance stays in object 0's list, so the walk must pass over its 7 and reach the
    // 8 of the second.
    first->m_markedForDeletion = 1; // skipped: no longer live
    CCode code(6, false);
    RValue result;
    ValueMakeUndefined(result);
    ASSERT_TRUE(Code_Execute(reader, reader, &code, &result, 0));
    EXPECT_EQ(Slot(reader, TestGame::varHp), 8.0);
    EXPECT_EQ(TestGame::counter, 42.0);

    RValue out;
    ValueMakeUndefined(out);
    // Here the target is an instance id instead of an object index, so it names one instance
    // directly.
    EXPECT_TRUE(Variable_GetByTarget(second->id, TestGame::varScore.id, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.val, 8.0);
    EXPECT_FALSE(Variable_GetByTarget(first->id, TestGame::varScore.id, ARRAY_INDEX_NONE, &out))
        << "an id marked for deletion finds nothing";
    ValueFree(out);
}

} // namespace InstanceTests
