// Shared by the data-structure tests: a fixture that captures both consoles
// and releases every structure afterwards, and small text helpers.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/ValueTest.h"
#include "Fixtures/CaptureConsole.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <string>

class DsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_headless = g_headless;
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
        g_headless = m_headless;
        Error_Shutdown();
    }

    CaptureConsole log;    // the runner log
    CaptureConsole output; // the scripts' output, where error reports also go

private:
    tagIConsole* m_runner = nullptr;
    tagIConsole* m_script = nullptr;
    bool m_headless = false;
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
