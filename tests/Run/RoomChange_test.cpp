/*
 * Tests what a pending room request does to instances, events and the run state: moving to another
 * room, coming back to a kept one, restarting and ending. A test writes a code into
 * RoomRequestCode and runs one frame, often through GoTo, then reads the current room, the id map
 * and the call log in LoopGame::calls. GoTo clears that log just before its frame, so Codes()
 * afterwards lists that frame alone. The objects share one event list, so an event that runs out
 * of place shows up in the log as well.
 */
#include "Base/CRand.h"
#include "Run/LoopFixture.h"

namespace RoomChangeTests {

using DataFile::EventSpec;
using LoopGame::Call;

constexpr int32_t FIRST_ID = 100001;
enum Code : int32_t { CREATE = 0, ROOM_START = 1, ROOM_END = 2, GAME_START = 3, GAME_END = 4, STEP = 5 };

const std::vector<EventSpec> kRoomEvents = {
    {0, 0, CREATE}, {7, 4, ROOM_START}, {7, 5, ROOM_END}, {7, 2, GAME_START}, {7, 3, GAME_END}, {3, 0, STEP}};

class RoomChange : public LoopFixture {
protected:
    static std::vector<int32_t> Codes()
    {
        std::vector<int32_t> codes;
        for (const Call& c : LoopGame::calls) codes.push_back(c.code);
        return codes;
    }
    // Requests a room and runs the frame that carries it out.
    static void GoTo(int32_t room)
    {
        // The request has to be in place before the frame runs; special codes such as
        // ROOM_REQUEST_RESTART_GAME go the same way as room indices.
        RoomRequestCode = room;
        LoopGame::calls.clear();
        Run_Frame();
    }
};

TEST_F(RoomChange, PersistentInstanceCarriesOverWithItsStateAndNoSecondCreate)
{
    DataFile::ObjectSpec kept = Object("obj_kept", kRoomEvents);
    kept.persistent = true;
    // Each placed instance is given as x, y, object index and id, so FIRST_ID + 1 belongs to
    // object 1, the persistent one.
    StartGame({Object("obj_plain", kRoomEvents), kept},
              {RoomWith({{10, 20, 0, FIRST_ID}, {30, 40, 1, FIRST_ID + 1}}, "room_a"), RoomWith({}, "room_b")}, {0, 1});
    CInstance* before = InstanceMap::Find(FIRST_ID + 1);
    before->SetAlarm(5, 77);
    before->x = 333;
    GoTo(1);
    EXPECT_EQ(g_currentRoom.index, 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{FIRST_ID + 1}));
    EXPECT_EQ(InstanceMap::Find(FIRST_ID), nullptr);
    CInstance* after = InstanceMap::Find(FIRST_ID + 1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, before) << "the instance itself goes on";
    // Exactly 77: the frame that changes the room takes nothing off the alarm.
    EXPECT_EQ(after->GetAlarm(5), 77);
    EXPECT_FLOAT_EQ(after->x, 333);
    EXPECT_EQ(after->object_index, 1);
    // The step of the old room, room end for both, then room start for the one that came along.
    EXPECT_TRUE(LoopGame::Of(0).empty()) << "no second create event";
    EXPECT_EQ(LoopGame::Of(7, 5).size(), 2u);
    ASSERT_EQ(LoopGame::Of(7, 4).size(), 1u);
    EXPECT_EQ(LoopGame::Of(7, 4)[0].id, FIRST_ID + 1);
    // The lists kept per object must follow the move too: the carried instance stays counted, the
    // one left behind does not.
    EXPECT_EQ(Object_Get(1)->m_instances.Count(), 1);
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 0);
}

TEST_F(RoomChange, PersistentRoomKeepsItsInstancesAndRunsOnlyRoomStartWhenEnteredAgain)
{
    DataFile::RoomSpec kept = RoomWith({{0, 0, 0, FIRST_ID}}, "room_kept");
    kept.persistent = true;
    StartGame({Object("obj_plain", kRoomEvents)}, {kept, RoomWith({}, "room_b")}, {0, 1});
    // The room places the instance at y 0, so finding 55 after the return proves that it was kept
    // and not built anew.
    InstanceMap::Find(FIRST_ID)->y = 55;
    GoTo(1);
    EXPECT_EQ(InstanceMap::Find(FIRST_ID), nullptr) << "kept instances leave the id map while away";
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 0);
    GoTo(0);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{ROOM_START}));
    CInstance* back = InstanceMap::Find(FIRST_ID);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->y, 55);
    EXPECT_EQ(Object_Get(0)->m_instances.Count(), 1);
}

TEST_F(RoomChange, CarriedInstanceUpdatesTheInstanceWithItsIdInAKeptRoom)
{
    DataFile::ObjectSpec kept = Object("obj_kept", kRoomEvents);
    kept.persistent = true;
    DataFile::RoomSpec first = RoomWith({{0, 0, 0, FIRST_ID}}, "room_kept");
    first.persistent = true;
    StartGame({kept}, {first, RoomWith({}, "room_b")}, {0, 1});
    GoTo(1);
    // One id now stands for two states: the one stored with room 0 and the one carried into room
    // 1. Only the carried one gets x 99, so the value found after the return tells which state
    // won.
    InstanceMap::Find(FIRST_ID)->x = 99;
    GoTo(0);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{FIRST_ID})) << "one instance, not two";
    EXPECT_FLOAT_EQ(InstanceMap::Find(FIRST_ID)->x, 99);
}

TEST_F(RoomChange, RestartRunsTheEndEventsThenStartsAgainWithTheSameRandomSequence)
{
    StartGame({Object("obj_plain", kRoomEvents)}, {RoomWith({{0, 0, 0, FIRST_ID}}), RoomWith({}, "room_b")}, {0, 1});
    CRand_Seed(2101988);
    // Braces evaluate the two draws from left to right, so their order is fixed. Seeding with 7
    // then moves the generator elsewhere, and the same pair can come back only if the restart
    // seeds it again.
    const int expected[] = {CRand_Next(), CRand_Next()};
    CRand_Seed(7);
    GoTo(1);
    GoTo(ROOM_REQUEST_RESTART_GAME);
    EXPECT_EQ(g_currentRoom.index, 0);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{CREATE, GAME_START, ROOM_START})) << "room b had no instances to end";
    const int after[] = {CRand_Next(), CRand_Next()};
    EXPECT_EQ(after[0], expected[0]);
    EXPECT_EQ(after[1], expected[1]);
    EXPECT_EQ(RunState, 1);
}

TEST_F(RoomChange, RestartEndsTheOldRoomBeforeStartingTheFirst)
{
    StartGame({Object("obj_plain", kRoomEvents)}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    GoTo(ROOM_REQUEST_RESTART_GAME);
    // The pending request ends the step after its first phase.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{ROOM_END, GAME_END, CREATE, GAME_START, ROOM_START}));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{FIRST_ID}));
}

TEST_F(RoomChange, EndAndAbortStopTheMainLoop)
{
    for (int32_t request : {ROOM_REQUEST_END_GAME, ROOM_REQUEST_ABORT}) {
        // The pass before leaves RunState at 0, so it is set anew for each request.
        RunState = 1;
        RoomRequestCode = request;
        EXPECT_EQ(Run_Frame(), 60);
        EXPECT_EQ(RunState, 0);
    }
}

TEST_F(RoomChange, SwitchAskedInTheFirstRoomsCreateEventHappensInsideGameStart)
{
    // Set before StartGame, because the first create events already run inside it. The check on
    // the room index keeps room b's create event from asking for a change again.
    LoopGame::actions[CREATE] = [](CInstance*, CInstance*) {
        if (g_currentRoom.index == 0) RoomRequestCode = 1;
    };
    StartGame({Object("obj_plain", kRoomEvents)},
              {RoomWith({{0, 0, 0, FIRST_ID}, {0, 0, 0, FIRST_ID + 1}}, "room_a"),
               RoomWith({{0, 0, 0, FIRST_ID + 2}}, "room_b")},
              {0, 1});
    EXPECT_EQ(g_currentRoom.index, 1) << "before any frame";
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_NONE);
    // Room a: the second create event is dropped once the change is pending,
    // game start and room start run nowhere, room end runs for both; then
    // room b's create and room start (no game start: it is not the first room).
    std::vector<int32_t> ids;
    for (const Call& c : LoopGame::calls) ids.push_back(c.id);
    // Matched by position with the codes below: FIRST_ID gets create, FIRST_ID and FIRST_ID + 1
    // get room end, then FIRST_ID + 2 gets create and room start.
    EXPECT_EQ(ids, (std::vector<int32_t>{FIRST_ID, FIRST_ID, FIRST_ID + 1, FIRST_ID + 2, FIRST_ID + 2}));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{CREATE, ROOM_END, ROOM_END, CREATE, ROOM_START}));
}

TEST_F(RoomChange, GameEndRunsRoomEndAndGameEndAndFreesTheRooms)
{
    StartGame({Object("obj_plain", kRoomEvents)}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    LoopGame::calls.clear();
    Game_End();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{ROOM_END, GAME_END}));
    EXPECT_EQ(g_currentRoom.room, nullptr);
    EXPECT_TRUE(LiveRooms.empty());
    EXPECT_EQ(InstanceMap::Find(FIRST_ID), nullptr);
    Game_End(); // without a room nothing more happens
    EXPECT_EQ(LoopGame::calls.size(), 2u);
}

TEST_F(RoomChange, GameWithoutRoomsEndsAfterTheFirstFrame)
{
    // No request is written here; with no room to run, the first frame by itself leaves RunState
    // at 0.
    StartGame({Object("obj_plain", kRoomEvents)}, {}, {});
    EXPECT_EQ(g_currentRoom.room, nullptr);
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_EQ(RunState, 0);
}

} // namespace RoomChangeTests
