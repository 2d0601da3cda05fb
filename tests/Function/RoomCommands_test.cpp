/*
 * Calls the room, game-end, sleep and screen-save commands on a small three-room game and checks
 * what they request, wait for or report. The room commands do not change the current room within a
 * test; they leave a number in RoomRequestCode, which the tests read back. Refusals are read as
 * text through LastError, with g_error.fatalOccurred telling whether the game would end. The last
 * tests register the group again and look at its size, order and argument counts.
 */
#include "Function/Function_Room.h"
#include "Platform/MemoryManager.h"
#include "Variable/BuiltinFixture.h"
#include "Variable/Variable_Global.h"

namespace RoomCommandsTests {

class RoomCommands : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        // Three rooms, ordered 2, 0, 1.
        StartGame({Object("obj_a", {})}, {RoomWith({}, "r0"), RoomWith({}, "r1"), RoomWith({}, "r2")}, {2, 0, 1});
    }
};

TEST_F(RoomCommands, NextAndPreviousFollowTheRoomOrder)
{
    ASSERT_EQ(g_currentRoom.index, 2);
    // With the order 2, 0, 1 the room after 2 is 0, so the answer comes from the order and not
    // from index plus one.
    EXPECT_EQ(CallReal("room_next", {Num(2)}), 0.0);
    EXPECT_EQ(CallReal("room_next", {Num(1)}), -1.0) << "the last room";
    EXPECT_EQ(CallReal("room_previous", {Num(2)}), -1.0) << "the first room";
    EXPECT_EQ(CallReal("room_previous", {Num(9)}), -1.0) << "no such room";
    Call("room_goto_next");
    EXPECT_EQ(RoomRequestCode, 0);
    // A nonzero kind is planted so that room_goto can be seen to clear it.
    g_RunGlobals.transitionKind = 5;
    Call("room_goto", {Num(1)});
    EXPECT_EQ(RoomRequestCode, 1);
    EXPECT_EQ(g_RunGlobals.transitionKind, 0);
    Call("room_restart");
    // The restart asks for room 2, because the two earlier requests left g_currentRoom as it was.
    EXPECT_EQ(RoomRequestCode, 2);
    EXPECT_FALSE(g_error.fatalOccurred);
}

TEST_F(RoomCommands, GoingPastTheLastRoomEndsTheGame)
{
    // Room 1 stands last in the order although room 2 has the higher index.
    g_currentRoom.index = 1;
    Call("room_goto_next");
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_NE(LastError().find("Moving to next room after the last room."), std::string::npos);
}

TEST_F(RoomCommands, GoingBeforeTheFirstRoomEndsTheGame)
{
    Call("room_goto_previous");
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
    EXPECT_NE(LastError().find("Moving to previous room before the first room."), std::string::npos);
}

TEST_F(RoomCommands, GameEndAndRestartRequests)
{
    Call("game_end");
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_END_GAME);
    Call("game_restart");
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_RESTART_GAME);
    EXPECT_EQ(CallReal("transition_define", {Num(1), Num(2)}), -1.0);
    EXPECT_EQ(CallReal("transition_exists", {Num(1)}), -1.0);
}

TEST_F(RoomCommands, SleepWaitsAtMostThreeSeconds)
{
    LoopClock::sleeps.clear();
    const int64_t start = LoopClock::now;
    Call("sleep", {Num(5000)});
    // The argument counts milliseconds and the clock microseconds, so 5000 is cut to 3000 and the
    // clock moves by about 3000000.
    EXPECT_GE(LoopClock::now - start, 3000000);
    EXPECT_LT(LoopClock::now - start, 3100000);
    const int64_t second = LoopClock::now;
    Call("sleep", {Num(5000000)}) ;
    EXPECT_GE(LoopClock::now - second, 3000000) << "a product past 32 bits does not wrap into a short wait";
}

TEST_F(RoomCommands, ScreenSaveWithoutANameIsAnError)
{
    // Static, so that the lambdas below can stay without captures and still set it; it is cleared
    // by hand because it outlives one run of the test.
    static int written = 0;
    written = 0;
    g_builtinServices.readScreenPixels = [](int32_t* w, int32_t* h) {
        *w = 1, *h = 1;
        auto* p = static_cast<uint32_t*>(MemoryManager::Alloc(4, __FILE__, __LINE__, false));
        *p = 0x11223344u;
        return p;
    };
    g_builtinServices.writePng = [](const char*, const uint32_t* pixels, int32_t, int32_t) {
        written = 1;
        EXPECT_EQ(pixels[0], 0x11443322u) << "red and blue swapped";
        return true;
    };
    Command_ScreenSave("");
    EXPECT_EQ(written, 0);
    EXPECT_NE(LastError().find("Trying to save screen to empty image file name."), std::string::npos);
    EXPECT_FALSE(g_error.fatalOccurred);
    Command_ScreenSave("shot.png");
    EXPECT_EQ(written, 1);
}

// Frees the table first, so the count covers this group alone. Registration reads g_NewBehaviour,
// so a test sets it before calling.
int CountGameGroup()
{
    Builtin_FreeAll();
    Runner_RegisterBuiltins();
    return Builtin_Count();
}

TEST_F(RoomCommands, TheGameGroupHoldsNinetyFourNamesOrNinetyThreeForNewerFiles)
{
    EXPECT_EQ(CountGameGroup(), 94);
    int id = -1;
    EXPECT_TRUE(Builtin_Find("instance_create", &id));
    g_NewBehaviour = true;
    EXPECT_EQ(CountGameGroup(), 93);
    EXPECT_FALSE(Builtin_Find("instance_create", &id));

    const char* first = nullptr;
    Builtin_GetInfo(0, &first, nullptr, nullptr, nullptr);
    EXPECT_STREQ(first, "move_random");
    const char* last = nullptr;
    // Ids start at 0, so 92 is the last of 93 names.
    Builtin_GetInfo(92, &last, nullptr, nullptr, nullptr);
    EXPECT_STREQ(last, "rectangle_in_circle");
}

TEST_F(RoomCommands, RegistrationDetails)
{
    struct Case {
        const char* name;
        int argCount;
        bool flag;
    } cases[] = {
        {"mp_grid_to_ds_grid", 1, true}, {"instance_deactivate_region", 6, false}, {"sleep", 1, false},
        {"rectangle_in_triangle", 10, true}, {"transition_define", 2, true}, {"path_end", 0, false},
    };
    for (const Case& c : cases) {
        int id = -1;
        ASSERT_TRUE(Builtin_Find(c.name, &id)) << c.name;
        int argCount = -2;
        // Starts as the opposite of the expected flag, and the count as -2, so a value that
        // Builtin_GetInfo leaves unwritten fails the check.
        bool flag = !c.flag;
        Builtin_GetInfo(id, nullptr, nullptr, &argCount, &flag);
        EXPECT_EQ(argCount, c.argCount) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
    int bounce = -1, solid = -1;
    Builtin_Find("move_bounce", &bounce);
    Builtin_Find("move_bounce_solid", &solid);
    TRoutine a = nullptr, b = nullptr;
    Builtin_GetInfo(bounce, nullptr, &a, nullptr, nullptr);
    Builtin_GetInfo(solid, nullptr, &b, nullptr, nullptr);
    EXPECT_EQ(a, b) << "one routine under two names";
}

} // namespace RoomCommandsTests
