// The host pieces the runner starts with: crash handlers of headless runs and
// the open-file dialog.
#include "RunnerTestSupport.h"

#include "Fixtures/ChildSanitizerReports.h"

#include "Host_Crash.h"
#include "Host_Dialogs.h"
#include "Host_Process.h"
#include "Host_Sanitizer.h"
#include "Host_Socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace HostTests {

// Deep enough to overflow any stack; the frame's buffer keeps it from being
// turned into a loop.
int Recurse(int depth)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth > (1 << 30)) return pad[0];
    return Recurse(depth + 1) + pad[0];
}

TEST(HostCrashTest, CrashesEndWithExitCodeOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checked build's sanitizer reports the fault, the abort and the
    // overflow, and nothing else.
    const ChildReportsOnStandardError reportsHere;
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers(true);
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), HoldsOnlySanitizerReports(std::vector<std::string>{"SEGV on unknown address"}));
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers(true);
            std::abort();
        },
        testing::ExitedWithCode(1), HoldsOnlySanitizerReports(std::vector<std::string>{"ABRT on unknown address"}));
    // A stack overflow is reported from the handler's own stack.
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers(true);
            Recurse(0);
        },
        testing::ExitedWithCode(1), HoldsOnlySanitizerReports(std::vector<std::string>{"stack-overflow on address"}));
}

// A fault the checked build's sanitizer handles gets the sanitizer's own
// report (the address, the stack) on standard error, and the run still ends
// with 1 (the plain build's ending is checked above).
TEST(HostCrashTest, TheCheckedBuildsSanitizerReportsAFaultFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildReportsOnStandardError reportsHere;
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers(true);
            *reinterpret_cast<volatile int*>(uintptr_t{16}) = 1; // not null: that is a check of its own
        },
        testing::ExitedWithCode(1),
        testing::AllOf(testing::HasSubstr(HOST_CHECKED_BUILD ? "ERROR: AddressSanitizer: SEGV on unknown address" : ""),
                       HoldsOnlySanitizerReports(std::vector<std::string>{"SEGV on unknown address"})));
}

// The owner of a loopback connection's other end, from the system's socket
// tables: rows as the kernel writes them (IPv4, IPv6 with mapped IPv4
// addresses), a row in TIME_WAIT passed over, and a real connection of this
// process.
TEST(HostSocketOwnerTest, TheOwnerOfTheOtherEndIsReadFromTheSocketTable)
{
    const char kTable4[] =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 100 1\n"
        "   1: 0100007F:C350 0100007F:1F90 06 00000000:00000000 03:00000A00 00000000     0        0 0 3\n"
        "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 101 1\n"
        "   3: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 102 1\n";
    const char kTable6[] =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:C351 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
        "00:00000000 00000000    65534        0 103 1\n";
    const HostAddress server{0x0100007F, 0x1F90}, peer{0x0100007F, 0xC350}, mappedPeer{0x0100007F, 0xC351};
    const struct {
        const char* table;
        HostAddress local, remote;
        bool found;
        uint32_t uid;
    } kCases[] = {
        {kTable4, peer, server, true, 1001},       // not the TIME_WAIT row before it
        {kTable4, server, peer, true, 1000},       // the other direction is the other socket
        {kTable4, mappedPeer, server, false, 0},   // no such row
        {kTable6, mappedPeer, server, true, 65534}, // an IPv6 socket of an IPv4 peer
        {"", peer, server, false, 0},
    };
    for (const auto& c : kCases) {
        uint32_t uid = 0;
        EXPECT_EQ(Host_SocketTableOwner(c.table, c.local, c.remote, &uid), c.found) << c.local.port;
        if (c.found) {
            EXPECT_EQ(uid, c.uid) << c.local.port;
        }
    }

    // A connection of this process: its other end belongs to this user.
    const HostSocket listener = Host_SocketOpen(false);
    ASSERT_EQ(Host_SocketBind(listener, {0x0100007F, 0}), 0);
    ASSERT_EQ(Host_SocketListen(listener, 1), 0);
    HostAddress at;
    ASSERT_TRUE(Host_SocketLocalAddress(listener, &at));
    const HostSocket client = Host_SocketOpen(false);
    ASSERT_EQ(Host_SocketConnect(client, at), 0);
    HostAddress from;
    const HostSocket accepted = Host_SocketAccept(listener, &from);
    ASSERT_NE(accepted, HOST_NO_SOCKET);
    EXPECT_TRUE(Host_SocketIsLoopback(from.ip));
    uint32_t owner = 12345;
    EXPECT_TRUE(Host_SocketPeerOwner(accepted, &owner));
    EXPECT_EQ(owner, static_cast<uint32_t>(geteuid()));
    for (HostSocket s : {accepted, client, listener}) Host_SocketClose(s);
}

// A stand-in "yad" that records its arguments and answers with a file.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr) m_oldDisplay = display;
        m_hadDisplay = display != nullptr;
        m_folder.Write("chosen file.win", "x");
        setenv("PATH", (m_folder.Path() + ":" + m_oldPath).c_str(), 1);
        setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        if (m_hadDisplay) setenv("DISPLAY", m_oldDisplay.c_str(), 1);
        else unsetenv("DISPLAY");
    }
    void FakeChooser(const std::string& answer, int exitCode)
    {
        m_folder.Write("yad", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_folder.File("args") +
                                  "'\necho 'toolkit noise' >&2\nprintf '%s\\n' '" + answer + "'\nexit " +
                                  std::to_string(exitCode) + "\n");
        chmod(m_folder.File("yad").c_str(), 0755);
    }
    HostDialogResult Ask(const std::string& title, std::string* chosen)
    {
        HostFileDialog dialog;
        dialog.title = title;
        dialog.filters = {{"Game data files (*.win)", {"*.win"}}, {"All files", {"*"}}};
        return Host_FileDialog(dialog, chosen);
    }
    ScratchFolder m_folder;
    std::string m_oldPath, m_oldDisplay;
    bool m_hadDisplay = false;
};

TEST_F(FileDialogTest, ChosenFileComesBackAndArgumentsAreNotReparsed)
{
    FakeChooser(m_folder.File("chosen file.win"), 0);
    std::string chosen;
    ASSERT_EQ(Ask("Pick \"one\"; $(echo no)", &chosen), HostDialogResult::Chosen);
    EXPECT_EQ(chosen, m_folder.File("chosen file.win"));
    std::ifstream args(m_folder.File("args"));
    std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "--file\n--width=800\n--height=560\n--center\n--title=Pick \"one\"; $(echo no)\n"
                   "--file-filter=Game data files (*.win) | *.win\n--file-filter=All files | *\n");
}

TEST_F(FileDialogTest, CancelMissingFileOrNoDisplayGiveNothing)
{
    struct Case {
        const char* name;
        const char* answer;
        int exitCode;
        bool display;
        HostDialogResult expected;
    } cases[] = {
        {"cancelled", "chosen file.win", 1, true, HostDialogResult::Cancelled},
        {"window closed", "chosen file.win", 252, true, HostDialogResult::Cancelled},
        {"file gone", "nothing here.win", 0, true, HostDialogResult::Cancelled},
        {"no display", "chosen file.win", 0, false, HostDialogResult::NoPicker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChooser(m_folder.File(c.answer), c.exitCode);
        if (c.display) setenv("DISPLAY", ":99", 1);
        else unsetenv("DISPLAY");
        std::string chosen = "stale";
        EXPECT_EQ(Ask("t", &chosen), c.expected);
        EXPECT_EQ(chosen, "");
    }
}

// Forks a stand-in runner that starts `sleep` as its dialog child (inside a
// HostDialogChildren scope or not), reports the child's id and waits. Returns
// the runner's and the child's ids.
std::pair<pid_t, pid_t> StartRunnerWithChild(bool tied)
{
    int fds[2];
    if (pipe(fds) != 0) return {-1, -1};
    const pid_t runner = fork();
    if (runner == 0) {
        close(fds[0]);
        // Earlier tests of this process may have installed handlers (SDL's
        // for SIGTERM, the crash handlers): this stand-in ends as a process does.
        for (int signal : {SIGTERM, SIGSEGV}) std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        pid_t child;
        {
            std::optional<HostDialogChildren> scope;
            if (tied) scope.emplace();
            child = fork();
            if (child == 0) {
                execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        if (write(fds[1], &child, sizeof child) != sizeof child) _exit(1);
        pause();
        _exit(0);
    }
    close(fds[1]);
    pid_t child = -1;
    if (read(fds[0], &child, sizeof child) != sizeof child) child = -1;
    close(fds[0]);
    return {runner, child};
}

TEST(DialogChildrenTest, ADialogChildEndsWithItsRunnerHoweverTheRunnerEnds)
{
    for (int signal : {SIGTERM, SIGKILL, SIGSEGV}) {
        SCOPED_TRACE(signal);
        const std::pair<pid_t, pid_t> started = StartRunnerWithChild(true);
        const pid_t runner = started.first, child = started.second; // the lambda below captures child
        ASSERT_GT(child, 0);
        kill(runner, signal);
        waitpid(runner, nullptr, 0);
        EXPECT_TRUE(WaitUntil([child] { return !ProcessRunning(child); }, 3000));
        kill(child, SIGKILL); // in case it did not
    }
}

TEST(DialogChildrenTest, OtherChildrenAreLeftAlone)
{
    const std::pair<pid_t, pid_t> started = StartRunnerWithChild(false);
    const pid_t runner = started.first, child = started.second; // the lambda below captures child
    ASSERT_GT(child, 0);
    kill(runner, SIGTERM);
    waitpid(runner, nullptr, 0);
    EXPECT_FALSE(WaitUntil([child] { return !ProcessRunning(child); }, 200));
    kill(child, SIGKILL);
}

} // namespace HostTests
