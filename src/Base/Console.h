// The two consoles through which text leaves the runner: the runner's own log
// and the scripts' output. Both exist from program start.
#pragma once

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
