// Shared by the data-structure tests: a fixture that captures both consoles
// and releases every structure afterwards, and small text helpers.
#pragma once

#include "Base/Console.h"
#include "Base/Error.h"
#include "Code/ValueTest.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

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

class DsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_headless = true;
        Error_Init();
        m_runner = g_runnerConsole;
        m_script = g_scriptConsole;
        g_runnerConsole = &log;
        g_scriptConsole = &output;
        g_DsGridChecked = true;
        Ds_SetPrecision(1e-08);
    }
    void TearDown() override
    {
        Ds_Shutdown();
        g_runnerConsole = m_runner;
        g_scriptConsole = m_script;
        Error_Shutdown();
    }

    CaptureConsole log;    // the runner log
    CaptureConsole output; // the scripts' output, where error reports also go

private:
    tagIConsole* m_runner = nullptr;
    tagIConsole* m_script = nullptr;
};

// Takes a memory-manager text.
inline std::string Owned(char* text)
{
    std::string s = text ? text : "";
    MemoryManager::Free(text);
    return s;
}

inline std::string TextOf(const RValue& v)
{
    const char* t = ValueStringText(v);
    return t ? t : "";
}
