/*
 * Runs the leak scan on demand and lets its answer replace a process's exit code.
 */
#include "Host_Sanitizer.h"

#include <unistd.h>

#if HOST_CHECKED_BUILD
#include <sanitizer/lsan_interface.h>
#endif

bool Host_FindLeaks()
{
#if HOST_CHECKED_BUILD
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

void Host_Exit(int code)
{
    _exit(Host_FindLeaks() ? kHostLeakExitCode : code);
}
