// Built-ins that touch files, called by name with a save folder and a game
// folder of their own (the current folder is the game folder), both consoles
// captured and every buffer and structure released afterwards.
#pragma once

#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "IO/IO_Async.h"
#include "Support/Support_PathWhitelist.h"
#include "Option/Option_RunnerState.h"
#include "Support/DsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// A script argument: a number or a text.
struct Arg : Value {
    Arg(double d) { ValueMakeReal(v, d); }
    // Literal 0 needs this overload: without it, 0 would convert equally well to a double or to a
    // null text pointer, and the call would be ambiguous.
    Arg(int i) { ValueMakeReal(v, i); }
    Arg(const char* text) { ValueMakeString(v, text); }
};

// A derived fixture runs this SetUp before registering its built-ins, and does its own shutdown
// before this TearDown, while the folders still exist.
class FileBuiltinsTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Builtin_FreeAll();
        // The process id keeps test programs running at once apart; tests within one process reuse
        // the same path, so leftovers are removed first.
        m_root = std::filesystem::temp_directory_path() / ("lw-file-builtins-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        // Only the game folder is made here, since it must exist to become the current one; the
        // save folder appears with the first file written there.
        std::filesystem::create_directories(m_root / "game");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "game");
        g_Runner.savePrePend = (m_root / "save").string() + "/";
        g_Runner.gameFolder = (m_root / "game").string() + "/";
    }
    void TearDown() override
    {
        AsyncRequests_Clear();
        BufferAsync_Reset();
        Buffer_FreeAll();
        Builtin_FreeAll();
        PathWhitelist_Write.clear();
        g_error.caught = false;
        g_error.pending = false;
        // The current folder lies inside m_root, so it is left before the tree is removed.
        std::filesystem::current_path(m_previous);
        g_Runner.savePrePend.clear();
        g_Runner.gameFolder.clear();
        std::filesystem::remove_all(m_root);
        DsTest::TearDown();
    }

    Value Call(const char* name, std::vector<Arg> args)
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<RValue> raw;
        // args owns the values and outlives the call below.
        for (Arg& a : args) raw.push_back(a.v);
        Value result;
        Builtin_Call(id, result.v, nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        return result;
    }
    double Number(const char* name, std::vector<Arg> args)
    {
        Value v = Call(name, std::move(args));
        // -999 marks a result that is no number, distinct from the -1 of a failed open.
        return ValueIsNumber(v.v) ? ValueToReal(v.v) : -999;
    }
    std::string String(const char* name, std::vector<Arg> args)
    {
        Value v = Call(name, std::move(args));
        return ValueKind(v.v) == VALUE_STRING ? TextOf(v.v) : "<not a string>";
    }
    // The raised error since the last call (fatal errors are caught while
    // g_error.caught is set).
    static std::string TakeRaised()
    {
        std::string text = g_error.pending ? g_error.pendingText : "";
        g_error.pending = false;
        return text;
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        // Binary mode keeps "\r\n" as two bytes; a missing file reads as "", just like an empty
        // one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes can be read back
        // on return.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // An empty rest gives the folder with its trailing slash, as in ".../save/".
    std::filesystem::path Save(const std::string& rest) const { return m_root / "save" / rest; }
    std::filesystem::path Game(const std::string& rest) const { return m_root / "game" / rest; }

    std::filesystem::path m_root, m_previous;
};
