/*
 * Reads and writes the global built-in variables by name and checks their effect on the room, the
 * run's globals and the events fired. Each fixture test starts in the first of two rooms, with two
 * instances of one object that handles the lives and health events. Most go through the helpers of
 * BuiltinFixture, which take the route by variable id, while some set the globals directly to
 * prepare a state without running a setter. Where another module stands behind a variable, the
 * test installs a small hook in its place. The last test uses no fixture and checks the start-up
 * registration itself.
 */
#include "Platform/Console.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Startup.h"
#include "Support/Support_ChunkRegistry.h"
#include "Variable/BuiltinFixture.h"
#include "Variable/Variable_Instance.h"

#include <cmath>
#include <cstring>

namespace GlobalVariablesTests {

// The room's two instances have the ids 100001 and 100002.
constexpr int32_t FIRST_ID = 100001;
// The code numbers tie the object's events to LoopGame::actions, where a test can put a function
// to run for one of them.
enum Code : int32_t { NO_LIVES = 0, NO_HEALTH = 1 };

class GlobalVariables : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        StartGame({Object("obj_a", {{7, 6, NO_LIVES}, {7, 9, NO_HEALTH}})},
                  {RoomWith({{10, 20, 0, FIRST_ID}, {30, 40, 0, FIRST_ID + 1}}, "room_one"),
                   RoomWith({}, "room_two")},
                  {0, 1});
        // Starting the game may log events of its own. Clearing here lets each test count from
        // zero.
        LoopGame::calls.clear();
    }

    // Looked up by id at every call, so no pointer is kept between tests.
    static CInstance* First() { return InstanceMap::Find(FIRST_ID); }
};

TEST_F(GlobalVariables, RegistryHoldsInstanceThenGlobalThenPlatformVariablesInOrder)
{
    // Ids are given in order of registration: 85 instance variables take 0 to 84, 118 global ones
    // 85 to 202 and 6 platform ones 203 to 208. A variable added or moved shifts the ids after it
    // and the numbers here.
    EXPECT_EQ(BuiltinVariable_Count(), 85 + 118 + 6);
    EXPECT_STREQ(BuiltinVariable_Name(0), "x");
    EXPECT_STREQ(BuiltinVariable_Name(84), "layer");
    EXPECT_STREQ(BuiltinVariable_Name(85), "argument_relative");
    EXPECT_STREQ(BuiltinVariable_Name(87), "argument0");
    EXPECT_STREQ(BuiltinVariable_Name(85 + 117), "application_surface");
    EXPECT_STREQ(BuiltinVariable_Name(85 + 118), "os_type");
    EXPECT_STREQ(BuiltinVariable_Name(85 + 123), "browser_height");
    // Read-only variables have no setter; the registry refuses writes to them.
    EXPECT_FALSE(Set("instance_count", 3));
    EXPECT_FALSE(Set("id", 5, First()));
    EXPECT_TRUE(BuiltinVariable_Get(Id("score"))->settable);
}

TEST_F(GlobalVariables, InitClearsTheRegistryBeforeRegistering)
{
    // SetUp has registered everything once already. Without the clearing the count would be 418.
    BuiltinVariables_Init();
    EXPECT_EQ(BuiltinVariable_Count(), 85 + 118 + 6);
}

// Setters that round do so to the nearest integer with halves to even.
TEST_F(GlobalVariables, RoundingAndFlagSetters)
{
    // Flags are rounded first and are on when the result is above 0: 0.5 rounds to 0 and is off,
    // 1.5 rounds to 2 and reads 1, -3 is off. The score shows the halves: 2.5 gives 2 and 3.5
    // gives 4.
    struct Case {
        const char* name;
        double assigned, reads;
    } cases[] = {
        {"room_persistent", 0.5, 0}, {"room_persistent", 1.5, 1}, {"room_persistent", -3, 0},
        {"score", 2.5, 2},           {"score", 3.5, 4},           {"score", -2.5, -2},
        {"room_width", 100.5, 100},  {"cursor_sprite", 7.49, 7},  {"view_enabled", 0.6, 1},
        {"background_showcolour", 0.4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Set(c.name, c.assigned)) << c.name << " = " << c.assigned;
        EXPECT_EQ(Real(c.name), c.reads) << c.name << " = " << c.assigned;
    }
}

TEST_F(GlobalVariables, IndexedSlotsOutsideTheEightAddressSlotZero)
{
    // Subscript 9 is past the eight views, so the write lands in view 0 instead of failing. -1
    // does the same for reading backgrounds.
    EXPECT_TRUE(Set("view_xview", 5, nullptr, 9));
    EXPECT_EQ(g_currentRoom.room->m_views[0]->xview, 5.0f);
    EXPECT_EQ(Real("view_xview", nullptr, 0), 5.0);
    g_currentRoom.room->m_backgrounds[0]->alpha = 0.25f;
    EXPECT_EQ(Real("background_alpha", nullptr, -1), 0.25);
    EXPECT_EQ(Real("background_alpha"), 0.25) << "no subscript reads slot 0";
    EXPECT_TRUE(Set("view_wport", 320.5, nullptr, 3));
    EXPECT_EQ(g_currentRoom.room->m_views[3]->wport, 320);
    // This is 2^32 - 1, with all 32 bits set. Read as a signed number it would come back as -1.
    // Both spellings reach the same slot.
    EXPECT_TRUE(Set("background_colour", 4294967295.0));
    EXPECT_EQ(Real("background_color"), 4294967295.0) << "colours read back unsigned";
}

TEST_F(GlobalVariables, BackgroundSizeComesFromTheResourceTheSlotNames)
{
    EXPECT_EQ(Real("background_width"), 0.0) << "no background resource";
    // Stands in for the background resources: just index 4 has a size. The room's slot holds that
    // index, so the size is found through the slot and isn't stored in it.
    g_roomHooks.backgroundSize = [](int32_t index, int32_t* w, int32_t* h) {
        if (index != 4) return false;
        *w = 64, *h = 32;
        return true;
    };
    g_currentRoom.room->m_backgrounds[2]->index = 4;
    EXPECT_EQ(Real("background_width", nullptr, 2), 64.0);
    EXPECT_EQ(Real("background_height", nullptr, 2), 32.0);
    // Removed so that later tests don't find a size here.
    g_roomHooks.backgroundSize = nullptr;
}

TEST_F(GlobalVariables, LivesFireTheNoMoreLivesEventOnlyWhenTheyRunOut)
{
    // 99 is no value the test assigns, so it would show that the event never ran.
    int32_t livesSeen = 99;
    LoopGame::actions[NO_LIVES] = [&](CInstance*, CInstance*) { livesSeen = g_RunGlobals.lives; };
    // Set directly, so that no event fires while the state is prepared.
    g_RunGlobals.lives = 3;
    Set("lives", 0);
    EXPECT_EQ(LoopGame::Of(7, 6).size(), 2u) << "once for each instance";
    EXPECT_EQ(livesSeen, 0) << "the event reads the new value";
    Set("lives", 0);
    EXPECT_EQ(LoopGame::Of(7, 6).size(), 2u) << "nothing when they had already run out";

    g_RunGlobals.lives = 3;
    LoopGame::calls.clear();
    // The rounded value decides: 0.6 becomes 1 and fires nothing, while 0.4 becomes 0 and fires
    // the event for both instances.
    Set("lives", 0.6);
    EXPECT_EQ(Real("lives"), 1.0);
    EXPECT_TRUE(LoopGame::Of(7, 6).empty());
    Set("lives", 0.4);
    EXPECT_EQ(Real("lives"), 0.0);
    EXPECT_EQ(LoopGame::Of(7, 6).size(), 2u);
}

// Health isn't rounded, so 0.5 still counts as health left and the step from there to 0 fires. The
// event depends on crossing from above 0: going on from 0 to -1 stays silent.
TEST_F(GlobalVariables, HealthFiresTheNoMoreHealthEventWhenItDropsToZero)
{
    g_RunGlobals.health = 0.5;
    Set("health", 0);
    EXPECT_EQ(LoopGame::Of(7, 9).size(), 2u);
    LoopGame::calls.clear();
    Set("health", -1);
    EXPECT_TRUE(LoopGame::Of(7, 9).empty()) << "health was already 0";
    Set("health", 12.75);
    EXPECT_EQ(Real("health"), 12.75) << "stored as a real";
}

TEST_F(GlobalVariables, RoomSpeedBelowOneIsRefused)
{
    const int32_t before = g_currentRoom.room->m_speed;
    EXPECT_FALSE(Set("room_speed", 0.4));
    EXPECT_NE(LastError().find("Trying to set the room speed to a value <= 0."), std::string::npos);
    // 0.6 rounds to 1 but would be stored truncated to 0: refused as well.
    EXPECT_FALSE(Set("room_speed", 0.6));
    EXPECT_FALSE(Set("room_speed", -5));
    // A refused write returns false, reports an error and leaves the old speed in place.
    EXPECT_EQ(g_currentRoom.room->m_speed, before);
    EXPECT_TRUE(Set("room_speed", 45.9));
    EXPECT_EQ(Real("room_speed"), 45.0) << "truncated toward zero";
}

TEST_F(GlobalVariables, RoomSpeedDrivesTheGameClockForNewerDataFiles)
{
    // With this set, the speed is held by the game clock and read back from there. A refused value
    // must not reach the clock either.
    g_NewBehaviour = true;
    EXPECT_TRUE(Set("room_speed", 50));
    EXPECT_EQ(g_GameClock.GetFPS(), 50.0);
    EXPECT_EQ(Real("room_speed"), 50.0);
    EXPECT_FALSE(Set("room_speed", 0.4));
    EXPECT_EQ(g_GameClock.GetFPS(), 50.0);
}

TEST_F(GlobalVariables, TransitionKindAlwaysReadsZeroAndSaysSo)
{
    std::string log;
    // The hook captures nothing, so it reaches the log through a static pointer. The log is local,
    // which is why the hook is removed before the test ends.
    static std::string* sink = nullptr;
    sink = &log;
    g_consoleCollectHook = [](const char* text) { *sink += text; };
    Set("transition_kind", 3);
    Set("transition_kind", 4);
    g_consoleCollectHook = nullptr;
    EXPECT_EQ(Real("transition_kind"), 0.0);
    const std::string line =
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n";
    // One line for each of the two assignments, directly after one another.
    EXPECT_NE(log.find(line + line), std::string::npos);
    EXPECT_TRUE(Set("transition_steps", 9));
    EXPECT_EQ(Real("transition_steps"), 0.0);
}

TEST_F(GlobalVariables, AssigningRoomRequestsTheRoomChange)
{
    // A write stores a request and leaves the current room as it is, which is why "room" still
    // reads 0 afterwards.
    EXPECT_TRUE(SetValue("room", Int(1))) << "an int32 value names room 1, not its raw payload";
    EXPECT_EQ(RoomRequestCode, 1);
    EXPECT_EQ(Real("room"), 0.0) << "the current room changes only at the end of the frame";
    Set("room", 0.5);
    EXPECT_EQ(RoomRequestCode, 0) << "rounded half to even";
    // The game has rooms 0 and 1. An unknown number ends in a fatal error and the abort request,
    // which replaces the request for room 0 made just before.
    Set("room", 7);
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
    EXPECT_NE(LastError().find("Unexisting room number: 7"), std::string::npos);
    EXPECT_TRUE(g_error.fatalOccurred);
    // These follow the room order given in SetUp, not the room requested.
    EXPECT_EQ(Real("room_first"), 0.0);
    EXPECT_EQ(Real("room_last"), 1.0);
}

TEST_F(GlobalVariables, InstanceIdWalksTheActiveList)
{
    EXPECT_EQ(Real("instance_count"), 2.0);
    // The subscript is a place in the list of active instances, counted from 0. Outside the list
    // the read still succeeds and gives -4. The routine instance_id_get gives the same id for
    // place 1.
    EXPECT_EQ(Real("instance_id", nullptr, 0), FIRST_ID);
    EXPECT_EQ(Real("instance_id", nullptr, 1), FIRST_ID + 1);
    EXPECT_EQ(Real("instance_id", nullptr, 2), -4.0) << "instance_count is past the end";
    EXPECT_EQ(Real("instance_id", nullptr, -1), -4.0);
    EXPECT_EQ(CallReal("instance_id_get", {Num(1)}), FIRST_ID + 1);
}

TEST_F(GlobalVariables, ArgumentsOfTheRunningScript)
{
    RValue args[3];
    ValueMakeReal(args[0], 10);
    ValueMakeString(args[1], "two");
    ValueMakeReal(args[2], 30);
    // The script arguments are a plain array and a count. Pointing both at local values makes the
    // test look like a script called with three arguments.
    g_argumentBase = args;
    g_argumentCount = 3;

    EXPECT_EQ(Real("argument_count"), 3.0);
    EXPECT_EQ(Real("argument0"), 10.0);
    EXPECT_EQ(Text("argument1"), "two");
    EXPECT_EQ(Real("argument", nullptr, 2), 30.0);
    RValue v;
    // v starts as a real, so finding it undefined proves that the read wrote to it.
    ValueMakeReal(v, 1);
    ASSERT_TRUE(Variable_GetByIndex(nullptr, Id("argument3"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED) << "argument3 of a three-argument call";
    EXPECT_FALSE(g_error.fatalOccurred);

    // The slot held the string "two". Its kind has to change along with its value, or the number
    // would be taken for a string.
    EXPECT_TRUE(Set("argument", 5, nullptr, 1));
    EXPECT_EQ(ValueKind(args[1]), VALUE_REAL) << "the whole slot is replaced";
    EXPECT_TRUE(Set("argument2", 7));
    EXPECT_EQ(args[2].val, 7.0);

    // The same missing argument read through the array form also gives undefined, but raises a
    // fatal error, unlike argument3 above. The read itself still returns true.
    ASSERT_TRUE(Variable_GetByIndex(nullptr, Id("argument"), 3, &v));
    EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED);
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_NE(LastError().find("illegal access of argument, argument is not provided to script"), std::string::npos);
    for (RValue& a : args) ValueFree(a);
}

// The argument array holds only the arguments passed: writes past them are
// refused with the same error as reads, and nothing outside it changes.
TEST_F(GlobalVariables, WritingAnArgumentThatWasNotPassedIsRefused)
{
    // Three values with a count of 2: the third is a guard in valid memory that would show a write
    // past the arguments.
    RValue args[3];
    for (RValue& a : args) ValueMakeReal(a, -1);
    g_argumentBase = args;
    g_argumentCount = 2;
    EXPECT_FALSE(Set("argument", 9, nullptr, 2));
    EXPECT_FALSE(Set("argument15", 9));
    EXPECT_FALSE(Set("argument2", 9));
    EXPECT_EQ(args[2].val, -1.0) << "the value past the array stays untouched";
    EXPECT_NE(LastError().find("illegal access of argument"), std::string::npos);
    // Two rules meet here. Subscript 2 lies within 0 to 15 but wasn't passed, so it is refused; 99
    // lies outside that range and is turned into 0 before the count is checked.
    EXPECT_TRUE(Set("argument", 4, nullptr, 99)) << "a subscript outside 0..15 addresses argument 0";
    EXPECT_EQ(args[0].val, 4.0);
}

TEST_F(GlobalVariables, ConstantsAndEventContext)
{
    RValue v;
    ValueMakeUndefined(v);
    ASSERT_TRUE(Variable_GetByIndex(nullptr, Id("pointer_invalid"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(ValueKind(v), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<intptr_t>(v.ptr), -1);
    ASSERT_TRUE(Variable_GetByIndex(nullptr, Id("null"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(ValueKind(v), VALUE_NULL);
    // Puts a string into v, so that the next read has an owned value to replace.
    ValueMakeString(v, "released first");
    ASSERT_TRUE(Variable_GetByIndex(nullptr, Id("undefined"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(ValueKind(v), VALUE_UNDEFINED);
    ASSERT_TRUE(Variable_GetByIndex(nullptr, Id("game_guid"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(ValueKind(v), VALUE_STRING);
    // The kind is string but the text is null, so code that reads it must allow for that.
    EXPECT_EQ(ValueStringText(v), nullptr);
    ValueFree(v);

    // Type, number and object get different values, so that a mix-up between them shows.
    g_currentEvent = CurrentEvent{7, 10, 3, 0};
    EXPECT_EQ(Real("event_type"), 7.0);
    EXPECT_EQ(Real("event_number"), 10.0);
    EXPECT_EQ(Real("event_object"), 3.0);
    EXPECT_EQ(Real("event_action"), 0.0);
    // The header's debug flag is set here, and debug_mode reads 0 all the same.
    g_GameHeader.debugFlags = 1;
    EXPECT_EQ(Real("debug_mode"), 0.0);
}

TEST_F(GlobalVariables, ErrorVariables)
{
    EXPECT_TRUE(SetValue("error_occurred", Int(1))) << "an int32 1 is converted, not read as a raw real";
    EXPECT_EQ(Real("error_occurred"), 1.0);
    Set("error_occurred", 0.49);
    EXPECT_EQ(Real("error_occurred"), 0.0);
    RValue text = Str("broken");
    EXPECT_TRUE(Variable_SetByIndex(nullptr, Id("error_last"), ARRAY_INDEX_NONE, &text));
    // Freed before the variable is read, which shows that error_last doesn't depend on the
    // caller's value.
    ValueFree(text);
    EXPECT_EQ(Text("error_last"), "broken");
    // A value that isn't a string leaves an empty text, not the old one and not "3".
    Set("error_last", 3);
    EXPECT_EQ(Text("error_last"), "");
}

TEST_F(GlobalVariables, CaptionsAndShowFlags)
{
    EXPECT_EQ(Text("caption_score"), "Score: '");
    SetValue("caption_lives", Str("Ships: "));
    EXPECT_EQ(Text("caption_lives"), "Ships: ");
    SetValue("room_caption", Str("Level 1"));
    EXPECT_EQ(Text("room_caption"), "Level 1");
    Set("room_caption", 5);
    EXPECT_EQ(Text("room_caption"), "") << "a non-string leaves no caption";
    // Cleared first, because the point is that any write marks the flag as set by the game, even a
    // write of 0.
    g_RunGlobals.showScoreSet = false;
    Set("show_score", 0);
    EXPECT_EQ(Real("show_score"), 0.0);
    EXPECT_TRUE(g_RunGlobals.showScoreSet);
}

// The input module stands behind the mouse and keyboard variables.
namespace FakeInput {
// Kept outside the test so that the hooks can reach them without capturing anything.
int32_t key = 0, button = 0;
uint8_t lastChar = 0;
std::string typed;
} // namespace FakeInput

TEST_F(GlobalVariables, InputVariablesStoreOnlyValidValues)
{
    using namespace FakeInput;
    key = button = 0;
    // The hooks store whatever they are given, so the range checks seen below are those of the
    // variables: key 300 and button 4 don't arrive and the earlier values stay.
    g_builtinServices.getKeyboardKey = [] { return key; };
    g_builtinServices.setKeyboardKey = [](int32_t k) { key = k; };
    g_builtinServices.getMouseButton = [](int32_t) { return button; };
    g_builtinServices.setMouseButton = [](int32_t b, int32_t) { button = b; };
    g_builtinServices.getKeyboardLastChar = []() -> uint16_t { return 0xE9; };
    g_builtinServices.setKeyboardLastChar = [](uint8_t c) { lastChar = c; };
    // Writes a marker for null, so that clearing the text can be told from setting an empty one.
    g_builtinServices.setKeyboardString = [](const char* t) { typed = t != nullptr ? t : "<cleared>"; };

    Set("keyboard_key", 65);
    Set("keyboard_key", 300);
    EXPECT_EQ(Real("keyboard_key"), 65.0);
    Set("mouse_button", 2);
    Set("mouse_button", 4);
    EXPECT_EQ(Real("mouse_button"), 2.0);
    EXPECT_EQ(Text("keyboard_lastchar"), "\xC3\xA9") << "the 16-bit character as UTF-8";
    // Of a longer string the first character alone is passed on.
    SetValue("keyboard_lastchar", Str("xyz"));
    EXPECT_EQ(lastChar, 'x');
    SetValue("keyboard_string", Str("typed"));
    EXPECT_EQ(typed, "typed");
    Set("keyboard_string", 1);
    EXPECT_EQ(typed, "<cleared>");
}

TEST_F(GlobalVariables, RoomVariablesFailWithoutARoom)
{
    // Kept and put back at the end, so that TearDown finds the room again.
    RoomObject* room = g_currentRoom.room;
    g_currentRoom.room = nullptr;
    EXPECT_FALSE(Set("room_width", 10));
    // NaN here means that the read failed. instance_count differs: without a room it succeeds and
    // gives 0.
    EXPECT_TRUE(std::isnan(Real("view_xview")));
    EXPECT_EQ(Real("instance_count"), 0.0);
    g_currentRoom.room = room;
}


namespace GlobalVariablesTests {

// The runner's module registration fills the variable registry and adds the
// "Game.." routine group.
TEST(BuiltinRegistration, StartUpRegistersVariablesAndTheGameGroup)
{
    // There is no fixture to prepare the registries, so both are emptied first. Otherwise entries
    // left by earlier tests would be in the counts.
    Builtin_FreeAll();
    BuiltinVariable_FreeAll();
    Runner_RegisterModules();
    EXPECT_EQ(BuiltinVariable_Count(), 85 + 118 + 6);
    // Registering the modules fills the variables, while the routines come with running their
    // group. The 94 is the number of routines present after that, starting from none.
    Runner_RunBuiltinGroup(BuiltinGroup::Game);
    EXPECT_EQ(Builtin_Count(), 94);
    // Everything registered here is removed again, because the registries outlive the test.
    Runner_ClearRegistries();
    Builtin_FreeAll();
    BuiltinVariable_FreeAll();
}


} // namespace GlobalVariablesTests

} // namespace GlobalVariablesTests
