// Reliable UDP between two sockets of one process, on a clock the test moves:
// resends, acknowledgement lists, duplicates, damaged and malformed
// datagrams, acknowledgements from the wrong peer, and a lossy relay of our
// own that drops, duplicates and reorders a fifth of all datagrams.
#include "NetworkTestSupport.h"

#include "Platform/Hash.h"

#include <map>
#include <random>
#include <set>
#include <sstream>

namespace ReliableTests {

using namespace NetworkTest;

constexpr uint32_t LOOPBACK = 0x0100007F;

int64_t s_now = 1000000;
int64_t FakeClock()
{
    return s_now;
}

// Stands between A and B: A sends to `towardB`, B to `towardA`; each
// datagram is forwarded from the other relay socket, so each side sees the
// relay as its peer. `fate` decides each datagram: 0 forward, 1 drop,
// 2 forward twice, 3 hold back until after the next one.
class Relay {
public:
    Relay(uint16_t portA, uint16_t portB) : m_portA(portA), m_portB(portB)
    {
        for (HostSocket* s : {&m_towardB, &m_towardA}) {
            *s = Host_SocketOpen(true);
            Host_SocketBind(*s, {LOOPBACK, 0});
        }
    }
    ~Relay()
    {
        Host_SocketClose(m_towardA);
        Host_SocketClose(m_towardB);
    }
    uint16_t PortFacingA() const { return Port(m_towardB); }
    uint16_t PortFacingB() const { return Port(m_towardA); }

    std::function<int(bool fromA)> fate = [](bool) { return 0; };
    std::vector<std::vector<uint8_t>> forwardedToB; // in the order B received them

    void Pump()
    {
        Move(m_towardB, m_towardA, m_portB, true);
        Move(m_towardA, m_towardB, m_portA, false);
    }

private:
    static uint16_t Port(HostSocket s)
    {
        HostAddress a;
        Host_SocketLocalAddress(s, &a);
        return a.port;
    }
    void Forward(HostSocket out, uint16_t port, bool toB, const std::vector<uint8_t>& d)
    {
        Host_SocketSendTo(out, d.data(), d.size(), {LOOPBACK, port});
        if (toB) forwardedToB.push_back(d);
    }
    void Move(HostSocket in, HostSocket out, uint16_t port, bool fromA)
    {
        std::vector<uint8_t>& held = fromA ? m_heldForB : m_heldForA;
        for (;;) {
            HostSocketWatch w;
            w.socket = in;
            w.read = true;
            if (Host_SocketWait(&w, 1, 0) != 1) break;
            std::vector<uint8_t> d(65536);
            const int64_t n = Host_SocketReceiveFrom(in, d.data(), d.size(), nullptr);
            if (n < 0) break;
            d.resize(size_t(n));
            switch (fate(fromA)) {
            case 1: continue;
            case 2: Forward(out, port, fromA, d); Forward(out, port, fromA, d); break;
            case 3:
                if (held.empty()) {
                    held = d;
                    continue;
                }
                Forward(out, port, fromA, d);
                break;
            default: Forward(out, port, fromA, d);
            }
            if (!held.empty()) {
                Forward(out, port, fromA, held);
                held.clear();
            }
        }
    }
    uint16_t m_portA, m_portB;
    HostSocket m_towardB = HOST_NO_SOCKET, m_towardA = HOST_NO_SOCKET;
    std::vector<uint8_t> m_heldForB, m_heldForA;
};

class ReliableTest : public NetworkTestBase {
protected:
    void SetUp() override
    {
        NetworkTestBase::SetUp();
        g_network.clock = FakeClock;
        a = Int("network_create_socket_ext", {SOCKET_UDP, 0});
        b = Int("network_create_socket_ext", {SOCKET_UDP, 0});
        Call("network_set_config", {2, a});
        Call("network_set_config", {2, b});
        portA = LocalPort(a);
        portB = LocalPort(b);
    }
    static uint16_t LocalPort(int index)
    {
        HostAddress own;
        Host_SocketLocalAddress(SocketAt(index)->osSocket, &own);
        return own.port;
    }
    // Steps with the clock moved on by `ms` each, the relay (when any) pumped.
    void Steps(int count, int ms, Relay* relay = nullptr)
    {
        for (int i = 0; i < count; ++i) {
            if (relay != nullptr) relay->Pump();
            Network_Poll();
            s_now += int64_t(ms) * 1000;
            HostSocketWatch idle;
            Host_SocketWait(&idle, 0, 0);
        }
    }
    int Send(int from, int port, const std::string& payload)
    {
        return Int("network_send_udp", {from, "127.0.0.1", port, Text(payload), int(payload.size())});
    }
    // A datagram sent to B from a socket of the test's own.
    void SendToB(const std::vector<uint8_t>& datagram, uint16_t* fromPort = nullptr)
    {
        const HostSocket s = Host_SocketOpen(true);
        Host_SocketBind(s, {LOOPBACK, 0});
        Host_SocketSendTo(s, datagram.data(), datagram.size(), {LOOPBACK, portB});
        if (fromPort != nullptr) {
            HostAddress own;
            Host_SocketLocalAddress(s, &own);
            *fromPort = own.port;
        }
        Host_SocketClose(s);
    }
    static std::vector<uint8_t> Packet(uint32_t type, uint32_t id, const std::string& body)
    {
        std::vector<uint8_t> p(12 + body.size());
        Network_WriteWord(p.data() + 4, type);
        Network_WriteWord(p.data() + 8, id);
        std::copy(body.begin(), body.end(), p.begin() + 12);
        Network_WriteWord(p.data(), CRC32_Bytes(p.data() + 4, p.size() - 4));
        return p;
    }
    std::vector<std::string> Delivered() const
    {
        std::vector<std::string> texts;
        for (const Event& e : s_events)
            if (e.type == NETWORK_EVENT_DATA && e.id == b) texts.push_back(AsText(e.bytes));
        return texts;
    }

    int a = -1, b = -1;
    uint16_t portA = 0, portB = 0;
};

TEST_F(ReliableTest, APacketIsDeliveredOnceAndItsAcknowledgementEndsItsResends)
{
    EXPECT_EQ(Send(a, portB, std::string(100, 'x')), 100);
    EXPECT_EQ(RELY_PendingCount(a), 1);
    Steps(3, 10);
    ASSERT_EQ(Delivered(), std::vector<std::string>{std::string(100, 'x')});
    EXPECT_EQ(s_events[0].port, portA);
    // B acknowledges within a second; A forgets the packet.
    Steps(110, 10);
    EXPECT_EQ(RELY_PendingCount(a), 0);
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(ReliableTest, APacketWhoseFirstSendWasLostArrivesThreeSecondsLater)
{
    Relay relay(portA, portB);
    int sentToB = 0;
    relay.fate = [&](bool fromA) { return fromA && sentToB++ == 0 ? 1 : 0; };
    Send(a, relay.PortFacingA(), "late");
    Steps(290, 10, &relay);
    EXPECT_TRUE(Delivered().empty());
    Steps(20, 10, &relay);
    ASSERT_EQ(Delivered(), std::vector<std::string>{"late"});
    Steps(120, 10, &relay);
    EXPECT_EQ(RELY_PendingCount(a), 0);
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(ReliableTest, DuplicatesDamagedAndMalformedDatagramsRaiseNoEvent)
{
    Relay relay(portA, portB);
    relay.fate = [](bool fromA) { return fromA ? 2 : 0; };
    Send(a, relay.PortFacingA(), "twice");
    Steps(5, 10, &relay);
    EXPECT_EQ(Delivered(), std::vector<std::string>{"twice"});
    EXPECT_NE(m_log.Take().find("Already received packet 0 from 127.0.0.1:" + std::to_string(relay.PortFacingB()) + "\n"),
              std::string::npos);

    struct Case {
        std::vector<uint8_t> datagram;
        const char* line; // with "%p" standing for the sender's port
    };
    std::vector<uint8_t> flipped = Packet(RELY_RELIABLE, 40, "payload");
    flipped[14] ^= 0x08;
    const std::vector<Case> cases = {
        {flipped, "RELY: crc on incoming packet from 127.0.0.1:%p does not match, discarding!\n"},
        {Packet(7, 41, "x"), "RELY: malformed packet from 127.0.0.1:%p (unknown type).  discarding!\n"},
        {{1, 2, 3, 4, 5}, "RELY: malformed packet from 127.0.0.1:%p (too short).  discarding!\n"},
        {{}, "RELY: malformed packet from 127.0.0.1:%p (too short).  discarding!\n"},
    };
    for (const Case& c : cases) {
        uint16_t from = 0;
        SendToB(c.datagram, &from);
        Steps(3, 10);
        std::string line = c.line;
        line.replace(line.find("%p"), 2, std::to_string(from));
        EXPECT_NE(m_log.Take().find(line), std::string::npos) << line;
    }
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(ReliableTest, IdZeroFromAKnownPeerIsNewAndPlainPacketsPassWithTheirIdWord)
{
    uint16_t from = 0;
    const HostSocket s = Host_SocketOpen(true);
    Host_SocketBind(s, {LOOPBACK, 0});
    for (const auto& p : {Packet(RELY_RELIABLE, 5, "five"), Packet(RELY_RELIABLE, 0, "zero"), Packet(RELY_PLAIN, 9, "plain")})
        Host_SocketSendTo(s, p.data(), p.size(), {LOOPBACK, portB});
    HostAddress own;
    Host_SocketLocalAddress(s, &own);
    from = own.port;
    Steps(3, 10);
    Host_SocketClose(s);
    const std::vector<std::string> delivered = Delivered();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0], "five");
    EXPECT_EQ(delivered[1], "zero");
    EXPECT_EQ(delivered[2], std::string("\x09\0\0\0plain", 9));
    EXPECT_EQ(s_events[0].port, from);
}

TEST_F(ReliableTest, AnAcknowledgementFromAnotherPeerRemovesNothing)
{
    Send(a, portB, "kept");
    EXPECT_EQ(RELY_PendingCount(a), 1);
    // An acknowledgement of id 0 sent to A from a socket that is not B.
    std::string ids(4, '\0');
    const std::vector<uint8_t> forged = Packet(RELY_ACKNOWLEDGEMENTS, 77, ids);
    const HostSocket s = Host_SocketOpen(true);
    Host_SocketSendTo(s, forged.data(), forged.size(), {LOOPBACK, portA});
    Host_SocketClose(s);
    Steps(3, 10);
    EXPECT_EQ(RELY_PendingCount(a), 1);
    Steps(120, 10);
    EXPECT_EQ(RELY_PendingCount(a), 0);
}

TEST_F(ReliableTest, The254thPacketWithinASecondIsAcknowledgedAtOnceInOneList)
{
    for (int i = 0; i < 254; ++i) Send(a, portB, "p" + std::to_string(i));
    EXPECT_EQ(RELY_PendingCount(a), 254);
    // No time passes: only the full ring can have sent the list.
    for (int i = 0; i < 20 && RELY_PendingCount(a) > 0; ++i) Steps(1, 0);
    EXPECT_EQ(Delivered().size(), 254u);
    EXPECT_EQ(RELY_PendingCount(a), 0);
}

TEST_F(ReliableTest, SendersFromEverMorePortsAreRememberedUpToTheBound)
{
    if (!AllowDescriptors(RELY_MAX_PEERS + 200)) GTEST_SKIP() << "the process may not open a socket for each sender";
    const HostSocket first = Host_SocketOpen(true);
    Host_SocketBind(first, {LOOPBACK, 0});
    const std::vector<uint8_t> early = Packet(RELY_RELIABLE, 1, "early");
    Host_SocketSendTo(first, early.data(), early.size(), {LOOPBACK, portB});
    Steps(1, 0);
    // Each sender keeps its socket, so that no two share a port.
    std::vector<HostSocket> senders;
    const std::vector<uint8_t> packet = Packet(RELY_RELIABLE, 7, "x");
    for (int sender = 0; sender < RELY_MAX_PEERS + 50; ++sender) {
        senders.push_back(Host_SocketOpen(true));
        ASSERT_NE(senders.back(), HOST_NO_SOCKET);
        Host_SocketSendTo(senders.back(), packet.data(), packet.size(), {LOOPBACK, portB});
        if (sender % 50 == 49) Steps(1, 0);
    }
    Steps(2, 0);
    for (HostSocket s : senders) Host_SocketClose(s);
    EXPECT_EQ(Delivered().size(), size_t(RELY_MAX_PEERS + 51));
    EXPECT_EQ(RELY_PeerCount(), RELY_MAX_PEERS);
    // The first sender was forgotten to make room: its id is new again.
    Host_SocketSendTo(first, early.data(), early.size(), {LOOPBACK, portB});
    Steps(2, 0);
    Host_SocketClose(first);
    EXPECT_EQ(Delivered().size(), size_t(RELY_MAX_PEERS + 52));
}

TEST_F(ReliableTest, PacketsNeverAcknowledgedAreKeptUpToTheBoundPerPeerAndInAll)
{
    // Destinations that never answer: sockets of the test's own, never read.
    constexpr int kPeers = 9;
    std::vector<HostSocket> silent;
    std::vector<uint16_t> ports;
    for (int i = 0; i < kPeers; ++i) {
        silent.push_back(Host_SocketOpen(true));
        Host_SocketBind(silent.back(), {LOOPBACK, 0});
        HostAddress own;
        Host_SocketLocalAddress(silent.back(), &own);
        ports.push_back(own.port);
    }
    // One peer: the oldest packets give way past the per-peer bound (the
    // first of them named in the log, the others counted for later).
    for (int i = 0; i < RELY_MAX_PENDING_PER_PEER + 3; ++i) ASSERT_EQ(Send(a, ports[0], "p"), 1);
    EXPECT_EQ(RELY_PendingCount(a), RELY_MAX_PENDING_PER_PEER);
    std::string log = m_log.Take();
    EXPECT_NE(log.find("; packet 0 to "), std::string::npos) << log;

    // Many peers: past the total bound the oldest of all give way.
    RELY_Reset();
    const int perPeer = 1000;
    for (int peer = 0; peer < kPeers; ++peer)
        for (int i = 0; i < perPeer; ++i) Send(a, ports[size_t(peer)], "q");
    EXPECT_EQ(RELY_PendingTotal(), RELY_MAX_PENDING);
    EXPECT_EQ(RELY_PendingCount(a), RELY_MAX_PENDING);
    // 9,000 sent, 808 given up: all from the first peer, the oldest (packet
    // 808 is the first of the second peer).
    s_now += 1000000;
    RELY_Tick();
    log = m_log.Take();
    EXPECT_NE(log.find("; packet 0 to 127.0.0.1:" + std::to_string(ports[0]) + " given up"), std::string::npos) << log;
    EXPECT_NE(log.find("RELY: 807 more packets given up"), std::string::npos) << log;
    EXPECT_EQ(RELY_PendingCount(a), RELY_MAX_PENDING);
    for (HostSocket s : silent) Host_SocketClose(s);
}

// Packets given up in a flood write their first line, then at most one
// summary line a second, on the layer's clock; after a quiet second the next
// one is named again.
TEST_F(ReliableTest, PacketsGivenUpAreLoggedOnceThenSummarisedAtMostOnceASecond)
{
    const HostSocket silent = Host_SocketOpen(true);
    Host_SocketBind(silent, {LOOPBACK, 0});
    HostAddress own;
    Host_SocketLocalAddress(silent, &own);
    const auto sendMany = [&](int count) {
        for (int i = 0; i < count; ++i) Send(a, own.port, "p");
    };
    const auto relyLines = [&] {
        std::vector<std::string> lines;
        std::istringstream log(m_log.Take());
        for (std::string line; std::getline(log, line);)
            if (line.rfind("RELY", 0) == 0) lines.push_back(line);
        return lines;
    };
    const std::string named = "RELY: too many packets wait for their acknowledgement; packet ";
    const std::string to = " to 127.0.0.1:" + std::to_string(own.port) + " given up";

    sendMany(RELY_MAX_PENDING_PER_PEER + 500); // 500 given up at one instant
    EXPECT_EQ(relyLines(), std::vector<std::string>{named + "0" + to});
    s_now += 999999;
    RELY_Tick();
    sendMany(100);
    EXPECT_EQ(relyLines(), std::vector<std::string>{}) << "within the second";
    s_now += 1;
    RELY_Tick();
    EXPECT_EQ(relyLines(), std::vector<std::string>{"RELY: 599 more packets given up waiting for their acknowledgement"});
    // A steady flood: one summary a second however many go.
    for (int second = 0; second < 3; ++second) {
        for (int tenth = 0; tenth < 10; ++tenth) {
            sendMany(50);
            s_now += 100000;
            RELY_Tick();
        }
        EXPECT_EQ(relyLines(), std::vector<std::string>{"RELY: 500 more packets given up waiting for their acknowledgement"})
            << "second " << second;
    }
    // Quiet for a second: nothing to say; the next one is named.
    s_now += 1000000;
    RELY_Tick();
    EXPECT_EQ(relyLines(), std::vector<std::string>{});
    // (Resends have moved packets to the back, so which one goes first is
    // the resends' business.)
    sendMany(2);
    const std::vector<std::string> lines = relyLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(named, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - to.size()), to) << lines[0];
    Host_SocketClose(silent);
}

TEST_F(ReliableTest, EveryPacketCrossesALossyRelayOnceInArrivalOrder)
{
    Relay relay(portA, portB);
    std::mt19937 random(61);
    relay.fate = [&](bool) {
        const int roll = int(random() % 100);
        return roll < 7 ? 1 : roll < 14 ? 2 : roll < 20 ? 3 : 0;
    };
    constexpr int PACKETS = 200;
    for (int i = 0; i < PACKETS; ++i) ASSERT_EQ(Send(a, relay.PortFacingA(), "n" + std::to_string(i)), 1 + int(std::to_string(i).size()));
    for (int step = 0; step < 4000 && (Delivered().size() < size_t(PACKETS) || RELY_PendingCount(a) > 0); ++step)
        Steps(1, 50, &relay);
    const std::vector<std::string> delivered = Delivered();
    ASSERT_EQ(delivered.size(), size_t(PACKETS));
    EXPECT_EQ(RELY_PendingCount(a), 0);
    EXPECT_EQ(std::set<std::string>(delivered.begin(), delivered.end()).size(), size_t(PACKETS));
    // In the order the relay handed the packets to B, each at its first copy.
    std::vector<std::string> arrival;
    std::set<std::string> seen;
    for (const std::vector<uint8_t>& d : relay.forwardedToB) {
        if (d.size() < 12 || Network_ReadWord(d.data() + 4) != RELY_RELIABLE) continue;
        const std::string text(d.begin() + 12, d.end());
        if (seen.insert(text).second) arrival.push_back(text);
    }
    EXPECT_EQ(delivered, arrival);
    EXPECT_LT(arrival.size() + 1, relay.forwardedToB.size()) << "the relay lost, doubled or held nothing";
}

} // namespace ReliableTests
