// Load: 64 clients of one server each send 10,000 framed packets; every
// packet arrives once, in its client's order, and the memory in use stays
// where it was once the traffic had started.
#include "NetworkTestSupport.h"

#include <malloc.h>

namespace LoadTests {

using namespace NetworkTest;

class LoadTest : public NetworkTestBase {};

TEST_F(LoadTest, SixtyFourClientsSendTenThousandPacketsEachWithNothingLost)
{
    constexpr int CLIENTS = 64, PACKETS = 10000, ROUND = 100;
    const int server = Server(false, CLIENTS);
    std::vector<int> clients;
    std::map<int, int> clientOfAccepted; // accepted index -> client number
    for (int c = 0; c < CLIENTS; ++c) {
        clients.push_back(Int("network_create_socket", {SOCKET_TCP}));
        ASSERT_EQ(Int("network_connect", {clients.back(), "127.0.0.1", PortOf(server)}), 0) << c;
        ASSERT_EQ(s_events.back().type, NETWORK_EVENT_CONNECT);
        clientOfAccepted[int(s_events.back().socket)] = c;
    }
    // Each event checks its packet against the next number its client owes.
    std::vector<int> next(CLIENTS, 0);
    int wrong = 0;
    size_t received = 0;
    s_events.clear();
    s_onEvent = [&](const Event& recorded) {
        const Event e = recorded;
        s_events.pop_back();
        const auto who = clientOfAccepted.find(int(e.id));
        if (e.type != NETWORK_EVENT_DATA || who == clientOfAccepted.end() || e.size != 8) {
            ++wrong;
            return;
        }
        const uint32_t client = Network_ReadWord(e.bytes.data()), number = Network_ReadWord(e.bytes.data() + 4);
        if (int(client) != who->second || int(number) != next[client]) ++wrong;
        next[who->second] = int(number) + 1;
        ++received;
    };
    const int buffer = Buffer_Create(8, BUFFER_FIXED, 1);
    uint8_t* payload = Buffer_ByIndex(buffer)->m_pData;
    size_t memoryAtStart = 0;
    int32_t buffersAtStart = 0;
    // Each round waits for its packets and fails when they do not come; the
    // rounds have no time limit as a whole, which a checked build on a
    // loaded machine overruns.
    for (int first = 0; first < PACKETS; first += ROUND) {
        for (int c = 0; c < CLIENTS; ++c) {
            for (int n = first; n < first + ROUND; ++n) {
                Network_WriteWord(payload, uint32_t(c));
                Network_WriteWord(payload + 4, uint32_t(n));
                ASSERT_EQ(Int("network_send_packet", {clients[c], buffer, 8}), 20);
            }
        }
        const size_t expected = size_t(first + ROUND) * CLIENTS;
        PollUntil([&] { return received == expected; }, 1000);
        ASSERT_EQ(received, expected) << "after round " << first / ROUND;
        if (first == 10 * ROUND) {
            memoryAtStart = mallinfo2().uordblks;
            buffersAtStart = Buffer_TableLength();
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(received, size_t(CLIENTS) * PACKETS);
    for (int c = 0; c < CLIENTS; ++c) EXPECT_EQ(next[c], PACKETS) << c;
    // Nothing accumulates per packet: the buffer table, the receive buffers
    // and the heap stay as they were.
    EXPECT_EQ(Buffer_TableLength(), buffersAtStart);
    for (const auto& [accepted, c] : clientOfAccepted)
        EXPECT_EQ(SocketAt(accepted)->receiveBuffer.size(), size_t(CLIENT_RECEIVE_SIZE)) << c;
    const size_t memoryAtEnd = mallinfo2().uordblks;
    EXPECT_LT(memoryAtEnd, memoryAtStart + (1u << 20)) << memoryAtStart << " -> " << memoryAtEnd;
}

} // namespace LoadTests
