#include "Platform/Console.h"

#include "Platform/MemoryManager.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

bool g_headless = false;
ConsoleCollectHook g_consoleCollectHook = nullptr;

namespace {

std::string s_outputFile;      // "-output"
std::string s_debugOutputFile; // "-debugoutput"

// The bytes of the first `length` of a UTF-8 text that hold whole
// characters: a character the cut at `length` split is left out. Bytes that
// are no UTF-8 are kept as they are.
size_t WholeCharacters(const char* text, size_t length)
{
    for (size_t back = 1; back <= 4 && back <= length; ++back) {
        const auto byte = static_cast<unsigned char>(text[length - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const size_t size = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return size > back ? length - back : length;
    }
    return length;
}

// Kind 1 is the runner log, kind 0 the script output.
class TConsole final : public tagIConsole {
public:
    explicit TConsole(int kind) : m_kind(kind) {}
    bool Ready() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        if (format == nullptr) return;
        va_list args, again;
        va_start(args, format);
        va_copy(again, args);
        char text[4096];
        const int length = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (length < 0) text[0] = '\0';
        // Standard output gets the whole text; the copies are cut between
        // characters. A cut line keeps its line end, so the next line starts
        // its own.
        std::string whole;
        if (length >= static_cast<int>(sizeof text)) {
            whole.resize(static_cast<size_t>(length));
            std::vsnprintf(whole.data(), whole.size() + 1, format, again);
            const bool lineEnd = whole.back() == '\n';
            size_t kept = WholeCharacters(text, sizeof text - (lineEnd ? 2 : 1));
            if (lineEnd) text[kept++] = '\n';
            text[kept] = '\0';
        }
        va_end(again);
        if (!g_headless && length > 0) {
            if (whole.empty()) std::fwrite(text, 1, static_cast<size_t>(length), stdout);
            else std::fwrite(whole.data(), 1, whole.size(), stdout);
        }
        if (g_consoleCollectHook) g_consoleCollectHook(text);
        const std::string& file = m_kind == 1 ? s_debugOutputFile : s_outputFile;
        if (!file.empty()) CopyToFile(file, text);
        std::fflush(stdout);
    }
    // The next failed copy is said again (a new file was named).
    void ForgetFailure() { m_failureSaid = false; }

private:
    // Appends the text to the file; the first copy that cannot be written
    // is said on standard error, the console's own lines being lost.
    void CopyToFile(const std::string& file, const char* text)
    {
        FILE* f = std::fopen(file.c_str(), "a+");
        bool written = f != nullptr && std::fputs(text, f) >= 0;
        int error = errno;
        if (f != nullptr && std::fclose(f) != 0 && written) {
            written = false;
            error = errno;
        }
        if (written || m_failureSaid.exchange(true)) return;
        std::fprintf(stderr, "Loomwright: %s cannot be written to \"%s\" (%s); its lines are lost\n",
                     m_kind == 1 ? "the runner's log" : "the scripts' output", file.c_str(), std::strerror(error));
    }

    int m_kind;
    std::atomic<bool> m_failureSaid{false};
};

TConsole s_runnerLog(1);
TConsole s_scriptOutput(0);

const char* const kConsoleSource = "Files/Base/Console";

} // namespace

tagIConsole* g_runnerConsole = &s_runnerLog;
tagIConsole* g_scriptConsole = &s_scriptOutput;

void Console_SetOutputFile(const char* path)
{
    s_outputFile = path ? path : "";
    s_scriptOutput.ForgetFailure();
}

void Console_SetDebugOutputFile(const char* path)
{
    s_debugOutputFile = path ? path : "";
    s_runnerLog.ForgetFailure();
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400), m_length(0)
{
    m_text = static_cast<char*>(MemoryManager::Alloc(m_capacity, kConsoleSource, __LINE__, false));
    m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager::Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...)
{
    if (format == nullptr) return;
    char scratch[16384];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    size_t length = std::strlen(scratch);
    if (written >= static_cast<int>(sizeof scratch)) {
        length = WholeCharacters(scratch, length);
        scratch[length] = '\0';
    }
    if (length + m_length + 2 >= m_capacity) {
        m_capacity = length + m_capacity + 1024;
        MemoryManager::ResizeVar(m_text, m_capacity, kConsoleSource, __LINE__);
    }
    std::memcpy(m_text + m_length, scratch, length + 1);
    m_length += length;
}
