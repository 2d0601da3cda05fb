// SIGTERM and SIGINT end loomwright-runner: between frames through the normal
// shutdown (the window closes, the process exits 0), inside a script that
// never returns, killed by the signal when the frame loop has not ended two
// seconds later. During a game switch (kwg_player_run, the "-exit" return)
// the signal ends the runner too, through the shutdown, and no further game
// starts.
#include "Runner/BytecodeGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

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

// The frame loop's two-second bound ends it, not the shutdown's five: the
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
        EXPECT_LT(ended.seconds, 4.5);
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

// ---------------------------------------------------------------------------
// Game switches. Two games side by side, "first.win" and "second.win"; each
// prints "<name> started" in its room's creation code and "<name> ended" in
// its object's game end event, so the output shows which games started and
// which ended through the shutdown. Their own code may add a game change or
// a signal the runner sends itself (a script that runs "signal.sh", which
// kills its parent), so that the signal lands at an exact point of the
// switch.

struct SwitchGame {
    std::string name;        // "first" or "second"
    std::string roomCode;    // after the "started" line
    std::string gameEndCode; // after the "ended" line
};

std::string PrintLine(const std::string& text)
{
    return BytecodeGame::Printed(" push.s \"" + text + "\"\n conv.s.v\n");
}

// The game with one instance of an object whose only event is game end.
BytecodeGame::Game MakeSwitchGame(const SwitchGame& spec)
{
    BytecodeGame::Game game;
    game.code = ".code room_create\n" + PrintLine(spec.name + " started") + spec.roomCode + " exit.i\n" +
                ".code obj_game_end\n" + PrintLine(spec.name + " ended") + spec.gameEndCode + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec watcher;
    watcher.name = "obj_watcher";
    watcher.events = {{7, 3, 1}}; // other event 3: game end, the second code entry
    game.objects = {watcher};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

// Script code that sends the runner SIGTERM through "signal.sh" in the
// working folder, and waits for it: the signal has arrived when the call
// returns.
std::string SignalItself()
{
    return PrintLine("signalling") +
           BytecodeGame::Dropped(BytecodeGame::CallWith("execute_program", {"./signal.sh", "", 1}));
}

std::string ChangeToSecond()
{
    return BytecodeGame::Dropped(BytecodeGame::CallWith("kwg_player_run", {"second.win", "", 0, 0}));
}

std::string EndTheGame()
{
    return BytecodeGame::Dropped(" call.i game_end 0\n");
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct SwitchCase {
    const char* what;
    std::string firstRoom, firstEnd, secondRoom; // code after the "started" and "ended" lines
    bool exitToSecond;       // first.win started with "-exit second.win"
    std::string signalAfter; // the test sends SIGTERM once this is on the output ("": the game sends it)
    int settleMilliseconds;  // and this much later
    std::vector<std::string> printed, notPrinted;
};

struct SwitchEnd {
    int status = 0;
    double seconds = 0; // from the signal (or the line the game prints before it sends one) to the end
    std::string out, err;
    bool tempFolderLeft = true;
};

SwitchEnd RunSwitch(const ScratchFolder& folder, const SwitchCase& c)
{
    BytecodeGame::SaveHome home(folder.Path());
    const std::string temp = folder.File("tmp");
    std::filesystem::create_directory(temp);
    folder.Write("signal.sh", "#!/bin/sh\nkill -TERM $PPID\n");
    chmod(folder.File("signal.sh").c_str(), 0755);
    for (const SwitchGame& spec : {SwitchGame{"first", c.firstRoom, c.firstEnd},
                                   SwitchGame{"second", c.secondRoom, ""}}) {
        DataFile::Assembler assembler;
        EXPECT_TRUE(BytecodeGame::Build(MakeSwitchGame(spec), assembler).WriteFile(folder.File(spec.name + ".win")));
    }
    std::vector<std::string> arguments = {"-game", folder.File("first.win")};
    if (c.exitToSecond) arguments.insert(arguments.end(), {"-exit", folder.File("second.win")});
    // The runner's temporary folder of each pass lands in "tmp"; its
    // shutdown removes it.
    setenv("TMPDIR", temp.c_str(), 1);
    const pid_t runner = StartProgram(RunnerProgramPath(), arguments, folder.Path(), folder.File("out"),
                                      folder.File("err"));
    unsetenv("TMPDIR");
    SwitchEnd ended;
    if (runner <= 0) {
        ADD_FAILURE() << "the runner did not start";
        return ended;
    }
    const std::string marker = c.signalAfter.empty() ? "signalling" : c.signalAfter;
    EXPECT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(folder.File("out")).find(marker) != std::string::npos; },
                          20000))
        << BytecodeGame::ReadText(folder.File("out"));
    if (!c.signalAfter.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.settleMilliseconds));
        kill(runner, SIGTERM);
    }
    const auto sent = std::chrono::steady_clock::now();
    const bool gone = WaitUntil([&] { return waitpid(runner, &ended.status, WNOHANG) == runner; }, 10000);
    ended.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    if (!gone) {
        kill(runner, SIGKILL);
        waitpid(runner, &ended.status, 0);
        ADD_FAILURE() << "the runner did not end";
    }
    ended.out = BytecodeGame::ReadText(folder.File("out"));
    ended.err = BytecodeGame::ReadText(folder.File("err"));
    ended.tempFolderLeft = !std::filesystem::is_empty(temp);
    return ended;
}

TEST(QuitSignals, DuringAGameSwitchTheRunnerEndsThroughTheShutdownAndStartsNoFurtherGame)
{
    // "Between frames" is two seconds past the room's start: the first frames
    // make shaders and textures on first use, which a loaded machine or a
    // checked build may stretch.
    constexpr int kIntoTheLoop = 2000;
    // The runner's bounds: the frame loop ends within two seconds of the
    // signal (or the runner is killed, which the exit status shows), then
    // the shutdown, with any load under way, is given five seconds.
    constexpr double kLoopAndShutdown = 7.5;
    const std::string change = ChangeToSecond(), signal = SignalItself();
    const SwitchCase cases[] = {
        {"-exit: between the first game's frames, the return is not made", "", "", "", true, "first started",
         kIntoTheLoop, {"first ended"}, {"second started"}},
        {"-exit: in the first game's game end event, before the second starts", EndTheGame(), signal, "", true, "",
         0, {"first ended"}, {"second started"}},
        {"kwg_player_run: in the first game's game end event, before the second starts", change, signal, "", false,
         "", 0, {"first ended"}, {"second started"}},
        {"kwg_player_run: in the second game's first room", change, "", signal, false, "", 0,
         {"second started", "second ended"}, {}},
        {"kwg_player_run: between the second game's frames, the return is not made", change, "", "", false,
         "second started", kIntoTheLoop, {"second ended"}, {}},
        // Wherever these land (the first game's shutdown, the second's load
        // or its first frames), the outcome is the same.
        {"kwg_player_run: as the switch is announced", change, "", "", false, "-game \"", 0,
         {"first ended"}, {}},
        {"kwg_player_run: 20 ms after the switch is announced", change, "", "", false, "-game \"", 20,
         {"first ended"}, {}},
        {"kwg_player_run: 60 ms after the switch is announced", change, "", "", false, "-game \"", 60,
         {"first ended"}, {}},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const SwitchEnd ended = RunSwitch(folder, c);
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0)
            << "status " << ended.status << (WIFSIGNALED(ended.status) ? ", killed by the signal" : "") << "\n"
            << ended.err;
        EXPECT_LT(ended.seconds, kLoopAndShutdown);
        EXPECT_FALSE(ended.tempFolderLeft) << "the shutdown removes the pass's temporary folder";
        EXPECT_EQ(Count(ended.out, "first started"), 1) << "the launching game is not gone back to\n" << ended.out;
        for (const std::string& line : c.printed)
            EXPECT_NE(ended.out.find(line), std::string::npos) << line << "\n" << ended.out;
        for (const std::string& line : c.notPrinted)
            EXPECT_EQ(ended.out.find(line), std::string::npos) << line << "\n" << ended.out;
        // A game that started ended through its game end event.
        EXPECT_EQ(Count(ended.out, "second started"), Count(ended.out, "second ended")) << ended.out;
    }
}

} // namespace QuitSignalsTests
