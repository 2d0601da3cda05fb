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
    // scripts, global code or textures; texts inside the chunks that name
    // them; bytecode before its entry records; chunks padded to 16 bytes.
    Game game = OneRoom(0);
    game.strings = {"hello from a stranger"};
    Code code;
    code.Str(0).Print();
    code.PushReal(2.5).Conv(kDouble, kVar).Print();
    code.Int(-7).Print();
    code.Exit();
    game.blocks = {code};
    game.entries = {{"gml_Room_rm_only_Create", 0}};
    Folder folder;
    const Outcome run = Play(folder, Build(game));
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // A real prints whole without decimals, otherwise with two.
    EXPECT_EQ(run.Lines(), (Lines{"hello from a stranger", "2.50", "-7"})) << run.log;
}

} // namespace StrangerShapesTests
