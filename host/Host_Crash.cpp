#include "Host_Crash.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

const char kCrashText[] = "Exception detected during the unit tests!\n";

// Runs on the alternate stack; only async-signal-safe calls.
void OnCrash(int)
{
    ssize_t ignored = write(STDOUT_FILENO, kCrashText, sizeof kCrashText - 1);
    (void)ignored;
    _exit(1);
}

} // namespace

void Host_InstallCrashHandlers()
{
    // A stack overflow needs a stack of its own to report on.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnCrash;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}
