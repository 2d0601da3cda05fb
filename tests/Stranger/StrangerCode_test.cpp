// Code as another compiler may arrange it: global initialisation code in the
// GLOB chunk, scripts reached through script_execute, a script named like a
// built-in, two scripts of one name, an empty script slot, a code entry
// without a name, an event inherited from a parent read after its child, and
// code that ends without exit with a value left on its stack. Run by the
// built runner; the expected lines are worked out by hand.
#include "Stranger/StrangerForm.h"

#include <gtest/gtest.h>

namespace StrangerCodeTests {

using namespace Stranger;
using Lines = std::vector<std::string>;

// Room 0 with creation code entry 0 and the given instances.
Game OneRoom(std::vector<Instance> instances = {})
{
    Game game;
    Room room;
    room.name = "rm_code";
    room.creation = 0;
    room.instances = std::move(instances);
    game.rooms = {room};
    return game;
}

TEST(StrangerCode, GlobalCodeRunsInTheOrderItsChunkLists)
{
    // GLOB lists entry 2 before entry 1; both run before the room's code,
    // with the global object as self.
    Game game = OneRoom();
    game.strings = {"second listed", "first listed"};
    game.variables = {{"seen", -5, 0}};
    game.order = {"GEN8", "STRG", "VARI", "FUNC", "CODE", "GLOB", "OBJT", "ROOM"};
    game.globalCode = {2, 1};
    Code room, one, two;
    room.Push(kGlobal, "seen").Print().Exit();
    one.Str(0).Print().Int(2).Pop(kGlobal, "seen", kVar).Exit();
    two.Str(1).Print().Int(1).Pop(kGlobal, "seen", kVar).Exit();
    game.blocks = {room, one, two};
    game.entries = {{"lwl_Room_rm_code_Create", 0}, {"lwl_GlobalScript_one", 1}, {"lwl_GlobalScript_two", 2}};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"first listed", "second listed", "2"})) << run.log;
}

TEST(StrangerCode, ScriptsByIndexByNameAndShadowingABuiltIn)
{
    // Script 0 is an empty slot; 1 doubles its argument; 2 and 3 are both
    // "twin" (the later one is found by name); 4 is named "abs" and so
    // stands in for the built-in of that name.
    Game game = OneRoom();
    game.strings = {"first twin", "second twin"};
    game.variables = {{"argument0", -1, -6}};
    Code room;
    room.Int(21).Int(1).Call("script_execute", 2).Print(); // 42
    room.Call("twin", 0).PopZ(kVar);                       // "second twin"
    room.Int(-3).Call("abs", 1).Print();                   // 99
    room.Exit();
    Code scripts; // four scripts in one block
    const uint32_t twice = 0;
    scripts.Push(kSelf, "argument0").PushInt(2).Binary(0x08, kInt32, kVar).Ret(kVar);
    const uint32_t firstTwin = static_cast<uint32_t>(scripts.Size());
    scripts.Str(0).Print().Exit();
    const uint32_t secondTwin = static_cast<uint32_t>(scripts.Size());
    scripts.Str(1).Print().Exit();
    const uint32_t shadow = static_cast<uint32_t>(scripts.Size());
    scripts.Int(99).Ret(kVar);
    game.blocks = {room, scripts};
    game.entries = {{"lwl_Room_rm_code_Create", 0},
                    {"lwl_Script_scr_double", 1, twice, 0, 1},
                    {"lwl_Script_twin", 1, firstTwin},
                    {"lwl_Script_twin_again", 1, secondTwin},
                    {"lwl_Script_abs", 1, shadow, 0, 1}};
    game.scripts = {{"", 0}, {"scr_double", 1}, {"twin", 2}, {"twin", 3}, {"abs", 4}};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"42", "second twin", "99"})) << run.log;
}

TEST(StrangerCode, AnEventInheritedFromAParentReadAfterItsChild)
{
    // Object 0's parent is object 1; only the parent has a create event, and
    // it runs for the child's instance, before the instance's own creation
    // code. Object 2, another child, has a create event of its own whose
    // entry holds no bytecode at all: it runs nothing, and the parent's does
    // not run for it. The room's code has no name, ends without exit and
    // leaves a value on its stack.
    Game game = OneRoom({{0, 0, 0, 100001, 2}, {32, 0, 2, 100002}});
    game.strings = {"parent create", "room", "left behind", "instance code"};
    Code room, parent, instance, nothing;
    room.Str(1).Print().Str(2);
    parent.Str(0).Print().Exit();
    instance.Str(3).Print().Exit();
    game.blocks = {room, parent, instance, nothing};
    game.entries = {{"", 0}, {"lwl_Object_obj_parent_Create_0", 1}, {"lwl_RoomCC_rm_code_0_Create", 2},
                    {"lwl_Object_obj_quiet_Create_0", 3}};
    Object child, base, quiet;
    child.name = "obj_child";
    child.parent = 1;
    base.name = "obj_parent";
    base.events = {{0, 0, 1}};
    quiet.name = "obj_quiet";
    quiet.parent = 1;
    quiet.events = {{0, 0, 3}};
    game.objects = {child, base, quiet};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"parent create", "instance code", "room"})) << run.log;
}

TEST(StrangerCode, AlarmEventsListedOutOfOrderAndTwice)
{
    // The alarm list holds sub-events 3, 1 and 1 again: the second record
    // of alarm 1 loads into the same event, so its code is the one that
    // runs. Alarm 1, set to 1, fires in the first step; alarm 3, set to 2,
    // in the second, and ends the game.
    Game game = OneRoom({{0, 0, 0, 100001}});
    game.rooms[0].creation = -1;
    game.rooms[0].speed = 60;
    game.strings = {"alarm 1", "alarm 3", "replaced"};
    Code create, alarm1, alarm3, replaced;
    create.Int(1).Int(1).Call("alarm_set", 2).PopZ(kVar);
    create.Int(2).Int(3).Call("alarm_set", 2).PopZ(kVar).Exit();
    alarm1.Str(0).Print().Exit();
    alarm3.Str(1).Print().Call("game_end", 0).PopZ(kVar).Exit();
    replaced.Str(2).Print().Exit();
    game.blocks = {create, alarm1, alarm3, replaced};
    game.entries = {{"lwl_Object_obj_alarms_Create_0", 0}, {"lwl_Object_obj_alarms_Alarm_1", 1},
                    {"lwl_Object_obj_alarms_Alarm_3", 2}, {"lwl_Object_obj_alarms_Alarm_1_old", 3}};
    Object o;
    o.name = "obj_alarms";
    o.events = {{0, 0, 0}, {2, 3, 2}, {2, 1, 3}, {2, 1, 1}};
    game.objects = {o};
    Folder folder;
    const Outcome run = Play(folder, Build(game), {});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"alarm 1", "alarm 3"})) << run.log;
}

TEST(StrangerCode, RoomsFollowTheHeadersOrderNotTheirIndices)
{
    // Rooms 0 and 2, slot 1 empty; the order is 2, then 0. Room 2 starts,
    // names its neighbours in the order and goes on to the next one.
    Game game;
    game.strings = {"two", "zero"};
    game.roomOrder = {2, 0};
    Code two, zero;
    two.Str(0).Print();
    two.Int(2).Call("room_next", 1).Print();     // 0
    two.Int(0).Call("room_previous", 1).Print(); // 2
    two.Int(2).Call("room_previous", 1).Print(); // the first room: -1
    two.Call("room_goto_next", 0).PopZ(kVar).Exit();
    zero.Str(1).Print().Call("game_end", 0).PopZ(kVar).Exit();
    game.blocks = {two, zero};
    game.entries = {{"lwl_Room_rm_two_Create", 0}, {"lwl_Room_rm_zero_Create", 1}};
    Room roomZero, none, roomTwo;
    roomZero.name = "rm_zero";
    roomZero.creation = 1;
    roomTwo.name = "rm_two";
    roomTwo.creation = 0;
    game.rooms = {roomZero, none, roomTwo};
    Folder folder;
    const Outcome run = Play(folder, Build(game), {});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"two", "0", "2", "-1", "zero"})) << run.log;
}

TEST(StrangerCode, ScriptObjectOperatorFormsRunWithTheRuntimeFlagOff)
{
    // The header's info flags leave the script-object runtime off, and the
    // room's code still uses the operators' script-object forms. A TypeError
    // one raises has no handler, as in any game without the runtime.
    Game game = OneRoom();
    game.strings = {"a", "10", "4", "7", "5", "1"};
    Code room;
    room.Str(0).Int(1).Binary(0x0C, kVar, kVar, 1).Print();                   // "a" + 1: a1
    room.Str(1).Str(2).Binary(0x0D, kVar, kVar, 1).Print();                   // "10" - "4": 6
    room.Str(3).Int(2).Binary(0x09, kVar, kVar, 1).Print();                   // "7" / 2: 3.50
    room.Int(-8).Int(1).Binary(0x14, kVar, kVar, 1).Print();                  // -8 >> 1: -4
    room.Str(4).Conv(kVar, kVar, 2).Print();                                  // +"5": 5
    room.Str(5).Int(1).Compare(12, kVar, kVar).Conv(kInt32, kVar).Print();    // "1" == 1: 1
    room.Str(5).Int(1).Compare(14, kVar, kVar).Conv(kInt32, kVar).Print();    // "1" === 1: 0
    room.Str(0).Int(1).Compare(11, kVar, kVar).Conv(kInt32, kVar).Print();    // "a" in 1: TypeError
    room.Exit();
    game.blocks = {room};
    game.entries = {{"lwl_Room_rm_code_Create", 0}};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    const Lines lines = run.Lines();
    ASSERT_GE(lines.size(), 7u) << run.output << run.log;
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 7), (Lines{"a1", "6", "3.50", "-4", "5", "1", "0"})) << run.output;
    EXPECT_NE(run.output.find("Unable to find a handler for exception TypeError: right-hand side of in operator must be an object"),
              std::string::npos)
        << run.output << run.log;
}

} // namespace StrangerCodeTests
