/*
 * Gives the debugger and profiler hooks empty bodies: the queries answer false or zero, the other
 * calls do nothing.
 */
#include "Debug/Debug_Entry.h"

void Debug_Tick() {}

bool Debug_WaitingForDebugger()
{
    return false;
}

bool Profiler_IsOn()
{
    return false;
}

int64_t Profiler_LastOwnTime()
{
    return 0;
}

void Profiler_BeginFrame() {}

void Profiler_FinishFrame() {}

void Profiler_BeginStep() {}

void Profiler_EndStep() {}

void Profiler_PushPhase(const char*) {}

void Profiler_Pop() {}

void Debug_InitRemoteInterface() {}
