// The platform-service built-ins registered alone in the routine table, the
// consoles captured, and calls by name with their answers and reports.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/Function_PlatformServices.h"
#include "PlatformServices/PlatformServices_Main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An argument: a real or a text.
struct PlatformArg {
    bool text = false;
    double real = 0;
    std::string string;
    PlatformArg(double d) : real(d) {}
    PlatformArg(int i) : real(i) {}
    PlatformArg(const char* s) : text(true), string(s) {}
    PlatformArg(const std::string& s) : text(true), string(s) {}
};

// One call's answer as text ("undefined", a number, or the string in
// quotes), the runner log and the error report it made.
struct PlatformCall {
    std::string answer, log, error;
};

class PlatformServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_runner = g_runnerConsole;
        m_script = g_scriptConsole;
        g_runnerConsole = &m_log;
        g_scriptConsole = &m_output;
        m_headless = g_headless;
        g_headless = false; // the consoles are read, not printed
        g_error.dialogEnabled = false;
        Error_Init();
        Builtin_FreeAll();
        InitPushFunctions();
        InitKiwaFunctions();
        InitWin8Functions();
        m_log.Take();
    }
    void TearDown() override
    {
        Builtin_FreeAll();
        PlatformServices_Reset();
        Error_Shutdown();
        g_runnerConsole = m_runner;
        g_scriptConsole = m_script;
        g_headless = m_headless;
    }

    // Calls the built-in of that name with the arguments.
    PlatformCall Call(const char* name, const std::vector<PlatformArg>& arguments = {})
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i].text)
                ValueMakeString(args[i], arguments[i].string.c_str());
            else
                ValueMakeReal(args[i], arguments[i].real);
        }
        RValue result;
        ValueMakeUndefined(result);
        g_error.last.clear();
        m_output.Take();
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        PlatformCall call{Text(result), m_log.Take(), g_error.last};
        ValueFree(result);
        for (RValue& a : args) ValueFree(a);
        return call;
    }

    static std::string Text(const RValue& value)
    {
        switch (ValueKind(value)) {
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_STRING: return "\"" + std::string(ValueStringText(value)) + "\"";
        case VALUE_REAL: {
            char text[64];
            std::snprintf(text, sizeof text, "%.10g", value.val);
            return text;
        }
        default: return "kind " + std::to_string(ValueKind(value));
        }
    }

    CaptureConsole m_log, m_output;

private:
    tagIConsole* m_runner = nullptr;
    tagIConsole* m_script = nullptr;
    bool m_headless = false;
};
