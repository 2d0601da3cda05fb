// Files shaped the way another compiler may write them, run by the built
// runner: chunk order, where texts and bytecode lie, padding, shared records,
// optional chunks left out, code entries in another order and sharing one
// block of bytecode. Every expected line is worked out from the format and
// the built-ins' definitions, not taken from a run.
#include "Stranger/StrangerForm.h"

#include <gtest/gtest.h>

namespace StrangerShapesTests {

using namespace Stranger;
using Lines = std::vector<std::string>;

// One room, room 0, whose creation code is entry `creation`.
Game OneRoom(int32_t creation)
{
    Game game;
    Room room;
    room.name = "rm_only";
    room.creation = creation;
    game.rooms.push_back(room);
    return game;
}

TEST(StrangerShapes, TheLeanestGameRunsItsRoomCreationCode)
{
    // GEN8, STRG, VARI, FUNC, CODE, OBJT, ROOM only: no options, language,
    // scripts, global code or textures; the strings before the code that
    // pushes them; texts inside the chunks that name them; bytecode before
    // its entry records; chunks padded to 16 bytes.
    Game game = OneRoom(0);
    game.strings = {"hello from a stranger", "掘削部隊"};
    Code code;
    code.Str(0).Print();
    code.PushReal(2.5).Conv(kDouble, kVar).Print();
    code.Int(-7).Print();
    code.PushShort(-300).Conv(kInt32, kVar).Print(); // push of type 15: its immediate
    code.Break(5);                                   // a break of no kind the runner knows: nothing
    code.Str(1).Print();
    code.Str(1).Call("string_length", 1).Print(); // four characters of three bytes each
    code.Exit();
    game.blocks = {code};
    game.entries = {{"lwl_Room_rm_only_Create", 0}};
    Folder folder;
    const Outcome run = Play(folder, Build(game));
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // A real prints whole without decimals, otherwise with two.
    EXPECT_EQ(run.Lines(), (Lines{"hello from a stranger", "2.50", "-7", "-300", "掘削部隊", "4"})) << run.log;
}

// Room 0 left empty, room 1 played; object 0 left empty, object 1 has a
// create event; the code entries come as room code, script, create event,
// and the script and the create event share one block of bytecode, the
// script starting inside it. The string constant "obj_thing" is also the
// object's name, and strings 2 and 3 hold the same text.
Game Showcase()
{
    Game game;
    game.strings = {"create", "room", "obj_thing", "obj_thing", ""};
    // Not in the order of their ids, and the instance variables before the
    // global; argument0 is the built-in variable, named by the file.
    game.variables = {{"hp", -1, 1}, {"argument0", -1, -6}, {"total", -5, 0}, {"mp", -1, 0}};

    Code shared; // the create event, then the script
    shared.Int(3).Pop(kSelf, "hp", kVar);
    shared.Int(4).Pop(kSelf, "mp", kVar);
    shared.Push(kSelf, "hp").Push(kSelf, "mp").Binary(0x0C, kVar, kVar).Pop(kGlobal, "total", kVar);
    shared.Str(0).Print();
    shared.Push(kSelf, "hp").Call("scr_twice", 1).Print();
    shared.Exit();
    const uint32_t scriptStart = static_cast<uint32_t>(shared.Size());
    shared.Push(kSelf, "argument0").PushInt(2).Binary(0x08, kInt32, kVar).Ret(kVar);

    Code room;
    room.Str(1).Print();
    room.Push(kGlobal, "total").Print();
    room.Push(1, "hp").Print(); // object 1's instance
    room.Str(2).Print().Str(3).Print();
    room.Str(4).Call("string_length", 1).Print();
    room.Exit();

    game.blocks = {shared, room};
    game.entries = {{"lwl_Room_rm_main_Create", 1},
                    {"lwl_Script_scr_twice", 0, scriptStart, 0, 1},
                    {"lwl_Object_obj_thing_Create_0", 0}};
    game.scripts = {{"scr_twice", 1}};
    Object nothing, thing;
    thing.name = "obj_thing";
    thing.events = {{0, 0, 2}};
    game.objects = {nothing, thing};
    Room empty, main;
    main.name = "rm_main";
    main.creation = 0;
    main.instances = {{16, 16, 1, 100001}};
    game.rooms = {empty, main};
    game.roomOrder = {1};
    return game;
}

struct ShapeCase {
    const char* what;
    void (*shape)(Game&);
};

const ShapeCase kShapes[] = {
    {"texts in their chunks, bytecode first, chains backwards, 16-byte padding", [](Game&) {}},
    {"every name an entry of the string chunk, shared with string constants",
     [](Game& g) { g.namesInStrings = true; }},
    {"the project's chunk order, entries before their bytecode, chains forward, no padding",
     [](Game& g) {
         g.order = {"GEN8", "OBJT", "ROOM", "SCPT", "CODE", "VARI", "FUNC", "STRG"};
         g.bytecodeFirst = false;
         g.chainsBackwards = false;
         g.padding = 1;
     }},
    {"code first, rooms before objects, functions last",
     [](Game& g) { g.order = {"GEN8", "CODE", "STRG", "VARI", "ROOM", "OBJT", "SCPT", "FUNC"}; }},
    {"texts packed and no padding: chunks and records at odd offsets",
     [](Game& g) {
         g.packTexts = true;
         g.padding = 1;
     }},
    {"strings and code before the header (their first reading only notes where they are)",
     [](Game& g) { g.order = {"STRG", "CODE", "GEN8", "VARI", "SCPT", "FUNC", "OBJT", "ROOM"}; }},
    {"the newer behaviours (major version 2) in a room without layers",
     [](Game& g) { g.major = 2; }},
    {"equal strings in one entry, chains whose last link points back at their first reference",
     [](Game& g) {
         g.shareEqualStrings = true;
         g.lastLinkLoops = true;
     }},
};

TEST(StrangerShapes, EveryLegalShapeOfOneGamePlaysTheSame)
{
    // By hand: the instance's create event runs first (hp 3, mp 4, total 7,
    // "create", scr_twice(3) = 6), then the room's creation code; the empty
    // string entry has length 0.
    const Lines expected = {"create", "6", "room", "7", "3", "obj_thing", "obj_thing", "0"};
    for (const ShapeCase& c : kShapes) {
        Game game = Showcase();
        c.shape(game);
        Folder folder;
        const Outcome run = Play(folder, Build(game));
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.log;
        EXPECT_EQ(run.Lines(), expected) << c.what << "\n" << run.log;
    }
}

} // namespace StrangerShapesTests
