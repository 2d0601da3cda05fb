// Shared by the extension tests: a game folder of their own holding a copy
// of the test library (built with the tests), the runner log collected, and
// the native definitions and packages forgotten afterwards.
#pragma once

#include "Platform/Console.h"
#include "Extension/Extension_Main.h"
#include "Extension/Extension_Native.h"
#include "Fixtures/CaptureConsole.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ExtensionTestSupport {

// The library's file name in the game folder.
inline const char* const kLibrary = "libextension.so";

inline RValue Num(double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return v;
}

inline RValue Str(const char* s)
{
    RValue v;
    ValueMakeString(v, s);
    return v;
}

class GameFolderFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMainThread();
        char pattern[] = "/tmp/lw-extension-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        std::filesystem::copy_file(LW_TEST_EXTENSION_LIBRARY, m_folder + "/" + kLibrary);
        g_Runner.gameFolder = m_folder + "/";
        m_savedConsole = g_runnerConsole;
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        Extension_FreeAll();
        g_runnerConsole = m_savedConsole;
        g_Runner.gameFolder.clear();
        g_RunnerOptions.extensionsWithheld = false;
        std::filesystem::remove_all(m_folder);
    }

    // Defines a function of the library with kinds (0 number, 1 text).
    static int32_t Define(const char* name, const std::vector<int32_t>& kinds, bool textResult = false,
                          const char* library = kLibrary)
    {
        int32_t all[EXTERNAL_MAX_ARGUMENTS] = {};
        for (size_t i = 0; i < kinds.size() && i < EXTERNAL_MAX_ARGUMENTS; ++i) all[i] = kinds[i];
        return DLL_Define(library, name, 0, static_cast<int32_t>(kinds.size()), all, textResult);
    }

    // Calls a definition; its result as text ("real <x>", "text <t>" or
    // "no text"), the values released.
    static std::string Call(int32_t index, std::vector<RValue> arguments)
    {
        RValue result;
        ValueMakeUndefined(result);
        External_Call(index, static_cast<int32_t>(arguments.size()), arguments.data(), &result);
        for (RValue& a : arguments) ValueFree(a);
        std::string text = "real " + std::to_string(result.val);
        if (ValueKind(result) == VALUE_STRING) {
            const char* resultText = result.pString != nullptr ? result.pString->text : nullptr;
            text = resultText != nullptr ? "text " + std::string(resultText) : "no text";
        }
        ValueFree(result);
        return text;
    }

    // The library's record of its last call (through a definition of its own).
    static std::string LastCall()
    {
        return Call(Define("lw_last_call", {}, true), {});
    }
    // How many recorded calls the loaded library has seen.
    static std::string Calls() { return Call(Define("lw_calls", {}), {}); }

    std::string m_folder;
    CaptureConsole m_log;
    tagIConsole* m_savedConsole = nullptr;
};

} // namespace ExtensionTestSupport
