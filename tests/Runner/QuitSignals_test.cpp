// SIGTERM and SIGINT end loomwright-runner: between frames through the normal
// shutdown (the window closes, the process exits 0), inside a script that
// never returns, killed by the signal when the frame loop has not ended half
// a second later.
#include "Runner/BytecodeGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace QuitSignalsTests {

struct Ended {
    int status = 0;
    double seconds = 0; // from the signal to the end
    std::string errors; // what the runner wrote to its standard error
};

// Starts the game, waits until its scripts have printed `ready` and then
// `settle` more, sends `signal` and waits (at most 10 s) for the runner to end.
Ended SignalWhenReady(const BytecodeGame::Game& game, int signal, const std::string& ready,
                      std::chrono::milliseconds settle = {})
{
    ScratchFolder folder;
    DataFile::Assembler assembler;
    const DataFile::Writer writer = BytecodeGame::Build(game, assembler);
    const std::string file = folder.File("game.win"), output = folder.File("output.txt");
    EXPECT_TRUE(writer.WriteFile(file));
    const pid_t runner = StartProgram(RunnerProgramPath(), {"-output", output, "-game", file}, folder.Path(),
                                      folder.File("out"), folder.File("err"));
    EXPECT_GT(runner, 0);
    EXPECT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(output).find(ready) != std::string::npos; }, 20000))
        << BytecodeGame::ReadText(folder.File("out"));
    std::this_thread::sleep_for(settle);
    const auto sent = std::chrono::steady_clock::now();
    kill(runner, signal);
    Ended ended;
    const bool gone = WaitUntil([&] { return waitpid(runner, &ended.status, WNOHANG) == runner; }, 10000);
    ended.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    if (!gone) {
        kill(runner, SIGKILL);
        waitpid(runner, &ended.status, 0);
        ADD_FAILURE() << "the runner did not end on signal " << signal;
    }
    ended.errors = BytecodeGame::ReadText(folder.File("err"));
    return ended;
}

// The frame loop's half-second bound ends it, not the shutdown's five: the
// runner says so, and the time allows for a loaded machine and for the
// teardown of a sanitizer build's large mappings.
TEST(QuitSignals, AScriptThatNeverReturnsIsEndedByTheSignalAtTheFrameLoopsBound)
{
    BytecodeGame::Game game;
    BytecodeGame::SetRoomCreation(game, {BytecodeGame::Printed(" push.s \"looping\"\n conv.s.v\n"),
                                         "spin:\n b spin\n"});
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const Ended ended = SignalWhenReady(game, signal, "looping");
        ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status;
        EXPECT_EQ(WTERMSIG(ended.status), signal);
        EXPECT_NE(ended.errors.find("the game's frame loop has not ended"), std::string::npos) << ended.errors;
        EXPECT_LT(ended.seconds, 3.0);
    }
}

TEST(QuitSignals, BetweenFramesTheGameEndsThroughItsNormalShutdown)
{
    BytecodeGame::Game game;
    BytecodeGame::SetRoomCreation(game, {BytecodeGame::Printed(" push.s \"started\"\n conv.s.v\n")});
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The room has started and its first, slower frames are behind it.
        const Ended ended = SignalWhenReady(game, signal, "started", std::chrono::seconds(1));
        ASSERT_TRUE(WIFEXITED(ended.status)) << "killed by signal " << WTERMSIG(ended.status);
        EXPECT_EQ(WEXITSTATUS(ended.status), 0);
    }
}

} // namespace QuitSignalsTests
