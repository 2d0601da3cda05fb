// url_open and the host's browser opener: only http and https addresses, and
// files of the save area and the game folder, reach the opener, as one
// argument of {"xdg-open", address}; runs without a desktop session never
// start it.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Function/Function_Url.h"
#include "Graphics_API/ConsoleLog.h"
#include "Host_Browser.h"
#include "Option/Option_RunnerState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace UrlTests {

// Shared by Capture, which appends one argument list per launch, and the tests, which read it
// afterwards; SetUp empties it so launches don't carry over.
std::vector<std::vector<std::string>> s_launched;

bool Capture(const std::vector<std::string>& argv)
{
    s_launched.push_back(argv);
    return true;
}

// An environment variable set (or unset, for null) for the test's duration.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string because the pointer from getenv may go stale once
        // setenv changes the variable.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    // Tells a variable that was unset from one set to an empty string, since m_old is empty in
    // both cases.
    bool m_had = false;
};

// Runs F_UrlOpen with Capture in place of the real launcher, so a test sees what would have been
// started. The ScopedEnv members take effect at construction, before SetUp, and are undone after
// TearDown.
class UrlOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_launched.clear();
        Host_SetBrowserLauncher(Capture);
        g_headless = false;
        g_error.dialogEnabled = false;
        Error_Init();
        StartConsoleLog();
    }
    void TearDown() override
    {
        StopConsoleLog();
        Error_Shutdown();
        Host_SetBrowserLauncher(nullptr);
    }
    // A desktop session as the opener sees one.
    ScopedEnv display{"DISPLAY", ":0"};
    // Unset so that DISPLAY alone stands for the session; a test that removes DISPLAY then leaves
    // neither of the two.
    ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv ci{"CI", nullptr};
    ScopedEnv driver{"SDL_VIDEODRIVER", "x11"};

    // url_open with one string argument (or `argc` copies of it): the answer,
    // and the runtime error it reported ("" for none).
    double Open(const char* url, int argc = 1)
    {
        // Both arguments are always built and freed, whatever argc says, so argc may be at most 2.
        RValue args[2], result;
        ValueMakeString(args[0], url);
        ValueMakeString(args[1], url);
        ValueMakeUndefined(result);
        testing::internal::CaptureStdout();
        F_UrlOpen(result, nullptr, nullptr, argc, args);
        const std::string out = testing::internal::GetCapturedStdout();
        // Keeps the whole captured output, not just the message, so tests search it with find
        // rather than compare it.
        error = out.find("ERROR!!! :: ") != std::string::npos ? out : "";
        ValueFree(args[0]);
        ValueFree(args[1]);
        return ValueToReal(result);
    }
    std::string error;
};

TEST(BrowserOpener, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses)
{
    struct Case {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"http://example.org", true},
        {"HTTPS://example.org/a?b=c#d", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"-http://example.org", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--help", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Host_IsWebAddress(c.address), c.web) << (c.address ? c.address : "null");
}

TEST_F(UrlOpen, AWebAddressReachesTheOpenerAsOneArgument)
{
    EXPECT_EQ(Open("https://example.org/deep-drill-squad/vote?x=1&y=$(id)"), 0.0);
    // ASSERT rather than EXPECT, because the next line indexes the first launch and must not run
    // on an empty list.
    ASSERT_EQ(s_launched.size(), 1u);
    EXPECT_EQ(s_launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/deep-drill-squad/vote?x=1&y=$(id)"}));
    EXPECT_EQ(error, "");
}

TEST_F(UrlOpen, BackslashesAndDoubledSlashesAreMendedBeforeOpening)
{
    // Unescaped, the input is http:\\example.org\a//b///c. Backslashes turn into slashes, then
    // each run shrinks to one, except the pair after the scheme.
    EXPECT_EQ(Open("http:\\\\example.org\\a//b///c"), 0.0);
    ASSERT_EQ(s_launched.size(), 1u);
    EXPECT_EQ(s_launched[0][1], "http://example.org/a/b/c");
}

TEST_F(UrlOpen, RefusedAddressesOpenNothingAndSaySo)
{
    struct Case {
        const char* url;
        double answer;
        const char* report;
    };
    // The answer alone doesn't show whether something opened: a missing protocol or a file address
    // gives 0, as a successful open does, while other schemes give 1. The report tells them apart.
    // C: counts as no protocol.
    const Case cases[] = {
        {"notes.txt", 0, "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
                         "or included file."},
        {"C:\\notes.txt", 0, "Protocol missing from URL."},
        {"file:/etc/passwd", 0, "file URI protocol not support."},
        {"FILE:///etc/passwd", 0, "file URI protocol not support."},
        {"mailto:someone@example.org", 1, "Could not launch openUrl"},
        {"javascript:alert(1)", 1, "Could not launch openUrl"},
    };
    for (const Case& c : cases) {
        Error_Init();
        EXPECT_EQ(Open(c.url), c.answer) << c.url;
        EXPECT_NE(error.find(c.report), std::string::npos) << c.url << "\n" << error;
    }
    EXPECT_TRUE(s_launched.empty());
    EXPECT_NE(g_consoleLog.find("OpenURL: only http and https addresses are opened.\n"), std::string::npos);
}

TEST_F(UrlOpen, ArgumentCountAndKindAreChecked)
{
    EXPECT_EQ(Open("https://example.org", 2), 0.0);
    EXPECT_NE(error.find("Illegal argument count"), std::string::npos);
    Error_Init();
    // Called directly because Open builds only string arguments.
    RValue number, result;
    ValueMakeReal(number, 3);
    ValueMakeUndefined(result);
    testing::internal::CaptureStdout();
    F_UrlOpen(result, nullptr, nullptr, 1, &number);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Illegal argument type"), std::string::npos);
    EXPECT_EQ(ValueToReal(result), 0.0);
    EXPECT_TRUE(s_launched.empty());
}

TEST_F(UrlOpen, RunsWithoutADesktopSessionStartNothing)
{
    struct Session {
        const char* name;
        const char* value;
    };
    const Session sessions[] = {
        {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_VIDEODRIVER", "dummy"}, {"CI", "true"}, {"DISPLAY", nullptr}};
    for (const Session& s : sessions) {
        // Changes one variable of the fixture's desktop and puts it back at the end of the pass,
        // so each row is tested by itself. Unlike a refused scheme, the answer 1 comes here
        // without an error.
        ScopedEnv session(s.name, s.value);
        EXPECT_FALSE(Host_HasDesktopSession()) << s.name;
        EXPECT_EQ(Open("https://example.org"), 1.0) << s.name;
        EXPECT_EQ(error, "") << s.name;
    }
    // The environment is a desktop again by now, so only this flag holds the opener back, and the
    // log gives a different reason.
    g_headless = true;
    EXPECT_EQ(Open("https://example.org"), 1.0);
    EXPECT_TRUE(s_launched.empty());
    EXPECT_NE(g_consoleLog.find("OpenURL: no desktop session, not opening https://example.org\n"), std::string::npos);
    EXPECT_NE(g_consoleLog.find("OpenURL: not opening https://example.org in a headless run.\n"), std::string::npos);
}

// A bare name opens the file of that name, the save area's before the game
// folder's, by its own escaped file address; the two longer forms open their
// first argument alone.
TEST_F(UrlOpen, ABareNameOpensTheFileItNames)
{
    const std::string root = (std::filesystem::temp_directory_path() / ("lw-url-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/save");
    std::filesystem::create_directories(root + "/game");
    g_Runner.savePrePend = root + "/save/";
    g_Runner.gameFolder = root + "/game/";
    std::ofstream(root + "/save/both.txt") << "saved";
    std::ofstream(root + "/game/both.txt") << "shipped";
    std::ofstream(root + "/game/read me.html") << "shipped";
    EXPECT_EQ(Open("both.txt"), 0.0);
    EXPECT_EQ(Open("read me.html"), 0.0);
    EXPECT_EQ(Open("elsewhere.txt"), 0.0);
    EXPECT_NE(error.find("Protocol missing from URL."), std::string::npos);
    // Taken from either folder this path leads to an existing file, so it is the climbing name
    // that gets refused, not a missing file. As 0 is also the answer for success, the launch count
    // below is what proves it.
    EXPECT_EQ(Open("../save/both.txt"), 0.0) << "a name leaving the folders names no file";
    // g_Runner outlives the test, so it is reset before the ASSERT, which would leave the function
    // early on failure.
    g_Runner.savePrePend.clear();
    g_Runner.gameFolder.clear();
    std::filesystem::remove_all(root);
    ASSERT_EQ(s_launched.size(), 2u);
    EXPECT_EQ(s_launched[0], (std::vector<std::string>{"xdg-open", "file://" + root + "/save/both.txt"}));
    EXPECT_EQ(s_launched[1], (std::vector<std::string>{"xdg-open", "file://" + root + "/game/read%20me.html"}));
}

} // namespace UrlTests
