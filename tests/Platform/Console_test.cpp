#include "Platform/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ConsoleTests {

std::string TempPath(const char* name)
{
    return testing::TempDir() + "console_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConsoleFiles : public testing::Test {
protected:
    std::string output = TempPath("output.txt");
    std::string debug = TempPath("debug.txt");
    void SetUp() override
    {
        std::remove(output.c_str());
        std::remove(debug.c_str());
        Console_SetOutputFile(output.c_str());
        Console_SetDebugOutputFile(debug.c_str());
    }
    void TearDown() override
    {
        Console_SetOutputFile(nullptr);
        Console_SetDebugOutputFile(nullptr);
        g_headless = false;
        std::remove(output.c_str());
        std::remove(debug.c_str());
    }
};

TEST_F(ConsoleFiles, EachConsoleAppendsToItsOwnFileAndTheTextIsNotAFormat)
{
    testing::internal::CaptureStdout();
    g_scriptConsole->Output("%s", "100% of %d\n");
    g_scriptConsole->Output("second %d\n", 2);
    g_runnerConsole->Output("runner\n");
    g_runnerConsole->Output(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% of %d\nsecond 2\nrunner\n");
    EXPECT_EQ(ReadFile(output), "100% of %d\nsecond 2\n");
    EXPECT_EQ(ReadFile(debug), "runner\n");
}

TEST_F(ConsoleFiles, CopiesAreCutTo4095CharactersButStandardOutputIsNot)
{
    const std::string line(5000, 'x');
    testing::internal::CaptureStdout();
    g_scriptConsole->Output("%s", line.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 5000u);
    EXPECT_EQ(ReadFile(output), line.substr(0, 4095));
}

TEST_F(ConsoleFiles, HeadlessRunsPrintNothingButStillCopy)
{
    g_headless = true;
    testing::internal::CaptureStdout();
    g_scriptConsole->Output("quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadFile(output), "quiet\n");
}

TEST(Console, TheDebuggerCollectsEveryLine)
{
    static std::string collected;
    collected.clear();
    g_consoleCollectHook = [](const char* text) { collected += text; };
    g_headless = true;
    g_runnerConsole->Output("a%d", 1);
    g_scriptConsole->Output("b");
    g_consoleCollectHook = nullptr;
    g_headless = false;
    EXPECT_EQ(collected, "a1b");
}

TEST(ErrStreamConsole, EachOutputIsCutTo16383Characters)
{
    TErrStreamConsole console;
    EXPECT_EQ(console.Capacity(), 102400u);
    EXPECT_STREQ(console.Text(), "");
    const std::string text(20000, 'y');
    console.Output("%s", text.c_str());
    EXPECT_EQ(std::string(console.Text()), text.substr(0, 16383));
}

TEST(ErrStreamConsole, TheTextIsEveryOutputJoinedWhateverItsLength)
{
    TErrStreamConsole console;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string piece = std::to_string(i) + std::string(100, static_cast<char>('a' + i % 26)) + "\n";
        console.Output("%s", piece.c_str());
        expected += piece;
    }
    EXPECT_EQ(std::string(console.Text()), expected);
    EXPECT_GT(console.Capacity(), expected.size() + 1);
}

} // namespace ConsoleTests
