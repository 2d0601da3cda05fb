// Reliable UDP: a thin acknowledgement layer a script switches on per UDP
// socket. Packets sent with it carry {checksum, type, id}; each is kept and
// sent again every 3 seconds until the peer it went to acknowledges it. Every
// datagram received is checked, filtered for duplicates among the last 255
// ids from its peer, and acknowledged in one list per peer at most a second
// later. Packets are delivered in the order they arrive. Console lines begin
// "RELY" (and "Already received").
#pragma once

#include "Host_Socket.h"

#include <cstdint>

constexpr int32_t RELY_HEADER_SIZE = 12;
constexpr int32_t RELY_RING_SIZE = 255;
constexpr int64_t RELY_RESEND_US = 3000000;
constexpr int64_t RELY_FLUSH_US = 1000000;
// Peer records kept at most; the oldest goes when a new peer would pass it.
constexpr int32_t RELY_MAX_PEERS = 4096;
// Packets waiting for their acknowledgement, kept at most for one peer
// (address and socket) and in all; past either the oldest is given up.
constexpr int32_t RELY_MAX_PENDING_PER_PEER = 1024;
constexpr int32_t RELY_MAX_PENDING = 8192;

enum : uint32_t {
    RELY_PLAIN = 0,
    RELY_RELIABLE = 1,
    RELY_ACKNOWLEDGEMENTS = 2,
};

// Sends one reliable packet of the payload from the socket at the index:
// the payload length when the whole packet went, -4 when only some of it
// went, or the send's negative result.
int32_t RELY_Send(int32_t socketIndex, const char* host, int32_t port, const uint8_t* payload, int32_t length);
// Where the payload of a received datagram begins, or -1 when nothing is to
// be delivered.
int32_t RELY_Receive(int32_t socketIndex, const uint8_t* datagram, int32_t length, HostAddress from);
// The timers, after each poll: due acknowledgements flushed, and the oldest
// packet sent again when it is due (one a step).
void RELY_Tick();
// Pending packets and peers forgotten; ids start again at 0.
void RELY_Reset();
// Reliable packets the socket at the index sent that wait for their
// acknowledgement (acknowledgement lists are not counted).
int32_t RELY_PendingCount(int32_t socketIndex);
// Packets of every kind (acknowledgement lists too) waiting in all.
int32_t RELY_PendingTotal();
// Senders whose received ids are remembered.
int32_t RELY_PeerCount();
