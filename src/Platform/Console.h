// The two consoles through which text leaves the runner: the runner's own log
// and the scripts' output. Both exist from program start.
#pragma once

#include <cstddef>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Ready() = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Runner log: start-up messages, loaders, memory manager, interpreter notices
// (copied to the "-debugoutput" file).
extern tagIConsole* g_runnerConsole;
// Script output: messages from scripts and "ERROR!!! :: " lines (copied to the
// "-output" file).
extern tagIConsole* g_scriptConsole;

// "-headless": no dialogs and no printing to standard output.
extern bool g_headless;

// Files that receive a copy of every console line ("-output" for the script
// output, "-debugoutput" for the runner log); null stops the copy.
void Console_SetOutputFile(const char* path);
void Console_SetDebugOutputFile(const char* path);

// While the debugger collects console output it installs this; every line
// (cut to 4095 bytes, between characters) is handed to it.
using ConsoleCollectHook = void (*)(const char* text);
extern ConsoleCollectHook g_consoleCollectHook;

// A console that collects its output into one growing text; error reports
// are built on it.
class TErrStreamConsole final : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    bool Ready() override { return true; }
    // Each call is cut to 16383 bytes, between characters.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* Text() const { return m_text; }
    size_t Capacity() const { return m_capacity; }

private:
    size_t m_capacity;
    char* m_text;
    size_t m_length;
};
