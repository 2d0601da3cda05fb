// The socket table and the built-ins' answers to bad arguments: the table
// fills at 1,024 sockets and gives back the lowest freed index; servers take
// at most 1,014 clients; refused calls answer -1 (never 0, which reads as
// success) with their reports; sends never read past the buffer.
#include "NetworkTestSupport.h"

namespace SocketTableTests {

using namespace NetworkTest;

class SocketTableTest : public NetworkTestBase {};

// Indices are handed out in order from 0, so the loop ends with the last entry, 1023, in use.
// ASSERT stops at the first mismatch, since everything after it relies on a full table.
TEST_F(SocketTableTest, TheTableFillsAt1024SocketsAndReusesTheLowestFreedIndex)
{
    for (int i = 0; i < NETWORK_TABLE_SIZE; ++i) ASSERT_EQ(Int("network_create_socket", {SOCKET_TCP}), i);
    const Answer full = Call("network_create_socket", {SOCKET_TCP});
    EXPECT_EQ(full.real, -1);
    EXPECT_NE(full.error.find("Cannot allocate any more sockets"), std::string::npos) << full.error;
    // Creating a server needs a table entry too and fails the same way, but with its own wording
    // ("anymore" here, "any more" above). The two texts have to stay distinct for both checks to
    // hold.
    const Answer fullServer = Call("network_create_server", {SOCKET_TCP, 0, 4});
    EXPECT_EQ(fullServer.real, -1);
    EXPECT_NE(fullServer.error.find("Cannot allocate anymore sockets"), std::string::npos) << fullServer.error;
    // Two holes show which one is taken: 5 comes back before 700. The second request asks for UDP
    // where TCP was freed, so an entry is not tied to its former socket type.
    Call("network_destroy", {5});
    Call("network_destroy", {700});
    EXPECT_EQ(Int("network_create_socket", {SOCKET_TCP}), 5);
    EXPECT_EQ(Int("network_create_socket", {SOCKET_UDP}), 700);
}

TEST_F(SocketTableTest, RefusedCallsAnswerMinusOneWithTheirReports)
{
    // One real socket and one real buffer, so that each call below that uses them fails for its
    // other arguments.
    const int tcp = Int("network_create_socket", {SOCKET_TCP});
    const int buffer = Text("0123456789");
    struct Case {
        const char* routine;
        std::vector<Arg> args;
        const char* report; // "" for a silent refusal
    };
    // The bad indices cover each kind: negative, 1024 (one past the last entry) and 77, which lies
    // inside the table but is not in use. Buffer 99 does not exist. Most sends refuse it silently,
    // while the broadcast reports it, so the empty report strings are part of what is checked.
    const Case cases[] = {
        {"network_create_server", {SOCKET_TCP, 0, SERVER_MAX_CLIENTS + 1},
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server_raw", {SOCKET_TCP, 0, 0}, "Maximum number of clients for server cannot be less than 1"},
        {"network_create_server", {SOCKET_BLUETOOTH, 0, 4}, "Error: Bluetooth not yet implemented"},
        {"network_create_socket", {SOCKET_BLUETOOTH}, "Error: Bluetooth not yet implemented"},
        {"network_create_socket", {9}, "Error: unknown socket type"},
        {"network_connect", {tcp, "127.0.0.1"}, "Illegal argument count"},
        {"network_connect", {tcp, 80, 80}, "Illegal argument type"},
        {"network_connect", {"0", "127.0.0.1", 80}, "Illegal argument type"},
        {"network_connect", {-1, "127.0.0.1", 80}, "Illegal socket index"},
        {"network_connect", {1024, "127.0.0.1", 80}, "Illegal socket index"},
        {"network_connect", {77, "127.0.0.1", 80}, "Illegal socket index"},
        {"network_connect_raw", {-3, "127.0.0.1", 80}, "Illegal socket index"},
        {"network_connect", {tcp, "", 80}, ""},
        {"network_send_packet", {77, buffer, 10}, ""},
        {"network_send_packet", {tcp, 99, 10}, ""},
        {"network_send_raw", {-1, buffer, 10}, ""},
        {"network_send_udp", {tcp, "127.0.0.1", 9, 99, 10}, ""},
        {"network_send_broadcast", {tcp, 9, 99, 10}, "Illegal Buffer ID"},
        {"network_set_timeout", {1000, 10, 10}, ""},
        {"network_set_config", {7, 0}, "network_set_config : unknown parameter"},
    };
    for (const Case& c : cases) {
        const Answer a = Call(c.routine, c.args);
        EXPECT_EQ(a.real, -1) << c.routine << " " << c.report;
        // An empty report is a check of its own: the call must leave no error text at all, so a
        // new message on a silent path fails here.
        if (*c.report != '\0') EXPECT_NE(a.error.find(c.report), std::string::npos) << c.routine << ": " << a.error;
        else EXPECT_EQ(a.error, "") << c.routine;
    }
    // The largest allowed count is taken.
    EXPECT_GE(Int("network_create_server", {SOCKET_TCP, 0, SERVER_MAX_CLIENTS}), 0);
}

TEST_F(SocketTableTest, SettingsAndResolutionAnswerAsDocumented)
{
    EXPECT_EQ(Call("network_resolve", {"localhost"}).text, "127.0.0.1");
    EXPECT_EQ(Call("network_resolve", {"127.0.0.1"}).text, "127.0.0.1");
    EXPECT_EQ(Call("network_resolve", {""}).text, "");
    // Parameter 0 sets the connect timeout and 1 the non-blocking connect, both for the whole
    // network state. Parameters 2 and 3 take a socket index and switch that one socket's reliable
    // layer on and off.
    EXPECT_EQ(Int("network_set_config", {0, 1500}), 0);
    EXPECT_EQ(g_network.connectTimeoutMs, 1500);
    EXPECT_EQ(Int("network_set_config", {1, 1}), 0);
    EXPECT_TRUE(g_network.nonBlockingConnect);
    const int udp = Int("network_create_socket", {SOCKET_UDP});
    EXPECT_EQ(Int("network_set_config", {2, udp}), 0);
    EXPECT_TRUE(SocketAt(udp)->reliable);
    EXPECT_EQ(Int("network_set_config", {3, udp}), 0);
    EXPECT_FALSE(SocketAt(udp)->reliable);
    EXPECT_EQ(Int("network_set_config", {2, 500}), 0); // a free entry: nothing to switch
    // The receive timeout comes before the send timeout; the two values differ so that a swap
    // would show.
    EXPECT_EQ(Int("network_set_timeout", {udp, 250, 300}), 0);
    EXPECT_EQ(SocketAt(udp)->receiveTimeout, 250);
    EXPECT_EQ(SocketAt(udp)->sendTimeout, 300);
}

TEST_F(SocketTableTest, SendsTakeNoMoreThanTheBufferHolds)
{
    // A UDP socket bound on a system port sends to itself.
    const int udp = Int("network_create_socket_ext", {SOCKET_UDP, 0});
    ASSERT_GE(udp, 0);
    HostAddress own;
    ASSERT_TRUE(Host_SocketLocalAddress(SocketAt(udp)->osSocket, &own));
    const int buffer = Text("0123456789");
    // 4000 bytes are asked for but the buffer holds 10. The framed send answers 22, its 12-byte
    // header plus the 10 bytes; the raw send has no header and answers 10. A negative size counts
    // as 0 and still sends an empty datagram.
    EXPECT_EQ(Int("network_send_udp", {udp, "127.0.0.1", own.port, buffer, 4000}), 22);
    EXPECT_EQ(Int("network_send_udp_raw", {udp, "localhost", own.port, buffer, 4000}), 10);
    EXPECT_EQ(Int("network_send_udp_raw", {udp, "127.0.0.1", own.port, buffer, -5}), 0);
    // The empty datagram raises an event as well, hence three. The framed one arrives without its
    // header, so the first two events carry the same text.
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 3; }));
    EXPECT_EQ(AsText(s_events[0].bytes), "0123456789");
    EXPECT_EQ(AsText(s_events[1].bytes), "0123456789");
    EXPECT_EQ(s_events[2].size, 0);
    EXPECT_TRUE(s_events[2].bufferExisted);
}

TEST_F(SocketTableTest, DestroyingAServerLeavesItsClientsEntries)
{
    const int server = Server();
    const int client = Int("network_create_socket", {SOCKET_TCP});
    ASSERT_EQ(Int("network_connect", {client, "127.0.0.1", PortOf(server)}), 0);
    // No polling stands between the connect call and this check, so the accept must have been
    // handled by the time the call returns.
    ASSERT_EQ(CountOf(NETWORK_EVENT_CONNECT), 1u);
    // The connect event names the accepted socket by its own table index, which differs from the
    // index of the client that connected.
    const int accepted = int(s_events[0].socket);
    ASSERT_TRUE(g_network.entries[accepted].isServerClient);
    Call("network_destroy", {server});
    // Only the server's entry is freed. The accepted one stays in use and loses its isServerClient
    // mark, so that it goes on as an ordinary socket.
    EXPECT_FALSE(g_network.entries[server].inUse);
    ASSERT_TRUE(g_network.entries[accepted].inUse);
    EXPECT_FALSE(g_network.entries[accepted].isServerClient);
    // Its data now arrives through the table's own poll.
    const int buffer = Text("after");
    // 17 is the 12-byte frame header plus the 5 bytes of "after".
    EXPECT_EQ(Int("network_send_packet", {client, buffer, 5}), 17);
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 1; }));
    // The data event carries the index of the accepted entry as its id, not that of the server
    // that is gone.
    EXPECT_EQ(s_events.back().id, accepted);
    EXPECT_EQ(AsText(s_events.back().bytes), "after");
}

} // namespace SocketTableTests
