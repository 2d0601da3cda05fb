#include "Base/Console.h"

#include <cstdarg>
#include <cstdio>

bool g_headless = false;

namespace {

// A console that prints to standard output (unless headless). Kind 1 is the
// runner log, kind 0 the script output.
class TConsole final : public tagIConsole {
public:
    explicit TConsole(int kind) : m_kind(kind) {}
    bool Ready() override { return true; }
    void Output(const char* format, ...) override
    {
        if (format == nullptr) return;
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (!g_headless) std::fputs(text, stdout);
        std::fflush(stdout);
    }

private:
    int m_kind;
};

TConsole s_runnerLog(1);
TConsole s_scriptOutput(0);

} // namespace

tagIConsole* g_runnerConsole = &s_runnerLog;
tagIConsole* g_scriptConsole = &s_scriptOutput;
