// Steam started in the test's own process over the fake client library
// (a copy beside the program, where a game ships it): the library scripted
// and its calls read back, the Steam built-ins called by name, and the Steam events
// of each step read as text.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/Function_Steam.h"
#include "IO/IO_Async.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// An argument: a real, a text, or a 64-bit integer.
struct SteamArg {
    enum Kind { REAL, TEXT, INT64 } kind = REAL;
    double real = 0;
    std::string text;
    int64_t i64 = 0;
    SteamArg(double d) : real(d) {}
    SteamArg(int i) : real(i) {}
    SteamArg(const char* s) : kind(TEXT), text(s) {}
    SteamArg(const std::string& s) : kind(TEXT), text(s) {}
    static SteamArg Int64(int64_t v)
    {
        SteamArg a(0);
        a.kind = INT64;
        a.i64 = v;
        return a;
    }
};

class SteamTest : public ::testing::Test {
protected:
    using SetFunction = void (*)(const char*, const char*);
    using TakeLogFunction = const char* (*)();
    using RaiseFunction = void (*)(int32_t, const void*, int32_t);
    using ResetFunction = void (*)();

    void SetUp() override
    {
        m_root = (std::filesystem::temp_directory_path() / ("lw-steam-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root + "/save");
        std::filesystem::create_directories(m_root + "/game");
        g_Runner.programPath = m_root + "/game/loomwright-runner";
        g_Runner.savePrePend = m_root + "/save/";
        g_Runner.gameFolder = m_root + "/game/";
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
        g_error.dialogEnabled = false;
        Error_Init();
        // The library beside the program; the test holds it too, so its
        // settings outlive Steam's own unloading.
        const std::string library = m_root + "/game/libsteam_api.so";
        std::filesystem::copy_file(LW_FAKE_STEAM_LIBRARY, library);
        m_library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_set = reinterpret_cast<SetFunction>(dlsym(m_library, "FakeSteam_Set"));
        m_takeLog = reinterpret_cast<TakeLogFunction>(dlsym(m_library, "FakeSteam_TakeLog"));
        m_raise = reinterpret_cast<RaiseFunction>(dlsym(m_library, "FakeSteam_Raise"));
        m_reset = reinterpret_cast<ResetFunction>(dlsym(m_library, "FakeSteam_Reset"));
        ASSERT_TRUE(m_set && m_takeLog && m_raise && m_reset);
        m_reset();
    }
    void TearDown() override
    {
        Steam_Shutdown();
        g_steam = SteamState{};
        g_GameHeader.steamAppId = 0;
        AsyncRequests_Clear();
        Builtin_FreeAll();
        if (m_reset) m_reset();
        if (m_library) dlclose(m_library);
        Error_Shutdown();
        g_runnerConsole = m_saved;
        g_Runner.programPath.clear();
        g_Runner.savePrePend.clear();
        g_Runner.gameFolder.clear();
        std::filesystem::remove_all(m_root);
    }

    // Starts Steam with the app id, as the registration of the Steam group does.
    void Start(int32_t appId = 480)
    {
        g_GameHeader.steamAppId = appId;
        Builtin_FreeAll();
        InitSteamFunctions();
    }
    void Set(const std::string& key, const std::string& value) { m_set(key.c_str(), value.c_str()); }
    std::string FakeLog() { return m_takeLog(); }
    template <class T>
    void Raise(int32_t id, const T& data)
    {
        m_raise(id, &data, sizeof data);
    }
    std::string Log() { return m_log.Take(); }

    // Calls the built-in; its answer as text.
    std::string Call(const char* name, const std::vector<SteamArg>& arguments = {})
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            const SteamArg& a = arguments[i];
            if (a.kind == SteamArg::TEXT)
                ValueMakeString(args[i], a.text.c_str());
            else if (a.kind == SteamArg::INT64)
                ValueMakeInt64(args[i], a.i64);
            else
                ValueMakeReal(args[i], a.real);
        }
        RValue result;
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        const std::string text = Text(result);
        ValueFree(result);
        for (RValue& a : args) ValueFree(a);
        return text;
    }

    static std::string Text(const RValue& value)
    {
        char text[64];
        switch (ValueKind(value)) {
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_STRING: return "\"" + std::string(ValueStringText(value)) + "\"";
        case VALUE_INT64: return "i64 " + std::to_string(value.v64);
        case VALUE_REAL: std::snprintf(text, sizeof text, "%.10g", value.val); return text;
        default: return "kind " + std::to_string(ValueKind(value));
        }
    }

    // A map's entries as "key=value" lines in key order; nested lists of maps
    // as "[...]" of their maps.
    static std::string MapText(int32_t index)
    {
        const CDS_Map* map = DsMap_Get(index);
        if (map == nullptr) return "no map";
        std::vector<std::string> lines;
        map->ForEachEntry([&lines](DsMapEntry& e) {
            std::string value = Text(e.value);
            if (e.value.kind & VALUE_MARK_LIST) {
                value = "[";
                if (const CDS_List* list = g_DsListPool.Get(int32_t(e.value.val)))
                    for (int32_t i = 0; i < list->Size(); ++i) {
                        const RValue* item = list->GetItem(i);
                        value += (item->kind & VALUE_MARK_MAP) ? "{" + MapText(int32_t(item->val)) + "}" : Text(*item);
                    }
                value += "]";
            }
            lines.push_back(std::string(ValueStringText(e.key)) + "=" + value);
        });
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
        return text;
    }

    // One step's Steam work: the library's callbacks and the stats store,
    // then the asynchronous phase; the maps of the events it raised.
    std::vector<std::string> Step()
    {
        Steam_Process();
        s_events.clear();
        AsyncRequests_Process([](int32_t event) {
            s_events.push_back(std::to_string(event) + ": " + MapText(AsyncRequests_AsyncLoad()));
        });
        return s_events;
    }

    std::string m_root;
    CaptureConsole m_log;

private:
    static inline std::vector<std::string> s_events;
    tagIConsole* m_saved = nullptr;
    void* m_library = nullptr;
    SetFunction m_set = nullptr;
    TakeLogFunction m_takeLog = nullptr;
    RaiseFunction m_raise = nullptr;
    ResetFunction m_reset = nullptr;
};
