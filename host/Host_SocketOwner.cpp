// Who owns the other end of a loopback connection: the kernel lists every
// TCP socket of this network namespace with its owner's uid in
// /proc/net/tcp (IPv4) and /proc/net/tcp6 (IPv6, IPv4 peers mapped).
#include "Host_Socket.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr unsigned TCP_TIME_WAIT_STATE = 0x06;

// The table's text of an address: "0100007F:1F90" for 127.0.0.1:8080, or
// its IPv4-mapped IPv6 form "0000000000000000FFFF00000100007F:1F90".
std::string TableAddress(HostAddress address, bool mapped)
{
    char text[48];
    if (mapped)
        std::snprintf(text, sizeof text, "0000000000000000FFFF0000%08" PRIX32 ":%04X", address.ip, address.port);
    else
        std::snprintf(text, sizeof text, "%08" PRIX32 ":%04X", address.ip, address.port);
    return text;
}

std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool Host_SocketIsLoopback(uint32_t ip)
{
    return (ip & 0xFF) == 127; // the first byte in network order
}

bool Host_SocketTableOwner(const char* table, HostAddress local, HostAddress remote, uint32_t* uid)
{
    std::istringstream lines(table != nullptr ? table : "");
    std::string line;
    std::getline(lines, line); // the column names
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state, queues, timer, retransmits;
        unsigned long owner = 0;
        if (!(fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> owner)) continue;
        const bool mapped = from.size() > 13;
        if (from != TableAddress(local, mapped) || to != TableAddress(remote, mapped)) continue;
        if (std::strtoul(state.c_str(), nullptr, 16) == TCP_TIME_WAIT_STATE) continue;
        *uid = static_cast<uint32_t>(owner);
        return true;
    }
    return false;
}

bool Host_SocketPeerOwner(HostSocket accepted, uint32_t* uid)
{
    HostAddress own, peer;
    if (!Host_SocketLocalAddress(accepted, &own) || !Host_SocketPeerAddress(accepted, &peer)) return false;
    // The peer's socket is the row whose local end is the peer.
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"})
        if (Host_SocketTableOwner(ReadFile(path).c_str(), peer, own, uid)) return true;
    return false;
}
