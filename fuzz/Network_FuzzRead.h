// One fuzz input as what a peer sends to the runner's sockets, made and
// served as scripts make them and as every step polls them. The first byte
// picks who receives (its value modulo NETWORK_FUZZ_MODES); the rest is a
// list of segments, each a little-endian 16-bit length and that many bytes
// (a length past the end takes what is left), sent one at a time with a
// poll after each:
// - NETWORK_FUZZ_STREAM: a script's socket connected raw, reading framed
//   and unframed packets from a stream;
// - NETWORK_FUZZ_SERVER: a client of a handshake server, greeted by it: the
//   answer, then packets;
// - NETWORK_FUZZ_HANDSHAKE: a script's socket connecting (non-blocking)
//   with the handshake: the greeting, the confirmation, then packets;
// - NETWORK_FUZZ_DATAGRAMS: a UDP server, each segment a datagram;
// - NETWORK_FUZZ_RELIABLE: a UDP socket with the reliable layer on, each
//   segment a datagram (its acknowledgements are read and dropped).
// The network's clock moves on 0.4 seconds a poll, so that time-outs,
// resends and acknowledgement flushes happen. Every socket is destroyed
// after the input. Shared by the libFuzzer target and the test that runs it
// over mutated seeds.
#pragma once

#include "Code/Code_Function.h"
#include "FuzzSupport.h"
#include "Function/Function_Network.h"
#include "Host_Socket.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <sys/socket.h>

namespace FuzzNetwork {

enum : uint8_t {
    NETWORK_FUZZ_STREAM,
    NETWORK_FUZZ_SERVER,
    NETWORK_FUZZ_HANDSHAKE,
    NETWORK_FUZZ_DATAGRAMS,
    NETWORK_FUZZ_RELIABLE,
    NETWORK_FUZZ_MODES
};
constexpr uint32_t kLoopback = 0x0100007Fu; // 127.0.0.1 in network order
constexpr int kPollsAfterEnd = 8;

inline int64_t s_now = 0;
inline int64_t Clock()
{
    return s_now;
}

// A script's call of a network routine with number arguments, or with the
// host "127.0.0.1" as the second; its real answer.
inline double Call(const char* name, std::initializer_list<double> numbers, bool hostSecond = false)
{
    int id = -1;
    if (!Builtin_Find(name, &id)) return -1;
    std::vector<RValue> args;
    for (double n : numbers) {
        RValue v;
        if (hostSecond && args.size() == 1) {
            ValueMakeString(v, "127.0.0.1");
            args.push_back(v);
        }
        ValueMakeReal(v, n);
        args.push_back(v);
    }
    RValue result;
    ValueMakeUndefined(result);
    Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.data());
    const double answer = ValueKind(result) == VALUE_REAL ? result.val : -1;
    ValueFree(result);
    for (RValue& a : args) ValueFree(a);
    return answer;
}

// The harness's own sockets: a listener that scripts' sockets connect to,
// and a UDP socket that sends datagrams.
struct Peer {
    HostSocket listener = HOST_NO_SOCKET, udp = HOST_NO_SOCKET;
    uint16_t listenerPort = 0;
};

inline const Peer& ThePeer()
{
    static const Peer peer = [] {
        FuzzSupport::StartHeadless();
        Network_Init();
        g_network.clock = Clock;
        g_network.performEvent = [] {};
        Peer p;
        p.listener = Host_SocketOpen(false);
        HostAddress bound;
        if (p.listener != HOST_NO_SOCKET && Host_SocketBind(p.listener, {kLoopback, 0}) == 0 &&
            Host_SocketListen(p.listener, 16) == 0 && Host_SocketLocalAddress(p.listener, &bound))
            p.listenerPort = bound.port;
        p.udp = Host_SocketOpen(true);
        return p;
    }();
    return peer;
}

// One step's poll; the clock moves on.
inline void Poll()
{
    s_now += 400000;
    Network_Poll();
}

// Reads and drops what the runner sent the harness's socket.
inline void Drain(HostSocket socket)
{
    uint8_t sink[65536];
    HostSocketWatch watch;
    watch.socket = socket;
    watch.read = true;
    while (socket != HOST_NO_SOCKET && Host_SocketWait(&watch, 1, 0) == 1 && watch.readable) {
        if (Host_SocketReceive(socket, sink, sizeof sink) <= 0) return;
        watch.readable = false;
    }
}

// The stream end the runner reads from, made for the mode; HOST_NO_SOCKET
// for the datagram modes (and when it could not be made). `port` is where
// datagrams go.
inline HostSocket Connect(uint8_t mode, const Peer& peer, uint16_t* port)
{
    HostAddress from;
    switch (mode) {
    case NETWORK_FUZZ_STREAM:
    case NETWORK_FUZZ_HANDSHAKE: {
        g_network.nonBlockingConnect = mode == NETWORK_FUZZ_HANDSHAKE;
        const double socket = Call("network_create_socket", {SOCKET_TCP});
        Call(mode == NETWORK_FUZZ_STREAM ? "network_connect_raw" : "network_connect", {socket, double(peer.listenerPort)},
             true);
        return Host_SocketAccept(peer.listener, &from);
    }
    case NETWORK_FUZZ_SERVER: {
        const double server = Call("network_create_server", {SOCKET_TCP, 0, 4});
        const SocketTableEntry* entry = NetworkTable_Entry(int32_t(server));
        if (entry == nullptr || entry->serverRecord == nullptr) return HOST_NO_SOCKET;
        const HostSocket client = Host_SocketOpen(false);
        if (client != HOST_NO_SOCKET && Host_SocketConnect(client, {kLoopback, uint16_t(entry->serverRecord->listener->port)}) != 0) {
            Host_SocketClose(client);
            return HOST_NO_SOCKET;
        }
        Poll(); // accepted and greeted
        return client;
    }
    case NETWORK_FUZZ_DATAGRAMS: {
        const double server = Call("network_create_server", {SOCKET_UDP, 0, 4});
        const SocketTableEntry* entry = NetworkTable_Entry(int32_t(server));
        if (entry != nullptr && entry->serverRecord != nullptr) *port = uint16_t(entry->serverRecord->listener->port);
        return HOST_NO_SOCKET;
    }
    default: {
        const double socket = Call("network_create_socket_ext", {SOCKET_UDP, 0});
        Call("network_set_config", {2, socket});
        const SocketTableEntry* entry = NetworkTable_Entry(int32_t(socket));
        HostAddress bound;
        if (entry != nullptr && Host_SocketLocalAddress(entry->socketRecord->osSocket, &bound)) *port = bound.port;
        return HOST_NO_SOCKET;
    }
    }
}

inline void Receive(const uint8_t* data, size_t size)
{
    const Peer& peer = ThePeer();
    if (size == 0 || peer.listenerPort == 0) return;
    FuzzSupport::Quiet quiet;
    const uint8_t mode = data[0] % NETWORK_FUZZ_MODES;
    uint16_t port = 0;
    const HostSocket stream = Connect(mode, peer, &port);
    Poll();
    for (size_t at = 1; at < size;) {
        const size_t announced = at + 2 <= size ? size_t(data[at] | data[at + 1] << 8) : 0;
        at = std::min(at + 2, size);
        const size_t length = std::min(announced, size - at);
        if (stream != HOST_NO_SOCKET) {
            for (size_t sent = 0; sent < length;) {
                const int64_t n = Host_SocketSend(stream, data + at + sent, length - sent);
                if (n <= 0) break;
                sent += size_t(n);
                Poll();
            }
            Drain(stream);
        } else if (port != 0) {
            Host_SocketSendTo(peer.udp, data + at, length, {kLoopback, port});
        }
        at += length;
        Poll();
        Drain(peer.udp);
    }
    if (stream != HOST_NO_SOCKET) shutdown(stream, SHUT_WR);
    for (int i = 0; i < kPollsAfterEnd; ++i) {
        Poll();
        Drain(stream);
        Drain(peer.udp);
    }
    if (stream != HOST_NO_SOCKET) Host_SocketClose(stream);
    Poll();
    Network_Reset();
}

} // namespace FuzzNetwork
