/*
 * Performs events on instances of a small loaded game and checks which event code ran, in which
 * order and for whom. LoopGame::calls records the runs, and LoopGame::actions adds behaviour to a
 * code number, the third number of an event spec. A pending room change is imitated by setting
 * RoomRequestCode by hand; no frame runs afterwards, so the request stays pending while events are
 * performed.
 */
#include "Run/LoopFixture.h"

#include <string>

namespace EventTests {

using DataFile::EventSpec;
using LoopGame::Call;

constexpr int32_t FIRST_ID = 100001;
constexpr int32_t USER0 = 10;

class Events : public LoopFixture {
protected:
    // obj_plain (0) and obj_kept (1, persistent) with create, destroy, alarm,
    // step and user-0 events; one instance of each.
    void StartTwoObjects(bool persistentRoom)
    {
        // The same codes serve both objects, so a run is told apart by its instance id, not its
        // code. User event 0 runs code 4, which a test below hooks.
        const std::vector<EventSpec> events = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {7, USER0, 4}};
        DataFile::ObjectSpec kept = Object("obj_kept", events);
        kept.persistent = true;
        DataFile::RoomSpec room = RoomWith({{0, 0, 0, FIRST_ID}, {0, 0, 1, FIRST_ID + 1}});
        room.persistent = persistentRoom;
        // The second room is there so that a request for room 1 names a real room.
        StartGame({Object("obj_plain", events), kept}, {room, RoomWith({}, "room_other")}, {0, 1});
        // Drops what the start itself ran, such as create events, so tests count only their own.
        LoopGame::calls.clear();
    }
    static std::vector<int32_t> TypesRun()
    {
        std::vector<int32_t> types;
        for (const Call& c : LoopGame::calls) types.push_back(c.type);
        return types;
    }
};

TEST_F(Events, RecursionStopsAtDepthThirtyTwoWithAFatalReport)
{
    // The action performs its own event again without an end condition, so only the depth limit
    // can stop it.
    LoopGame::actions[5] = [](CInstance* self, CInstance* other) {
        PerformEvent(self, other, self->object_index, EVENT_OTHER, USER0);
    };
    StartGame({Object("obj_loop", {{7, USER0, 5}})}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    CInstance* i = InstanceMap::Find(FIRST_ID);
    Event_Perform(i, i, EVENT_OTHER, USER0);
    // The outer Event_Perform is the first level, so 31 nested runs follow it.
    EXPECT_EQ(LoopGame::Of(7, USER0).size(), 32u) << "the 33rd nested event does not run";
    EXPECT_NE(LastError().find("PerformEvent recursion depth failure - check for infinite loops, check objects for "
                               "parenting"),
              std::string::npos)
        << LastError();
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
    // A level left counted would bring later events closer to the limit.
    EXPECT_EQ(g_EventDepth, 0) << "every level is unwound";
}

TEST_F(Events, ContextIsSetAroundTheEventAndRestoredAfter)
{
    CurrentEvent inner{};
    LoopGame::actions[5] = [&inner](CInstance* self, CInstance*) {
        // Self is an instance of object 0, yet object 1's step code runs: the object argument
        // picks the code.
        PerformEvent(self, self, 1, EVENT_STEP, 0);
        inner = g_currentEvent;
    };
    StartGame({Object("obj_a", {{7, USER0, 5}}), Object("obj_b", {{3, 0, 6}})}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    // Values that no event here sets, so a context merely cleared or left over from the test would
    // show.
    g_currentEvent = {3, 2, 7, 0};
    CInstance* i = InstanceMap::Find(FIRST_ID);
    Event_Perform(i, i, EVENT_OTHER, USER0);
    // Entry 0 is the outer user event. The start adds no entries, as obj_a has only that event and
    // obj_b has no instance.
    EXPECT_EQ(LoopGame::calls[1], (Call{FIRST_ID, 1, 3, 0, 6})) << "the nested event sees its own context";
    EXPECT_EQ(inner.object, 0) << "and the caller's returns after it";
    EXPECT_EQ(inner.type, EVENT_OTHER);
    EXPECT_EQ(inner.number, USER0);
    EXPECT_EQ(g_currentEvent.object, 7);
    EXPECT_EQ(g_currentEvent.type, 3);
    EXPECT_EQ(g_currentEvent.number, 2);
}

TEST_F(Events, PendingRoomChangeKeepsOnlyPersistentCreateDestroyAlarmAndOther)
{
    StartTwoObjects(false);
    CInstance* plain = InstanceMap::Find(FIRST_ID);
    CInstance* kept = InstanceMap::Find(FIRST_ID + 1);
    RoomRequestCode = 1;
    // Ten events are tried; of these only the persistent instance's 0, 1, 2 and 7 run, and its
    // step is held back too.
    for (int32_t type : {0, 1, 2, 3, 7}) {
        const int32_t sub = type == 7 ? USER0 : 0;
        Event_Perform(plain, plain, type, sub);
        Event_Perform(kept, kept, type, sub);
    }
    EXPECT_EQ(TypesRun(), (std::vector<int32_t>{0, 1, 2, 7}));
    for (const Call& c : LoopGame::calls) EXPECT_EQ(c.id, FIRST_ID + 1);
    LoopGame::calls.clear();
    PerformEvent(plain, plain, 0, EVENT_STEP, 0);
    EXPECT_EQ(LoopGame::calls.size(), 1u) << "PerformEvent itself has no room-change rule";
    LoopGame::calls.clear();
    // Unlike single events, this skips even the persistent instance when the change was already
    // pending at the call.
    Event_PerformAll(EVENT_OTHER, USER0);
    EXPECT_TRUE(LoopGame::calls.empty()) << "nothing for every instance while a change is pending";
}

TEST_F(Events, PendingRoomChangeInAPersistentRoomKeepsEveryInstance)
{
    StartTwoObjects(true);
    CInstance* plain = InstanceMap::Find(FIRST_ID);
    RoomRequestCode = 1;
    // A persistent room lets the ordinary instance's destroy event through, but the step event
    // below stays blocked.
    Event_Perform(plain, plain, EVENT_DESTROY, 0);
    Event_Perform(plain, plain, EVENT_STEP, 0);
    EXPECT_EQ(TypesRun(), (std::vector<int32_t>{1}));
}

TEST_F(Events, PerformAllStopsReachingOrdinaryInstancesOnceAChangeIsRequested)
{
    LoopGame::actions[4] = [](CInstance* self, CInstance*) {
        // The first instance asks for the change in the middle of the pass. The persistent one
        // after it is still reached, the third, ordinary one is not.
        if (self->id == FIRST_ID) RoomRequestCode = 1;
    };
    StartTwoObjects(false);
    // A third instance of the plain object, after the persistent one.
    g_currentRoom.room->AddInstance(0, 0, 0);
    Event_PerformAll(EVENT_OTHER, USER0);
    std::vector<int32_t> ids;
    for (const Call& c : LoopGame::calls) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{FIRST_ID, FIRST_ID + 1}));
}

TEST_F(Events, MissingObjectsAndEventsRunNothing)
{
    StartGame({Object("obj_a", {{3, 0, 3}})}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    CInstance* i = InstanceMap::Find(FIRST_ID);
    LoopGame::calls.clear();
    // Object 42 does not exist; the next call names a real object with a step event but not sub
    // number 2; the last has no instance.
    PerformEvent(i, i, 42, EVENT_STEP, 0);
    PerformEvent(i, i, 0, EVENT_STEP, 2);
    Event_Perform(nullptr, nullptr, EVENT_STEP, 0);
    EXPECT_TRUE(LoopGame::calls.empty());
    EXPECT_FALSE(g_error.fatalOccurred);
}

} // namespace EventTests
