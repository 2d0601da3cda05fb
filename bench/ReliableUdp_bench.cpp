// Reliable UDP on 127.0.0.1: messages of 64 bytes sent reliably from one
// socket to another of the same process, in batches of 64 with both sides
// served after each batch, until the receiver has every message. Our side
// is the engine's reliable layer (network_send_udp on a socket with the
// layer on; each message reaches the receiver as a data event with its
// buffer and result map); ENet's (Debian's libenet) is two hosts with one
// peer, reliable packets on channel 0, each received packet destroyed. ENet
// packs the messages of a batch into a few datagrams; our wire format gives
// each message its own datagram, sent when the script sends it. So ENet runs
// twice: as it is, and with the sending host flushed after every message,
// one message a datagram as ours. Each side-by-side benchmark takes one
// warm-up pair and seven timed pairs, the two sides in turn, and reports the
// ratio of our messages a second to ENet's (min / median / max).
#include "Buffer/Buffer_Manager.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Reliable.h"
#include "Networking/Networking_Socket.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kMessages = 20000, kBatch = 64, kSize = 64;

class EngineSide {
public:
    EngineSide()
    {
        g_network.performEvent = [] { ++s_delivered; };
        m_from = Open();
        m_to = Open();
        HostAddress bound;
        Host_SocketLocalAddress(g_network.entries[m_to].socketRecord->osSocket, &bound);
        m_port = bound.port;
    }
    // Seconds to deliver every message.
    double Run()
    {
        s_delivered = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int sent = 0; sent < kMessages; sent += kBatch) {
            for (int i = 0; i < kBatch; ++i) RELY_Send(m_from, "127.0.0.1", m_port, m_payload, kSize);
            Network_Poll();
        }
        while (s_delivered < kMessages) Network_Poll();
        const auto end = std::chrono::steady_clock::now();
        // Settled outside the clock: the last acknowledgements.
        for (int i = 0; i < 1000 && RELY_PendingCount(m_from) > 0; ++i) Network_Poll();
        return std::chrono::duration<double>(end - start).count();
    }

private:
    static int Open()
    {
        const int index = NetworkTable_Take();
        auto* socket = new kwSocket(SOCKET_UDP, SOCKET_RECEIVE_SIZE);
        socket->tableIndex = index;
        socket->reliable = true;
        socket->OpenPlain();
        socket->Bind(0);
        g_network.entries[index].socketRecord = socket;
        return index;
    }
    static inline int64_t s_delivered = 0;
    int m_from, m_to;
    uint16_t m_port = 0;
    uint8_t m_payload[kSize] = {};
};

class EnetSide {
public:
    explicit EnetSide(bool flushEach) : m_flushEach(flushEach)
    {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_server = enet_host_create(&address, 1, 1, 0, 0);
        enet_socket_get_address(m_server->socket, &address);
        m_client = enet_host_create(nullptr, 1, 1, 0, 0);
        m_peer = enet_host_connect(m_client, &address, 1, 0);
        bool clientUp = false, serverUp = false;
        while (!clientUp || !serverUp) {
            ENetEvent event;
            while (enet_host_service(m_client, &event, 1) > 0) clientUp |= event.type == ENET_EVENT_TYPE_CONNECT;
            while (enet_host_service(m_server, &event, 1) > 0) serverUp |= event.type == ENET_EVENT_TYPE_CONNECT;
        }
    }
    double Run()
    {
        m_delivered = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int sent = 0; sent < kMessages; sent += kBatch) {
            for (int i = 0; i < kBatch; ++i) {
                enet_peer_send(m_peer, 0, enet_packet_create(m_payload, kSize, ENET_PACKET_FLAG_RELIABLE));
                if (m_flushEach) enet_host_flush(m_client);
            }
            Serve();
        }
        while (m_delivered < kMessages) Serve();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    void Serve()
    {
        ENetEvent event;
        while (enet_host_service(m_client, &event, 0) > 0) {
        }
        while (enet_host_service(m_server, &event, 0) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            ++m_delivered;
            enet_packet_destroy(event.packet);
        }
    }
    bool m_flushEach;
    ENetHost *m_server, *m_client;
    ENetPeer* m_peer;
    int64_t m_delivered = 0;
    uint8_t m_payload[kSize] = {};
};

void BM_ReliableUdpMessages(benchmark::State& state)
{
    static EngineSide engine;
    for (auto _ : state) state.SetIterationTime(engine.Run());
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}
BENCHMARK(BM_ReliableUdpMessages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EnetReliableMessages(benchmark::State& state)
{
    static EnetSide packed(false), flushed(true);
    EnetSide& enet = state.range(0) ? flushed : packed;
    for (auto _ : state) state.SetIterationTime(enet.Run());
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}
// Argument 1: one message a datagram.
BENCHMARK(BM_EnetReliableMessages)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReliableUdpBesideEnet(benchmark::State& state)
{
    static EngineSide engine;
    static EnetSide packed(false), flushed(true);
    EnetSide& enet = state.range(0) ? flushed : packed;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (int pair = 0; pair <= 7; ++pair) {
            // The side that goes first alternates from pair to pair.
            double ours = 0, theirs = 0;
            if (pair % 2 == 0) {
                ours = engine.Run();
                theirs = enet.Run();
            } else {
                theirs = enet.Run();
                ours = engine.Run();
            }
            if (pair > 0) ratios.push_back(theirs / ours); // our messages a second over ENet's
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_ReliableUdpBesideEnet)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
