// game_save and game_load in a bytecode game written by another compiler:
// no link record, instance variables declared only by the VARI chunk, in two
// objects. Run frame by frame by the built runner; the expected values and
// the save file's header are worked out by hand from the save format.
#include "Stranger/StrangerForm.h"

#include <gtest/gtest.h>

namespace StrangerSavesTests {

using namespace Stranger;
using Lines = std::vector<std::string>;

int32_t WordAt(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// Runs `body` when the instance variable p equals `phase`.
void When(Code& code, int16_t phase, const std::string& skip, void (*body)(Code&))
{
    code.Push(kSelf, "p").PushInt(phase).Compare(3, kInt32, kVar).BranchFalse(skip);
    body(code);
    code.Mark(skip);
}

TEST(StrangerSaves, InstanceVariablesOfABytecodeGameComeBackFromASave)
{
    Game game;
    game.gameId = 424243;
    game.strings = {"text", "stranger.sav", "changed"};
    // obj_b's k first, then obj_a's label, n and p; ids interleaved.
    game.variables = {{"k", -1, 0}, {"n", -1, 2}, {"g", -5, 0}, {"label", -1, 1}, {"p", -1, 3}};

    Code room; // the list whose size counts the steps (lists are not saved)
    room.Call("ds_list_create", 0).PopZ(kVar).Exit();
    Code createA;
    createA.Int(5).Pop(kSelf, "n", kVar).Str(0).Pop(kSelf, "label", kVar).Int(3).Pop(kGlobal, "g", kVar).Exit();
    Code createB;
    createB.Int(7).Pop(kSelf, "k", kVar).Exit();
    Code step; // obj_a's step: save, change everything, load, then show what came back
    step.Int(0).Call("ds_list_size", 1).Pop(kSelf, "p", kVar);
    When(step, 0, "after save", [](Code& c) {
        c.Str(1).Call("game_save", 1).PopZ(kVar);
        c.Int(50).Pop(kSelf, "n", kVar).Str(2).Pop(kSelf, "label", kVar);
        c.Int(70).Pop(1, "k", kVar).Int(30).Pop(kGlobal, "g", kVar);
    });
    When(step, 1, "after load", [](Code& c) { c.Str(1).Call("game_load", 1).PopZ(kVar); });
    When(step, 2, "after show", [](Code& c) {
        c.Push(kSelf, "n").Print().Push(kSelf, "label").Print();
        c.Push(1, "k").Print().Push(kGlobal, "g").Print();
        c.Call("game_end", 0).PopZ(kVar);
    });
    step.Int(1).Int(0).Call("ds_list_add", 2).PopZ(kVar).Exit();

    game.blocks = {room, createA, createB, step};
    game.entries = {{"lwl_Room_rm_save_Create", 0}, {"lwl_Object_obj_a_Create_0", 1},
                    {"lwl_Object_obj_b_Create_0", 2}, {"lwl_Object_obj_a_Step_0", 3}};
    Object a, b;
    a.name = "obj_a";
    a.events = {{0, 0, 1}, {3, 0, 3}};
    b.name = "obj_b";
    b.events = {{0, 0, 2}};
    game.objects = {a, b};
    Room r;
    r.name = "rm_save";
    r.creation = 0;
    r.speed = 60;
    r.instances = {{10, 10, 0, 100001}, {40, 10, 1, 100002}};
    game.rooms = {r};

    Folder folder;
    const Outcome run = Play(folder, Build(game), {});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(run.Lines(), (Lines{"5", "text", "7", "3"})) << run.log;
    // The save begins with the format number 851 and the header's game id.
    const std::string save = ReadFile(folder.File("stranger/stranger.sav"));
    ASSERT_GE(save.size(), 8u);
    EXPECT_EQ(WordAt(save, 0), 851);
    EXPECT_EQ(WordAt(save, 4), 424243);
}

} // namespace StrangerSavesTests
