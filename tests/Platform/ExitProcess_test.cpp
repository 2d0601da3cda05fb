// The process's end from the middle of a pass: the exit code given, and in
// the checked build a leak scan first, which no _exit would reach otherwise.
#include "Fixtures/ChildSanitizerReports.h"
#include "Host_Sanitizer.h"
#include "Platform/Platform_Environment.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ExitProcessTests {

// A block whose last pointer is dropped on return.
__attribute__((noinline)) void Leak()
{
    char* block = new char[64];
    std::snprintf(block, 64, "lost");
    asm volatile("" : : "r"(block) : "memory");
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
        HOST_CHECKED_BUILD ? "ERROR: LeakSanitizer: detected memory leaks" : "");
}

} // namespace ExitProcessTests
