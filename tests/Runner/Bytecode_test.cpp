// Bytecode games run by loomwright-runner: creation code and object events
// as bytecode, script calls, with-blocks, runtime errors with the call chain,
// deep recursion, and damaged code refused before it runs.
#include "Runner/BytecodeGame.h"

#include <filesystem>

namespace {

using BytecodeGame::Game;
using BytecodeGame::Play;

class BytecodeRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath(); }
    ScratchFolder m_folder;
};

TEST_F(BytecodeRun, RoomCreationCodePrintsAndTheHeadlessRunEndsWithZero)
{
    Game game;
    game.code = R"(
.code room_create
    push.s "hello from bytecode"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i 40
    push.i 2
    add.i.i
    conv.i.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "hello from bytecode\n42\n") << run.log;
}

} // namespace
