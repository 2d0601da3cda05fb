// kwSocket: the runner's one socket record. Every socket a script makes,
// every client a server accepts and every server's listening socket is one:
// its operating-system socket, the buffers in which received bytes are put
// back together into packets, the state of a connect and of the connection
// handshake, and the peer it last heard from. The operations here are those
// of one socket: creation and options, connect, the primitive sends and
// receives, framed packets and their delivery to scripts, and the client side
// of the handshake. Console lines go to the runner's log.
#pragma once

#include "Host_Socket.h"

#include <cstdint>
#include <vector>

class kwServer;

enum : int32_t {
    SOCKET_TCP = 0,
    SOCKET_UDP = 1,
    SOCKET_BLUETOOTH = 2,
};

// A server client's state.
enum : int32_t {
    CLIENT_NEW = 0,
    CLIENT_GREETED = 1,   // greeting sent, answer awaited
    CLIENT_CONNECTED = 2,
    CLIENT_CLOSED = 3,
};

// Words of the framed packet header: {FRAME_MAGIC, FRAME_HEADER_SIZE, payload length}.
constexpr uint32_t FRAME_MAGIC = 0xDEADC0DE;
constexpr int32_t FRAME_HEADER_SIZE = 12;
// The header of a debugger request: {DEBUG_MAGIC, DEBUG_HEADER_WORD, total size}.
constexpr uint32_t DEBUG_MAGIC = 0xBE11C0DE;
constexpr uint32_t DEBUG_HEADER_WORD = 44;
// The largest packet a peer may announce; a larger header is taken as
// unframed bytes, so a peer cannot make the runner allocate more.
constexpr int32_t NETWORK_MAX_PACKET = 64 << 20;
// What a server's client may announce before it has passed the handshake
// (its answer is 16 bytes); a larger header drops it.
constexpr int32_t NETWORK_MAX_PACKET_BEFORE_HANDSHAKE = 4096;
// A receive buffer grows as bytes arrive: doubling, but at most this far
// past the bytes that have arrived.
constexpr int32_t NETWORK_RECEIVE_STEP = 4 << 20;
// Receive buffers: a script's socket, a server's client.
constexpr int32_t SOCKET_RECEIVE_SIZE = 65536;
constexpr int32_t CLIENT_RECEIVE_SIZE = 4096;

class kwSocket {
public:
    // No operating-system socket yet; `receiveSize` 0 for none.
    kwSocket(int32_t type, int32_t receiveSize);
    ~kwSocket();
    kwSocket(const kwSocket&) = delete;
    kwSocket& operator=(const kwSocket&) = delete;

    // The listening or receiving socket of a server, non-blocking, with its
    // options; 0 or the failure.
    int32_t CreateServerSocket();
    // A socket with no options (UDP for type 1, else TCP); 0 or -1.
    int32_t OpenPlain();
    // Binds to 0.0.0.0 at the port, again with SO_REUSEADDR when that fails.
    int32_t Bind(int32_t port);
    int32_t Listen(int32_t backlog);
    // The accepted socket, its peer in `address`.
    HostSocket Accept();
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    // TCP connect without the handshake: 0 (connected, or under way in
    // non-blocking mode), -1 when the host can't be resolved or the wait
    // timed out, or the negated system error of a refused connect.
    int32_t Connect(const char* host, int32_t port);
    // The client side of the handshake after Connect (blocking mode), or its
    // start (non-blocking mode): 0 or negative.
    int32_t ConnectWithHandshake(const char* host, int32_t port);
    // Once a step: a non-blocking connect and handshake moved on.
    void PollConnect();

    int32_t Available() const;
    int32_t Receive(void* bytes, int32_t size);
    // Also sets `from` to the sender.
    int32_t ReceiveFrom(void* bytes, int32_t size, HostAddress* from);
    int32_t Send(const void* bytes, int32_t length);
    // 0 when all went, -1 when the host can't be resolved, -2 when the send
    // failed, -3 when fewer bytes went.
    int32_t SendTo(const char* host, int32_t port, const void* bytes, int32_t length);
    int32_t SendToAddress(HostAddress to, const void* bytes, int32_t length);
    int32_t SendBroadcast(int32_t port, const void* bytes, int32_t length);
    // Closes the operating-system socket; the close result or -1.
    int32_t Close();

    // A framed packet (header and payload) sent on the stream: what the send
    // answered.
    int32_t SendFramed(const uint8_t* payload, int32_t length);
    // A datagram, framed or not: its length, or SendTo's negative result.
    int32_t SendDatagram(const char* host, int32_t port, const uint8_t* payload, int32_t length, bool framed);
    // Received stream bytes put back together into packets, each handed to
    // the server or, without one, delivered to scripts; 0 when nothing at all
    // could be read (the peer has gone) or when it is to be dropped: a
    // server's client that announces more than it may is marked
    // `dropRequested`.
    int32_t ReceivePackets(kwServer* handler);
    // Every waiting datagram delivered (through the reliable layer when on).
    void ReceiveDatagrams();
    // One packet handed to scripts as a data event; `bytes` null means the
    // receive buffer.
    void Deliver(int32_t length, const uint8_t* bytes);

    HostSocket osSocket = HOST_NO_SOCKET;
    HostSocket broadcastSocket = HOST_NO_SOCKET;
    int32_t type;
    HostAddress address; // the peer of an accepted socket, or the last sender of a datagram
    int32_t clientState = CLIENT_NEW;
    bool connecting = false;
    bool handshakeAfterConnect = false;
    bool handshaking = false;
    bool reliable = false;
    // Destroyed by a script while a poll may still be using it: closed, out
    // of the table, freed when the poll ends.
    bool doomed = false;
    // Sent what no peer of its state may send: the server drops it.
    bool dropRequested = false;
    int32_t handshakeState = 0;
    int64_t handshakeStart = 0;
    int64_t connectStart = 0;
    std::vector<uint8_t> receiveBuffer, sendBuffer, deliveryBuffer;
    int32_t tableIndex = -1;
    char ip[16] = {};
    int32_t port = 0;
    int32_t receiveTimeout = 120, sendTimeout = 120;
    int32_t expectedSize = 0; // 0 none, -1 unframed, else the packet's total size
    int32_t assembled = 0;

private:
    // Reads up to `count` bytes into the start of the receive buffer within
    // `ms`, serving the runner's servers meanwhile; the count read.
    int32_t WaitForBytes(int32_t ms, int32_t count);
    // One step of the non-blocking handshake: 0 failed, 1 waiting, 2 done.
    int32_t HandshakeStep();
    bool ReadHeader();
    // Exactly `size` bytes of receive buffer.
    void GrowReceiveBuffer(size_t size);
    // Room past `assembled` for the bytes waiting, the buffer grown as far
    // as they need (at most to `limit`); false when it is at the limit.
    bool MakeRoom(int32_t limit, int32_t waiting);
    // One received datagram: the sender noted, the payload delivered
    // (through the reliable layer when it is on).
    void TakeDatagram(const uint8_t* bytes, int32_t length, HostAddress from);
    void PassOn(kwServer* handler);
    void CloseAfterFailure();
};

// Once per process: the socket layer's start-up (nothing to start here).
void NetworkStartup();
// The runner log's line for the system error of the last failed call.
void NetworkReportError();
// The console text of a system error code; null for codes without one.
const char* NetworkErrorText(int code);
// A host's IPv4 address ("localhost" is 127.0.0.1); false when it has none.
bool NetworkResolve(const char* host, uint32_t* ip);
// "a.b.c.d" of a host, or "" when it can't be resolved.
bool NetworkResolveText(const char* host, char* text);
// The trace dump: rows of 16 bytes, hexadecimal then characters.
void NetworkDump(const uint8_t* bytes, int32_t length);

// The little-endian words of a packet header.
uint32_t Network_ReadWord(const uint8_t* bytes);
void Network_WriteWord(uint8_t* bytes, uint32_t word);
