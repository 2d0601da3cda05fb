/*
 * Routes checks through one replaceable hook. Physics_Check returns the condition unchanged
 * whichever hook is set, so callers can skip the library call even when nothing is reported.
 */
#include "Physics/Physics_Assert.h"

#include "Base/Error.h"

#include <cstdio>

namespace {

void IgnoreCheck(bool, const wchar_t*) {}

struct AssertState {
    PhysicsAssertHook hook = IgnoreCheck;
    // Appended to every report; emptied when the reporting hook is installed.
    char extraText[256] = {};
};
AssertState g_physicsAssert;

// The hook also receives checks that passed. Text beyond the buffer is cut off.
void ReportFailedCheck(bool condition, const wchar_t* expression)
{
    if (condition) return;
    char text[1024];
    std::snprintf(text, sizeof text, "%ls %s", expression, g_physicsAssert.extraText);
    Error_ReportRuntime(text, false);
}

} // namespace

bool Physics_Check(bool condition, const wchar_t* expression)
{
    g_physicsAssert.hook(condition, expression);
    return condition;
}

void Physics_SetAssertHook(PhysicsAssertHook hook)
{
    // Keeps the hook non-null, as Physics_Check calls it untested.
    g_physicsAssert.hook = hook != nullptr ? hook : IgnoreCheck;
}

void Physics_InstallAssertHandler()
{
    g_physicsAssert.extraText[0] = '\0';
    g_physicsAssert.hook = ReportFailedCheck;
}
