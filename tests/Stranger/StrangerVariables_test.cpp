// Variables as another compiler may declare them: VARI records in another
// order than their ids, names beside the engine's own variable names,
// variables reached by name through the built-ins, locals named in the FUNC
// chunk's tables, and instance variables that only the code names. Each
// game is run by the built runner; the expected lines are worked out by hand.
#include "Stranger/StrangerForm.h"

#include <gtest/gtest.h>

namespace StrangerVariablesTests {

using namespace Stranger;
using Lines = std::vector<std::string>;

// One room whose creation code is entry 0, and the objects given, each with
// one instance in the room (ids from 100001) whose create event is the
// object's entry.
Game RoomWithObjects(const std::vector<std::pair<std::string, int32_t>>& objects)
{
    Game game;
    Room room;
    room.name = "rm_vars";
    room.creation = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        Object o;
        o.name = objects[i].first;
        o.events = {{0, 0, objects[i].second}};
        game.objects.push_back(o);
        room.instances.push_back({32 * int32_t(i), 0, int32_t(i), 100001 + int32_t(i)});
    }
    game.rooms = {room};
    return game;
}

TEST(StrangerVariables, GlobalsByNameReachTheVariableTheFileNames)
{
    // The file lists gb before ga and gives them ids 1 and 0; unused is
    // declared and never referenced; score_ lies beside the built-in score. By name, each global is the slot its
    // own record gives it, whatever order the names are asked for in.
    Game game = RoomWithObjects({});
    game.strings = {"gb", "zz", "steps", "unused", "ga", "score_"};
    game.variables = {{"gb", -5, 1}, {"unused", -5, 3}, {"score_", -5, 4}, {"steps", -5, 2}, {"ga", -5, 0}};
    Code code;
    code.Int(11).Pop(kGlobal, "ga", kVar);
    code.Int(22).Pop(kGlobal, "gb", kVar);
    code.Int(5).Pop(kGlobal, "steps", kVar);
    code.Str(0).Call("variable_global_get", 1).Print();        // 22
    code.Int(99).Str(0).Call("variable_global_set", 2).PopZ(kVar);
    code.Push(kGlobal, "ga").Print();                           // 11
    code.Push(kGlobal, "gb").Print();                           // 99
    code.Str(1).Call("variable_global_exists", 1).Print();     // never declared: 0
    code.Str(2).Call("variable_global_exists", 1).Print();     // 1
    code.Str(2).Call("variable_global_get", 1).Print();        // 5
    code.Str(3).Call("variable_global_exists", 1).Print();     // declared, never set: 0
    code.Int(7).Str(4).Call("variable_global_set", 2).PopZ(kVar);
    code.Push(kGlobal, "ga").Print();                           // 7
    code.Int(12).Pop(kGlobal, "score_", kVar);                  // beside the built-in score
    code.Str(5).Call("variable_global_get", 1).Print();        // 12
    code.Exit();
    game.blocks = {code};
    game.entries = {{"lwl_Room_rm_vars_Create", 0}};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"22", "11", "99", "0", "1", "5", "0", "7", "12"})) << run.log;
}

TEST(StrangerVariables, InstanceVariablesByNameInTheirOwnObjectsEvents)
{
    // Two objects; the second's variables are declared after the first's
    // but with lower ids, and beside the engine's names: "xx" next to the
    // built-in x (named by the file with id -6), "speed_" next to speed.
    Game game = RoomWithObjects({{"obj_first", 1}, {"obj_second", 2}});
    game.strings = {"n", "xx", "x", "speed_", "m"};
    game.variables = {{"m", -1, 3}, {"speed_", -1, 2}, {"x", -1, -6}, {"xx", -1, 1}, {"n", -1, 0}};
    Code room;
    room.Push(1, "n").Print(); // obj_second's n, read from the room: 9
    room.Exit();
    Code first;
    first.Int(1).Pop(kSelf, "m", kVar);
    first.Exit();
    Code second;
    second.Int(8).Pop(kSelf, "n", kVar);
    second.Int(4).Pop(kSelf, "xx", kVar);
    second.Int(40).Pop(kSelf, "x", kVar);
    second.Int(6).Pop(kSelf, "speed_", kVar);
    // Asked for in another order than their ids.
    second.Str(3).Call("variable_local_get", 1).Print();    // 6
    second.Str(1).Call("variable_local_get", 1).Print();    // 4
    second.Str(2).Call("variable_local_get", 1).Print();    // the built-in x: 40
    second.Str(4).Call("variable_local_exists", 1).Print(); // m is obj_first's: 0
    second.Str(0).Call("variable_local_get", 1).Print();    // 8
    second.Str(0).Call("variable_local_exists", 1).Print(); // 1
    second.Int(9).Str(0).Call("variable_local_set", 2).PopZ(kVar);
    second.Push(kSelf, "n").Print();                         // 9
    second.Exit();
    game.blocks = {room, first, second};
    game.entries = {{"lwl_Room_rm_vars_Create", 0}, {"lwl_Object_obj_first_Create_0", 1},
                    {"lwl_Object_obj_second_Create_0", 2}};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"6", "4", "40", "0", "8", "1", "9", "9"})) << run.log;
}

TEST(StrangerVariables, LocalsNamedInTheFunctionChunksTables)
{
    // acc = 0; for (i = 1; i <= 4; i += 1) acc += i; with both locals
    // declared in VARI (max local count 2) and named in FUNC's table. The
    // object's create event has a local i of its own, with a VARI record of
    // its own: the same name and kind twice, each record with its chain.
    Game game = RoomWithObjects({{"obj_counter", 1}});
    game.variables = {{"acc", -7, 1}, {"i", -7, 0}, {"i", -7, 0, "create's i"}};
    game.locals = {{"lwl_Room_rm_vars_Create", {"i", "acc"}}, {"lwl_Object_obj_counter_Create_0", {"i"}}};
    Code create;
    create.Int(30).Pop(kLocal, "create's i", kVar).Push(kLocal, "create's i").Print().Exit();
    Code code;
    code.Int(0).Pop(kLocal, "acc", kVar);
    code.Int(1).Pop(kLocal, "i", kVar);
    code.Mark("top");
    code.Push(kLocal, "i").PushInt(4).Compare(2, kInt32, kVar).BranchFalse("done");
    code.Push(kLocal, "acc").Push(kLocal, "i").Binary(0x0C, kVar, kVar).Pop(kLocal, "acc", kVar);
    code.Push(kLocal, "i").PushInt(1).Binary(0x0C, kInt32, kVar).Pop(kLocal, "i", kVar);
    code.Branch("top");
    code.Mark("done");
    code.Push(kLocal, "acc").Print();
    code.Exit();
    game.blocks = {code, create};
    Entry entry{"lwl_Room_rm_vars_Create", 0}, createEntry{"lwl_Object_obj_counter_Create_0", 1};
    entry.locals = 2;
    createEntry.locals = 1;
    game.entries = {entry, createEntry};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"30", "10"})) << run.log;
}

TEST(StrangerVariables, AnUnsetLocalIsReportedByItsNameInTheFunctionChunk)
{
    // Reading a local never set is fatal; the report names it by the FUNC
    // chunk's local table of the running entry (the target of a local is no
    // object: "<unknown_object>"), with its id and the missing index.
    Game game = RoomWithObjects({});
    game.variables = {{"acc", -7, 1}, {"i", -7, 0}};
    game.locals = {{"lwl_Room_rm_vars_Create", {"i", "acc"}}};
    Code code;
    code.Int(1).Pop(kLocal, "i", kVar);
    code.Push(kLocal, "acc").Print();
    code.Exit();
    game.blocks = {code};
    Entry entry{"lwl_Room_rm_vars_Create", 0};
    entry.locals = 2;
    game.entries = {entry};
    const Outcome run = PlayGame(game);
    EXPECT_EQ(run.exitCode, 255) << run.log;
    EXPECT_NE(run.output.find("Variable <unknown_object>.acc(100001, -2147483648) not set before reading it."),
              std::string::npos)
        << run.output;
}

struct EmptyVariablesCase {
    const char* what;
    bool zeroLength;
    int32_t instanceCount;
};

TEST(StrangerVariables, InstanceVariablesThatOnlyTheCodeNames)
{
    // No VARI record: the code carries its slots itself. An instance keeps
    // its variables in slots made when first used, so slot 3 serves whatever
    // count the chunk gives (none, 0, which counts as 2, or 4).
    const EmptyVariablesCase cases[] = {
        {"a VARI chunk of length 0", true, -1},
        {"counts of 0 and no records", false, 0},
        {"an instance count of 4 and no records", false, 4},
    };
    for (const EmptyVariablesCase& c : cases) {
        Game game = RoomWithObjects({{"obj_slots", 1}});
        game.emptyVariableChunk = c.zeroLength;
        game.globalCount = 0;
        game.localCount = 0;
        game.instanceCount = c.instanceCount;
        Code room;
        room.PushSlot(0, 3).Print(); // object 0's instance: 6
        room.Exit();
        Code create;
        create.Int(5).PopSlot(kSelf, 0, kVar);
        create.Int(6).PopSlot(kSelf, 3, kVar);
        create.PushSlot(kSelf, 0).PushSlot(kSelf, 3).Binary(0x0C, kVar, kVar).Print(); // 11
        create.Exit();
        game.blocks = {room, create};
        game.entries = {{"lwl_Room_rm_vars_Create", 0}, {"lwl_Object_obj_slots_Create_0", 1}};
        const Outcome run = PlayGame(game);
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.log;
        EXPECT_EQ(run.Lines(), (Lines{"11", "6"})) << c.what << "\n" << run.log;
    }
}

} // namespace StrangerVariablesTests
