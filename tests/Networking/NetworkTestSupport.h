// The network built-ins registered alone, the runner log captured, every
// networking event recorded (its result map and a copy of its buffer's
// bytes), and calls by name with their answers and reports. Everything talks
// to 127.0.0.1 on ports the system picks.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/Function_Network.h"
#include "Host_Socket.h"
#include "IO/IO_Async.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Reliable.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"
#include "Platform/Platform_Timing.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace NetworkTest {

struct Arg {
    bool text = false;
    double real = 0;
    std::string string;
    Arg(double d) : real(d) {}
    Arg(int i) : real(i) {}
    Arg(const char* s) : text(true), string(s) {}
    Arg(const std::string& s) : text(true), string(s) {}
};

struct Answer {
    double real = 0;
    std::string text; // a string answer
    std::string error; // the report it made ("" for none)
};

// One networking event as the scripts saw it.
struct Event {
    int type = -1;
    double id = -1, socket = -1, buffer = -1, size = -1, port = -1, succeeded = -1;
    std::string ip;
    std::vector<uint8_t> bytes; // the buffer's payload during the event
    bool bufferExisted = false;
};

inline std::vector<Event> s_events;
// Called at the end of each recorded event (a script's reaction).
inline std::function<void(const Event&)> s_onEvent;

inline double MapReal(CDS_Map* map, const char* key)
{
    RValue k;
    ValueMakeString(k, key);
    const DsMapEntry* e = map->Find(k);
    ValueFree(k);
    return e != nullptr && ValueKind(e->value) == VALUE_REAL ? e->value.val : -1;
}

inline std::string MapText(CDS_Map* map, const char* key)
{
    RValue k;
    ValueMakeString(k, key);
    const DsMapEntry* e = map->Find(k);
    ValueFree(k);
    return e != nullptr && ValueKind(e->value) == VALUE_STRING ? ValueStringText(e->value) : "";
}

inline void RecordEvent()
{
    CDS_Map* map = DsMap_Get(AsyncRequests_AsyncLoad());
    ASSERT_NE(map, nullptr) << "async_load names no map during the event";
    Event e;
    e.type = int(MapReal(map, "type"));
    e.id = MapReal(map, "id");
    e.socket = MapReal(map, "socket");
    e.buffer = MapReal(map, "buffer");
    e.size = MapReal(map, "size");
    e.port = MapReal(map, "port");
    e.succeeded = MapReal(map, "succeeded");
    e.ip = MapText(map, "ip");
    if (const IBuffer* b = Buffer_ByIndex(int32_t(e.buffer)); b != nullptr && e.type == NETWORK_EVENT_DATA) {
        e.bufferExisted = true;
        e.bytes.assign(b->m_pData, b->m_pData + b->m_Size);
    }
    s_events.push_back(e);
    if (s_onEvent) s_onEvent(s_events.back());
}

class NetworkTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_runner = g_runnerConsole;
        m_script = g_scriptConsole;
        g_runnerConsole = &m_log;
        g_scriptConsole = &m_output;
        m_headless = g_headless;
        g_headless = false;
        g_error.dialogEnabled = false;
        Error_Init();
        Builtin_FreeAll();
        Network_Init();
        g_network.performEvent = RecordEvent;
        s_events.clear();
        s_onEvent = nullptr;
    }
    void TearDown() override
    {
        Network_Reset();
        g_network.clock = Timing_Microseconds;
        Builtin_FreeAll();
        Buffer_FreeAll();
        Error_Shutdown();
        g_runnerConsole = m_runner;
        g_scriptConsole = m_script;
        g_headless = m_headless;
        s_onEvent = nullptr;
    }

    Answer Call(const char* name, const std::vector<Arg>& arguments)
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i].text) ValueMakeString(args[i], arguments[i].string.c_str());
            else ValueMakeReal(args[i], arguments[i].real);
        }
        RValue result;
        ValueMakeUndefined(result);
        g_error.last.clear();
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        Answer answer;
        if (ValueKind(result) == VALUE_REAL) answer.real = result.val;
        if (ValueKind(result) == VALUE_STRING) answer.text = ValueStringText(result);
        answer.error = g_error.last;
        ValueFree(result);
        for (RValue& a : args) ValueFree(a);
        return answer;
    }
    int Int(const char* name, const std::vector<Arg>& arguments) { return int(Call(name, arguments).real); }

    // A buffer holding the bytes; its index.
    static int Bytes(const std::vector<uint8_t>& bytes)
    {
        const int index = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
        if (!bytes.empty()) std::memcpy(Buffer_ByIndex(index)->m_pData, bytes.data(), bytes.size());
        return index;
    }
    static int Text(const std::string& text) { return Bytes(std::vector<uint8_t>(text.begin(), text.end())); }

    // Polls (one step each) until the condition holds, for at most `steps`
    // steps or two seconds; the condition's last answer.
    static bool PollUntil(const std::function<bool()>& condition, int steps = 2000)
    {
        const int64_t end = Timing_Microseconds() + 2000000;
        for (int i = 0; i < steps && Timing_Microseconds() < end; ++i) {
            if (condition()) return true;
            Network_Poll();
            HostSocketWatch idle;
            Host_SocketWait(&idle, 0, 1);
        }
        return condition();
    }
    static size_t CountOf(int type)
    {
        size_t n = 0;
        for (const Event& e : s_events) n += e.type == type;
        return n;
    }

    // A TCP server (handshake, or raw) on a port the system picks; its index.
    int Server(bool raw = false, int maximum = 8, int type = SOCKET_TCP)
    {
        return Int(raw ? "network_create_server_raw" : "network_create_server", {type, 0, maximum});
    }
    static int PortOf(int serverIndex) { return g_network.entries[serverIndex].serverRecord->listener->port; }
    static kwSocket* SocketAt(int index) { return g_network.entries[index].socketRecord; }

    CaptureConsole m_log, m_output;

private:
    tagIConsole* m_runner = nullptr;
    tagIConsole* m_script = nullptr;
    bool m_headless = false;
};

// Bytes of a framed packet around the payload.
inline std::vector<uint8_t> Framed(const std::string& payload)
{
    std::vector<uint8_t> bytes(12 + payload.size());
    Network_WriteWord(bytes.data(), FRAME_MAGIC);
    Network_WriteWord(bytes.data() + 4, 12);
    Network_WriteWord(bytes.data() + 8, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + 12);
    return bytes;
}

// True when the process may open `wanted` descriptors (the soft limit
// raised as far as the hard one allows).
inline bool AllowDescriptors(rlim_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur >= wanted;
}

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace NetworkTest
