/*
 * Wraps the IPv4 socket calls of the debugger link so that failures come back as return values.
 * Listen gives the descriptor that Accept takes, and the client descriptor from Accept then goes
 * to ReceiveWaiting and SendAll. Sockets made here are non-blocking, so only SendAll waits, inside
 * poll. No state is kept between calls: the caller holds each descriptor and ends it with Close.
 */
#include "Debug/Debug_Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace DebugSocket {

namespace {

// Only dotted IPv4 text and the word localhost work, as no name lookup is done. The port is cut to
// 16 bits, so callers check its range first: 65536 would become 0.
bool MakeAddress(const std::string& host, int32_t port, sockaddr_in* out)
{
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    const std::string dotted = host == "localhost" ? "127.0.0.1" : host;
    return inet_pton(AF_INET, dotted.c_str(), &out->sin_addr) == 1;
}

void SetNonBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags >= 0) fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

int Listen(const std::string& address, int32_t port, int32_t* boundPort, std::string* error)
{
    sockaddr_in where;
    if (port < 0 || port > 65535 || !MakeAddress(address, port, &where)) {
        *error = "not an IPv4 address and port: " + address + ":" + std::to_string(port);
        return -1;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        *error = std::strerror(errno);
        return -1;
    }
    const int on = 1;
    // Lets a restarted program bind the port while old connections on it are still in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(listener, 5) != 0) {
        *error = std::strerror(errno);
        close(listener);
        return -1;
    }
    SetNonBlocking(listener);
    socklen_t length = sizeof where;
    getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
    *boundPort = ntohs(where.sin_port);
    return listener;
}

int Accept(int listener, std::string* peer)
{
    sockaddr_in from;
    socklen_t length = sizeof from;
    // Linux does not pass the listener's O_NONBLOCK on to accepted sockets, so the flag is asked
    // for here.
    const int client = accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return -1;
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    *peer = text;
    return client;
}

bool ReceiveWaiting(int socket, std::vector<uint8_t>& into)
{
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n > 0) {
            into.insert(into.end(), chunk, chunk + n);
            continue;
        }
        // Zero means the peer closed its side; bytes read earlier in this call stay in `into`.
        if (n == 0) return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

bool SendAll(int socket, const void* bytes, size_t count, int milliseconds)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        // With MSG_NOSIGNAL a closed peer gives an EPIPE error instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n = send(socket, at, count, MSG_NOSIGNAL);
        if (n > 0) {
            at += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd wait = {socket, POLLOUT, 0};
        // The limit counts for each wait, not for the whole send, so a slow peer that keeps
        // reading can hold the call longer.
        if (poll(&wait, 1, milliseconds) <= 0) return false;
    }
    return true;
}

int OpenDatagram()
{
    return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

int SendDatagram(int socket, const std::string& host, int32_t port, const void* bytes, size_t count)
{
    sockaddr_in to;
    if (socket < 0 || port < 0 || port > 65535 || !MakeAddress(host, port, &to)) return -1;
    return static_cast<int>(
        sendto(socket, bytes, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to));
}

void Close(int socket)
{
    if (socket < 0) return;
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

} // namespace DebugSocket
