// The client side of the connection handshake: blocking inside
// network_connect (serving the runner's own servers while it waits, so a
// client can connect to a server of the same runner), or as a state machine
// moved on once a step after a non-blocking connect.
#include "Platform/Console.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"
#include "Platform/Platform_Timing.h"

#include <algorithm>
#include <cstring>

namespace {

// HandshakeStep's verdicts: PollConnect raises the result event for the first and the last, and on
// the middle one tries again next step.
enum : int32_t {
    HANDSHAKE_FAILED = 0,
    HANDSHAKE_WAITING = 1,
    HANDSHAKE_DONE = 2,
};

// Reads GREETING_SIZE bytes without a length check, so both callers first confirm that many were
// received.
bool IsGreeting(const uint8_t* bytes)
{
    return std::memcmp(bytes, HANDSHAKE_GREETING, GREETING_SIZE) == 0;
}

} // namespace

// Collects up to count bytes at the front of receiveBuffer and returns how many came, fewer than
// count on a time-out or a closed connection. Callers compare the result with count before they
// read the buffer.
int32_t kwSocket::WaitForBytes(int32_t ms, int32_t count)
{
    // Polling the servers below may lead to this very socket being destroyed; within the scope it
    // is buried, not deleted, so the loop can still read its members.
    NetworkPollScope scope;
    if (receiveBuffer.size() < size_t(count)) receiveBuffer.resize(size_t(count) + 16384);
    const int64_t end = Timing_Microseconds() + int64_t(ms) * 1000;
    int32_t got = 0;
    while (osSocket != HOST_NO_SOCKET) {
        const int32_t waiting = Available();
        if (waiting > 0) {
            // Capped at what is still missing, so later bytes stay in the OS socket: with count
            // 12, 5 got and 20 waiting, 7 are read.
            const int32_t n = Receive(receiveBuffer.data() + got, std::min(waiting, count - got));
            if (n > 0) got += n;
        }
        // Tested after the read, so even a wait of 0 ms takes what has already arrived.
        if (got >= count || Timing_Microseconds() >= end) break;
        NetworkTable_PollServers();
        HostSocketWatch watch;
        watch.socket = osSocket;
        watch.read = true;
        if (osSocket != HOST_NO_SOCKET) Host_SocketWait(&watch, 1, 1);
        // A peer that closed leaves nothing more to wait for.
        if (watch.readable && Available() == 0) break;
    }
    return got;
}

// Returns 0 on success, Connect's own non-zero result, or -1 when the handshake fails. With
// non-blocking connects 0 means just that the connect is under way; PollConnect finishes it and
// raises the result event.
int32_t kwSocket::ConnectWithHandshake(const char* host, int32_t connectPort)
{
    if (const int32_t result = Connect(host, connectPort)) return result;
    if (g_network.nonBlockingConnect) {
        handshakeAfterConnect = true;
        return 0;
    }
    if (WaitForBytes(g_network.handshakeWaitMs, GREETING_SIZE) != GREETING_SIZE || !IsGreeting(receiveBuffer.data())) {
        CloseAfterFailure();
        return -1;
    }
    uint8_t answer[ANSWER_SIZE];
    Handshake_WriteAnswer(answer);
    Send(answer, ANSWER_SIZE);
    if (WaitForBytes(g_network.handshakeWaitMs, CONFIRMATION_SIZE) == CONFIRMATION_SIZE &&
        Handshake_IsConfirmation(receiveBuffer.data(), CONFIRMATION_SIZE)) {
        g_runnerConsole->Output("Socket Connected.\n");
        return 0;
    }
    CloseAfterFailure();
    return -1;
}

int32_t kwSocket::HandshakeStep()
{
    const int64_t now = g_network.clock();
    // The clock counts microseconds, so 50000 ms become 50000000. Widening before multiplying
    // keeps time-outs above 2147483 ms from overflowing 32 bits.
    const bool expired = now - handshakeStart > int64_t(g_network.connectTimeoutMs) * 1000;
    if (handshakeState == 0) {
        handshakeStart = now;
        g_runnerConsole->Output("handshake start %lld\n", static_cast<long long>(now));
        handshakeState = 1;
        return HANDSHAKE_WAITING;
    }
    const int32_t waiting = Available();
    if (handshakeState == 1) {
        g_runnerConsole->Output("handshake wait1 peek %d\n", waiting);
        if (expired && waiting == 0) {
            g_runnerConsole->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(handshakeStart),
                                    static_cast<long long>(now));
            return HANDSHAKE_FAILED;
        }
        if (!expired && waiting < GREETING_SIZE) {
            g_runnerConsole->Output("handshake wait1 %d < %d\n", waiting, GREETING_SIZE);
            return HANDSHAKE_WAITING;
        }
        // A complete greeting still counts when late; a partial one at expiry, or one with extra
        // bytes behind it, fails.
        if (waiting != GREETING_SIZE) return HANDSHAKE_FAILED;
        const int32_t n = Receive(receiveBuffer.data(), GREETING_SIZE);
        g_runnerConsole->Output("handshake wait1 read %d\n", n);
        if (n != GREETING_SIZE || !IsGreeting(receiveBuffer.data())) return HANDSHAKE_FAILED;
        uint8_t answer[ANSWER_SIZE];
        Handshake_WriteAnswer(answer);
        Send(answer, ANSWER_SIZE);
        // The confirmation gets a full time-out of its own, counted from the answer.
        handshakeStart = now;
        handshakeState = 3;
        return HANDSHAKE_WAITING;
    }
    g_runnerConsole->Output("handshake wait2 peek %d\n", waiting);
    if (expired && waiting == 0) return HANDSHAKE_FAILED;
    // The server may send packets right after its confirmation: only the
    // confirmation's 12 bytes are taken here.
    if (waiting < CONFIRMATION_SIZE) return HANDSHAKE_WAITING;
    if (Receive(receiveBuffer.data(), CONFIRMATION_SIZE) != CONFIRMATION_SIZE ||
        !Handshake_IsConfirmation(receiveBuffer.data(), CONFIRMATION_SIZE))
        return HANDSHAKE_FAILED;
    g_runnerConsole->Output("Socket Connected.\n");
    return HANDSHAKE_DONE;
}

void kwSocket::PollConnect()
{
    if (connecting) {
        HostSocketWatch watch;
        watch.socket = osSocket;
        watch.write = true;
        // Writable means the connect has ended, well or badly, and the pending error tells which.
        // The zero wait keeps the step from blocking.
        const bool ready = osSocket != HOST_NO_SOCKET && Host_SocketWait(&watch, 1, 0) == 1;
        const int error = ready ? Host_SocketPendingError(osSocket) : 0;
        if (ready && error == 0) {
            connectStart = 0;
            connecting = false;
            if (handshakeAfterConnect) {
                handshakeAfterConnect = false;
                handshakeState = 0;
                handshaking = true;
            } else {
                Network_RaiseConnectResult(*this, true);
            }
        } else if (ready || g_network.clock() - connectStart > int64_t(g_network.connectTimeoutMs) * 1000) {
            // Refused (ready with an error) or timed out.
            CloseAfterFailure();
            Network_RaiseConnectResult(*this, false);
            return;
        }
    }
    // The event raised above may have destroyed the socket, which marks it doomed.
    if (!handshaking || doomed) return;
    const int32_t step = HandshakeStep();
    if (step == HANDSHAKE_DONE) {
        // Once this is cleared, Network_Poll stops skipping the socket and can read its packets in
        // the same pass.
        handshaking = false;
        Network_RaiseConnectResult(*this, true);
    } else if (step == HANDSHAKE_FAILED) {
        CloseAfterFailure();
        Network_RaiseConnectResult(*this, false);
    }
}
