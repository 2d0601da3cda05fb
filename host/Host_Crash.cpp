#include "Host_Crash.h"

#include "Host_Sanitizer.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <unistd.h>

#if HOST_CHECKED_BUILD
#include <sanitizer/common_interface_defs.h>
#endif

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
[[noreturn]] void ReportCrash(int signal)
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

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

#if HOST_CHECKED_BUILD
// The checked build's sanitizer handles some of the faults itself: its
// report (what faulted, where, the stack) comes first, and the crash line
// follows as the sanitizer ends the process.
struct sigaction s_sanitizerAction[NSIG];
volatile sig_atomic_t s_reportedSignal = 0;

void OnSanitizerDeath()
{
    if (s_reportedSignal != 0) ReportCrash(s_reportedSignal);
}

void KeepSanitizerHandlers()
{
    for (int signal : kFaultSignals) sigaction(signal, nullptr, &s_sanitizerAction[signal]);
    __sanitizer_set_death_callback(OnSanitizerDeath);
}

void LetSanitizerReport(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& sanitizer = s_sanitizerAction[signal];
    if ((sanitizer.sa_flags & SA_SIGINFO) == 0) return;
    s_reportedSignal = signal;
    sanitizer.sa_sigaction(signal, info, context);
}
#endif

void OnCrash(int signal, [[maybe_unused]] siginfo_t* info, [[maybe_unused]] void* context)
{
#if HOST_CHECKED_BUILD
    LetSanitizerReport(signal, info, context);
#endif
    ReportCrash(signal);
}

} // namespace

void Host_InstallCrashHandlers(bool headless)
{
    s_headless = headless;
    // A stack overflow needs a stack of its own to report on: this one
    // unless the thread has one already (the checked build's sanitizer
    // gives each thread its own).
    static char alternateStack[64 * 1024];
    stack_t stack{};
    if (sigaltstack(nullptr, &stack) != 0 || (stack.ss_flags & SS_DISABLE) != 0) {
        stack = stack_t{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        sigaltstack(&stack, nullptr);
    }
#if HOST_CHECKED_BUILD
    static const bool kept = (KeepSanitizerHandlers(), true);
    (void)kept;
#endif

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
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

namespace {

// Where the first `count` characters from `start` end, or `end` when fewer
// are left. Characters are UTF-8: a byte 10xxxxxx continues the one before.
size_t AfterCharacters(const std::string& text, size_t start, size_t end, size_t count)
{
    size_t at = start;
    for (size_t n = 0; n < count && at < end; ++n) {
        ++at;
        while (at < end && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// The text with line ends put in so that no line is longer than `width`
// characters: at the last space that allows it (the line end takes its
// place), else after the last '/' (a long path), else at the width, never
// inside a character (the box refuses text that is not UTF-8). The box
// sizes itself to its longest line and never wraps on its own.
std::string WrapLines(const std::string& text, size_t width)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        const size_t limit = AfterCharacters(text, start, end, width);
        if (limit == end) {
            out.append(text, start, end - start);
            if (newline == std::string::npos) return out;
            out += '\n';
            start = newline + 1;
            continue;
        }
        size_t cut = text.rfind(' ', limit), next;
        if (cut != std::string::npos && cut > start) {
            next = cut + 1;
        } else {
            cut = text.rfind('/', limit - 1);
            cut = cut != std::string::npos && cut > start ? cut + 1 : limit;
            next = cut;
        }
        out.append(text, start, cut - start);
        out += '\n';
        start = next;
    }
}

} // namespace

bool Host_ShowCrashBoxIfAsked(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], kCrashBoxOption) != 0) return false;
    // About 60 characters a line keeps the box well inside a 1024 x 768 screen.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "The game crashed", WrapLines(argv[2], 60).c_str(), nullptr);
    return true;
}
