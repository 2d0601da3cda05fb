#include "Platform/Console.h"

#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

bool g_headless = false;
ConsoleCollectHook g_consoleCollectHook = nullptr;

namespace {

std::string s_outputFile;      // "-output"
std::string s_debugOutputFile; // "-debugoutput"

// Kind 1 is the runner log, kind 0 the script output.
class TConsole final : public tagIConsole {
public:
    explicit TConsole(int kind) : m_kind(kind) {}
    bool Ready() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        if (format == nullptr) return;
        va_list args;
        va_start(args, format);
        if (!g_headless) {
            va_list full;
            va_copy(full, args);
            std::vfprintf(stdout, format, full);
            va_end(full);
        }
        char text[4096];
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (g_consoleCollectHook) g_consoleCollectHook(text);
        const std::string& file = m_kind == 1 ? s_debugOutputFile : s_outputFile;
        if (!file.empty()) {
            if (FILE* f = std::fopen(file.c_str(), "a+")) {
                std::fputs(text, f);
                std::fclose(f);
            }
        }
        std::fflush(stdout);
    }

private:
    int m_kind;
};

TConsole s_runnerLog(1);
TConsole s_scriptOutput(0);

const char* const kConsoleSource = "Files/Base/Console";

} // namespace

tagIConsole* g_runnerConsole = &s_runnerLog;
tagIConsole* g_scriptConsole = &s_scriptOutput;

void Console_SetOutputFile(const char* path) { s_outputFile = path ? path : ""; }
void Console_SetDebugOutputFile(const char* path) { s_debugOutputFile = path ? path : ""; }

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
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    const size_t length = std::strlen(scratch);
    if (length + m_length + 2 >= m_capacity) {
        m_capacity = length + m_capacity + 1024;
        MemoryManager::ResizeVar(m_text, m_capacity, kConsoleSource, __LINE__);
    }
    std::memcpy(m_text + m_length, scratch, length + 1);
    m_length += length;
}
