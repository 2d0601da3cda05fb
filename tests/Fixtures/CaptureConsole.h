// A console that collects everything written to it, for tests that check
// what the runner or the scripts print.
#pragma once

#include "Platform/Console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// Collects everything written to it.
class CaptureConsole final : public tagIConsole {
public:
    std::string text;
    bool Ready() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char buffer[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    // The text so far, cleared.
    std::string Take()
    {
        std::string s = text;
        text.clear();
        return s;
    }
};
