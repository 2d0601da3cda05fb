// The few POSIX socket operations the debugger link needs: a listening TCP
// socket on one address, non-blocking accepts and reads, whole sends with a
// time limit, and one UDP datagram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DebugSocket {

// A listening TCP socket on address:port (port 0: the system picks one);
// the port bound in *boundPort. -1 with *error set on failure.
int Listen(const std::string& address, int32_t port, int32_t* boundPort, std::string* error);
// An accepted connection (non-blocking), or -1 when none is waiting; the
// peer's dotted address in *peer.
int Accept(int listener, std::string* peer);
// Appends every byte waiting on the socket; false when the peer closed the
// connection or it failed.
bool ReceiveWaiting(int socket, std::vector<uint8_t>& into);
// Sends every byte, waiting at most `milliseconds` for room; false on failure.
bool SendAll(int socket, const void* bytes, size_t count, int milliseconds);
// A UDP socket, or -1.
int OpenDatagram();
// One datagram from the UDP socket to host:port; the bytes sent or -1.
int SendDatagram(int socket, const std::string& host, int32_t port, const void* bytes, size_t count);
void Close(int socket);

} // namespace DebugSocket
