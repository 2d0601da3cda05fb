// A web request end to end: a game whose object code is bytecode, run by
// loomwright-runner, asks a server on 127.0.0.1 for a page in its create
// event and prints what its event 62 is given before it ends the game.
#include "Fixtures/LocalHttpServer.h"
#include "Runner/BytecodeGame.h"

#include <cstdlib>

namespace HttpRunTests {

using BytecodeGame::Game;

// Prints async_load's value under the key.
std::string PrintResult(const char* key)
{
    return std::string(" push.s \"") + key + "\"\n conv.s.v\n push.v self.async_load\n"
           " call.i ds_map_find_value 2\n call.i show_debug_message 1\n popz.v\n";
}

TEST(HttpRun, AGameFetchesAPageAndReadsItsEvent)
{
    setenv("no_proxy", "127.0.0.1", 1);
    LocalHttpServer server([](const SeenRequest& r, HttpConnection& c) {
        c.Reply(200, "deep drill squad reporting (" + r.Header("User-Agent") + ")");
    });
    Game game;
    game.withRoom = true;
    game.code = ".builtin async_load\n"
                ".code obj_create\n"
                " push.s \"" + server.Url("/report") + "\"\n conv.s.v\n call.i http_get 1\n pop.v.v self.request\n"
                " exit.i\n"
                ".code obj_web\n"
                // Progress events (status 1) are passed over.
                " push.s \"status\"\n conv.s.v\n push.v self.async_load\n call.i ds_map_find_value 2\n"
                " push.i 1\n set.i.v eq\n bt done\n" +
                PrintResult("result") + PrintResult("http_status") + PrintResult("status") + PrintResult("url") +
                PrintResult("id") +
                " push.v self.request\n call.i show_debug_message 1\n popz.v\n"
                " call.i game_end 0\n popz.v\n"
                "done:\n exit.i\n";
    DataFile::ObjectSpec web;
    web.name = "obj_web";
    web.events = {{0, 0, 0}, {7, 62, 1}};
    game.objects = {web};
    game.instances.push_back({0, 0, 0, 100001});

    ScratchFolder folder;
    DataFile::Assembler assembler;
    ASSERT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(folder.File("game.win")));
    const std::string output = folder.File("output.txt"), log = folder.File("runner.txt");
    const ProgramResult r = RunProgram(RunnerProgramPath(),
                                       {"-output", output, "-debugoutput", log, "-game", folder.File("game.win")},
                                       folder.Path(), 20);
    EXPECT_EQ(r.exitCode, 0) << r.err << BytecodeGame::ReadText(log);
    const BytecodeGame::Run run{r.exitCode, BytecodeGame::ReadText(output), "", "", ""};
    EXPECT_EQ(run.Printed(), "deep drill squad reporting (Loomwright HTTP)\n200\n0\n" + server.Url("/report") +
                                 "\n0\n0\n")
        << BytecodeGame::ReadText(log);
}

} // namespace HttpRunTests
