/*
 * Wraps Linux IPv4 socket calls, turning HostAddress into sockaddr_in on the way in and back on
 * the way out, so that byte order is settled in two helpers. No state is kept here: the caller
 * holds the descriptor, and a failure's reason sits in the thread's errno until a later system
 * call overwrites it. Most functions hand the kernel's result straight back, while the batch
 * receive and the wait build arrays for the kernel and copy its findings into the caller's
 * entries.
 */
#include "Host_Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Port alone is swapped, since the ip is already in network order: 8080 (0x1F90) is stored as the
// bytes 1F 90.
sockaddr_in ToSockaddr(HostAddress address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address.ip;
    a.sin_port = htons(address.port);
    return a;
}

HostAddress FromSockaddr(const sockaddr_in& a)
{
    return {a.sin_addr.s_addr, ntohs(a.sin_port)};
}

int SetInt(HostSocket socket, int level, int name, int value)
{
    // These options take an int, so a bool flag arrives widened to 0 or 1.
    return setsockopt(socket, level, name, &value, sizeof value);
}

} // namespace

int Host_SocketError()
{
    return errno;
}

HostSocket Host_SocketOpen(bool datagram)
{
    // Close-on-exec keeps a started program from inheriting the descriptor and holding the
    // connection or port open.
    return socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, datagram ? IPPROTO_UDP : IPPROTO_TCP);
}

int Host_SocketClose(HostSocket socket)
{
    // Shutdown acts on the connection itself, so the peer sees the end even if a duplicate
    // descriptor remains. Its result is ignored because it fails on a socket that was never
    // connected.
    shutdown(socket, SHUT_RDWR);
    return close(socket);
}

int Host_SocketSetFlag(HostSocket socket, HostSocketFlag flag, bool on)
{
    switch (flag) {
    case HostSocketFlag::NoDelay: return SetInt(socket, IPPROTO_TCP, TCP_NODELAY, on);
    case HostSocketFlag::ReuseAddress: return SetInt(socket, SOL_SOCKET, SO_REUSEADDR, on);
    case HostSocketFlag::Broadcast: return SetInt(socket, SOL_SOCKET, SO_BROADCAST, on);
    case HostSocketFlag::NonBlocking: {
        // The other status flags are read first and written back, or setting this one would clear
        // them.
        const int flags = fcntl(socket, F_GETFL, 0);
        if (flags < 0) return -1;
        return fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0 ? -1 : 0;
    }
    }
    return -1;
}

int Host_SocketSetLingerOff(HostSocket socket)
{
    // With lingering off the kernel still delivers queued data in the background after the close.
    const linger off{0, 0};
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

int Host_SocketSetTimeouts(HostSocket socket, int receiveMs, int sendMs)
{
    // The remainder becomes microseconds, which must stay below a million: 1500 ms gives 1 s and
    // 500000 us.
    const timeval receive{receiveMs / 1000, (receiveMs % 1000) * 1000};
    const timeval send{sendMs / 1000, (sendMs % 1000) * 1000};
    // If the send time-out fails afterwards, the new receive time-out stays in force.
    if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) != 0) return -1;
    return setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

int Host_SocketBind(HostSocket socket, HostAddress address)
{
    const sockaddr_in a = ToSockaddr(address);
    return bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

int Host_SocketListen(HostSocket socket, int backlog)
{
    return listen(socket, backlog);
}

HostSocket Host_SocketAccept(HostSocket socket, HostAddress* peer)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    // On Linux the accepted socket does not inherit non-blocking mode from the listener; set it
    // again if needed.
    const HostSocket accepted = accept4(socket, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC);
    if (accepted >= 0 && peer != nullptr) *peer = FromSockaddr(a);
    return accepted;
}

int Host_SocketConnect(HostSocket socket, HostAddress address)
{
    const sockaddr_in a = ToSockaddr(address);
    return connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

int Host_SocketPendingError(HostSocket socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // A failed query returns its own errno, so nonzero means an error either way.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

bool Host_SocketLocalAddress(HostSocket socket, HostAddress* address)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return false;
    *address = FromSockaddr(a);
    return true;
}

bool Host_SocketPeerAddress(HostSocket socket, HostAddress* address)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) return false;
    *address = FromSockaddr(a);
    return true;
}

int64_t Host_SocketSend(HostSocket socket, const void* bytes, size_t length)
{
    return send(socket, bytes, length, MSG_NOSIGNAL);
}

int64_t Host_SocketReceive(HostSocket socket, void* bytes, size_t length)
{
    return recv(socket, bytes, length, 0);
}

int64_t Host_SocketSendTo(HostSocket socket, const void* bytes, size_t length, HostAddress to)
{
    const sockaddr_in a = ToSockaddr(to);
    return sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

namespace {

int64_t ReceiveFrom(HostSocket socket, void* bytes, size_t length, HostAddress* from, int flags)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    const ssize_t n = recvfrom(socket, bytes, length, flags, reinterpret_cast<sockaddr*>(&a), &size);
    if (n >= 0 && from != nullptr) *from = FromSockaddr(a);
    return n;
}

} // namespace

int64_t Host_SocketReceiveFrom(HostSocket socket, void* bytes, size_t length, HostAddress* from)
{
    return ReceiveFrom(socket, bytes, length, from, 0);
}

int64_t Host_SocketReceiveFromNow(HostSocket socket, void* bytes, size_t length, HostAddress* from)
{
    return ReceiveFrom(socket, bytes, length, from, MSG_DONTWAIT);
}

int Host_SocketReceiveMany(HostSocket socket, HostDatagram* datagrams, size_t count)
{
    constexpr size_t MOST = 64;
    // The arrays live on the stack, so a batch is capped: a caller asking for 100 gets at most 64
    // and must call again for the rest.
    if (count > MOST) count = MOST;
    mmsghdr messages[MOST] = {};
    iovec parts[MOST];
    sockaddr_in senders[MOST];
    for (size_t i = 0; i < count; ++i) {
        parts[i] = {datagrams[i].bytes, datagrams[i].capacity};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &senders[i];
        messages[i].msg_hdr.msg_namelen = sizeof senders[i];
    }
    const int n = recvmmsg(socket, messages, unsigned(count), MSG_DONTWAIT, nullptr);
    // An empty queue is a normal answer here, unlike in the single receive.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    for (int i = 0; i < n; ++i) {
        // A datagram larger than its buffer is cut, and this is the stored length. Entries from n
        // onward are left untouched.
        datagrams[i].length = messages[i].msg_len;
        datagrams[i].from = FromSockaddr(senders[i]);
    }
    return n;
}

int32_t Host_SocketAvailable(HostSocket socket)
{
    int waiting = 0;
    if (ioctl(socket, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

int Host_SocketWait(HostSocketWatch* watches, size_t count, int timeoutMs)
{
    std::vector<pollfd> fds(count);
    for (size_t i = 0; i < count; ++i) {
        // poll skips negative descriptors, so an entry holding HOST_NO_SOCKET is never reported
        // ready.
        fds[i].fd = watches[i].socket;
        fds[i].events = short((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0));
    }
    int ready;
    // A signal restarts the wait with the full time-out, so the total can exceed timeoutMs.
    do {
        ready = poll(fds.data(), fds.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    for (size_t i = 0; i < count; ++i) {
        // After a time-out or failure the findings are cleared, so no answer from an earlier wait
        // survives.
        const short found = ready > 0 ? fds[i].revents : 0;
        watches[i].readable = (found & POLLIN) != 0;
        watches[i].writable = (found & POLLOUT) != 0;
        watches[i].failed = (found & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return ready;
}

bool Host_SocketParseDotted(const char* text, uint32_t* ip)
{
    in_addr a{};
    // Four decimal parts are required, so "127.1" is refused, and ip keeps its old value.
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *ip = a.s_addr;
    return true;
}

int Host_SocketResolve(const char* host, uint32_t* ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host, nullptr, &hints, &found);
    // These are getaddrinfo's own codes, not errno values, and no list exists to free on this
    // path.
    if (result != 0) return result;
    *ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return 0;
}

void Host_SocketFormat(uint32_t ip, char* text)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&ip);
    // Bytes are taken in memory order, which is network order, so no swap is needed. The longest
    // text has 15 characters plus the terminator.
    std::snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}
