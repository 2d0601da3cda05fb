// The host pieces the runner starts with: crash handlers of headless runs and
// the open-file dialog.
#include "RunnerTestSupport.h"

#include "Host_Crash.h"
#include "Host_Dialogs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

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
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers();
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers();
            std::abort();
        },
        testing::ExitedWithCode(1), "");
    // A stack overflow is reported from the handler's own stack.
    EXPECT_EXIT(
        {
            Host_InstallCrashHandlers();
            Recurse(0);
        },
        testing::ExitedWithCode(1), "");
}

// A stand-in "zenity" that records its arguments and answers with a file.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char* display = std::getenv("DISPLAY");
        m_oldDisplay = display ? display : "";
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
    void FakeZenity(const std::string& answer, int exitCode)
    {
        m_folder.Write("zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_folder.File("args") +
                                     "'\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(exitCode) + "\n");
        chmod(m_folder.File("zenity").c_str(), 0755);
    }
    ScratchFolder m_folder;
    std::string m_oldPath, m_oldDisplay;
    bool m_hadDisplay = false;
};

TEST_F(FileDialogTest, ChosenFileComesBackAndArgumentsAreNotReparsed)
{
    FakeZenity(m_folder.File("chosen file.win"), 0);
    const auto chosen = Host_AskForFile("Pick \"one\"; $(echo no)");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, m_folder.File("chosen file.win"));
    std::ifstream args(m_folder.File("args"));
    std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "--file-selection\n--title=Pick \"one\"; $(echo no)\n");
}

TEST_F(FileDialogTest, CancelMissingFileOrNoDisplayGiveNothing)
{
    FakeZenity(m_folder.File("chosen file.win"), 1); // cancelled
    EXPECT_FALSE(Host_AskForFile("t").has_value());
    FakeZenity(m_folder.File("nothing here.win"), 0);
    EXPECT_FALSE(Host_AskForFile("t").has_value());
    FakeZenity(m_folder.File("chosen file.win"), 0);
    unsetenv("DISPLAY");
    EXPECT_FALSE(Host_AskForFile("t").has_value());
}

} // namespace
