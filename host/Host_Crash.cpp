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

// The box is sized to its text and never wraps on its own: about 60 columns
// and 30 lines of the toolkit's font keep it well inside a 1024 x 768 screen.
constexpr size_t kBoxColumns = 60;
constexpr size_t kBoxLines = 30;
const char kCutMark[] = "\u2026 (cut short; the whole text is in the log)";
const char kReplacement[] = "\uFFFD";

// The bytes of the UTF-8 character starting at `at`, or 0 when none starts
// there: a stray continuation byte, a sequence cut short, an overlong form,
// a surrogate or a code past U+10FFFF.
size_t CharacterSize(const std::string& text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                                                      : 0;
    if (size == 0 || at + size > text.size()) return 0;
    for (size_t k = 1; k < size; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return size;
}

// The text with each byte that starts no UTF-8 character replaced by U+FFFD
// (the box shows nothing of a text that is not UTF-8; a path on disk may
// hold any bytes).
std::string WithValidCharacters(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t size = CharacterSize(text, at);
        out.append(size == 0 ? kReplacement : text.substr(at, size));
        at += size == 0 ? 1 : size;
    }
    return out;
}

// The code of the valid UTF-8 character of `size` bytes at `at`.
char32_t Decode(const std::string& text, size_t at, size_t size)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    char32_t code = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t k = 1; k < size; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return code;
}

// Characters shown two columns wide: the East Asian scripts, full-width
// forms and pictographs.
bool Wide(char32_t c)
{
    static const char32_t kRanges[][2] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    for (const auto& range : kRanges)
        if (c >= range[0] && c <= range[1]) return true;
    return false;
}

// Where the characters from `start` that fill at most `width` columns end,
// or `end` when they all fit. The text is valid UTF-8.
size_t AfterColumns(const std::string& text, size_t start, size_t end, size_t width)
{
    size_t at = start;
    for (size_t columns = 0; at < end;) {
        const size_t size = CharacterSize(text, at);
        columns += Wide(Decode(text, at, size)) ? 2 : 1;
        if (columns > width) break;
        at += size;
    }
    return at;
}

// The valid UTF-8 text with line ends put in so that no line is wider than
// `width` columns: at the last space that allows it (the line end takes its
// place), else after the last '/' (a long path), else at the width, never
// inside a character.
std::string WrapLines(const std::string& text, size_t width)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        const size_t limit = AfterColumns(text, start, end, width);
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

// The text when it has at most `count` lines; else its first `count - 1`
// lines and the mark that it was cut.
std::string FirstLines(const std::string& text, size_t count)
{
    size_t lastKept = 0; // where line `count` starts
    for (size_t line = 1; line < count; ++line) {
        lastKept = text.find('\n', lastKept);
        if (lastKept == std::string::npos) return text;
        ++lastKept;
    }
    if (text.find('\n', lastKept) == std::string::npos) return text;
    return text.substr(0, lastKept) + kCutMark;
}

} // namespace

std::string Host_CrashBoxText(const std::string& text)
{
    return FirstLines(WrapLines(WithValidCharacters(text), kBoxColumns), kBoxLines);
}

bool Host_ShowCrashBoxIfAsked(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], kCrashBoxOption) != 0) return false;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "The game crashed", Host_CrashBoxText(argv[2]).c_str(), nullptr);
    return true;
}
