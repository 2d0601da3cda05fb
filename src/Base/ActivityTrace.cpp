// What the main thread is doing, as a stack of step names for the allocation log.
#include "Base/Error.h"

#include "Platform/Platform_Thread.h"

namespace {

int s_depth = 0;
const char* s_steps[ACTIVITY_TRACE_SLOTS] = {};

} // namespace

int ActivityTrace_Push(const char* name)
{
    if (!Thread_IsMainThread()) return 0;
    ++s_depth;
    if (s_depth < ACTIVITY_TRACE_SLOTS) s_steps[s_depth] = name;
    return s_depth;
}

void ActivityTrace_Pop()
{
    if (Thread_IsMainThread()) --s_depth;
}

int ActivityTrace_Depth() { return s_depth; }

const char* ActivityTrace_Current()
{
    if (s_depth <= 0) return nullptr;
    return s_steps[s_depth < ACTIVITY_TRACE_SLOTS ? s_depth : ACTIVITY_TRACE_SLOTS - 1];
}
