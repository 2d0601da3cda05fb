// A debugger on 127.0.0.1 drives a running loomwright-runner: it reads the
// game structure while the runner waits for it, starts the game, stops it
// at a breakpoint in assembled bytecode, steps over a script call, reads the
// stopped packet with its locals and call stack, edits a ds_map, evaluates
// watches, resumes and leaves while the game goes on.
#include "Code/Code_Main.h"
#include "Code/VM_Buffer.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Profiler.h"
#include "Fixtures/CaptureConsole.h"
#include "Runner/BytecodeGame.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace DebuggerLinkTests {

const char* const kCode = R"(
.code room_create
    call.i ds_map_create 0
    pop.v.v global.map
    push.i 1
    conv.i.v
    push.s "k"
    conv.s.v
    push.v global.map
    call.i ds_map_add 3
    popz.v
    push.i 16
    conv.i.v
    push.i 32
    conv.i.v
    call.i surface_create 2
    pop.v.v global.surf
    exit.i
.code obj_step
    push.i 7
    conv.i.v
    call.i scr_add 1
    popz.v
    exit.i
.code scr_add args=1 locals=1
    push.d 2.5
    conv.d.v
    pop.v.v local.tmp
    push.v local.tmp
    ret.v
.code watch_good
    push.d 2.5
    conv.d.v
    ret.v
.code watch_call
    push.i 1
    conv.i.v
    call.i scr_add 1
    ret.v
.code watch_bad
    push.s "k"
    conv.s.v
    push.d 1
    conv.d.v
    sub.v.v
    ret.v
)";

// The offsets of an entry's instructions, in order.
std::vector<int32_t> Starts(const std::vector<uint8_t>& code)
{
    std::vector<int32_t> starts;
    for (size_t at = 0; at + 4 <= code.size();) {
        uint32_t word;
        std::memcpy(&word, code.data() + at, 4);
        starts.push_back(static_cast<int32_t>(at));
        at += VM_InstructionLength(word);
    }
    return starts;
}

// Little-endian items of a request.
class Request {
public:
    explicit Request(uint32_t command) { U32(DEBUG_MAGIC), U32(44), U32(0), U32(command); }
    Request& U32(uint32_t v) { return Put(&v, 4); }
    Request& S32(int32_t v) { return Put(&v, 4); }
    Request& U64(uint64_t v) { return Put(&v, 8); }
    Request& F64(double v) { return Put(&v, 8); }
    Request& String(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size() + 1));
        return Put(text.c_str(), text.size() + 1);
    }
    Request& Bytes(const std::vector<uint8_t>& bytes)
    {
        U32(static_cast<uint32_t>(bytes.size()));
        return Put(bytes.data(), bytes.size());
    }
    std::vector<uint8_t> Finished() const
    {
        std::vector<uint8_t> bytes = m_bytes;
        const auto size = static_cast<uint32_t>(bytes.size());
        std::memcpy(bytes.data() + 8, &size, 4);
        return bytes;
    }

private:
    Request& Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

// Reads a reply's items; any read past its end fails the test.
class Reply {
public:
    explicit Reply(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint32_t U32() { return Take<uint32_t>(); }
    int32_t S32() { return Take<int32_t>(); }
    uint64_t U64() { return Take<uint64_t>(); }
    float F32() { return Take<float>(); }
    double F64() { return Take<double>(); }
    std::string String()
    {
        const uint32_t n = U32();
        if (n == 0 || m_at + n > m_bytes.size()) {
            ADD_FAILURE() << "a string of " << n << " bytes at " << m_at;
            m_at = m_bytes.size();
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), n - 1);
        EXPECT_EQ(m_bytes[m_at + n - 1], 0) << "strings end with a zero";
        m_at += n;
        return text;
    }
    std::vector<uint8_t> ByteArray()
    {
        const uint32_t n = U32();
        const size_t padded = (n + 3) / 4 * 4;
        if (m_at + padded > m_bytes.size()) {
            ADD_FAILURE() << "a byte array of " << n;
            m_at = m_bytes.size();
            return {};
        }
        std::vector<uint8_t> bytes(m_bytes.begin() + static_cast<ptrdiff_t>(m_at),
                                   m_bytes.begin() + static_cast<ptrdiff_t>(m_at + n));
        for (size_t i = m_at + n; i < m_at + padded; ++i) EXPECT_EQ(m_bytes[i], 0) << "padding";
        m_at += padded;
        return bytes;
    }
    // A value as text: "real 2.5", "string k", "int32 3", "array", "undefined" ...
    std::string Value()
    {
        const uint32_t kind = U32() & 0x0FFFFFFF;
        switch (kind) {
        case 0: return "real " + Number(F64());
        case 13: return "bool " + Number(F64());
        case 1: return "string " + String();
        case 2: U64(); return "array";
        case 3: U64(); return "pointer";
        case 6: U64(); return "object";
        case 7: return "int32 " + std::to_string(S32());
        case 10: return "int64 " + std::to_string(U64());
        default: return "kind " + std::to_string(kind);
        }
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    static std::string Number(double d)
    {
        std::string text = std::to_string(d);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }
    template <class T>
    T Take()
    {
        T value{};
        if (m_at + sizeof(T) > m_bytes.size()) {
            ADD_FAILURE() << "read past the reply's " << m_bytes.size() << " bytes";
            return value;
        }
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};

// The test's debugger: one TCP connection with bounded waits.
class Client {
public:
    ~Client() { Close(); }
    bool Connect(int32_t port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return m_socket >= 0 && connect(m_socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    bool Handshake()
    {
        std::vector<uint8_t> greeting;
        if (!Read(18, greeting) || std::memcmp(greeting.data(), DEBUG_GREETING, 18) != 0) return false;
        const uint32_t answer[4] = {DEBUG_ANSWER_WORD_1, DEBUG_ANSWER_WORD_2, 16, 0};
        Send(answer, sizeof answer);
        std::vector<uint8_t> confirmation;
        if (!Read(12, confirmation)) return false;
        uint32_t words[3];
        std::memcpy(words, confirmation.data(), 12);
        return words[0] == DEBUG_CONFIRM_WORD_1 && words[1] == DEBUG_CONFIRM_WORD_2 && words[2] == 12;
    }
    void Send(const void* bytes, size_t count) { ASSERT_EQ(send(m_socket, bytes, count, MSG_NOSIGNAL), ssize_t(count)); }
    // What the system takes of the bytes without waiting; -1 when the
    // connection is gone or full.
    ssize_t SendSome(const void* bytes, size_t count) { return send(m_socket, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT); }
    void Send(const Request& request)
    {
        const std::vector<uint8_t> bytes = request.Finished();
        Send(bytes.data(), bytes.size());
    }
    // One reply: its envelope checked (magic, size, command), the body returned.
    Reply Ask(const Request& request, uint32_t command)
    {
        Send(request);
        return Answer(command);
    }
    Reply Answer(uint32_t command)
    {
        std::vector<uint8_t> header;
        if (!Read(12, header)) {
            ADD_FAILURE() << "no reply to command " << command;
            return Reply({});
        }
        uint32_t words[3];
        std::memcpy(words, header.data(), 12);
        EXPECT_EQ(words[0], DEBUG_MAGIC);
        EXPECT_EQ(words[2], command);
        std::vector<uint8_t> body;
        if (words[1] < 12 || !Read(words[1] - 12, body)) ADD_FAILURE() << "a reply of " << words[1] << " bytes";
        return Reply(body);
    }
    // Whether the runner sent anything within `milliseconds`.
    bool Quiet(int milliseconds)
    {
        pollfd wait = {m_socket, POLLIN, 0};
        return poll(&wait, 1, milliseconds) == 0;
    }
    // Whether the runner closed the connection (within 20 seconds).
    bool Closed()
    {
        uint8_t byte;
        for (;;) {
            pollfd wait = {m_socket, POLLIN, 0};
            if (poll(&wait, 1, 20000) <= 0) return false;
            const ssize_t n = recv(m_socket, &byte, 1, 0);
            if (n <= 0) return true;
        }
    }
    void Close()
    {
        if (m_socket >= 0) close(m_socket);
        m_socket = -1;
    }

    bool Read(size_t count, std::vector<uint8_t>& into)
    {
        into.resize(count);
        size_t got = 0;
        while (got < count) {
            pollfd wait = {m_socket, POLLIN, 0};
            if (poll(&wait, 1, 20000) <= 0) return false;
            const ssize_t n = recv(m_socket, into.data() + got, count - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_socket = -1;
};

// The runner, ended with SIGTERM at the end of the test.
struct RunningRunner {
    pid_t pid = -1;
    ~RunningRunner()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (!WaitUntil([&] { return !ProcessRunning(pid); }, 20000)) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

int32_t PortFromLog(const std::string& log)
{
    const std::string mark = "Debugger listening on 127.0.0.1:";
    const size_t at = log.find(mark);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + mark.size());
}

struct Structure {
    std::map<std::string, std::vector<uint8_t>> code; // by name
    std::map<std::string, uint64_t> handles;          // of events and scripts, by code name
    std::vector<std::string> builtins, builtinVariables;
    std::vector<std::string> globals; // "position name"
};

// Reads the whole game-structure reply.
Structure ReadStructure(Reply& r)
{
    Structure s;
    EXPECT_EQ(r.U32(), 0x5645525Fu);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x434F4445u);
    const uint32_t units = r.U32();
    for (uint32_t i = 0; i < units; ++i) {
        EXPECT_EQ(r.U32(), i);
        const std::string name = r.String();
        s.code[name] = r.ByteArray();
    }
    EXPECT_EQ(r.U32(), 0x4F424A5Fu);
    const uint32_t objects = r.U32();
    for (uint32_t i = 0; i < objects; ++i) {
        r.U32(), r.U32(), r.U32(), r.U32(), r.U32(), r.U32();
        EXPECT_EQ(r.String(), "obj_main");
        for (int type = 0; type < 11; ++type) {
            const uint32_t events = r.U32();
            for (uint32_t e = 0; e < events; ++e) {
                r.U32(), r.U32();
                const uint64_t handle = r.U64();
                s.handles[r.String()] = handle;
            }
        }
    }
    EXPECT_EQ(r.U32(), 0x53435254u);
    const uint32_t scripts = r.U32();
    for (uint32_t i = 0; i < scripts; ++i) {
        const auto codeIndex = static_cast<int32_t>(r.U32());
        const uint64_t handle = codeIndex >= 0 ? r.U64() : 0;
        s.handles[r.String()] = handle;
    }
    EXPECT_EQ(r.U32(), 0x46554E43u);
    for (uint32_t n = r.U32(); n > 0; --n) s.builtins.push_back(r.String());
    for (uint32_t n = r.U32(); n > 0; --n) s.builtinVariables.push_back(r.String());
    for (uint32_t n = r.U32(); n > 0; --n) {
        const int32_t j = r.S32();
        s.globals.push_back(std::to_string(j) + " " + r.String());
    }
    for (uint32_t n = r.U32(); n > 0; --n) r.S32(), r.String();
    for (uint32_t groups = r.U32(); groups > 0; --groups) {
        r.String();
        for (uint32_t n = r.U32(); n > 0; --n) r.S32(), r.String();
    }
    r.U64();
    for (uint32_t n = r.U32(); n > 0; --n) r.String();
    EXPECT_EQ(r.U32(), 0x43434F44u);
    const uint32_t rooms = r.U32();
    EXPECT_EQ(rooms, 1u);
    for (uint32_t i = 0; i < rooms; ++i) {
        EXPECT_EQ(r.String(), "room_main");
        if (r.U32() != 0xFFFFFFFFu) r.U64();
        for (uint32_t n = r.U32(); n > 0; --n) r.U32(), r.U64(), r.String(), r.U32();
    }
    EXPECT_EQ(r.U32(), 0x544D4C4Eu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd()) << r.Left() << " bytes left";
    return s;
}

struct Stopped {
    uint64_t handle = 0;
    uint32_t pc = 0;
    uint32_t self = 0;
    std::vector<std::string> locals; // "id value"
    std::vector<std::string> arguments;
    struct Frame {
        uint64_t handle;
        uint32_t returnPc;
        uint32_t self;
    };
    std::vector<Frame> frames;
    std::vector<std::string> globals; // "slot value"
    int32_t applicationSurface = -1;  // of the surfaces block
    std::vector<uint32_t> surfaces;   // the surfaces block's ids
    std::string output;
    std::string error;
};

std::vector<std::string> ReadLocals(Reply& r)
{
    std::vector<std::string> locals;
    for (uint32_t n = r.U32(); n > 0; --n) {
        const int32_t id = r.S32();
        locals.push_back(std::to_string(id) + " " + r.Value());
    }
    return locals;
}

// The profiler's block of a status reply or stopped packet.
struct Profile {
    struct Node {
        uint32_t key; // kind x 100000 + id
        uint32_t calls;
        int32_t firstChild, nextSibling;
    };
    int32_t frames = 0;
    float frameMs = 0;
    std::vector<Node> nodes;
    int32_t sampledFrames = 0;

    // The node of a key whose parent has the parent key; -1 when none.
    int32_t Find(uint32_t key, uint32_t parentKey) const
    {
        for (size_t parent = 0; parent < nodes.size(); ++parent) {
            if (nodes[parent].key != parentKey) continue;
            for (int32_t child = nodes[parent].firstChild; child > 0 && size_t(child) < nodes.size();
                 child = nodes[child].nextSibling)
                if (nodes[child].key == key) return child;
        }
        return -1;
    }
};

constexpr uint32_t kDoAStepKey = 6 * 100000 + 21;

// Reads the block, checking that its totals and its tree hold together and
// that the samples cover every frame it counts.
Profile ReadProfile(Reply& r)
{
    Profile p;
    p.frames = r.S32();
    if (p.frames == 0) return p;
    p.frameMs = r.F32();
    const float stepMs = r.F32(), wallMs = r.F32();
    EXPECT_GT(p.frameMs, 0.0f);
    EXPECT_GE(p.frameMs, stepMs) << "the step lies inside its frame";
    EXPECT_GE(wallMs, 0.0f);
    const int32_t count = r.S32();
    for (int32_t i = 0; i < count && count > 1; ++i) {
        Profile::Node node{r.U32(), r.U32(), 0, 0};
        r.U32(); // total time
        node.firstChild = r.S32();
        node.nextSibling = r.S32();
        EXPECT_TRUE(node.firstChild == -1 || (node.firstChild > i && node.firstChild < count)) << i;
        EXPECT_TRUE(node.nextSibling == -1 || (node.nextSibling > i && node.nextSibling < count)) << i;
        p.nodes.push_back(node);
    }
    if (!p.nodes.empty()) {
        EXPECT_EQ(p.nodes[0].key, 0u) << "the root first";
    }
    EXPECT_EQ(r.U32(), 1u) << "samples are kept for the debugger";
    for (; p.sampledFrames < p.frames; ++p.sampledFrames) {
        r.U32(), r.U32();
        const uint32_t nodes = r.U32();
        if (nodes > 1)
            for (uint32_t n = 0; n < nodes * 3; ++n) r.U32();
    }
    return p;
}

// Command 11 while paused, with locals and the call stack unless other
// flags are given.
Stopped AskStopped(Client& client, uint32_t flags = 0x10 | 0x40)
{
    Reply r = client.Ask(Request(11).U32(flags), 11);
    Stopped s;
    EXPECT_EQ(r.U32(), 1u) << "paused";
    r.U32();
    EXPECT_EQ(r.U64(), 0u);
    s.handle = r.U64();
    s.pc = r.U32();
    s.self = r.U32();
    r.U32();
    s.locals = ReadLocals(r);
    EXPECT_EQ(r.U32(), 0u) << "no built-ins asked for";
    if ((flags & 0x40) != 0) {
        for (uint32_t n = r.U32(); n > 0; --n) s.arguments.push_back(r.Value());
        for (uint32_t n = r.U32(); n > 0; --n) {
            Stopped::Frame f;
            f.handle = r.U64();
            f.returnPc = r.U32();
            f.self = r.U32();
            r.U32();
            for (uint32_t a = r.U32(); a > 0; --a) r.Value();
            ReadLocals(r);
            s.frames.push_back(f);
        }
    } else {
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no call stack asked for";
    }
    s.globals = ReadLocals(r);
    s.output = r.String();
    for (int i = 0; i < 6; ++i) r.U32();
    EXPECT_EQ(r.U32(), 0u) << "no instance list";
    EXPECT_EQ(r.U32(), 0u) << "no graphics state";
    if ((flags & 0x04) != 0) {
        EXPECT_GT(r.S32(), 0) << "texture slots";
        s.applicationSurface = r.S32();
        for (uint32_t n = r.U32(); n > 0; --n) s.surfaces.push_back(r.U32());
    } else {
        EXPECT_EQ(r.U32(), 0u) << "no surfaces block";
    }
    s.error = r.String();
    EXPECT_TRUE(r.AtEnd()) << r.Left() << " bytes left";
    return s;
}

// Asks the status until the game is paused (true) or 20 seconds passed.
// A status reply: whether the game is paused, and the profiler's block.
struct Status {
    bool paused = false;
    Profile profile;
};

Status AskStatus(Client& client, int32_t flags)
{
    Reply r = client.Ask(Request(1).U32(77).S32(flags), 1);
    Status status;
    status.paused = r.U32() == 1;
    EXPECT_EQ(r.U32(), 77u) << "the echo";
    r.S32(), r.U32(), r.U64();
    r.String();
    status.profile = ReadProfile(r);
    EXPECT_TRUE(r.AtEnd()) << r.Left() << " bytes left";
    return status;
}

bool WaitPaused(Client& client, bool paused)
{
    for (int i = 0; i < 2000; ++i) {
        if (AskStatus(client, 0).paused == paused) return true;
        usleep(10000);
    }
    return false;
}

void SetBreakpoint(Client& client, uint64_t address, bool set)
{
    client.Send(Request(9).U32(1).U64(address).U32(set ? 1 : 0));
}

// The game of kCode: one instance whose step event calls a script.
BytecodeGame::Game SteppingGame(DataFile::Assembler& assembler)
{
    BytecodeGame::Game game;
    game.code = std::string(".builtin argument0\n") + kCode;
    game.roomCreation = "room_create";
    game.scripts = {"scr_add"};
    EXPECT_TRUE(assembler.Assemble(game.code)) << assembler.Error();
    DataFile::ObjectSpec object;
    object.name = "obj_main";
    object.events = {{3, 0, assembler.CodeIndex("obj_step")}};
    game.objects = {object};
    game.instances = {{10, 10, 0, 100001}};
    return game;
}

TEST(DebuggerLink, ADebuggerStopsStepsInspectsAndEditsARunningGameAndLeavesItRunning)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    DataFile::Assembler assembler;
    const BytecodeGame::Game game = SteppingGame(assembler);
    // The code as the runner holds it once its names are resolved (of the
    // entries that call no built-in, whose ids differ between programs).
    std::map<std::string, std::vector<uint8_t>> resolved;
    {
        BytecodeGame::InProcess loaded(game);
        ASSERT_TRUE(loaded.Loaded()) << DataFile_DamageReason();
        for (const char* name : {"obj_step", "scr_add", "watch_good", "watch_call", "watch_bad"}) {
            const VMBuffer* code = Code_Entry(loaded.Assembler().CodeIndex(name))->bytecode;
            resolved[name].assign(code->code, code->code + code->size);
        }
    }
    const DataFile::Writer writer = BytecodeGame::Build(game, assembler);
    ASSERT_TRUE(writer.WriteFile(folder.File("game.win")));
    ASSERT_TRUE(DataFile::WriteBytes(folder.File("game.kwdebug"), assembler.DebugFile()));
    const std::string log = folder.File("runner.txt");

    RunningRunner runner;
    runner.pid = StartProgram(RunnerProgramPath(),
                              {"-debugger", "0", "-debuggerwait", "-debugoutput", log, "-game", folder.File("game.win")},
                              folder.Path(), folder.File("out.txt"), folder.File("err.txt"));
    int32_t port = -1;
    ASSERT_TRUE(WaitUntil([&] { return (port = PortFromLog(BytecodeGame::ReadText(log))) > 0; }, 30000))
        << BytecodeGame::ReadText(log) << BytecodeGame::ReadText(folder.File("err.txt"));
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(log).find("...Waiting for debugger to connect...\n") !=
                                       std::string::npos; },
                          30000))
        << BytecodeGame::ReadText(log);
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());

    // The structure, read while the first room is held back.
    Reply structure = client.Ask(Request(2), 2);
    const Structure s = ReadStructure(structure);
    EXPECT_EQ(s.code.count("room_create"), 1u);
    for (const char* name : {"obj_step", "scr_add"})
        EXPECT_EQ(s.code.at(name), resolved.at(name)) << name << ": the code as the runner holds it";
    EXPECT_EQ(s.globals, (std::vector<std::string>{"0 map", "1 surf"}));
    EXPECT_NE(std::find(s.builtins.begin(), s.builtins.end(), "ds_map_create"), s.builtins.end());
    EXPECT_NE(std::find(s.builtinVariables.begin(), s.builtinVariables.end(), "argument0"), s.builtinVariables.end());
    ASSERT_EQ(s.handles.count("obj_step"), 1u);
    ASSERT_EQ(s.handles.count("scr_add"), 1u);
    const uint64_t step = s.handles.at("obj_step"), script = s.handles.at("scr_add");
    const std::vector<int32_t> stepAt = Starts(assembler.Bytecode("obj_step"));
    const std::vector<int32_t> scriptAt = Starts(assembler.Bytecode("scr_add"));
    ASSERT_EQ(stepAt.size(), 5u);
    ASSERT_EQ(scriptAt.size(), 5u);

    // A second debugger is refused while one is connected.
    Client second;
    ASSERT_TRUE(second.Connect(port));
    std::vector<uint8_t> refusal;
    EXPECT_TRUE(second.Read(6, refusal));
    EXPECT_EQ(std::string(refusal.begin(), refusal.end()), DEBUG_REFUSAL);

    // A breakpoint on the line that calls the script, then the game runs.
    SetBreakpoint(client, step + stepAt[2], true);
    SetBreakpoint(client, step + 2, true); // inside an instruction: refused
    client.Send(Request(4));
    ASSERT_TRUE(WaitPaused(client, true));
    Stopped stop = AskStopped(client);
    EXPECT_EQ(stop.handle, step);
    EXPECT_EQ(stop.pc, static_cast<uint32_t>(stepAt[2]));
    EXPECT_EQ(stop.self, 100001u);
    EXPECT_TRUE(stop.frames.empty());

    // Step into the script, then out of it to the caller's next line.
    client.Send(Request(6).U32(0));
    ASSERT_TRUE(WaitPaused(client, true));
    stop = AskStopped(client);
    EXPECT_EQ(stop.handle, script) << "stepped into the script";
    EXPECT_EQ(stop.pc, static_cast<uint32_t>(scriptAt[0]));
    EXPECT_EQ(stop.frames.size(), 1u);
    client.Send(Request(6).U32(2));
    ASSERT_TRUE(WaitPaused(client, true));
    stop = AskStopped(client);
    EXPECT_EQ(stop.handle, step) << "stepped out to the caller";
    EXPECT_EQ(stop.pc, static_cast<uint32_t>(stepAt[3]));

    // The next step stops at the call again; a step over it stops at the
    // caller's next line, not inside the script.
    client.Send(Request(4));
    ASSERT_TRUE(WaitPaused(client, true));
    EXPECT_EQ(AskStopped(client).pc, static_cast<uint32_t>(stepAt[2]));
    SetBreakpoint(client, step + stepAt[2], false);
    client.Send(Request(6).U32(1));
    ASSERT_TRUE(WaitPaused(client, true));
    stop = AskStopped(client);
    EXPECT_EQ(stop.handle, step) << "not inside the script";
    EXPECT_EQ(stop.pc, static_cast<uint32_t>(stepAt[3]));

    // A breakpoint inside the script: its local and the caller's frame.
    SetBreakpoint(client, script + scriptAt[3], true);
    client.Send(Request(4));
    ASSERT_TRUE(WaitPaused(client, true));
    stop = AskStopped(client);
    EXPECT_EQ(stop.handle, script);
    EXPECT_EQ(stop.pc, static_cast<uint32_t>(scriptAt[3]));
    EXPECT_EQ(stop.locals, std::vector<std::string>{"200000 real 2.5"});
    EXPECT_EQ(stop.arguments, std::vector<std::string>{"real 7"});
    ASSERT_EQ(stop.frames.size(), 1u);
    EXPECT_EQ(stop.frames[0].handle, step);
    EXPECT_EQ(stop.frames[0].returnPc, static_cast<uint32_t>(stepAt[3]));
    EXPECT_EQ(stop.frames[0].self, 100001u);

    // The map the room made, edited and read back.
    Reply edit = client.Ask(Request(17).U32(1).U32(0).U32(0).U32(0).U32(0).F64(42), 17);
    EXPECT_EQ(edit.U32(), 1u);
    EXPECT_TRUE(edit.AtEnd());
    Reply map = client.Ask(Request(13).U32(1).U32(1).U32(0).U32(0xFFFFFFFFu), 13);
    EXPECT_EQ(map.U32(), 1u);
    EXPECT_EQ(map.U32(), 1u);
    EXPECT_EQ(map.U32(), 0u);
    EXPECT_EQ(map.U32(), 0u) << "a negative start is sent as 0";
    EXPECT_EQ(map.U32(), 1u) << "the map's size";
    EXPECT_EQ(map.U32(), 1u) << "entries sent";
    EXPECT_EQ(map.Value(), "string k");
    EXPECT_EQ(map.Value(), "real 42");
    EXPECT_TRUE(map.AtEnd());
    Reply missing = client.Ask(Request(17).U32(1).U32(5).U32(0).U32(0).U32(0).F64(1), 17);
    EXPECT_EQ(missing.U32(), 0u) << "no map 5";

    // The globals: the map's index and the surface's id, which the surfaces
    // block lists; the surface's pixels.
    const Stopped withGlobals = AskStopped(client, 0x08 | 0x04);
    const std::vector<std::string>& globals = withGlobals.globals;
    ASSERT_EQ(globals.size(), 2u);
    EXPECT_EQ(globals[0], "0 real 0") << "global.map";
    const std::string surface = globals[1].substr(globals[1].rfind(' ') + 1);
    // In the table's order, ascending: the application surface and the game's.
    std::vector<uint32_t> expectedSurfaces{static_cast<uint32_t>(withGlobals.applicationSurface),
                                           static_cast<uint32_t>(std::stoul(surface))};
    std::sort(expectedSurfaces.begin(), expectedSurfaces.end());
    EXPECT_EQ(withGlobals.surfaces, expectedSurfaces);
    Reply pixels = client.Ask(Request(18).S32(2).U32(std::stoul(surface)).U32(0).U32(99999).U32(1), 18);
    EXPECT_EQ(pixels.U32(), 2u);
    pixels.S32();
    EXPECT_EQ(pixels.S32(), std::stoi(surface));
    EXPECT_EQ(pixels.U32(), 32u);
    EXPECT_EQ(pixels.U32(), 16u);
    EXPECT_EQ(pixels.U32(), 32u * 16u * 4u);
    for (int i = 0; i < 32 * 16; ++i) pixels.U32();
    EXPECT_EQ(pixels.S32(), -1) << "no texture 99999";
    EXPECT_TRUE(pixels.AtEnd());

    // Watches: one that gives a value, one whose code raises an error.
    Reply watches = client.Ask(Request(10)
                                   .U32(2)
                                   .U32(31).String("2.5").Bytes(resolved.at("watch_good")).U32(0).U32(0).U32(0).U32(0)
                                   .U32(32).String("bad").Bytes(resolved.at("watch_bad")).U32(0).U32(0).U32(0).U32(0),
                               10);
    EXPECT_EQ(watches.U32(), 2u);
    EXPECT_EQ(watches.U32(), 31u);
    EXPECT_EQ(watches.Value(), "real 2.5");
    EXPECT_EQ(watches.U32(), 32u);
    EXPECT_EQ(watches.Value(), "string Unable to evaluate");
    EXPECT_TRUE(watches.AtEnd());

    // A step asked for together with a watch that calls the script: the
    // watch runs whole (it is not stepped through), then the step stops at
    // the script's next line.
    const std::vector<uint8_t> stepOver = Request(6).U32(1).Finished();
    const std::vector<uint8_t> watch =
        Request(10).U32(1).U32(33).String("call").Bytes(resolved.at("watch_call")).U32(0).U32(0).U32(0).U32(0).Finished();
    std::vector<uint8_t> both = stepOver;
    both.insert(both.end(), watch.begin(), watch.end());
    client.Send(both.data(), both.size());
    Reply called = client.Answer(10);
    EXPECT_EQ(called.U32(), 1u);
    EXPECT_EQ(called.U32(), 33u);
    EXPECT_EQ(called.Value(), "real 2.5");
    ASSERT_TRUE(WaitPaused(client, true));
    stop = AskStopped(client);
    EXPECT_EQ(stop.handle, script);
    EXPECT_EQ(stop.pc, static_cast<uint32_t>(scriptAt[4]));

    // A batch of a status and an instance query is one reply.
    Reply batch = client.Ask(Request(19).S32(2).S32(1).U32(5).S32(0).S32(7).U32(2).U32(100001).U32(4242), 19);
    EXPECT_EQ(batch.U32(), 2u);
    EXPECT_EQ(batch.U32(), 1u);
    EXPECT_EQ(batch.U32(), 1u) << "paused";
    EXPECT_EQ(batch.U32(), 5u) << "the echo";
    batch.S32(), batch.U32(), batch.U64();
    batch.String();
    batch.U32();
    EXPECT_EQ(batch.U32(), 7u);
    EXPECT_EQ(batch.U32(), 2u);
    EXPECT_EQ(batch.U32(), 100001u);
    EXPECT_EQ(batch.U32(), 1u);
    EXPECT_EQ(batch.U32(), 100001u) << "the built-ins start with the id";
    // id, object, 11 reals, sprite ... up to the instance variables section.
    for (int i = 0; i < 1 + 11 + 1 + 2 + 1 + 1 + 1 + 3 + 12 + 1 + 2 + 1 + 3 + 2 + 1 + 1 + 1 + 1 + 1 + 4 + 4 + 18 + 5; ++i)
        batch.U32();
    for (uint32_t n = batch.U32(); n > 0; --n) batch.S32(), batch.Value();
    EXPECT_EQ(batch.U32(), 4242u);
    EXPECT_EQ(batch.U32(), 0u) << "no such instance";
    EXPECT_TRUE(batch.AtEnd()) << batch.Left();

    // Unknown commands and packets that are no debugger request get no reply.
    client.Send(Request(5));
    client.Send(Request(20));
    const uint32_t framed[4] = {0xDEADC0DEu, 12, 4, 0x11223344u};
    client.Send(framed, sizeof framed);
    EXPECT_TRUE(client.Quiet(300));
    ASSERT_TRUE(WaitPaused(client, true)) << "the link still serves requests";
    const std::string text = BytecodeGame::ReadText(log);
    EXPECT_NE(text.find("ProcessDebugPacket called with unknown command 5\n"), std::string::npos);
    EXPECT_NE(text.find("ProcessDebugPacket called with unknown command 20\n"), std::string::npos);

    // The debugger leaves while the game is stopped: the game goes on.
    client.Close();
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(log).find("Debugger disconnected\n") != std::string::npos; },
                          20000));
    EXPECT_TRUE(ProcessRunning(runner.pid));
    Client again;
    ASSERT_TRUE(again.Connect(port));
    ASSERT_TRUE(again.Handshake()) << "a debugger may connect again";
    EXPECT_TRUE(WaitPaused(again, false)) << "the game runs: the breakpoints left with the first debugger";

    // A request whose size is shorter than its header drops the debugger.
    const uint32_t damaged[4] = {DEBUG_MAGIC, 44, 8, 1};
    again.Send(damaged, sizeof damaged);
    EXPECT_TRUE(again.Closed());
    // So does a wrong handshake answer.
    Client wrong;
    ASSERT_TRUE(wrong.Connect(port));
    std::vector<uint8_t> greeting;
    ASSERT_TRUE(wrong.Read(18, greeting));
    const uint32_t answer[4] = {1, 2, 16, 0};
    wrong.Send(answer, sizeof answer);
    EXPECT_TRUE(wrong.Closed());
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(log).find("ERROR: login failed\n") != std::string::npos; },
                          20000));
    EXPECT_TRUE(ProcessRunning(runner.pid));
}

// A debugger switches the profiler's recording on with its status request:
// the next status carries the tree of the frames that ran since (the step,
// the object's step event, the script it calls), and nothing is recorded
// while the debugger holds the game or after it left.
TEST(DebuggerLink, ADebuggerRecordsTheProfileOfTheFramesItLetsRun)
{
    ScratchFolder folder;
    DataFile::Assembler assembler;
    const BytecodeGame::Game game = SteppingGame(assembler);
    const uint32_t stepKey = 100000 + static_cast<uint32_t>(assembler.CodeIndex("obj_step"));
    const uint32_t scriptKey = 100000 + static_cast<uint32_t>(assembler.CodeIndex("scr_add"));
    const DataFile::Writer writer = BytecodeGame::Build(game, assembler);
    ASSERT_TRUE(writer.WriteFile(folder.File("game.win")));
    const std::string log = folder.File("runner.txt");
    RunningRunner runner;
    runner.pid = StartProgram(RunnerProgramPath(),
                              {"-debugger", "0", "-debuggerwait", "-debugoutput", log, "-game", folder.File("game.win")},
                              folder.Path(), folder.File("out.txt"), folder.File("err.txt"));
    int32_t port = -1;
    ASSERT_TRUE(WaitUntil([&] { return (port = PortFromLog(BytecodeGame::ReadText(log))) > 0; }, 30000));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());

    // Held for the debugger: recording on, but no frame is recorded yet.
    EXPECT_EQ(AskStatus(client, 1).profile.frames, 0);
    usleep(200000);
    EXPECT_EQ(AskStatus(client, 1).profile.frames, 0) << "nothing recorded while the game waits";

    client.Send(Request(4));
    ASSERT_TRUE(WaitPaused(client, false)); // keeps recording off
    AskStatus(client, 1);
    Profile p;
    ASSERT_TRUE(WaitUntil([&] {
        usleep(100000);
        p = AskStatus(client, 1).profile;
        return p.frames > 0;
    }, 20000));
    EXPECT_EQ(p.sampledFrames, p.frames);
    const int32_t step = p.Find(kDoAStepKey, 0);
    ASSERT_GT(step, 0) << "the step is a child of the root";
    EXPECT_EQ(p.nodes[step].calls, static_cast<uint32_t>(p.frames)) << "one step per frame";
    const int32_t event = p.Find(stepKey, 6 * 100000 + 4); // inside HandleStep
    ASSERT_GT(event, 0) << "the step event's code";
    EXPECT_EQ(p.nodes[event].calls, static_cast<uint32_t>(p.frames)) << "one instance, one step event a frame";
    const int32_t script = p.Find(scriptKey, stepKey);
    ASSERT_GT(script, 0) << "the script as a child of the event that calls it";
    EXPECT_EQ(p.nodes[script].calls, p.nodes[event].calls);

    // Paused by the debugger: the frames go on, but none is recorded.
    usleep(100000);
    client.Send(Request(3));
    ASSERT_TRUE(WaitPaused(client, true)); // recording off, the profile so far dropped
    AskStatus(client, 1);
    usleep(300000);
    EXPECT_EQ(AskStatus(client, 1).profile.frames, 0) << "no frame recorded while paused";

    // Resumed, the recording goes on.
    client.Send(Request(4));
    ASSERT_TRUE(WaitUntil([&] {
        usleep(100000);
        return AskStatus(client, 1).profile.frames > 0;
    }, 20000));

    // Held at a breakpoint in the step event for a second: the frame it
    // stopped is dropped, so the frames reported after the resume take about
    // the time the game ran since the last status before the stop. The game
    // answers that status at the end of a frame that may have begun before
    // it was asked, so up to one frame more may count; the held second,
    // recorded, would add a whole second.
    using Clock = std::chrono::steady_clock;
    Reply structure = client.Ask(Request(2), 2);
    const uint64_t stepCode = ReadStructure(structure).handles.at("obj_step");
    SetBreakpoint(client, stepCode, true);
    Clock::time_point lastRunning = Clock::now();
    ASSERT_TRUE(WaitUntil([&] {
        const Clock::time_point asked = Clock::now();
        if (AskStatus(client, 1).paused) return true;
        lastRunning = asked;
        return false;
    }, 20000));
    const Clock::time_point stop = Clock::now();
    usleep(1000000);
    SetBreakpoint(client, stepCode, false);
    client.Send(Request(4));
    const Clock::time_point resumed = Clock::now();
    Profile after;
    ASSERT_TRUE(WaitUntil([&] {
        usleep(100000);
        after = AskStatus(client, 1).profile;
        return after.frames > 0;
    }, 20000));
    const std::chrono::duration<double, std::milli> ran = (Clock::now() - lastRunning) - (resumed - stop);
    EXPECT_LE(after.frameMs, ran.count() + 500) << "the stopped frame is not recorded";

    // A debugger that leaves switches the recording off: the next one finds
    // nothing recorded while the game ran without it.
    client.Send(Request(3));
    ASSERT_TRUE(WaitPaused(client, true));
    AskStatus(client, 1);
    client.Close();
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(log).find("Debugger disconnected\n") != std::string::npos; },
                          20000));
    usleep(300000);
    Client again;
    ASSERT_TRUE(again.Connect(port));
    ASSERT_TRUE(again.Handshake());
    const Status later = AskStatus(again, 0);
    EXPECT_FALSE(later.paused) << "the game went on";
    EXPECT_EQ(later.profile.frames, 0);
}

// A runtime error while a debugger is connected is not shown in a dialog:
// the game stops with the error kept for the debugger's next packet, and
// goes on when the debugger says run.
TEST(DebuggerLink, ARuntimeErrorStopsTheGameForTheDebugger)
{
    ScratchFolder folder;
    BytecodeGame::Game game;
    BytecodeGame::SetRoomCreation(game, {BytecodeGame::Printed(BytecodeGame::CallWithInts("physics_world_gravity", {0, 1})),
                                         BytecodeGame::Printed(BytecodeGame::CallWith("string", {"after"}))});
    DataFile::Assembler assembler;
    const DataFile::Writer writer = BytecodeGame::Build(game, assembler);
    ASSERT_TRUE(writer.WriteFile(folder.File("game.win")));
    ASSERT_TRUE(DataFile::WriteBytes(folder.File("game.kwdebug"), assembler.DebugFile()));
    const std::string log = folder.File("runner.txt"), output = folder.File("output.txt");
    RunningRunner runner;
    runner.pid = StartProgram(RunnerProgramPath(),
                              {"-debugger", "0", "-debuggerwait", "-output", output, "-debugoutput", log, "-game",
                               folder.File("game.win")},
                              folder.Path(), folder.File("out.txt"), folder.File("err.txt"));
    int32_t port = -1;
    ASSERT_TRUE(WaitUntil([&] { return (port = PortFromLog(BytecodeGame::ReadText(log))) > 0; }, 30000));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());
    client.Send(Request(4));
    ASSERT_TRUE(WaitPaused(client, true));
    const Stopped stop = AskStopped(client, 0);
    EXPECT_NE(stop.error.find("does not have a physics world"), std::string::npos) << stop.error;
    EXPECT_EQ(BytecodeGame::ReadText(output).find("after"), std::string::npos) << "stopped at the error";
    EXPECT_EQ(AskStopped(client, 0).error, "") << "the error is sent once";
    client.Send(Request(4));
    EXPECT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(output).find("after") != std::string::npos; }, 20000))
        << "the room's code goes on after the error";
}

// A runner waiting for a debugger pings a UDP port on this machine until
// one connects.
TEST(DebuggerLink, AWaitingRunnerPingsUntilADebuggerConnects)
{
    ScratchFolder folder;
    BytecodeGame::Game game;
    BytecodeGame::SetRoomCreation(game, {});
    DataFile::Assembler assembler;
    const DataFile::Writer writer = BytecodeGame::Build(game, assembler);
    ASSERT_TRUE(writer.WriteFile(folder.File("game.win")));
    const int listener = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    const std::string pingPort = std::to_string(ntohs(at.sin_port));
    const std::string log = folder.File("runner.txt");
    RunningRunner runner;
    runner.pid = StartProgram(RunnerProgramPath(),
                              {"-debugger", "0", "-debuggerwait", "-debuggerping", pingPort, "-debugoutput", log, "-game",
                               folder.File("game.win")},
                              folder.Path(), folder.File("out.txt"), folder.File("err.txt"));
    pollfd wait = {listener, POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 30000), 1) << BytecodeGame::ReadText(log);
    uint8_t packet[64];
    const ssize_t n = recv(listener, packet, sizeof packet, 0);
    close(listener);
    ASSERT_EQ(n, 20);
    uint32_t header[3];
    std::memcpy(header, packet, 12);
    EXPECT_EQ(header[0], 0xDEADC0DEu);
    EXPECT_EQ(header[1], 12u);
    EXPECT_EQ(header[2], 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packet) + 12, 8), DEBUG_PING_TEXT);
    int32_t port = -1;
    ASSERT_TRUE(WaitUntil([&] { return (port = PortFromLog(BytecodeGame::ReadText(log))) > 0; }, 30000));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(log).find("DebuggerDestroyIPSocket") != std::string::npos; },
                          20000));
    EXPECT_NE(BytecodeGame::ReadText(log).find("PingIP 127.0.0.1 Port:" + pingPort + "\n"), std::string::npos);
}

// While a modal dialog holds the main thread, the poll thread only takes in
// what the debugger sends: the requests are served by the main thread once
// the dialog is closed, so they never race the game; the profiler is paused
// meanwhile.
TEST(DebuggerLink, RequestsArrivingWhileADialogIsOpenWaitForTheMainThread)
{
    int32_t port = -1;
    ASSERT_TRUE(Debug_OpenLink("127.0.0.1", 0, false, &port));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(WaitUntil([&] {
        Debug_Tick();
        return client.Quiet(0) == false;
    }, 20000)) << "the greeting";
    std::vector<uint8_t> greeting;
    ASSERT_TRUE(client.Read(18, greeting));
    const uint32_t answer[4] = {DEBUG_ANSWER_WORD_1, DEBUG_ANSWER_WORD_2, 16, 0};
    client.Send(answer, sizeof answer);
    ASSERT_TRUE(WaitUntil([&] {
        Debug_Tick();
        return Debug_IsConnected();
    }, 20000));
    std::vector<uint8_t> confirmation;
    ASSERT_TRUE(client.Read(12, confirmation));

    Debug_StartPollThread();
    EXPECT_TRUE(g_profiler.paused) << "the profiler stands still while the dialog is open";
    client.Send(Request(1).U32(5).S32(0));
    EXPECT_TRUE(client.Quiet(300)) << "the poll thread answers nothing itself";
    Debug_StopPollThread();
    EXPECT_FALSE(g_profiler.paused);
    Debug_Tick();
    Reply status = client.Answer(1);
    status.U32();
    EXPECT_EQ(status.U32(), 5u) << "the main thread served the request";
    Debug_Shutdown();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_TRUE(client.Closed());
}

// The link opens only when asked for, on the loopback address unless an
// option names another; an address it cannot listen on is reported and the
// game plays without a link.
TEST(DebuggerLink, TheLinkOpensOnlyWhenAskedFor)
{
    const struct {
        std::vector<std::string> options;
        const char* logged;  // "" for none
        const char* absent;
    } kCases[] = {
        {{}, "", "Debugger listening"},
        {{"-debuggerwait"}, "", "...Waiting for debugger"},
        {{"-debugger", "0", "-debuggeraddress", "not-an-address"},
         "Debugger: cannot listen on not-an-address:0: not an IPv4 address and port", "...Waiting for debugger"},
        // A value that is no port opens nothing, and says so.
        {{"-debugger", "70000"}, "Command line: -debugger \"70000\" is not a port number (0 to 65535); no debugger can "
                                 "connect", "Debugger listening"},
        {{"-debugger", "abc"}, "Command line: -debugger \"abc\" is not a port number", "Debugger listening"},
        {{"-debugger", "-5"}, "Command line: -debugger \"-5\" is not a port number", "Debugger listening"},
        {{"-debugger", "80x"}, "Command line: -debugger \"80x\" is not a port number", "Debugger listening"},
        {{"-debugger", ""}, "Command line: -debugger \"\" is not a port number", "Debugger listening"},
        {{"-debugger", "0", "-debuggerping", "none"},
         "Command line: -debuggerping \"none\" is not a port number (1 to 65535); no port is pinged", "PingIP"},
        // An address other hosts can reach only with the option that says so,
        // and then with a warning.
        {{"-debugger", "0", "-debuggeraddress", "0.0.0.0"},
         "Debugger: refusing to listen on 0.0.0.0: not a loopback address", "Debugger listening"},
        {{"-debugger", "0", "-debuggeraddress", "0.0.0.0", "-debuggerremote"},
         "Debugger: WARNING: listening on 0.0.0.0, open to other hosts", "refusing"},
        {{"-debugger", "0", "-debuggeraddress", "127.0.0.2"}, "Debugger listening on 127.0.0.2:", "WARNING"},
    };
    for (const auto& c : kCases) {
        ScratchFolder folder;
        BytecodeGame::Game game;
        BytecodeGame::SetRoomCreation(game, {});
        const BytecodeGame::Run run = BytecodeGame::Play(folder, game, c.options);
        EXPECT_EQ(run.exitCode, 0) << c.logged << run.err;
        if (c.logged[0] != '\0') {
            EXPECT_NE(run.log.find(c.logged), std::string::npos) << run.log;
        }
        EXPECT_EQ(run.log.find(c.absent), std::string::npos) << run.log;
    }
}

// Watches on a running game's variables by name: a global and an instance
// variable of the room's instance (numbered count 0, first 1; n 0, before 1
// by their first use), and a global the game never declared.
TEST(DebuggerLink, WatchesOnNamedVariablesAnswerTheirValues)
{
    ScratchFolder folder;
    BytecodeGame::Game game;
    game.code = ".code obj_create\n push.d 7\n conv.d.v\n pop.v.v self.n\n push.d 1\n conv.d.v\n pop.v.v self.before\n"
                " exit.i\n"
                ".code w_count\n push.v global.count\n ret.v\n"
                ".code w_n\n push.v 100001.n\n ret.v\n"
                ".code room_create\n push.d 42\n conv.d.v\n pop.v.v global.count\n push.d 3\n conv.d.v\n"
                " pop.v.v global.first\n" +
                BytecodeGame::Printed(BytecodeGame::CallWith("string", {"ready"})) + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec object;
    object.name = "obj_main";
    object.events = {{0, 0, 0}};
    game.objects = {object};
    game.instances = {{10, 10, 0, 100001}};
    DataFile::Assembler assembler;
    const DataFile::Writer writer = BytecodeGame::Build(game, assembler);
    ASSERT_TRUE(writer.WriteFile(folder.File("game.win")));
    const std::string log = folder.File("runner.txt"), output = folder.File("output.txt");
    RunningRunner runner;
    runner.pid = StartProgram(RunnerProgramPath(),
                              {"-debugger", "0", "-debuggerwait", "-output", output, "-debugoutput", log, "-game",
                               folder.File("game.win")},
                              folder.Path(), folder.File("out.txt"), folder.File("err.txt"));
    int32_t port = -1;
    ASSERT_TRUE(WaitUntil([&] { return (port = PortFromLog(BytecodeGame::ReadText(log))) > 0; }, 30000));
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Handshake());
    client.Send(Request(4));
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(output).find("ready") != std::string::npos; }, 20000))
        << BytecodeGame::ReadText(log);

    // Each watch is one read, at offset 0 of its code, of the name given.
    const struct {
        const char* code;
        const char* name;
        const char* value;
    } kWatches[] = {
        {"w_count", "count", "real 42"},
        {"w_n", "n", "real 7"},
        {"w_count", "nothere", "string Unable to evaluate"}, // never declared, never set
    };
    Request request(10);
    request.U32(static_cast<uint32_t>(std::size(kWatches)));
    for (uint32_t i = 0; i < std::size(kWatches); ++i)
        request.U32(40 + i).String(kWatches[i].name).Bytes(assembler.Bytecode(kWatches[i].code))
            .U32(1).String(kWatches[i].name).U32(1).U32(0).U32(0).U32(0).U32(0);
    Reply watches = client.Ask(request, 10);
    ASSERT_EQ(watches.U32(), std::size(kWatches));
    for (uint32_t i = 0; i < std::size(kWatches); ++i) {
        EXPECT_EQ(watches.U32(), 40 + i);
        EXPECT_EQ(watches.Value(), kWatches[i].value) << kWatches[i].name;
    }
    EXPECT_TRUE(watches.AtEnd());
}

// The link served in this process, its log captured; closed at the end.
class LinkInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_runner = g_runnerConsole;
        g_runnerConsole = &m_log;
        ASSERT_TRUE(Debug_OpenLink("127.0.0.1", 0, false, &m_port));
    }
    void TearDown() override
    {
        Debug_Shutdown();
        g_runnerConsole = m_runner;
    }
    // Serves the link until the condition holds (at most 20 seconds).
    static bool TickUntil(const std::function<bool()>& condition)
    {
        return WaitUntil([&] {
            Debug_Tick();
            return condition();
        }, 20000);
    }
    // Connected, greeted, and (unless `answer` is false) admitted.
    bool Greeted(Client& client, bool answer = true)
    {
        std::vector<uint8_t> greeting;
        if (!client.Connect(m_port) || !TickUntil([&] { return !client.Quiet(0); }) || !client.Read(18, greeting))
            return false;
        if (!answer) return true;
        const uint32_t words[4] = {DEBUG_ANSWER_WORD_1, DEBUG_ANSWER_WORD_2, 16, 0};
        client.Send(words, sizeof words);
        std::vector<uint8_t> confirmation;
        return TickUntil([] { return Debug_IsConnected(); }) && client.Read(12, confirmation);
    }
    // Whether the link closed the client's connection while being served.
    static bool DroppedWhileServed(Client& client)
    {
        return TickUntil([&] { return !client.Quiet(0); }) && client.Closed();
    }
    CaptureConsole m_log;
    int32_t m_port = -1;

private:
    tagIConsole* m_runner = nullptr;
};

// A client that connects and never finishes the handshake holds the link
// only for a few seconds; the real debugger is then admitted.
TEST_F(LinkInProcess, ASilentHandshakeTimesOutAndFreesTheLink)
{
    Client silent;
    ASSERT_TRUE(Greeted(silent, false));
    silent.Send("abc", 3);
    const auto start = std::chrono::steady_clock::now();
    Client early;
    ASSERT_TRUE(early.Connect(m_port));
    ASSERT_TRUE(TickUntil([&] { return !early.Quiet(0); }));
    std::vector<uint8_t> refusal;
    ASSERT_TRUE(early.Read(6, refusal));
    EXPECT_EQ(std::string(refusal.begin(), refusal.end()), DEBUG_REFUSAL) << "one client at a time";
    EXPECT_TRUE(DroppedWhileServed(silent));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), DEBUG_HANDSHAKE_TIMEOUT_US / 1000 - 100);
    EXPECT_LT(waited.count(), DEBUG_HANDSHAKE_TIMEOUT_US / 1000 + 5000);
    EXPECT_NE(m_log.Take().find("ERROR: the debugger's handshake timed out\n"), std::string::npos);
    Client debugger;
    EXPECT_TRUE(Greeted(debugger));
}

// A client whose stream is no request, or announces more than the link
// takes, is dropped; the link never holds more than one request's bytes.
TEST_F(LinkInProcess, AClientStreamingWhatIsNoRequestIsDroppedWithMemoryBounded)
{
    const int64_t idle = Debug_OwnBufferBytes();
    int64_t most = 0;
    // Streams `bytes` (again and again when `repeat`) while the link is
    // served, until the link closed the connection or (without `repeat`)
    // everything went; at most 256 MiB.
    auto stream = [&](Client& client, const std::vector<uint8_t>& bytes, bool repeat) {
        size_t sent = 0;
        for (size_t at = 0; sent < (256u << 20);) {
            const ssize_t n = client.SendSome(bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return true; // closed by the link
            if (n > 0) {
                at += size_t(n);
                sent += size_t(n);
            }
            if (at == bytes.size()) {
                if (!repeat) return false;
                at = 0;
            }
            Debug_Tick();
            most = std::max(most, Debug_OwnBufferBytes());
        }
        return false;
    };
    Client junk;
    ASSERT_TRUE(Greeted(junk));
    EXPECT_TRUE(stream(junk, std::vector<uint8_t>(1 << 20, 0x5A), true)) << "still connected after 256 MiB";
    EXPECT_NE(m_log.Take().find("ERROR: damaged debugger request\n"), std::string::npos);
    EXPECT_FALSE(Debug_IsConnected());

    // A request announcing more than the largest allowed.
    Client oversized;
    ASSERT_TRUE(Greeted(oversized));
    const uint32_t tooLarge[4] = {DEBUG_MAGIC, 44, DEBUG_REQUEST_LIMIT + 1, 1};
    oversized.Send(tooLarge, sizeof tooLarge);
    EXPECT_TRUE(DroppedWhileServed(oversized));
    EXPECT_FALSE(Debug_IsConnected());

    // The largest request is taken whole, its bytes held once, then the
    // same client sends zeros that are no request.
    Client largest;
    ASSERT_TRUE(Greeted(largest));
    std::vector<uint8_t> request(DEBUG_REQUEST_LIMIT, 0);
    const uint32_t header[4] = {DEBUG_MAGIC, 44, DEBUG_REQUEST_LIMIT, 5};
    std::memcpy(request.data(), header, sizeof header);
    EXPECT_FALSE(stream(largest, request, false));
    EXPECT_TRUE(TickUntil([&] { return m_log.text.find("unknown command 5") != std::string::npos; })) << m_log.text;
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_TRUE(stream(largest, std::vector<uint8_t>(1 << 20, 0), true));
    EXPECT_LE(most - idle, int64_t(DEBUG_REQUEST_LIMIT) + int64_t(DEBUG_REPLY_BUFFER_SIZE) + (1 << 20))
        << "the bytes held from the clients";
}

// A debugger that sends requests but stops taking the replies never holds
// the frame: each serve returns without waiting, the replies wait in the
// link's queue, and once more than the bound waits as a new reply is due
// the debugger is dropped, the memory held bounded; the link is then free.
TEST_F(LinkInProcess, ADebuggerThatTakesNoRepliesIsDroppedWithoutHoldingTheFrame)
{
    Client stalled;
    ASSERT_TRUE(Greeted(stalled));
    const int64_t idle = Debug_OwnBufferBytes();
    // Requests for the picked instance (16 bytes each way), 4096 at a time.
    const std::vector<uint8_t> one = Request(15).Finished();
    std::vector<uint8_t> batch;
    for (int i = 0; i < 4096; ++i) batch.insert(batch.end(), one.begin(), one.end());
    int64_t most = 0;
    size_t at = 0, sent = 0;
    while (Debug_IsConnected() && sent < (256u << 20)) {
        const ssize_t n = stalled.SendSome(batch.data() + at, batch.size() - at);
        if (n > 0) {
            at = (at + size_t(n)) % batch.size();
            sent += size_t(n);
        }
        Debug_Tick();
        most = std::max(most, Debug_OwnBufferBytes());
    }
    EXPECT_FALSE(Debug_IsConnected()) << "still connected after " << sent << " bytes of requests";
    EXPECT_GE(sent, DEBUG_SEND_BACKLOG_LIMIT) << "every reply up to the bound waits";
    const std::string log = m_log.Take();
    EXPECT_NE(log.find("ERROR: the debugger takes none of its replies ("), std::string::npos) << log;
    EXPECT_EQ(log.find("send error"), std::string::npos) << log;
    EXPECT_LE(most - idle, int64_t(DEBUG_SEND_BACKLOG_LIMIT) * 2 + int64_t(DEBUG_REQUEST_LIMIT))
        << "the bytes held for and from the client";
    Client next;
    EXPECT_TRUE(Greeted(next));
}

// On the loopback address only a connection of the game's own user is
// admitted: a client running under another user id is refused.
TEST_F(LinkInProcess, AConnectionOfAnotherUserIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a client under another user id here (Host_test checks the "
                                        "ownership look-up on its own)";
    const pid_t child = fork();
    if (child == 0) {
        // nobody: connects, and ends with 0 only when refused.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(4);
        char got[32];
        size_t n = 0;
        for (ssize_t r; n < sizeof got && (r = recv(s, got + n, sizeof got - n, 0)) > 0;) n += size_t(r);
        _exit(n == 6 && std::memcmp(got, DEBUG_REFUSAL, 6) == 0 ? 0 : 5);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    EXPECT_TRUE(TickUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NE(m_log.Take().find("(its socket belongs to user 65534, not to the game's user 0)"), std::string::npos);
    EXPECT_FALSE(Debug_IsConnected());
    // The game's own user still gets in.
    Client debugger;
    EXPECT_TRUE(Greeted(debugger));
}

} // namespace DebuggerLinkTests
