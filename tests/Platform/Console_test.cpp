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

// A line longer than a copy holds is cut but keeps its line end, so the
// next line starts a line of its own in the file and for the debugger.
TEST_F(ConsoleFiles, ACutLineKeepsItsLineEnd)
{
    static std::string collected;
    collected.clear();
    g_consoleCollectHook = [](const char* text) { collected += text; };
    const std::string line(5000, 'x');
    testing::internal::CaptureStdout();
    g_runnerConsole->Output("%s\n", line.c_str());
    g_runnerConsole->Output("next\n");
    g_consoleCollectHook = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + "\nnext\n");
    const std::string copied = std::string(4094, 'x') + "\nnext\n";
    EXPECT_EQ(ReadFile(debug), copied);
    EXPECT_EQ(collected, copied);
}

// A character of 2, 3 or 4 bytes that the cut of a long line falls into is
// left out whole, so the copies hold only whole UTF-8 characters: with the
// line end (the cut keeps 4094 bytes and the line end) and without it (4095
// bytes). A character that ends at the cut is kept.
struct CutCase {
    const char* character;
    size_t before; // the bytes in front of it
    bool lineEnd;
    size_t kept; // the bytes of the line the copy keeps, without its line end
};

TEST_F(ConsoleFiles, ALongLineIsCutBetweenCharacters)
{
    static std::string collected;
    collected.clear();
    g_consoleCollectHook = [](const char* text) { collected += text; };
    const CutCase cases[] = {
        {"\xC3\xA9", 4093, true, 4093},     {"\xC3\xA9", 4092, true, 4094},
        {"\xE2\x82\xAC", 4093, true, 4093}, {"\xE2\x82\xAC", 4092, true, 4092}, {"\xE2\x82\xAC", 4091, true, 4094},
        {"\xF0\x9F\x98\x80", 4093, true, 4093}, {"\xF0\x9F\x98\x80", 4092, true, 4092},
        {"\xF0\x9F\x98\x80", 4091, true, 4091}, {"\xF0\x9F\x98\x80", 4090, true, 4094},
        {"\xC3\xA9", 4094, false, 4094},    {"\xC3\xA9", 4093, false, 4095},
        {"\xE2\x82\xAC", 4093, false, 4093}, {"\xF0\x9F\x98\x80", 4092, false, 4092},
        {"\xF0\x9F\x98\x80", 4091, false, 4095},
    };
    std::string expected;
    testing::internal::CaptureStdout();
    for (const CutCase& c : cases) {
        const std::string line = std::string(c.before, 'x') + c.character + std::string(100, 'y');
        g_scriptConsole->Output(c.lineEnd ? "%s\n" : "%s", line.c_str());
        g_scriptConsole->Output("\n");
        expected += line.substr(0, c.kept) + "\n" + (c.lineEnd ? "\n" : "");
    }
    testing::internal::GetCapturedStdout();
    g_consoleCollectHook = nullptr;
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_EQ(collected, expected);
}

// A copy that cannot be written (a full device, a file in a folder that
// went away) is said once on standard error for each console; a file named
// anew is watched anew.
TEST_F(ConsoleFiles, ACopyThatCannotBeWrittenIsSaidOnceOnStandardError)
{
    const std::string gone = TempPath("gone/log.txt");
    Console_SetOutputFile("/dev/full");
    Console_SetDebugOutputFile(gone.c_str());
    g_headless = true;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        g_scriptConsole->Output("line %d\n", i);
        g_runnerConsole->Output("line %d\n", i);
    }
    const std::string fullSaid =
        "Loomwright: the scripts' output cannot be written to \"/dev/full\" (No space left on device); its lines "
        "are lost\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              fullSaid + "Loomwright: the runner's log cannot be written to \"" + gone +
                  "\" (No such file or directory); its lines are lost\n");
    testing::internal::CaptureStderr();
    Console_SetOutputFile("/dev/full");
    g_scriptConsole->Output("again\n");
    g_scriptConsole->Output("and again\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), fullSaid);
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

// A character of three bytes across the cut is left out whole.
TEST(ErrStreamConsole, AnOutputIsCutBetweenCharacters)
{
    TErrStreamConsole console;
    const std::string text = std::string(16382, 'y') + "\xE2\x82\xAC" + "tail";
    console.Output("%s", text.c_str());
    EXPECT_EQ(std::string(console.Text()), std::string(16382, 'y'));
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
