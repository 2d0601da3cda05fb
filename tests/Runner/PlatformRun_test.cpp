// The platform-service built-ins end to end: games whose room creation code
// is bytecode, run by loomwright-runner, print what the timer, the system
// queries, the digests and the GUI size answer, and which addresses url_open
// refuses; under a private Xvfb a game
// puts text on the clipboard and reads it back and opens a saved file and a
// web page through an opener of the test's own on PATH.
#include "Runner/BytecodeGame.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace PlatformRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;
using BytecodeGame::SaveHome;

// The value a call leaves compared with 0: 1 when above.
std::string PositiveOf(const std::string& call)
{
    return call + " push.d 0\n set.d.v gt\n conv.b.v\n call.i show_debug_message 1\n popz.v\n";
}

TEST(PlatformRun, SystemQueriesDigestsAndTheGuiSizeAnswerInARunnerGame)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    EnvScope lang("LANG", "de_DE.UTF-8");
    EnvScope all("LC_ALL", "");
    EnvScope messages("LC_MESSAGES", "");
    Game game;
    const std::string info = CallWith("os_get_info", {});
    BytecodeGame::SetRoomCreation(
        game, {PositiveOf(CallWith("get_timer", {})), Printed(info),
               Printed(" call.i os_get_info 0\n call.i ds_map_size 1\n"),
               Printed(Arg("video_adapter_0_device_identifier").push + " call.i os_get_info 0\n"
                       " call.i ds_map_exists 2\n"),
               Printed(CallWith("md5_string_utf8", {""})), Printed(CallWith("sha1_string_utf8", {"abc"})),
               Printed(CallWith("display_get_gui_width", {})), Dropped(CallWith("display_set_gui_size", {320, 200})),
               Printed(CallWith("display_get_gui_width", {})), Printed(CallWith("os_get_language", {})),
               Printed(CallWith("os_get_region", {})), Printed(CallWith("base64_encode", {"abc"})),
               Printed(CallWith("Kiwa_GetTimer", {}) + " call.i get_timer 0\n set.v.v le\n conv.b.v\n"),
               Printed(CallWith("url_open", {"missing.txt"})), Printed(CallWith("url_open", {"FILE:///etc/passwd"})),
               Dropped(CallWith("game_end", {}))});
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    EXPECT_EQ(printed.substr(0, printed.find("ERROR")),
              "1\n0\n5\n1\nd41d8cd98f00b204e9800998ecf8427e\na9993e364706816aba3e25717850c26c9cd0d89d\n"
              "640\n320\nde\nDE\nYWJj\n1\n")
        << run.log;
    // A name found nowhere and the game's own "file:" address are refused.
    EXPECT_NE(printed.find("Protocol missing from URL."), std::string::npos) << printed;
    EXPECT_NE(printed.find("file URI protocol not support."), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 2), "0\n");
}

// The adapter's device name in os_get_info's map is a text naming the
// display, never a bare number.
TEST(PlatformRun, TheAdaptersDeviceNameIsAText)
{
    ScratchFolder folder;
    Game game;
    const std::string name = Arg("video_adapter_0_device_name").push + " call.i os_get_info 0\n"
                                                                     " call.i ds_map_find_value 2\n";
    BytecodeGame::SetRoomCreation(game, {Printed(name + " call.i is_string 1\n"), Printed(name)});
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    ASSERT_EQ(printed.substr(0, 2), "1\n") << printed;
    const std::string text = printed.substr(2, printed.size() - 3);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.find_first_not_of("0123456789"), std::string::npos) << text;
}

bool OnPath(const std::string& name)
{
    return RunProgram("/bin/sh", {"-c", "command -v " + name}).exitCode == 0;
}

// A private X screen for the test's duration; skipped where Xvfb is missing.
class XScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_xvfb = fork();
        if (m_xvfb == 0) {
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            dup2(fds[1], 3);
            // -noreset: a server resetting as its last client leaves refuses the next one for a while.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        m_display = ":" + number;
    }
    void TearDown() override
    {
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            waitpid(m_xvfb, nullptr, 0);
        }
    }
    pid_t m_xvfb = -1;
    std::string m_display;
};

// The clipboard holds what the game put there; the opener is started with
// the address as its one argument, a saved file by its own file address.
TEST_F(XScreen, TheClipboardAndTheOpenerWorkOnARealScreen)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    fs::create_directories(folder.File("bytecode"));
    std::ofstream(folder.File("bytecode/notes.txt")) << "saved notes";
    // The opener of the test: it writes its argument count and arguments.
    const std::string bin = folder.File("bin"), opened = folder.File("opened.txt");
    fs::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << opened << "'\n";
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    EnvScope display("DISPLAY", m_display);
    EnvScope driver("SDL_VIDEODRIVER", "x11");
    EnvScope path("PATH", bin + ":" + std::getenv("PATH"));
    EnvScope ci("CI", "");

    Game game;
    BytecodeGame::SetRoomCreation(
        game, {Printed(CallWith("clipboard_set_text", {"deep drill squad"})),
               Printed(CallWith("clipboard_has_text", {})), Printed(CallWith("clipboard_get_text", {})),
               Printed(CallWith("clipboard_set_text", {5})), Printed(CallWith("clipboard_get_text", {})),
               Printed(CallWith("url_open", {"notes.txt"})),
               Printed(CallWith("url_open", {"https://example.org/vote?a=1&b=$(id)"})),
               Dropped(CallWith("game_end", {}))});
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "undefined\n1\ndeep drill squad\n0\ndeep drill squad\n0\n0\n");
    // The two openers run side by side: each writes its own two lines at once.
    const auto lines = [&] {
        const std::string text = BytecodeGame::ReadText(opened);
        return std::count(text.begin(), text.end(), '\n');
    };
    ASSERT_TRUE(WaitUntil([&] { return lines() >= 4; }, 10000)) << BytecodeGame::ReadText(opened);
    const std::string text = BytecodeGame::ReadText(opened);
    EXPECT_EQ(lines(), 4) << text;
    EXPECT_NE(text.find("1\nfile://" + folder.File("bytecode/notes.txt") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1\nhttps://example.org/vote?a=1&b=$(id)\n"), std::string::npos) << text;
}

} // namespace PlatformRunTests
