// IPv4 sockets over the system's POSIX sockets: the calls the networking
// module makes (and that any other module talking to peers may make).
// Readiness is asked of poll(), never select(), so descriptors of any number
// work. A failed call answers -1 (or HOST_NO_SOCKET) and leaves the system's
// error code in Host_SocketError(); nothing raises a signal (a send to a
// closed peer fails with EPIPE instead).
#pragma once

#include <cstddef>
#include <cstdint>

using HostSocket = int;
constexpr HostSocket HOST_NO_SOCKET = -1;

// An IPv4 address in network byte order and a port in host order.
struct HostAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
};

// The system error code (errno) of the last failed call of this thread.
int Host_SocketError();

// A new TCP (stream) or UDP (datagram) socket, or HOST_NO_SOCKET.
HostSocket Host_SocketOpen(bool datagram);
// Shuts both directions down and closes; the close result.
int Host_SocketClose(HostSocket socket);

enum class HostSocketFlag { NoDelay, ReuseAddress, Broadcast, NonBlocking };
int Host_SocketSetFlag(HostSocket socket, HostSocketFlag flag, bool on);
// Lingering off: a close returns at once.
int Host_SocketSetLingerOff(HostSocket socket);
// Receive and send time-outs in milliseconds (0: none); the first failure.
int Host_SocketSetTimeouts(HostSocket socket, int receiveMs, int sendMs);

int Host_SocketBind(HostSocket socket, HostAddress address);
int Host_SocketListen(HostSocket socket, int backlog);
// The accepted socket (its peer in `peer`), or HOST_NO_SOCKET.
HostSocket Host_SocketAccept(HostSocket socket, HostAddress* peer);
// 0 when connected, else -1; a non-blocking socket fails with EINPROGRESS
// while the connection is being made.
int Host_SocketConnect(HostSocket socket, HostAddress address);
// The error a non-blocking connect ended with (0 for none), read and cleared.
int Host_SocketPendingError(HostSocket socket);
bool Host_SocketLocalAddress(HostSocket socket, HostAddress* address);
bool Host_SocketPeerAddress(HostSocket socket, HostAddress* address);

// Bytes moved, or -1; a receive answers 0 when a stream's peer has closed.
int64_t Host_SocketSend(HostSocket socket, const void* bytes, size_t length);
int64_t Host_SocketReceive(HostSocket socket, void* bytes, size_t length);
int64_t Host_SocketSendTo(HostSocket socket, const void* bytes, size_t length, HostAddress to);
int64_t Host_SocketReceiveFrom(HostSocket socket, void* bytes, size_t length, HostAddress* from);
// The same without waiting: -1 with EAGAIN when nothing is waiting.
int64_t Host_SocketReceiveFromNow(HostSocket socket, void* bytes, size_t length, HostAddress* from);
// One datagram of a batch: where to put it, and what arrived.
struct HostDatagram {
    void* bytes = nullptr;
    size_t capacity = 0;
    int64_t length = 0;
    HostAddress from;
};
// Up to `count` waiting datagrams in one call, without waiting: the number
// read (0 when none was waiting), or -1.
int Host_SocketReceiveMany(HostSocket socket, HostDatagram* datagrams, size_t count);
// Bytes waiting to be read (for a datagram socket the size of the next
// datagram); 0 when the call fails.
int32_t Host_SocketAvailable(HostSocket socket);

// One socket watched by Host_SocketWait: what to wait for, and what it found.
struct HostSocketWatch {
    HostSocket socket = HOST_NO_SOCKET;
    bool read = false, write = false; // asked
    bool readable = false, writable = false, failed = false; // found (failed: error or hang-up)
};
// Waits up to `timeoutMs` (0: a look without waiting) for any of the sockets;
// the number found ready, or -1.
int Host_SocketWait(HostSocketWatch* watches, size_t count, int timeoutMs);

// A dotted IPv4 text; false when the text is not one.
bool Host_SocketParseDotted(const char* text, uint32_t* ip);
// A host name's first IPv4 address; 0, or the resolver's error code.
int Host_SocketResolve(const char* host, uint32_t* ip);
// "a.b.c.d" into `text` (at least 16 characters).
void Host_SocketFormat(uint32_t ip, char* text);

// Loopback peers: the user that owns the other end of an accepted TCP
// connection, as the system's socket tables (/proc/net/tcp and tcp6) report
// it. False when the peer's socket is in neither (it is gone, or the peer
// is on another host).
bool Host_SocketPeerOwner(HostSocket accepted, uint32_t* uid);
// The owner of the socket whose local end is `local` and remote end
// `remote`, looked up in the text of one such table (IPv4 rows, or IPv6 rows
// where IPv4 addresses appear mapped); connections in TIME_WAIT, which have
// no owner, are passed over.
bool Host_SocketTableOwner(const char* table, HostAddress local, HostAddress remote, uint32_t* uid);
// True for 127.0.0.0/8.
bool Host_SocketIsLoopback(uint32_t ip);
