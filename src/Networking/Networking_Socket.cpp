/*
 * Carries out the basic operations of one socket record and turns their failures into negative
 * results and console lines. A server's socket goes through CreateServerSocket, Bind, Listen and
 * Accept in that order, while a client's goes through Connect, which opens the descriptor itself
 * if need be. The methods share osSocket, where HOST_NO_SOCKET means closed, and the stored
 * timeouts, which are applied whenever a descriptor becomes ready for use. The free functions
 * resolve hosts, read and write header words, and format errors and dumps.
 */
#include "Networking/Networking_Socket.h"

#include "Platform/Console.h"
#include "Networking/Networking_Main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t LOOPBACK_IP = 0x0100007F; // 127.0.0.1 in network order
constexpr uint32_t BROADCAST_IP = 0xFFFFFFFF;

struct ErrorText {
    int code;
    const char* text;
};

// Searched from the top by NetworkErrorText. Each text ends in its own newline, and for a code
// that is not listed NetworkReportError prints nothing.
const ErrorText kErrorTexts[] = {
    {EINTR, "Error (WSAEINTR): interrupted system call\n"},
    {EBADF, "Error (WSAEBADF): bad file number\n"},
    {EACCES, "Error (WSAEACCES): permission denied\n"},
    {EFAULT, "Error (WSAEFAULT): bad address\n"},
    {EINVAL, "Error (WSAEINVAL): invalid argument\n"},
    {EMFILE, "Error (WSAEMFILE): too many open files\n"},
    {EWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {EINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {EALREADY, "Error (WSAEALREADY): operation already in progress\n"},
    {ENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {EDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {EPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {EPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {EOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {ETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {ECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {EMSGSIZE, "Error (WSAEMSGSIZE): message too long\n"},
    {ENOPROTOOPT, "Error (WSAENOPROTOOPT): bad protocol option\n"},
};

// Resetting the variable makes a second call do nothing. Without that, a later close could hit a
// descriptor number the system has since given to another socket.
void CloseHandle(HostSocket& socket)
{
    if (socket == HOST_NO_SOCKET) return;
    Host_SocketClose(socket);
    socket = HOST_NO_SOCKET;
}

} // namespace

// Built byte by byte, so neither the host's byte order nor the alignment of the pointer matters:
// 0C 00 00 00 reads as 12. The casts keep a high top byte from being shifted into a sign bit.
uint32_t Network_ReadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void Network_WriteWord(uint8_t* bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(word >> (8 * i));
}

void NetworkStartup() {}

const char* NetworkErrorText(int code)
{
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return nullptr;
}

void NetworkReportError()
{
    if (const char* text = NetworkErrorText(Host_SocketError())) g_runnerConsole->Output("%s", text);
}

// Tries the cheap ways first: the exact text "localhost", then dotted notation, and a name lookup
// only when both fail.
bool NetworkResolve(const char* host, uint32_t* ip)
{
    if (host == nullptr || *host == '\0') return false;
    if (std::strcmp(host, "localhost") == 0) {
        *ip = LOOPBACK_IP;
        return true;
    }
    return Host_SocketParseDotted(host, ip) || Host_SocketResolve(host, ip) == 0;
}

bool NetworkResolveText(const char* host, char* text)
{
    uint32_t ip = 0;
    text[0] = '\0';
    if (!NetworkResolve(host, &ip)) return false;
    Host_SocketFormat(ip, text);
    return true;
}

void NetworkDump(const uint8_t* bytes, int32_t length)
{
    for (int32_t row = 0; row < length; row += 16) {
        const int32_t n = length - row < 16 ? length - row : 16;
        // Holds the longest row: 12 characters of offset, 48 of hexadecimal, a tab, 32 of text and
        // the zero make 94 of the 112 bytes. A longer row format needs a larger array.
        char line[16 * 3 + 16 * 2 + 32];
        int used = std::snprintf(line, sizeof line, "%08x :: ", unsigned(row));
        for (int32_t i = 0; i < n; ++i) used += std::snprintf(line + used, sizeof line - used, " %02x", bytes[row + i]);
        used += std::snprintf(line + used, sizeof line - used, "\t");
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t c = bytes[row + i];
            const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            used += std::snprintf(line + used, sizeof line - used, " %c", plain ? char(c) : '.');
        }
        g_runnerConsole->Output("%s\n", line);
    }
}

kwSocket::kwSocket(int32_t type, int32_t receiveSize) : type(type), receiveBuffer(size_t(receiveSize)) {}

kwSocket::~kwSocket()
{
    CloseHandle(osSocket);
    CloseHandle(broadcastSocket);
}

// A descriptor that is already open is kept and just given its options. On failure it stays open
// in the record until that is closed or deleted, as kwServer::Listen does.
int32_t kwSocket::CreateServerSocket()
{
    if (osSocket == HOST_NO_SOCKET) {
        if (type != SOCKET_TCP && type != SOCKET_UDP) return -1;
        osSocket = Host_SocketOpen(type == SOCKET_UDP);
        if (osSocket == HOST_NO_SOCKET) {
            g_runnerConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (type == SOCKET_TCP) {
        if (Host_SocketSetFlag(osSocket, HostSocketFlag::NoDelay, true) != 0) {
            g_runnerConsole->Output("Error (0x%8x): Could not set socket option\n", Host_SocketError());
            return -1;
        }
        if (Host_SocketSetLingerOff(osSocket) != 0) {
            g_runnerConsole->Output("Error (0x%08x): Could not set socket option\n", Host_SocketError());
            return -1;
        }
    }
    // Keeps an accept from stalling the step when a waiting connection vanishes between the poll
    // and the call. A failure here is logged but does not end the set-up, unlike the TCP options
    // above.
    if (Host_SocketSetFlag(osSocket, HostSocketFlag::NonBlocking, true) != 0)
        g_runnerConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int32_t kwSocket::OpenPlain()
{
    if (osSocket == HOST_NO_SOCKET) osSocket = Host_SocketOpen(type == SOCKET_UDP);
    return osSocket == HOST_NO_SOCKET ? -1 : 0;
}

int32_t kwSocket::Bind(int32_t bindPort)
{
    const HostAddress any{0, uint16_t(bindPort)};
    int32_t result = Host_SocketBind(osSocket, any);
    if (result == 0) return 0;
    // The error is printed before the option is set, since that call could replace it. The second
    // attempt decides the result.
    g_runnerConsole->Output("Error (0x%8x): Can't bind port\n", Host_SocketError());
    g_runnerConsole->Output("Setting SO_REUSEADDR and retrying...");
    Host_SocketSetFlag(osSocket, HostSocketFlag::ReuseAddress, true);
    result = Host_SocketBind(osSocket, any);
    if (result != 0) g_runnerConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", Host_SocketError());
    return result;
}

int32_t kwSocket::Listen(int32_t backlog)
{
    const int32_t result = Host_SocketListen(osSocket, backlog);
    if (result != 0) g_runnerConsole->Output("Error: Can't listen to socket\n");
    return result;
}

HostSocket kwSocket::Accept()
{
    const HostSocket accepted = Host_SocketAccept(osSocket, &address);
    if (accepted == HOST_NO_SOCKET) NetworkReportError();
    return accepted;
}

// The values are stored even without a descriptor, so that Connect or CreateServerSocket can apply
// them later. A negative one is stored as given but passed on as 0.
int32_t kwSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs)
{
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    if (osSocket == HOST_NO_SOCKET) return 0;
    return Host_SocketSetTimeouts(osSocket, receiveMs < 0 ? 0 : receiveMs, sendMs < 0 ? 0 : sendMs);
}

// A socket whose connect failed is not reliably usable for another attempt, so it is closed and
// the next Connect opens a new one.
void kwSocket::CloseAfterFailure()
{
    CloseHandle(osSocket);
    connecting = handshaking = false;
    connectStart = 0;
}

int32_t kwSocket::Connect(const char* host, int32_t connectPort)
{
    uint32_t peer = 0;
    // Resolved before anything is changed, so an unknown host leaves the record and its socket as
    // they were.
    if (!NetworkResolve(host, &peer)) return -1;
    Host_SocketFormat(peer, ip);
    port = connectPort;
    // Part of a packet left from an earlier connection would otherwise be joined to the first
    // bytes of this one.
    expectedSize = assembled = 0;
    // handshakeAfterConnect is cleared here too, so a caller that wants it has to set it after
    // this call.
    connecting = handshaking = handshakeAfterConnect = false;
    if (osSocket == HOST_NO_SOCKET) {
        osSocket = Host_SocketOpen(false);
        if (osSocket == HOST_NO_SOCKET) {
            NetworkReportError();
            return -1;
        }
    }
    Host_SocketSetFlag(osSocket, HostSocketFlag::NoDelay, true);
    if (Host_SocketSetFlag(osSocket, HostSocketFlag::NonBlocking, true) != 0)
        g_runnerConsole->Output("ioctlsocket failed with error: %ld\n", long(Host_SocketError()));
    // EINPROGRESS is the normal answer of a non-blocking connect, not a failure. Any other error
    // is copied before the output and the close can replace it, and returned negated: on Linux a
    // refusal, 111, gives -111.
    if (Host_SocketConnect(osSocket, {peer, uint16_t(connectPort)}) != 0 && Host_SocketError() != EINPROGRESS) {
        const int error = Host_SocketError();
        g_runnerConsole->Output("Error (%d): connect failed\n", error);
        CloseAfterFailure();
        return -error;
    }
    // The 0 returned here means under way, not connected. The descriptor stays non-blocking and
    // PollConnect takes over from connectStart.
    if (g_network.nonBlockingConnect) {
        connecting = true;
        connectStart = g_network.clock();
        return 0;
    }
    HostSocketWatch watch;
    watch.socket = osSocket;
    watch.read = watch.write = true;
    // Anything but one ready socket ends the attempt, so a failed wait is reported as a timeout
    // too. Being ready does not yet mean connected, which is why the pending error is read next.
    if (Host_SocketWait(&watch, 1, g_network.connectTimeoutMs) != 1) {
        g_runnerConsole->Output("Socket timeout connecting\n");
        CloseAfterFailure();
        return -1;
    }
    // Ready with an error: the connect was refused or could not be made.
    if (const int error = Host_SocketPendingError(osSocket)) {
        if (const char* text = NetworkErrorText(error)) g_runnerConsole->Output("%s", text);
        CloseAfterFailure();
        return -error;
    }
    // Non-blocking mode was needed only to limit the connect. Back in blocking mode, later sends
    // and receives are governed by the timeouts.
    Host_SocketSetFlag(osSocket, HostSocketFlag::NonBlocking, false);
    SetTimeouts(receiveTimeout, sendTimeout);
    return 0;
}

int32_t kwSocket::Available() const
{
    return osSocket == HOST_NO_SOCKET ? 0 : Host_SocketAvailable(osSocket);
}

int32_t kwSocket::Receive(void* bytes, int32_t size)
{
    if (osSocket == HOST_NO_SOCKET) return -1;
    return int32_t(Host_SocketReceive(osSocket, bytes, size_t(size)));
}

int32_t kwSocket::ReceiveFrom(void* bytes, int32_t size, HostAddress* from)
{
    if (osSocket == HOST_NO_SOCKET) return -1;
    return int32_t(Host_SocketReceiveFrom(osSocket, bytes, size_t(size), from));
}

int32_t kwSocket::Send(const void* bytes, int32_t length)
{
    if (osSocket == HOST_NO_SOCKET) return -1;
    return int32_t(Host_SocketSend(osSocket, bytes, size_t(length)));
}

int32_t kwSocket::SendToAddress(HostAddress to, const void* bytes, int32_t length)
{
    if (osSocket == HOST_NO_SOCKET) return -2;
    const int64_t sent = Host_SocketSendTo(osSocket, bytes, size_t(length), to);
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

int32_t kwSocket::SendTo(const char* host, int32_t toPort, const void* bytes, int32_t length)
{
    uint32_t to = 0;
    if (!NetworkResolve(host, &to)) return -1;
    return SendToAddress({to, uint16_t(toPort)}, bytes, length);
}

// Uses a descriptor of its own, opened on first use and kept for later calls, so a TCP record can
// broadcast as well. The system refuses the broadcast address unless the Broadcast flag is set.
int32_t kwSocket::SendBroadcast(int32_t toPort, const void* bytes, int32_t length)
{
    if (broadcastSocket == HOST_NO_SOCKET) {
        broadcastSocket = Host_SocketOpen(true);
        if (broadcastSocket == HOST_NO_SOCKET) return -1;
        Host_SocketSetFlag(broadcastSocket, HostSocketFlag::Broadcast, true);
    }
    const int64_t sent = Host_SocketSendTo(broadcastSocket, bytes, size_t(length), {BROADCAST_IP, uint16_t(toPort)});
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

// The descriptor is forgotten even when closing it reports an error, so a second call gives -1.
// The broadcast socket stays open until the record is destroyed.
int32_t kwSocket::Close()
{
    if (osSocket == HOST_NO_SOCKET) return -1;
    const int32_t result = Host_SocketClose(osSocket);
    osSocket = HOST_NO_SOCKET;
    return result;
}
