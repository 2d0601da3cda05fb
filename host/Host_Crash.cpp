#include "Host_Crash.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

extern char** environ;

namespace {

const char kHeadlessText[] = "Exception detected during the unit tests!\n";
const char kCrashBoxOption[] = "--crash-box";

bool s_headless = false;
volatile sig_atomic_t s_windowOpen = 0;
char s_logFile[4096] = {};
// The extension library and function running now (function null: loading).
const char* volatile s_library = nullptr;
const char* volatile s_function = nullptr;

// A fixed-size text put together without allocating (signal handlers may
// not call the allocator or stdio).
struct Text {
    char bytes[2048];
    size_t length = 0;
    void Add(const char* part)
    {
        for (; part != nullptr && *part != '\0' && length + 1 < sizeof bytes; ++part) bytes[length++] = *part;
        bytes[length] = '\0';
    }
};

const char* FaultName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "a segmentation fault (SIGSEGV)";
    case SIGBUS: return "a bus error (SIGBUS)";
    case SIGFPE: return "an arithmetic fault (SIGFPE)";
    case SIGILL: return "an illegal instruction (SIGILL)";
    case SIGABRT: return "an abort (SIGABRT)";
    default: return "a fatal signal";
    }
}

void WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

// Runs on the alternate stack; only async-signal-safe calls.
void OnCrash(int signal)
{
    Text message;
    message.Add("CRASH: the game ended after ");
    message.Add(FaultName(signal));
    const char* library = s_library;
    const char* function = s_function;
    if (library != nullptr) {
        message.Add(function != nullptr ? " in the extension library \"" : " while loading the extension library \"");
        message.Add(library);
        message.Add("\"");
        if (function != nullptr) {
            message.Add(", function \"");
            message.Add(function);
            message.Add("\"");
        }
    }
    message.Add(".\n");
    if (s_headless) WriteAll(STDOUT_FILENO, kHeadlessText, sizeof kHeadlessText - 1);
    WriteAll(STDOUT_FILENO, message.bytes, message.length);
    if (s_logFile[0] != '\0') {
        const int log = open(s_logFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log >= 0) {
            WriteAll(log, message.bytes, message.length);
            close(log);
        }
    }
    if (!s_headless && s_windowOpen) {
        // The crashed process can no longer be trusted to draw: it becomes
        // a fresh run of the program that shows the box and ends with 1.
        message.bytes[message.length - 1] = '\0'; // without the line end
        char program[] = "/proc/self/exe";
        char option[sizeof kCrashBoxOption];
        std::memcpy(option, kCrashBoxOption, sizeof option);
        char* arguments[] = {program, option, message.bytes, nullptr};
        execve(program, arguments, environ);
    }
    _exit(1);
}

} // namespace

void Host_InstallCrashHandlers(bool headless)
{
    s_headless = headless;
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

void Host_SetCrashLogFile(const char* path)
{
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length >= sizeof s_logFile) {
        s_logFile[0] = '\0';
        return;
    }
    std::memcpy(s_logFile, path != nullptr ? path : "", length);
    s_logFile[length] = '\0';
}

void Host_SetCrashWindowOpen(bool open)
{
    s_windowOpen = open ? 1 : 0;
}

HostExtensionCrashScope::HostExtensionCrashScope(const char* library, const char* function)
    : m_library(s_library), m_function(s_function)
{
    s_function = function;
    s_library = library;
}

HostExtensionCrashScope::~HostExtensionCrashScope()
{
    s_library = m_library;
    s_function = m_function;
}

bool Host_ShowCrashBoxIfAsked(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], kCrashBoxOption) != 0) return false;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "The game crashed", argv[2], nullptr);
    return true;
}
