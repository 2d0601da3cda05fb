// Servers and clients in one process over 127.0.0.1: the handshake, framed
// and raw packets, the events and their result maps, refusals, departures,
// non-blocking connects, and scripts that destroy what is being polled.
#include "NetworkTestSupport.h"

#include "Function/Function_Buffer.h"
#include "Option/Option_RunnerOptions.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LoopbackTests {

using namespace NetworkTest;

// Plays both ends of every connection in one process: Call and Int run script functions, and
// PollUntil lets the network work until the events recorded in s_events, the log or a socket's
// state meet a condition. A test's s_onEvent callback stands in for the script and runs inside the
// event, so it can send, connect or destroy in the middle of a poll. Raw connections skip the
// greeting and let a test put exact bytes on the stream, while plain host sockets act as peers
// outside the script's table. Tests that count events depend on what s_events already holds.
class LoopbackTest : public NetworkTestBase {
protected:
    // A connected pair through a raw server: the script's client socket and
    // the server's accepted client.
    struct RawPair {
        // Indexes into the network table, not system sockets; -1 stands for one that was not made.
        int server = -1, client = -1, accepted = -1;
    };
    // Expects no connect event in the list yet, since it waits for a count of exactly one. It
    // empties the list before returning, so that the test's own counts start from zero.
    RawPair ConnectRaw()
    {
        RawPair p;
        p.server = Server(true);
        p.client = Int("network_create_socket", {SOCKET_TCP});
        EXPECT_EQ(Int("network_connect_raw", {p.client, "127.0.0.1", PortOf(p.server)}), 0);
        EXPECT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_CONNECT) == 1; }));
        // If the wait failed the list may be empty, and back() on it would be undefined.
        p.accepted = s_events.empty() ? -1 : int(s_events.back().socket);
        s_events.clear();
        return p;
    }
    // A plain TCP connection of a stranger to the server's port, made while
    // the runner polls (so that its listener's backlog never fills).
    static HostSocket StrangerTo(int port)
    {
        const HostSocket s = Host_SocketOpen(false);
        // A blocking connect would stop this thread, the same one that has to poll the server.
        Host_SocketSetFlag(s, HostSocketFlag::NonBlocking, true);
        const int result = Host_SocketConnect(s, {0x0100007F, uint16_t(port)});
        EXPECT_TRUE(result == 0 || Host_SocketError() == EINPROGRESS);
        // A connect under way is finished once its socket turns writable. The wait of 0 only
        // looks, so the polling between two looks goes on.
        EXPECT_TRUE(PollUntil([s] {
            HostSocketWatch watch;
            watch.socket = s;
            watch.write = true;
            return Host_SocketWait(&watch, 1, 0) == 1 && watch.writable;
        }));
        // A failed connect makes the socket writable too; the pending error tells success from
        // failure.
        EXPECT_EQ(Host_SocketPendingError(s), 0);
        // Back to blocking, so that later sends and receives on this socket wait instead of
        // failing for lack of room or data.
        Host_SocketSetFlag(s, HostSocketFlag::NonBlocking, false);
        return s;
    }
    // A port on which nothing listens.
    static int ClosedPort()
    {
        const HostSocket s = Host_SocketOpen(false);
        // Port 0 lets the system pick a free port. It is read back before the close, and the
        // socket never listened on it.
        Host_SocketBind(s, {0x0100007F, 0});
        HostAddress bound;
        Host_SocketLocalAddress(s, &bound);
        Host_SocketClose(s);
        return bound.port;
    }
};

TEST_F(LoopbackTest, AClientShakesHandsWithAServerOfTheSameRunnerAndPacketsFlowBothWays)
{
    const int server = Server();
    const int port = PortOf(server);
    const int client = Int("network_create_socket", {SOCKET_TCP});
    ASSERT_EQ(Int("network_connect", {client, "localhost", port}), 0);
    // The event is there without any poll by the test: the blocking connect serves the server of
    // the same process while it waits, or the handshake could not finish.
    ASSERT_EQ(s_events.size(), 1u);
    const Event connected = s_events[0];
    EXPECT_EQ(connected.type, NETWORK_EVENT_CONNECT);
    EXPECT_EQ(connected.id, server);
    EXPECT_EQ(connected.port, port);
    EXPECT_EQ(connected.ip, "127.0.0.1");
    // In a connect event the id names the server and the socket names the new client's entry,
    // which later data events carry as their id.
    const int accepted = int(connected.socket);
    EXPECT_TRUE(g_network.entries[accepted].isServerClient);
    const std::string log = m_log.Take();
    EXPECT_NE(log.find("Client(" + std::to_string(accepted) + ") Connected: 127.0.0.1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Socket Connected.\n"), std::string::npos) << log;

    // The result counts the 12 bytes of header put before the payload: 5 + 12 = 17.
    EXPECT_EQ(Int("network_send_packet", {client, Text("hello"), 5}), 17);
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 1; }));
    Event data = s_events.back();
    EXPECT_EQ(data.id, accepted);
    EXPECT_EQ(data.size, 5);
    EXPECT_EQ(AsText(data.bytes), "hello");
    EXPECT_EQ(data.ip, "127.0.0.1");
    EXPECT_EQ(data.port, port); // a server's client reports the server's port
    // The event's buffer is gone once the event has run.
    EXPECT_TRUE(data.bufferExisted);
    EXPECT_EQ(Buffer_ByIndex(int32_t(data.buffer)), nullptr);

    EXPECT_EQ(Int("network_send_packet", {accepted, Text("world"), 5}), 17);
    // The count is 2 because the first packet's event is still in the list.
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 2; }));
    data = s_events.back();
    EXPECT_EQ(data.id, client);
    EXPECT_EQ(AsText(data.bytes), "world");

    // The client leaves: the server frees its entry and says so.
    Call("network_destroy", {client});
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DISCONNECT) == 1; }));
    EXPECT_EQ(s_events.back().id, server);
    EXPECT_EQ(s_events.back().socket, accepted);
    // The entry is marked free but the table keeps its place, so the old index can still be looked
    // up.
    EXPECT_FALSE(g_network.entries[accepted].inUse);
    EXPECT_EQ(g_network.entries[server].serverRecord->clientCount, 0);
    EXPECT_NE(m_log.Take().find("Disconnected: 127.0.0.1"), std::string::npos);
}

TEST_F(LoopbackTest, AScriptCannotDeleteTheBufferOfTheEventThatIsRunning)
{
    Buffer_RegisterBuiltins();
    // Port 0 leaves the choice to the system, so the port must be read back below before anything
    // can be sent to it.
    const int udp = Int("network_create_socket_ext", {SOCKET_UDP, 0});
    HostAddress own;
    Host_SocketLocalAddress(SocketAt(udp)->osSocket, &own);
    std::string refusal;
    bool existedAfterRefusal = false;
    s_onEvent = [&](const Event& e) {
        refusal = Call("buffer_delete", {int(e.buffer)}).error;
        // Must be read inside the event, because the buffer is gone once the event has run,
        // whether or not the deletion was refused.
        existedAfterRefusal = Buffer_ByIndex(int32_t(e.buffer)) != nullptr;
    };
    // The socket sends to its own port, so one socket is both sender and receiver.
    Call("network_send_udp_raw", {udp, "127.0.0.1", own.port, Text("kept"), 4});
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    EXPECT_NE(refusal.find("Cannot delete buffer, it's in use"), std::string::npos) << refusal;
    EXPECT_TRUE(existedAfterRefusal);
    EXPECT_EQ(Buffer_ByIndex(int32_t(s_events[0].buffer)), nullptr);
}

TEST_F(LoopbackTest, AFullServerRefusesWithByeAndKeepsItsClient)
{
    const int server = Server(false, 1);
    const int first = Int("network_create_socket", {SOCKET_TCP});
    ASSERT_EQ(Int("network_connect", {first, "127.0.0.1", PortOf(server)}), 0);
    const int second = Int("network_create_socket", {SOCKET_TCP});
    // Connects raw so that the refusal reaches the script as a data event; the framed connect
    // further down takes it as the answer to its handshake and fails.
    ASSERT_EQ(Int("network_connect_raw", {second, "127.0.0.1", PortOf(server)}), 0);
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 1; }));
    EXPECT_EQ(s_events.back().id, second);
    EXPECT_EQ(AsText(s_events.back().bytes), "LW:BYE");
    EXPECT_NE(m_log.Take().find("Client Refused: 127.0.0.1\n"), std::string::npos);
    // A blocking connect that gets the refusal instead of the greeting fails at once.
    const int third = Int("network_create_socket", {SOCKET_TCP});
    EXPECT_EQ(Int("network_connect", {third, "127.0.0.1", PortOf(server)}), -1);
    EXPECT_EQ(SocketAt(third)->osSocket, HOST_NO_SOCKET);
    EXPECT_EQ(g_network.entries[server].serverRecord->clientCount, 1);
    // The one event belongs to the first client; refused ones raise none.
    EXPECT_EQ(CountOf(NETWORK_EVENT_CONNECT), 1u);
}

TEST_F(LoopbackTest, TwoFramedPacketsInOneSegmentGiveTwoEventsInOneStep)
{
    const RawPair p = ConnectRaw();
    std::vector<uint8_t> both = Framed("first");
    const std::vector<uint8_t> second = Framed("second!");
    both.insert(both.end(), second.begin(), second.end());
    // Sent raw, since the bytes already carry their headers, and in one call so that both packets
    // can arrive together.
    ASSERT_EQ(Int("network_send_raw", {p.accepted, Bytes(both), int(both.size())}), int(both.size()));
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    // The wait ends with the first step that gives any event, so finding two here shows that one
    // step delivered both.
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(AsText(s_events[0].bytes), "first");
    EXPECT_EQ(AsText(s_events[1].bytes), "second!");
    EXPECT_EQ(s_events[1].size, 7);
}

TEST_F(LoopbackTest, A100000BytePacketArrivingOverManyStepsIsDeliveredWhole)
{
    const RawPair p = ConnectRaw();
    std::string payload(100000, '\0');
    // The letters repeat every 23 bytes, which does not divide the slice length of 10,002, so a
    // lost or swapped slice changes the text.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char('a' + i % 23);
    const std::vector<uint8_t> packet = Framed(payload);
    const int buffer = Bytes(packet);
    // Ten slices, a step between them: the packet waits for its last byte.
    const int slice = int(packet.size() + 9) / 10;
    for (int at = 0; at < int(packet.size()); at += slice) {
        const int length = std::min(slice, int(packet.size()) - at);
        std::vector<uint8_t> bytes(packet.begin() + at, packet.begin() + at + length);
        ASSERT_EQ(Int("network_send_raw", {p.accepted, Bytes(bytes), length}), length);
        // Lets the client read this slice before the next is sent. The result is ignored because
        // the wait merely spaces the slices out.
        PollUntil([&] { return SocketAt(p.client)->Available() == 0; }, 50);
    }
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    // Exactly one event: no slice was handed over early as a packet of its own.
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].size, 100000);
    EXPECT_TRUE(AsText(s_events[0].bytes) == payload);
    // The buffer has grown to hold the whole frame, 100,012 bytes with its header.
    EXPECT_GE(SocketAt(p.client)->receiveBuffer.size(), packet.size());
    EXPECT_NE(Buffer_ByIndex(buffer), nullptr);
}

TEST_F(LoopbackTest, AHeaderAnnouncingAHugePacketMakesNoAllocationAndIsDropped)
{
    const RawPair p = ConnectRaw();
    std::vector<uint8_t> lying = Framed("abcd");
    // The size word lies 8 bytes into the header. 0xFFFFFF00 is 4294967040, and with the 12 bytes
    // of header it becomes the 4294967052 that the log names.
    Network_WriteWord(lying.data() + 8, 0xFFFFFF00u);
    Call("network_send_raw", {p.accepted, Bytes(lying), int(lying.size())});
    PollUntil([&] { return m_log.text.find("discarding!") != std::string::npos; });
    const std::string log = m_log.Take();
    EXPECT_NE(log.find("announces a packet of 4294967052 bytes, more than 67108864; taken as unframed bytes"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("announces 4294967040 bytes but carries 4, discarding!"), std::string::npos) << log;
    EXPECT_TRUE(s_events.empty());
    // The buffer keeps its first size, so the announced length was not used to grow it.
    EXPECT_EQ(SocketAt(p.client)->receiveBuffer.size(), size_t(SOCKET_RECEIVE_SIZE));
    // The stream goes on with the next packet.
    const std::vector<uint8_t> good = Framed("next");
    Call("network_send_raw", {p.accepted, Bytes(good), int(good.size())});
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    EXPECT_EQ(AsText(s_events[0].bytes), "next");
}

// Builds the three 32-bit words of a header with nothing after them, so that a test can announce a
// size without sending the bytes.
std::vector<uint8_t> Header(uint32_t magic, uint32_t word, uint32_t size)
{
    std::vector<uint8_t> bytes(12);
    Network_WriteWord(bytes.data(), magic);
    Network_WriteWord(bytes.data() + 4, word);
    Network_WriteWord(bytes.data() + 8, size);
    return bytes;
}

// One send may take fewer bytes than offered, so it repeats from where the last one stopped. A
// result of 0 or less ends the helper, as the loop would otherwise make no progress.
void SendAll(HostSocket s, const std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const int64_t n = Host_SocketSend(s, bytes.data() + at, bytes.size() - at);
        ASSERT_GT(n, 0);
        at += size_t(n);
    }
}

TEST_F(LoopbackTest, PeersAnnouncingTheLargestPacketCostOnlyTheBytesTheySent)
{
    const int server = Server(true, 32);
    constexpr int kPeers = 16;
    std::vector<HostSocket> peers;
    for (int i = 0; i < kPeers; ++i) peers.push_back(StrangerTo(PortOf(server)));
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_CONNECT) == kPeers; }));
    // With its header each packet comes to exactly NETWORK_MAX_PACKET, the largest size that is
    // still accepted, so the receiver really waits for the rest.
    for (HostSocket peer : peers) SendAll(peer, Header(FRAME_MAGIC, 12, uint32_t(NETWORK_MAX_PACKET - 12)));
    // Adds up, over the accepted clients, the bytes that have arrived and the memory reserved for
    // them. Capacity is used rather than size because it also shows memory set aside but not yet
    // filled.
    auto received = [&] {
        size_t held = 0, capacity = 0;
        for (const Event& e : s_events) {
            // Connect events are the ones whose socket names an accepted client.
            if (e.type != NETWORK_EVENT_CONNECT) continue;
            held += size_t(SocketAt(int(e.socket))->assembled);
            capacity += SocketAt(int(e.socket))->receiveBuffer.capacity();
        }
        return std::make_pair(held, capacity);
    };
    ASSERT_TRUE(PollUntil([&] { return received().first == size_t(kPeers) * 12; }));
    // Each accepted client keeps the buffer it was given: nothing for the
    // 64 MiB announced.
    EXPECT_EQ(received().second, size_t(kPeers) * CLIENT_RECEIVE_SIZE);

    // One of them sends 3 MiB of its packet: its buffer holds what arrived,
    // at most one growth step more.
    const std::vector<uint8_t> part(3u << 20, 0x5A);
    SendAll(peers[0], part);
    // The peers connected one after another, so the first event belongs to peers[0], the one that
    // sends more.
    const kwSocket* first = SocketAt(int(s_events[0].socket));
    ASSERT_TRUE(PollUntil([&] { return first->assembled == int32_t(12 + part.size()); }));
    EXPECT_LE(first->receiveBuffer.capacity(), size_t(12 + part.size() + NETWORK_RECEIVE_STEP));
    // Takes the first client out of the total: the other 15 must not have grown because of it.
    EXPECT_LE(received().second - first->receiveBuffer.capacity(), size_t(kPeers - 1) * CLIENT_RECEIVE_SIZE);
    // All 16 packets are still incomplete, so no script has seen any part of them.
    EXPECT_EQ(CountOf(NETWORK_EVENT_DATA), 0u);
    for (HostSocket peer : peers) Host_SocketClose(peer);
}

TEST_F(LoopbackTest, APeerAnnouncingALargePacketBeforeTheHandshakeIsDropped)
{
    const int server = Server();
    const HostSocket peer = StrangerTo(PortOf(server));
    ASSERT_TRUE(PollUntil([&] { return m_log.text.find("Connected: 127.0.0.1") != std::string::npos; }));
    // This header's size word already counts the header: 64 << 20 is logged as 67108864, with no
    // 12 added. The limit that applies before the handshake is 4096.
    SendAll(peer, Header(DEBUG_MAGIC, DEBUG_HEADER_WORD, 64u << 20));
    ASSERT_TRUE(PollUntil([&] { return g_network.entries[server].serverRecord->clientCount == 0; }));
    const std::string log = m_log.Take();
    EXPECT_NE(log.find(") 127.0.0.1 announces a packet of 67108864 bytes before the handshake, more than 4096; dropped"),
              std::string::npos)
        << log;
    EXPECT_TRUE(s_events.empty());
    // The peer got the greeting, then the end of the connection.
    uint8_t greeting[GREETING_SIZE];
    ASSERT_EQ(Host_SocketReceive(peer, greeting, sizeof greeting), GREETING_SIZE);
    uint8_t more;
    // A receive of 0 is the orderly end of the stream; nothing followed the greeting.
    EXPECT_EQ(Host_SocketReceive(peer, &more, 1), 0);
    Host_SocketClose(peer);

    // An honest client still gets in.
    const int client = Int("network_create_socket", {SOCKET_TCP});
    EXPECT_EQ(Int("network_connect", {client, "127.0.0.1", PortOf(server)}), 0);
}

TEST_F(LoopbackTest, AHeaderAnnouncingLessThanItselfIsNamedForWhatItIs)
{
    const RawPair p = ConnectRaw();
    // The size word counts the header's own 12 bytes, so 5 cannot be a true size.
    const std::vector<uint8_t> header = Header(DEBUG_MAGIC, DEBUG_HEADER_WORD, 5);
    Call("network_send_raw", {p.accepted, Bytes(header), int(header.size())});
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    const std::string log = m_log.Take();
    EXPECT_NE(log.find("announces a packet of 5 bytes, shorter than its own 12-byte header; taken as unframed bytes"),
              std::string::npos)
        << log;
    // The message for sizes above the limit must not appear for one that is too small.
    EXPECT_EQ(log.find("more than"), std::string::npos) << log;
    // The 12 header bytes themselves reach the script as plain data.
    EXPECT_EQ(s_events[0].size, 12);
}

TEST_F(LoopbackTest, ARawServerAdmitsAtOnceSendsNoGreetingAndDeliversUnframedBytes)
{
    const RawPair p = ConnectRaw();
    ASSERT_GE(p.accepted, 0);
    EXPECT_EQ(g_network.entries[p.accepted].socketRecord->clientState, CLIENT_CONNECTED);
    // The condition is never true, so this polls until its limit runs out and gives unwanted bytes
    // the time to arrive.
    PollUntil([] { return false; }, 20);
    EXPECT_TRUE(s_events.empty()) << "the client got bytes from a raw server";
    ASSERT_EQ(Int("network_send_raw", {p.client, Text("abcdefghij"), 10}), 10);
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    EXPECT_EQ(s_events[0].id, p.accepted);
    EXPECT_EQ(s_events[0].size, 10);
    EXPECT_EQ(AsText(s_events[0].bytes), "abcdefghij");
}

TEST_F(LoopbackTest, AUdpServerReportsEachSenderAndItsOwnIndex)
{
    const int server = Server(false, 4, SOCKET_UDP);
    const int sender = Int("network_create_socket", {SOCKET_UDP});
    // The result includes the header: 4 + 12 = 16.
    EXPECT_EQ(Int("network_send_udp", {sender, "127.0.0.1", PortOf(server), Text("ping"), 4}), 16);
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    HostAddress from;
    // Read after the send, because an unbound UDP socket gets its port from the system when it
    // first sends.
    ASSERT_TRUE(Host_SocketLocalAddress(SocketAt(sender)->osSocket, &from));
    // A UDP server has no accepted clients, so the event carries the server's own index, and the
    // sender is known by its address and port.
    EXPECT_EQ(s_events[0].id, server);
    EXPECT_EQ(s_events[0].ip, "127.0.0.1");
    EXPECT_EQ(s_events[0].port, from.port);
    EXPECT_EQ(AsText(s_events[0].bytes), "ping");
}

TEST_F(LoopbackTest, DatagramsArriveWhileAnotherSocketsDatagramIsBeingDelivered)
{
    // A datagram's event connects to the game's own TCP server; while the
    // connect waits, the servers are served, the UDP one among them.
    const int udp = Int("network_create_socket_ext", {SOCKET_UDP, 0});
    const int tcpServer = Server();
    const int udpServer = Server(false, 4, SOCKET_UDP);
    HostAddress own;
    Host_SocketLocalAddress(SocketAt(udp)->osSocket, &own);
    const int sender = Int("network_create_socket", {SOCKET_UDP});
    Call("network_send_udp_raw", {sender, "127.0.0.1", own.port, Text("first"), 5});
    Call("network_send_udp_raw", {sender, "127.0.0.1", PortOf(udpServer), Text("second"), 6});
    int client = -1;
    double outerSizeAfter = -1;
    s_onEvent = [&](const Event& e) {
        // Events raised during the connect below run this same callback. Without the check, each
        // of them would start a connect of its own.
        if (e.type != NETWORK_EVENT_DATA || e.id != udp) return;
        client = Int("network_create_socket", {SOCKET_TCP});
        Call("network_connect", {client, "127.0.0.1", PortOf(tcpServer)});
        // The events raised meanwhile had maps of their own.
        outerSizeAfter = MapReal(DsMap_Get(AsyncRequests_AsyncLoad()), "size");
    };
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 2; }));
    std::vector<std::string> texts;
    for (const Event& e : s_events)
        if (e.type == NETWORK_EVENT_DATA) texts.push_back(AsText(e.bytes));
    // "first" is recorded before its callback runs, and "second" arrives while that callback is
    // still connecting.
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(CountOf(NETWORK_EVENT_CONNECT), 1u);
    // The value 5 is the length of "first": after the inner events, the outer event's map is the
    // current one again.
    EXPECT_EQ(outerSizeAfter, 5);
    // Once the events are over no result map is current.
    EXPECT_EQ(AsyncRequests_AsyncLoad(), -1);
}

TEST_F(LoopbackTest, AScriptThatDestroysTheResultMapKeepsTheMapItMakesNext)
{
    const int udp = Int("network_create_socket_ext", {SOCKET_UDP, 0});
    HostAddress own;
    Host_SocketLocalAddress(SocketAt(udp)->osSocket, &own);
    int scriptMap = -1;
    s_onEvent = [&](const Event&) {
        // Acts on the first event alone; the second must find the script's map already in place.
        if (scriptMap >= 0) return;
        g_DsMapPool.Destroy(AsyncRequests_AsyncLoad());
        // The new map may get the id just freed. Cleaning up after the event by id alone would
        // then destroy the script's map instead of the event's.
        scriptMap = CreateDsMap({{"mine", 1, nullptr}});
    };
    for (const char* text : {"one", "two"})
        Call("network_send_udp_raw", {udp, "127.0.0.1", own.port, Text(text), 3});
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 2; }));
    EXPECT_EQ(AsText(s_events[1].bytes), "two");
    ASSERT_NE(DsMap_Get(scriptMap), nullptr);
    // The second event must have filled a map of its own: the script's still holds its single
    // entry.
    EXPECT_EQ(MapReal(DsMap_Get(scriptMap), "mine"), 1);
    EXPECT_EQ(DsMap_Get(scriptMap)->Size(), 1);
}

TEST_F(LoopbackTest, ADatagramAnnouncingMoreThanItCarriesIsDropped)
{
    const int server = Server(false, 4, SOCKET_UDP);
    const int sender = Int("network_create_socket", {SOCKET_UDP});
    std::vector<uint8_t> lying = Framed("four");
    // The size word claims 100 bytes where 4 follow, so the datagram has 16 bytes in all. A
    // datagram has no later bytes to wait for, unlike a stream.
    Network_WriteWord(lying.data() + 8, 100);
    EXPECT_EQ(Int("network_send_udp_raw", {sender, "127.0.0.1", PortOf(server), Bytes(lying), 16}), 16);
    EXPECT_EQ(Int("network_send_udp_raw", {sender, "127.0.0.1", PortOf(server), Text("plain"), 5}), 5);
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    // The plain text was sent second and is the only event, so the first datagram was dropped and
    // did not block the socket.
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(AsText(s_events[0].bytes), "plain");
    EXPECT_NE(m_log.Take().find("announces 100 bytes but carries 4, discarding!"), std::string::npos);
}

TEST_F(LoopbackTest, NonBlockingConnectsEndWithTheirEvent)
{
    // Turns on non-blocking connects: the call returns 0 at once even when nothing listens, and
    // the outcome comes later as an event.
    Call("network_set_config", {1, 1});
    const int server = Server();
    struct Case {
        const char* routine;
        bool listening;
        double succeeded;
    };
    const Case cases[] = {
        {"network_connect", true, 1},
        {"network_connect_raw", true, 1},
        {"network_connect", false, 0},
    };
    for (const Case& c : cases) {
        // The wait below looks for a count of one, so events of the case before must not remain.
        s_events.clear();
        const int client = Int("network_create_socket", {SOCKET_TCP});
        const int port = c.listening ? PortOf(server) : ClosedPort();
        ASSERT_EQ(Int(c.routine, {client, "127.0.0.1", port}), 0) << c.routine;
        ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_NONBLOCKING_CONNECT) == 1; })) << c.routine;
        const Event* result = nullptr;
        // Other events may stand in the list as well, such as the server's own connect event, so
        // the result is searched for by type.
        for (const Event& e : s_events)
            if (e.type == NETWORK_EVENT_NONBLOCKING_CONNECT) result = &e;
        EXPECT_EQ(result->succeeded, c.succeeded) << c.routine;
        EXPECT_EQ(result->socket, client);
        EXPECT_EQ(result->id, client);
        EXPECT_EQ(result->port, port);
        // A failed connect leaves no system socket in its entry, a successful one keeps it.
        EXPECT_EQ(SocketAt(client)->osSocket == HOST_NO_SOCKET, c.succeeded == 0) << c.routine;
    }
}

TEST_F(LoopbackTest, ANonBlockingClientConnectsWhenTheServerSendsRightAfterItsConfirmation)
{
    Call("network_set_config", {1, 1});
    const int server = Server();
    // The server's script greets each client it admits with a packet.
    s_onEvent = [&](const Event& e) {
        // The packet follows directly on the confirmation, so the client may read both at once and
        // must not lose or misread the second.
        if (e.type == NETWORK_EVENT_CONNECT) Call("network_send_packet", {int(e.socket), Text("welcome"), 7});
    };
    const int client = Int("network_create_socket", {SOCKET_TCP});
    ASSERT_EQ(Int("network_connect", {client, "127.0.0.1", PortOf(server)}), 0);
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 1; }));
    // The packet must not raise the connect event again or take its place.
    ASSERT_EQ(CountOf(NETWORK_EVENT_NONBLOCKING_CONNECT), 1u);
    for (const Event& e : s_events) {
        if (e.type == NETWORK_EVENT_NONBLOCKING_CONNECT) {
            EXPECT_EQ(e.succeeded, 1);
        }
        if (e.type == NETWORK_EVENT_DATA) {
            EXPECT_EQ(AsText(e.bytes), "welcome");
        }
    }
}

TEST_F(LoopbackTest, ABlockingConnectThatIsRefusedFailsAndTheSocketConnectsAgain)
{
    const int client = Int("network_create_socket", {SOCKET_TCP});
    const int refused = Int("network_connect", {client, "127.0.0.1", ClosedPort()});
    EXPECT_LT(refused, 0);
    EXPECT_EQ(SocketAt(client)->osSocket, HOST_NO_SOCKET);
    EXPECT_NE(m_log.Take().find("Connection refused"), std::string::npos);
    EXPECT_LT(Int("network_connect_raw", {client, "127.0.0.1", ClosedPort()}), 0);
    const int server = Server();
    // The same entry connects after two failures: a failure closes the system socket but leaves
    // the script's index usable.
    EXPECT_EQ(Int("network_connect", {client, "127.0.0.1", PortOf(server)}), 0);
}

TEST_F(LoopbackTest, ABlockingConnectToAPeerThatNeverAnswersTimesOut)
{
    // A listener whose queue is full: the system drops further connects.
    const HostSocket full = Host_SocketOpen(false);
    ASSERT_EQ(Host_SocketBind(full, {0x0100007F, 0}), 0);
    ASSERT_EQ(Host_SocketListen(full, 0), 0);
    HostAddress bound;
    Host_SocketLocalAddress(full, &bound);
    std::vector<HostSocket> queued;
    // Non-blocking, because these connects serve to fill the queue and some may stay pending;
    // their results do not matter.
    for (int i = 0; i < 4; ++i) {
        queued.push_back(Host_SocketOpen(false));
        Host_SocketSetFlag(queued.back(), HostSocketFlag::NonBlocking, true);
        Host_SocketConnect(queued.back(), bound);
    }
    // Setting 0 is the connect timeout, here 300 milliseconds.
    Call("network_set_config", {0, 300});
    const int client = Int("network_create_socket", {SOCKET_TCP});
    const int64_t start = Timing_Microseconds();
    EXPECT_EQ(Int("network_connect_raw", {client, "127.0.0.1", bound.port}), -1);
    // The clock counts microseconds: at least 250 ms must have passed, which leaves some slack
    // below the 300 set.
    EXPECT_GE(Timing_Microseconds() - start, 250000);
    EXPECT_NE(m_log.Take().find("Socket timeout connecting\n"), std::string::npos);
    EXPECT_EQ(SocketAt(client)->osSocket, HOST_NO_SOCKET);
    for (HostSocket s : queued) Host_SocketClose(s);
    Host_SocketClose(full);
}

TEST_F(LoopbackTest, AClientThatNeverGetsTheGreetingIsClosed)
{
    const HostSocket silent = Host_SocketOpen(false);
    ASSERT_EQ(Host_SocketBind(silent, {0x0100007F, 0}), 0);
    // The system completes connections to a listening socket without an accept, so the TCP connect
    // succeeds and what is missing is the greeting.
    ASSERT_EQ(Host_SocketListen(silent, 5), 0);
    HostAddress bound;
    Host_SocketLocalAddress(silent, &bound);
    // Shortens the wait for the greeting, so that the test does not sit through the normal one.
    g_network.handshakeWaitMs = 150;
    const int client = Int("network_create_socket", {SOCKET_TCP});
    EXPECT_EQ(Int("network_connect", {client, "127.0.0.1", bound.port}), -1);
    EXPECT_EQ(SocketAt(client)->osSocket, HOST_NO_SOCKET);
    // Just the system socket is closed; the entry remains the script's until it is destroyed.
    EXPECT_TRUE(g_network.entries[client].inUse);
    Host_SocketClose(silent);
}

TEST_F(LoopbackTest, AnAcceptedClientTheGreetingCannotReachIsClosedAndLeavesNoEntry)
{
    const int server = Server();
    // A peer that resets its connection before the server accepts it.
    const HostSocket peer = Host_SocketOpen(false);
    // Completes before any poll, since the system queues the connection until the server accepts
    // it.
    ASSERT_EQ(Host_SocketConnect(peer, {0x0100007F, uint16_t(PortOf(server))}), 0);
    // Lingering for zero seconds makes close send a reset instead of an orderly end, so the
    // server's greeting meets a dead connection.
    const linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(peer);
    ASSERT_TRUE(PollUntil([&] { return m_log.text.find("Connected: 127.0.0.1") != std::string::npos; }));
    EXPECT_NE(m_log.Take().find("send error"), std::string::npos);
    int entries = 0;
    for (const SocketTableEntry& e : g_network.entries) entries += e.inUse;
    // The one entry left is the server itself.
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(g_network.entries[server].serverRecord->clientCount, 0);
    EXPECT_TRUE(s_events.empty());
}

TEST_F(LoopbackTest, AWrongAnswerFailsTheLoginWithoutAnEvent)
{
    const int server = Server();
    const int client = Int("network_create_socket", {SOCKET_TCP});
    // A raw connect does not answer the greeting, which arrives as ordinary data. That leaves the
    // test free to send a false answer.
    ASSERT_EQ(Int("network_connect_raw", {client, "127.0.0.1", PortOf(server)}), 0);
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 1; }));
    EXPECT_EQ(s_events[0].size, GREETING_SIZE);
    std::vector<uint8_t> wrong(16, 0x55);
    Call("network_send_raw", {client, Bytes(wrong), 16});
    ASSERT_TRUE(PollUntil([&] { return m_log.text.find("ERROR: login failed\n") != std::string::npos; }));
    EXPECT_EQ(CountOf(NETWORK_EVENT_CONNECT), 0u);
    EXPECT_EQ(g_network.entries[server].serverRecord->clientCount, 0);
    int clients = 0;
    for (const SocketTableEntry& e : g_network.entries) clients += e.inUse && e.isServerClient;
    // Counts the entries of accepted clients still in use: the failed login must have given its
    // entry back.
    EXPECT_EQ(clients, 0);
}

TEST_F(LoopbackTest, ScriptsMayDestroyWhatIsBeingPolledFromItsEvents)
{
    // The receiving socket destroyed by its first data event: the second
    // packet of the same segment is not delivered.
    RawPair p = ConnectRaw();
    s_onEvent = [&](const Event& e) {
        if (e.type == NETWORK_EVENT_DATA) Call("network_destroy", {p.client});
    };
    std::vector<uint8_t> both = Framed("one");
    const std::vector<uint8_t> second = Framed("two");
    both.insert(both.end(), second.begin(), second.end());
    Call("network_send_raw", {p.accepted, Bytes(both), int(both.size())});
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    // Polls on for a while to give the second packet every chance to appear before the count.
    PollUntil([] { return false; }, 10);
    EXPECT_EQ(CountOf(NETWORK_EVENT_DATA), 1u);
    EXPECT_FALSE(g_network.entries[p.client].inUse);
    // A server destroyed by the event of a client it is admitting.
    const int server = Server();
    s_onEvent = [&](const Event& e) {
        if (e.type == NETWORK_EVENT_CONNECT) Call("network_destroy", {server});
    };
    const int client = Int("network_create_socket", {SOCKET_TCP});
    // The result is not checked: the server may be gone before the client has finished, and what
    // matters is the state of the table afterwards.
    Int("network_connect", {client, "127.0.0.1", PortOf(server)});
    PollUntil([] { return false; }, 10);
    EXPECT_FALSE(g_network.entries[server].inUse);
    // Both lists must be empty after the poll, or records destroyed in the middle of one would
    // pile up.
    EXPECT_TRUE(g_network.socketGraves.empty() && g_network.serverGraves.empty());
}

TEST_F(LoopbackTest, DescriptorsAbove1024AreServed)
{
    if (!AllowDescriptors(1200)) GTEST_SKIP() << "the process may not open 1,200 descriptors";
    std::vector<int> fillers;
    // The system gives out the lowest free descriptor, so once the numbers up to 1030 are taken,
    // the sockets below land above 1024, the usual limit of select.
    while (fillers.empty() || fillers.back() < 1030) {
        const int fd = open("/dev/null", O_RDONLY);
        ASSERT_GE(fd, 0);
        fillers.push_back(fd);
    }
    const int server = Server();
    EXPECT_GT(g_network.entries[server].serverRecord->listener->osSocket, 1024);
    const int client = Int("network_create_socket", {SOCKET_TCP});
    ASSERT_EQ(Int("network_connect", {client, "127.0.0.1", PortOf(server)}), 0);
    EXPECT_GT(SocketAt(client)->osSocket, 1024);
    Call("network_send_packet", {client, Text("high"), 4});
    ASSERT_TRUE(PollUntil([] { return CountOf(NETWORK_EVENT_DATA) == 1; }));
    EXPECT_EQ(AsText(s_events.back().bytes), "high");
    for (int fd : fillers) close(fd);
}

TEST_F(LoopbackTest, TheNetworkTraceDumpsEveryPacket)
{
    // The dump puts 16 bytes on a line, so 20 bytes need a second one at offset 0x10. Letters and
    // digits are shown as they are; the space and the other bytes here become dots.
    const uint8_t bytes[20] = {'A', 'b', '0', ' ', 0x00, 0xFF, 'z', 'Z', '9', '\n', 1, 2, 3, 4, 5, 6, 'q', 'r', 's', 't'};
    NetworkDump(bytes, 20);
    EXPECT_EQ(m_log.Take(),
              "00000000 ::  41 62 30 20 00 ff 7a 5a 39 0a 01 02 03 04 05 06\t A b 0 . . . z Z 9 . . . . . . .\n"
              "00000010 ::  71 72 73 74\t q r s t\n");
    g_RunnerOptions.networkDebug = true;
    const RawPair p = ConnectRaw();
    Call("network_send_packet", {p.client, Text("traced"), 6});
    ASSERT_TRUE(PollUntil([] { return !s_events.empty(); }));
    const std::string log = m_log.Take();
    g_RunnerOptions.networkDebug = false;
    EXPECT_NE(log.find("WRI : 00000000 ::  74 72 61 63 65 64\t t r a c e d\n"), std::string::npos) << log;
    // The received side shows the frame as it travelled: 12 header bytes with the low byte of each
    // word first, the size 06 in the third, then "trac", the part of the payload that fits on the
    // first line. The written side above shows the payload without a header.
    EXPECT_NE(log.find("RCV : 00000000 ::  de c0 ad de 0c 00 00 00 06 00 00 00 74 72 61 63\t"), std::string::npos) << log;
}

} // namespace LoopbackTests
