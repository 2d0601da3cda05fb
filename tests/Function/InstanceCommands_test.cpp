/*
 * Checks the built-ins and commands that create, destroy, change, copy, count and find instances,
 * on a small game of three objects and one room. Each fixture test starts that game afresh, calls
 * a built-in by name or a command directly, and then reads the instances, the recorded event calls
 * and the last error. Events run inside the call that causes them, while list changes after a
 * change of object, and depth changes, wait in queues; several checks look at this state in
 * between. A target may be an object, an instance id or a negative special number.
 */
#include "Variable/BuiltinFixture.h"

#include "Function/Function_Instance.h"

namespace InstanceCommandsTests {

// The id of the room's first instance; the other three follow it, up to 100004.
constexpr int32_t FIRST_ID = 100001;
// The code that each event runs. The recorded calls carry this number, which shows whose event
// ran, and not just which kind of event.
enum Code : int32_t { CREATE_A = 0, DESTROY_A = 1, CREATE_C = 2, DESTROY_C = 3 };
// These are positions in the object list given to StartGame, so both have to keep the same order.
enum Object : int32_t { OBJ_A = 0, OBJ_B = 1, OBJ_C = 2 };

// obj_a (0) with create and destroy events, obj_b (1) a child of obj_a,
// obj_c (2) with its own events. The room holds a, b, c, a.
class InstanceCommands : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        auto b = Object("obj_b", {});
        // Set before StartGame, because the object is copied into the list passed there.
        b.parent = OBJ_A;
        StartGame({Object("obj_a", {{0, 0, CREATE_A}, {1, 0, DESTROY_A}}), b,
                   Object("obj_c", {{0, 0, CREATE_C}, {1, 0, DESTROY_C}})},
                  {RoomWith({{0, 0, OBJ_A, FIRST_ID}, {0, 0, OBJ_B, FIRST_ID + 1}, {0, 0, OBJ_C, FIRST_ID + 2},
                             {0, 0, OBJ_A, FIRST_ID + 3}})});
        // New instances take ids after those of the room's records.
        Room_SetLastInstanceId(FIRST_ID + 99);
        // Drops what was recorded while the room started, so that the tests count only events they
        // cause themselves.
        LoopGame::calls.clear();
    }

    // Finds one of the room's instances by position: 0 and 3 are of obj_a, 1 of obj_b and 2 of
    // obj_c. The lookup is by id, so it still works after an instance has changed its object.
    static CInstance* I(int32_t n) { return InstanceMap::Find(FIRST_ID + n); }
};

TEST_F(InstanceCommands, CreateRunsTheCreateEventBeforeReturning)
{
    const double id = CallReal("instance_create", {Num(5), Num(6), Num(OBJ_C)});
    // SetUp set the last id used to FIRST_ID + 99, so the first new instance gets the next one,
    // 100101. The two made further down continue from there without gaps.
    ASSERT_EQ(id, FIRST_ID + 100);
    CInstance* made = InstanceMap::Find(static_cast<int32_t>(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 5.0f);
    EXPECT_EQ(made->m_createEventDone, 1);
    // The create event is already on record here although no step has run.
    ASSERT_EQ(LoopGame::Of(0).size(), 1u);
    EXPECT_EQ(LoopGame::Of(0)[0].id, made->id);

    EXPECT_EQ(CallReal("instance_create_depth", {Num(1), Num(2), Num(-30), Num(OBJ_C)}), id + 1);
    EXPECT_EQ(InstanceMap::Find(static_cast<int32_t>(id + 1))->depth, -30.0f);
    EXPECT_EQ(Instance_CreateId(0, 0, OBJ_A), id + 2);
}

TEST_F(InstanceCommands, CreatingAnUnknownObjectReportsAndGivesMinusOne)
{
    // Index 9 is beyond the three objects. The error is reported but is not fatal, so the game
    // goes on and has to cope with -1 as the id.
    EXPECT_EQ(CallReal("instance_create", {Num(0), Num(0), Num(9)}), -1.0);
    EXPECT_NE(LastError().find("Creating instance for non-existing object: 9"), std::string::npos);
    EXPECT_FALSE(g_error.fatalOccurred);
    EXPECT_EQ(Instance_CreateId(0, 0, 42), -1);
    EXPECT_EQ(CallReal("instance_create_layer", {Num(0), Num(0), Str("missing"), Num(OBJ_A)}), -1.0)
        << "a layer that does not exist";
}

TEST_F(InstanceCommands, DestroyingTwiceRunsTheDestroyEventOnce)
{
    // The counter is global, so the test compares with its value beforehand rather than with a
    // fixed number.
    const int32_t before = g_DestroyedCount;
    Command_DestroyInstance(I(0));
    // The instance stays in the map after the first call, only marked. That mark is what keeps the
    // second call from running the event and counting it again.
    Command_DestroyInstance(I(0));
    EXPECT_EQ(LoopGame::Of(1).size(), 1u);
    EXPECT_EQ(I(0)->m_markedForDeletion, 1);
    EXPECT_EQ(g_DestroyedCount, before + 1);
    EXPECT_EQ(CallReal("instance_exists", {Num(FIRST_ID)}), 0.0) << "marked instances are not live";
    EXPECT_EQ(CallReal("instance_number", {Num(OBJ_A)}), 2.0) << "the child b and the second a";
}

TEST_F(InstanceCommands, ChangeIntoOwnObjectDoesNothing)
{
    // Asks for events to be performed, yet nothing runs and nothing is queued, since the instance
    // already is an obj_a.
    Call("instance_change", {Num(OBJ_A), Num(1)}, I(0));
    EXPECT_TRUE(LoopGame::calls.empty());
    EXPECT_EQ(g_ObjectChangeQueue.count, 0);

    Call("instance_change", {Num(OBJ_C), Num(0)}, I(0));
    EXPECT_TRUE(LoopGame::calls.empty()) << "perform events false";
    // The object index changes at once, even though the lists by object catch up later.
    EXPECT_EQ(I(0)->object_index, OBJ_C);

    Call("instance_change", {Num(OBJ_A), Num(1)}, I(2));
    ASSERT_EQ(LoopGame::calls.size(), 2u);
    EXPECT_EQ(LoopGame::calls[0].code, DESTROY_C) << "the old object's destroy event";
    EXPECT_EQ(LoopGame::calls[1].code, CREATE_A) << "then the new object's create event";

    Call("instance_change", {Num(77), Num(1)}, I(3));
    EXPECT_NE(LastError().find("Asking to change into non-existing object: 77"), std::string::npos);
}

TEST_F(InstanceCommands, InstanceNumberCountsPendingChangesOfTheExactObject)
{
    EXPECT_EQ(CallReal("instance_number", {Num(OBJ_A)}), 3.0) << "a, its child b, a";
    EXPECT_EQ(CallReal("instance_number", {Num(OBJ_C)}), 1.0);
    // I(2) has not been moved into obj_a's lists yet, so the count adds the queued change to the
    // three already there.
    Command_ChangeInstance(I(2), OBJ_A, false);
    EXPECT_EQ(CallReal("instance_number", {Num(OBJ_A)}), 4.0) << "changed into obj_a earlier in this step";
    // I(1) and the queued I(3) make 2 for obj_b. For obj_a the lists still give 3 and the queued
    // I(2) makes 4; adding I(3) through its new parent would wrongly give 5.
    Command_ChangeInstance(I(3), OBJ_B, false);
    EXPECT_EQ(CallReal("instance_number", {Num(OBJ_B)}), 2.0);
    // I(3) still sits in obj_a's lists until the phase ends, and counts
    // there; changed into the child it does not count for obj_a a second time.
    EXPECT_EQ(CallReal("instance_number", {Num(OBJ_A)}), 4.0);
    // The special targets: -3 stands for all instances, -1 for the calling one and -2 for the
    // other, which is not given here.
    EXPECT_EQ(CallReal("instance_number", {Num(-3)}), 4.0);
    EXPECT_EQ(CallReal("instance_number", {Num(-1)}, I(1)), 1.0);
    EXPECT_EQ(CallReal("instance_number", {Num(-2)}), 0.0) << "no other";
    EXPECT_EQ(CallReal("instance_number", {Num(99)}), 0.0);
    EXPECT_EQ(CallReal("instance_number", {Num(FIRST_ID + 1)}), 1.0);
}

TEST_F(InstanceCommands, InstanceFindCountsLiveInstancesOnly)
{
    // Positions count from 0 in the order of the room's records, so with four live instances the
    // last valid one is 3. Anything outside gives -4.
    EXPECT_EQ(CallReal("instance_find", {Num(-3), Num(0)}), FIRST_ID);
    EXPECT_EQ(CallReal("instance_find", {Num(-3), Num(3)}), FIRST_ID + 3);
    EXPECT_EQ(CallReal("instance_find", {Num(-3), Num(4)}), -4.0) << "n equal to the live count";
    EXPECT_EQ(CallReal("instance_find", {Num(-3), Num(-1)}), -4.0);
    I(1)->m_deactivated = 1;
    EXPECT_EQ(CallReal("instance_find", {Num(-3), Num(1)}), FIRST_ID + 2) << "the deactivated one is skipped";
    // With the child I(1) deactivated, obj_a is left with I(0) and I(3), so position 1 is I(3).
    EXPECT_EQ(CallReal("instance_find", {Num(OBJ_A), Num(1)}), FIRST_ID + 3);
    // An instance id acts as a list of one: position 0 is that instance and position 1 is already
    // past the end.
    EXPECT_EQ(CallReal("instance_find", {Num(FIRST_ID + 2), Num(0)}), FIRST_ID + 2);
    EXPECT_EQ(CallReal("instance_find", {Num(FIRST_ID + 2), Num(1)}), -4.0);
    EXPECT_EQ(CallReal("instance_find", {Num(55), Num(0)}), -4.0) << "no such object";
}

TEST_F(InstanceCommands, CopyTakesSelfsStateWithANewId)
{
    // Values that differ from those of a new instance, so the copy can have them only from I(2).
    I(2)->image_xscale = 3;
    I(2)->x = 44;
    const double id = CallReal("instance_copy", {Num(1)}, I(2));
    CInstance* copy = InstanceMap::Find(static_cast<int32_t>(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, I(2));
    EXPECT_EQ(copy->id, static_cast<int32_t>(id));
    EXPECT_EQ(copy->object_index, OBJ_C);
    EXPECT_EQ(copy->image_xscale, 3.0f);
    EXPECT_EQ(copy->x, 44.0f);
    ASSERT_EQ(LoopGame::Of(0).size(), 1u);
    // The create event runs on the copy, not on the instance it was copied from.
    EXPECT_EQ(LoopGame::Of(0)[0].id, copy->id);
    EXPECT_TRUE(PointerList_Contains(g_DepthChangeQueue, copy));
    LoopGame::calls.clear();
    // With 0 as the argument a copy is made without running its create event.
    CallReal("instance_copy", {Num(0)}, I(2));
    EXPECT_TRUE(LoopGame::calls.empty());
}

TEST_F(InstanceCommands, ExistsByTarget)
{
    EXPECT_EQ(CallReal("instance_exists", {Num(OBJ_B)}), 1.0);
    EXPECT_EQ(CallReal("instance_exists", {Num(-4)}), 0.0);
    EXPECT_EQ(CallReal("instance_exists", {Num(-1)}, I(0)), 1.0);
    EXPECT_EQ(CallReal("instance_exists", {Num(12)}), 0.0);
    // I(2) is the only obj_c, so deactivating it makes the object count as absent.
    I(2)->m_deactivated = 1;
    EXPECT_EQ(CallReal("instance_exists", {Num(OBJ_C)}), 0.0);
}

TEST_F(InstanceCommands, SpriteMustExist)
{
    Call("instance_sprite", {Num(3)}, I(0));
    EXPECT_NE(LastError().find("Setting instance to non-existing sprite: 3"), std::string::npos);
    // The sprite number stays the same; just the service's answer changes. This shows that the
    // command relies on the service to tell whether a sprite exists.
    g_builtinServices.spriteIsValid = [](int32_t s) { return s == 3; };
    Call("instance_sprite", {Num(3)}, I(0));
    EXPECT_EQ(I(0)->sprite_index, 3);
}

TEST(CommandErrorWithNumber, BuildsTheMessageInOneBuffer)
{
    // The text is checked before the next call, because both calls return the same buffer and the
    // second overwrites "count: -12" with "x3".
    const char* a = Command_ErrorWithNumber("count: ", -12);
    EXPECT_STREQ(a, "count: -12");
    const char* b = Command_ErrorWithNumber("x", 3);
    EXPECT_EQ(a, b);
}

} // namespace InstanceCommandsTests
