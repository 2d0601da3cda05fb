// The process's end from the middle of a pass: the exit code given, and in
// the checked build a leak scan first, which no _exit would reach otherwise;
// a forked child's end through Host_Exit the same.
#include "Fixtures/ChildSanitizerReports.h"
#include "Host_Sanitizer.h"
#include "Platform/Platform_Environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ExitProcessTests {

// Blocks whose pointers are dropped on return: several, as the scan is
// conservative and a copy of one pointer left in a register or a dead stack
// slot that it reads would hide a single block.
__attribute__((noinline)) void Leak()
{
    for (int i = 0; i < 8; ++i) {
        char* block = new char[64];
        std::snprintf(block, 64, "lost %d", i);
        asm volatile("" : : "r"(block) : "memory");
    }
}

TEST(ExitProcess, TheGivenCodeEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Platform_ExitProcess(7), testing::ExitedWithCode(7), "");
}

// A run that leaked ends with the leak scan's report and its exit code in
// the checked build, whatever code it was given; a plain build has no scan.
TEST(ExitProcess, ALeakIsReportedAtTheEndInTheCheckedBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildReportsOnStandardError reportsHere;
    EXPECT_EXIT(
        {
            Leak();
            Platform_ExitProcess(0);
        },
        testing::ExitedWithCode(HOST_CHECKED_BUILD ? kHostLeakExitCode : 0),
        testing::AllOf(testing::HasSubstr(HOST_CHECKED_BUILD ? "ERROR: LeakSanitizer: detected memory leaks" : ""),
                       HoldsOnlySanitizerReports(std::vector<std::string>{"detected memory leaks"})));
}

// A forked child (the shader compiler's, a dialog's whose program is
// missing) ends through Host_Exit: in the checked build its leak scan finds
// what it leaked, and only that. The scan notes each thread of the parent
// that the child has not (it cannot stop them); such notes are no report.
TEST(ExitProcess, AForkedChildsLeakIsFoundAtItsEnd)
{
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) std::this_thread::yield();
    });
    for (const bool leaks : {false, true}) {
        SCOPED_TRACE(leaks ? "leaking" : "not leaking");
        const ForkedReportsCaught reports;
        const pid_t child = fork();
        if (child == 0) {
            if (leaks) Leak();
            Host_Exit(5);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const bool found = HOST_CHECKED_BUILD && leaks;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (found ? kHostLeakExitCode : 5)) << status;
        EXPECT_EQ(reports.Text().find("ERROR: LeakSanitizer: detected memory leaks") != std::string::npos, found)
            << reports.Text();
        EXPECT_THAT(UnexpectedSanitizerReports(reports.Text(), {"detected memory leaks"}), testing::IsEmpty());
    }
    stop = true;
    busy.join();
}

} // namespace ExitProcessTests
