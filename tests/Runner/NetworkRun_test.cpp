// The network built-ins end to end: games whose code is bytecode, run by
// loomwright-runner, answer the built-ins' calls and refusals, and connect a
// client to a server of their own over 127.0.0.1, whose networking events
// (other event 68) run on an instance with the result map in async_load.
#include "Runner/BytecodeGame.h"

#include "Host_Socket.h"
#include "Networking/Networking_Server.h"

#include <csignal>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <thread>

namespace NetworkRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

// A TCP port free a moment ago, picked by the system.
int FreePort()
{
    const HostSocket s = Host_SocketOpen(false);
    Host_SocketBind(s, {0x0100007F, 0});
    HostAddress bound;
    Host_SocketLocalAddress(s, &bound);
    Host_SocketClose(s);
    return bound.port;
}

std::string SetGlobal(const std::string& name, const std::string& pushValue)
{
    return pushValue + " pop.v.v global." + name + "\n";
}

// A call whose first argument is global.<name>, the others after it.
std::string CallOn(const std::string& routine, const std::string& name, const std::vector<Arg>& rest = {})
{
    std::string text;
    for (auto a = rest.rbegin(); a != rest.rend(); ++a) text += a->push;
    return text + " push.v global." + name + "\n call.i " + routine + " " + std::to_string(rest.size() + 1) + "\n";
}

// async_load[? key]
std::string Loaded(const std::string& key)
{
    return Arg(key.c_str()).push + " push.v self.async_load\n call.i ds_map_find_value 2\n";
}

TEST(NetworkRun, NetworkBuiltinsAnswerAndReportInAGameRunByTheRunner)
{
    ScratchFolder folder;
    const int port = FreePort();
    Game game;
    BytecodeGame::SetRoomCreation(
        game, {Printed(CallWith("network_create_socket", {0})),
               Printed(CallWith("network_create_server", {0, port, 1015})),
               Printed(CallWith("network_create_server", {0, port, 1014})),
               Printed(CallWith("network_resolve", {"localhost"})),
               Printed(CallWith("network_set_config", {7, 0})),
               Printed(CallWith("network_set_config", {0, 2000})),
               Printed(CallWith("network_connect", {-1, "127.0.0.1", port})),
               Printed(CallWith("network_connect", {0, "127.0.0.1", port})),
               Printed(CallWith("network_set_timeout", {0, 200, 200})),
               Printed(CallWith("network_create_socket", {2})),
               Printed(CallWith("network_send_broadcast", {0, port, 40, 4})),
               Printed(CallWith("network_send_packet", {0, 40, 4})),
               Printed(CallWith("network_create_socket_ext", {1, 0})),
               Dropped(CallWith("network_destroy", {0})),
               Printed(CallWith("network_create_socket", {1})),
               Printed(CallWith("network_create_server_raw", {1, 0, 1})),
               Printed(CallWith("network_connect_raw", {900, "127.0.0.1", port})),
               " exit.i\n"});
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    std::string answers;
    for (const char* line : {"0", "-1", "1", "127.0.0.1", "-1", "0", "-1", "0", "0", "-1", "-1", "-1", "3", "0", "4", "-1"})
        answers += std::string(line) + "\n";
    // The reports come in among the answers; the answers alone, in order:
    std::string printed;
    std::stringstream lines(run.Printed());
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, std::regex("-?[0-9]+|127\\.0\\.0\\.1"))) printed += line + "\n";
    EXPECT_EQ(printed, answers) << run.Printed();
    for (const char* report : {"Maximum number of clients for server must be less than 1014 on this platform",
                               "network_set_config : unknown parameter",
                               "Illegal socket index", "Error: Bluetooth not yet implemented", "Illegal Buffer ID"})
        EXPECT_NE(run.output.find(report), std::string::npos) << report << "\n" << run.output;
    EXPECT_NE(run.log.find("Socket Connected."), std::string::npos) << run.log;
}

TEST(NetworkRun, AClientOfTheGamesOwnServerRaisesTheNetworkingEventsOnAnInstance)
{
    ScratchFolder folder;
    const int port = FreePort();
    Game game;
    const std::string show = " call.i show_debug_message 1\n popz.v\n";
    game.code = ".builtin async_load\n.code room_create\n" + SetGlobal("buf", " push.i -1\n conv.i.v\n") +
                SetGlobal("server", CallWith("network_create_server", {0, port, 4})) +
                SetGlobal("client", CallWith("network_create_socket", {0})) +
                Printed(CallOn("network_connect", "client", {"127.0.0.1", port})) +
                SetGlobal("out", CallWith("buffer_create", {16, 1, 1})) +
                Dropped(CallOn("buffer_write", "out", {11, "hello"})) +
                Printed(Arg(6).push + " push.v global.out\n push.v global.client\n call.i network_send_packet 3\n") +
                " exit.i\n"
                // The networking event: the kind, and for data its size and text.
                ".code net_event\n" +
                Printed(Loaded("type")) + Printed(Loaded("id")) + Loaded("type") +
                " push.i 3\n set.i.v eq\n bf done\n" + Printed(Loaded("size")) + SetGlobal("buf", Loaded("buffer")) +
                Printed(CallOn("buffer_read", "buf", {11})) + Printed(Loaded("ip")) +
                "done:\n exit.i\n"
                // The step after data came: the buffer is gone, async_load is -1.
                ".code step\n push.v global.buf\n push.i 0\n set.i.v ge\n bf wait\n" +
                Printed(CallOn("buffer_exists", "buf")) + " push.v self.async_load\n" + show +
                Dropped(CallWith("game_end", {})) + "wait:\n exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec listener;
    listener.name = "obj_listener";
    listener.events = {{3, 0, 2}, {7, 68, 1}};
    game.objects = {listener};
    game.instances = {{0, 0, 0, 100001}};
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Connect event (type 1 from server 0), the connect's answer, the send's
    // answer, the data event (type 3 on the server's client 2, 6 bytes,
    // "hello" from 127.0.0.1), then the next step's checks.
    EXPECT_EQ(run.Printed(), "1\n0\n0\n18\n3\n2\n6\nhello\n127.0.0.1\n0\n-1\n") << run.Printed() << run.log;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The resident memory of a process, in KiB (-1 when unknown).
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A stranger's blocking connection to the game's server, greeted; or
// HOST_NO_SOCKET.
HostSocket Greeted(int port)
{
    const HostSocket s = Host_SocketOpen(false);
    Host_SocketSetTimeouts(s, 20000, 20000);
    uint8_t greeting[GREETING_SIZE];
    if (Host_SocketConnect(s, {0x0100007F, uint16_t(port)}) != 0 ||
        Host_SocketReceive(s, greeting, sizeof greeting) != GREETING_SIZE) {
        Host_SocketClose(s);
        return HOST_NO_SOCKET;
    }
    return s;
}

// Peers of a game's server that announce the largest packet and send no
// more cost the game no memory for it: before the handshake they are
// dropped, after it they hold only the header they sent.
TEST(NetworkRun, PeersAnnouncingTheLargestPacketCostTheGameOnlyWhatTheySent)
{
    ScratchFolder folder;
    const int port = FreePort();
    Game game;
    BytecodeGame::SetRoomCreation(game, {Dropped(CallWith("network_create_server", {0, port, 64}))});
    DataFile::Assembler assembler;
    ASSERT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(folder.File("game.win")));
    const std::string log = folder.File("runner.txt");
    const pid_t runner = StartProgram(RunnerProgramPath(), {"-debugoutput", log, "-game", folder.File("game.win")},
                                      folder.Path(), folder.File("out.txt"), folder.File("err.txt"));
    ASSERT_TRUE(WaitUntil([&] { return BytecodeGame::ReadText(log).find("Create Window") != std::string::npos; },
                          30000));
    HostSocket probe = HOST_NO_SOCKET;
    ASSERT_TRUE(WaitUntil([&] { return (probe = Greeted(port)) != HOST_NO_SOCKET; }, 30000))
        << BytecodeGame::ReadText(log);
    Host_SocketClose(probe);
    const long before = ResidentKiB(runner);

    constexpr int kPeers = 16;
    uint8_t header[12];
    Network_WriteWord(header, FRAME_MAGIC);
    Network_WriteWord(header + 4, 12);
    Network_WriteWord(header + 8, uint32_t(NETWORK_MAX_PACKET - 12));
    // Before the handshake: dropped.
    for (int i = 0; i < kPeers; ++i) {
        const HostSocket peer = Greeted(port);
        ASSERT_NE(peer, HOST_NO_SOCKET);
        ASSERT_EQ(Host_SocketSend(peer, header, sizeof header), 12);
        uint8_t byte;
        EXPECT_EQ(Host_SocketReceive(peer, &byte, 1), 0) << "the game closes the connection";
        Host_SocketClose(peer);
    }
    EXPECT_EQ(Occurrences(BytecodeGame::ReadText(log), "announces a packet of 67108864 bytes before the handshake, more than "
                                                 "4096; dropped\n"),
              kPeers);
    // Admitted: they hold their header.
    std::vector<HostSocket> admitted;
    for (int i = 0; i < kPeers; ++i) {
        admitted.push_back(Greeted(port));
        ASSERT_NE(admitted.back(), HOST_NO_SOCKET);
        uint8_t answer[ANSWER_SIZE], confirmation[CONFIRMATION_SIZE];
        Handshake_WriteAnswer(answer);
        ASSERT_EQ(Host_SocketSend(admitted.back(), answer, sizeof answer), ANSWER_SIZE);
        ASSERT_EQ(Host_SocketReceive(admitted.back(), confirmation, sizeof confirmation), CONFIRMATION_SIZE);
        ASSERT_EQ(Host_SocketSend(admitted.back(), header, sizeof header), 12);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long after = ResidentKiB(runner);
    EXPECT_TRUE(ProcessRunning(runner));
    // 1 GiB announced in all: the game grew by a small part of it at most
    // (what it grows by anyway while it runs: a checked build's allocator
    // keeps freed blocks for a while).
    EXPECT_LT(after - before, 256 * 1024) << "KiB more after " << kPeers << " peers announced 64 MiB each";
    for (HostSocket peer : admitted) Host_SocketClose(peer);
    kill(runner, SIGTERM);
    int status = -1;
    EXPECT_TRUE(WaitUntil([&] { return waitpid(runner, &status, WNOHANG) == runner; }, 20000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace NetworkRunTests
