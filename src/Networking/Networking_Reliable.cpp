#include "Networking/Networking_Reliable.h"

#include "Platform/Console.h"
#include "Platform/Hash.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Socket.h"

#include <cstring>
#include <list>
#include <vector>

namespace {

// A packet sent and not yet acknowledged; it keeps its own copy of the bytes
// and the resolved address it went to.
struct RelyPending {
    uint32_t id;
    uint32_t type;
    std::vector<uint8_t> packet;
    HostAddress to;
    int32_t socketIndex;
    int64_t lastSend;
};

// The ids last received from one sender on one socket; `used` marks the
// slots written, so an empty slot never matches an id.
struct RelyPeer {
    HostAddress from;
    int32_t socketIndex;
    uint32_t ring[RELY_RING_SIZE] = {};
    bool used[RELY_RING_SIZE] = {};
    int32_t tail = 0; // first id not yet acknowledged
    int32_t head = 0; // next slot to write
    int64_t lastFlush;

    int32_t Unflushed() const { return head >= tail ? head - tail : head + RELY_RING_SIZE - tail; }
};

// Packets given up are written to the log as the first one of a burst, then
// at most one summary line a second.
constexpr int64_t kGiveUpLineEveryUs = 1000000;

struct GiveUpLog {
    int64_t lastLine = 0;
    bool written = false;     // a line was written (lastLine holds when)
    uint64_t unreported = 0;  // given up since that line
};

struct RelyState {
    uint32_t nextId = 0;
    std::list<RelyPending> pending; // oldest first
    std::list<RelyPeer> peers;
    GiveUpLog givenUp;
};
RelyState s_rely;

// CRC-32 (reflected 0xEDB88320 from 0xFFFFFFFF) without the final
// inversion, over every byte after the checksum word.
uint32_t Checksum(const uint8_t* packet, size_t length)
{
    return CRC32_Bytes(packet + 4, length - 4);
}

bool SameAddress(HostAddress a, HostAddress b)
{
    return a.ip == b.ip && a.port == b.port;
}

void Describe(HostAddress address, char* text)
{
    Host_SocketFormat(address.ip, text);
}

// A packet of the type and id around the body, its checksum filled in.
std::vector<uint8_t> MakePacket(uint32_t type, uint32_t id, const uint8_t* body, int32_t length)
{
    std::vector<uint8_t> packet(size_t(RELY_HEADER_SIZE + length));
    Network_WriteWord(packet.data() + 4, type);
    Network_WriteWord(packet.data() + 8, id);
    if (length > 0) std::memcpy(packet.data() + RELY_HEADER_SIZE, body, size_t(length));
    Network_WriteWord(packet.data(), Checksum(packet.data(), packet.size()));
    return packet;
}

// The packet sent unframed from the socket at the index: its length, or the
// send's negative result (-2 when the index names no socket).
int32_t SendFrom(int32_t socketIndex, HostAddress to, const std::vector<uint8_t>& packet)
{
    kwSocket* socket = NetworkTable_Target(socketIndex);
    if (socket == nullptr) return -2;
    const int32_t result = socket->SendToAddress(to, packet.data(), int32_t(packet.size()));
    return result == 0 ? int32_t(packet.size()) : result;
}

bool SecondSinceLastLine(int64_t now)
{
    return !s_rely.givenUp.written || now - s_rely.givenUp.lastLine >= kGiveUpLineEveryUs;
}

// The count of packets given up since the last line, once a second has passed.
void SummariseGivenUp(int64_t now)
{
    GiveUpLog& log = s_rely.givenUp;
    if (log.unreported == 0 || !SecondSinceLastLine(now)) return;
    g_runnerConsole->Output("RELY: %llu more packets given up waiting for their acknowledgement\n",
                            static_cast<unsigned long long>(log.unreported));
    log.unreported = 0;
    log.lastLine = now;
}

void GiveUp(std::list<RelyPending>::iterator packet)
{
    const int64_t now = g_network.clock();
    GiveUpLog& log = s_rely.givenUp;
    if (log.unreported == 0 && SecondSinceLastLine(now)) {
        char host[16];
        Describe(packet->to, host);
        g_runnerConsole->Output("RELY: too many packets wait for their acknowledgement; packet %u to %s:%d given up\n",
                                packet->id, host, packet->to.port);
        log.written = true;
        log.lastLine = now;
    } else {
        ++log.unreported;
        SummariseGivenUp(now);
    }
    s_rely.pending.erase(packet);
}

// A packet appended to the pending list; the oldest of its peer, or of all,
// gives way when either would hold too many.
void KeepPending(RelyPending packet)
{
    int32_t samePeer = 0;
    auto oldestOfPeer = s_rely.pending.end();
    for (auto p = s_rely.pending.begin(); p != s_rely.pending.end(); ++p) {
        if (p->socketIndex != packet.socketIndex || !SameAddress(p->to, packet.to)) continue;
        if (samePeer++ == 0) oldestOfPeer = p;
    }
    if (samePeer >= RELY_MAX_PENDING_PER_PEER) GiveUp(oldestOfPeer);
    else if (int32_t(s_rely.pending.size()) >= RELY_MAX_PENDING) GiveUp(s_rely.pending.begin());
    s_rely.pending.push_back(std::move(packet));
}

void Flush(RelyPeer& peer)
{
    const int32_t count = peer.Unflushed();
    if (count == 0) return;
    std::vector<uint8_t> ids(size_t(count) * 4);
    for (int32_t i = 0, slot = peer.tail; i < count; ++i, slot = (slot + 1) % RELY_RING_SIZE)
        Network_WriteWord(ids.data() + 4 * i, peer.ring[slot]);
    const uint32_t id = s_rely.nextId++;
    std::vector<uint8_t> packet = MakePacket(RELY_ACKNOWLEDGEMENTS, id, ids.data(), int32_t(ids.size()));
    SendFrom(peer.socketIndex, peer.from, packet);
    const int64_t now = g_network.clock();
    KeepPending({id, RELY_ACKNOWLEDGEMENTS, std::move(packet), peer.from, peer.socketIndex, now});
    peer.tail = peer.head;
    peer.lastFlush = now;
}

// False when the id is among the last ones received from that peer.
bool RecordId(int32_t socketIndex, HostAddress from, uint32_t id)
{
    RelyPeer* peer = nullptr;
    for (RelyPeer& p : s_rely.peers)
        if (p.socketIndex == socketIndex && SameAddress(p.from, from)) peer = &p;
    if (peer != nullptr) {
        for (int32_t i = 0; i < RELY_RING_SIZE; ++i) {
            if (peer->used[i] && peer->ring[i] == id) {
                char host[16];
                Describe(from, host);
                g_runnerConsole->Output("Already received packet %d from %s:%d\n", int(id), host, from.port);
                return false;
            }
        }
    } else {
        if (int32_t(s_rely.peers.size()) >= RELY_MAX_PEERS) s_rely.peers.pop_front();
        s_rely.peers.emplace_back();
        peer = &s_rely.peers.back();
        peer->from = from;
        peer->socketIndex = socketIndex;
        peer->lastFlush = g_network.clock();
    }
    peer->ring[peer->head] = id;
    peer->used[peer->head] = true;
    peer->head = (peer->head + 1) % RELY_RING_SIZE;
    if (peer->Unflushed() >= RELY_RING_SIZE - 1) Flush(*peer);
    return true;
}

// The first pending packet with the id that went to that peer from that socket.
void Acknowledge(int32_t socketIndex, HostAddress from, uint32_t id)
{
    for (auto p = s_rely.pending.begin(); p != s_rely.pending.end(); ++p) {
        if (p->id == id && p->socketIndex == socketIndex && SameAddress(p->to, from)) {
            s_rely.pending.erase(p);
            return;
        }
    }
}

void ReportMalformed(HostAddress from, const char* why)
{
    char host[16];
    Describe(from, host);
    g_runnerConsole->Output("RELY: malformed packet from %s:%d (%s).  discarding!\n", host, from.port, why);
}

} // namespace

int32_t RELY_Send(int32_t socketIndex, const char* host, int32_t port, const uint8_t* payload, int32_t length)
{
    uint32_t ip = 0;
    if (!NetworkResolve(host, &ip)) return -1;
    const HostAddress to{ip, uint16_t(port)};
    const uint32_t id = s_rely.nextId++;
    std::vector<uint8_t> packet = MakePacket(RELY_RELIABLE, id, payload, length);
    const int32_t sent = SendFrom(socketIndex, to, packet);
    KeepPending({id, RELY_RELIABLE, std::move(packet), to, socketIndex, g_network.clock()});
    if (sent < 0) return sent;
    return sent < length + RELY_HEADER_SIZE ? -4 : length;
}

int32_t RELY_Receive(int32_t socketIndex, const uint8_t* datagram, int32_t length, HostAddress from)
{
    if (length < RELY_HEADER_SIZE) {
        ReportMalformed(from, "too short");
        return -1;
    }
    if (Checksum(datagram, size_t(length)) != Network_ReadWord(datagram)) {
        char host[16];
        Describe(from, host);
        g_runnerConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, from.port);
        return -1;
    }
    const uint32_t type = Network_ReadWord(datagram + 4) & 0xFF;
    const uint32_t id = Network_ReadWord(datagram + 8);
    switch (type) {
    case RELY_PLAIN: return 8;
    case RELY_RELIABLE: return RecordId(socketIndex, from, id) ? RELY_HEADER_SIZE : -1;
    case RELY_ACKNOWLEDGEMENTS:
        if (RecordId(socketIndex, from, id)) {
            for (int32_t at = RELY_HEADER_SIZE; at + 4 <= length; at += 4)
                Acknowledge(socketIndex, from, Network_ReadWord(datagram + at));
        }
        return -1;
    default: ReportMalformed(from, "unknown type"); return -1;
    }
}

void RELY_Tick()
{
    const int64_t now = g_network.clock();
    SummariseGivenUp(now);
    for (RelyPeer& peer : s_rely.peers)
        if (double(now - peer.lastFlush) / 1000000.0 > double(RELY_FLUSH_US) / 1000000.0) Flush(peer);
    if (s_rely.pending.empty()) return;
    RelyPending& oldest = s_rely.pending.front();
    if (now - oldest.lastSend <= RELY_RESEND_US) return;
    SendFrom(oldest.socketIndex, oldest.to, oldest.packet);
    oldest.lastSend = now;
    s_rely.pending.splice(s_rely.pending.end(), s_rely.pending, s_rely.pending.begin());
}

void RELY_Reset()
{
    s_rely.pending.clear();
    s_rely.peers.clear();
    s_rely.nextId = 0;
    s_rely.givenUp = GiveUpLog{};
}

int32_t RELY_PendingCount(int32_t socketIndex)
{
    int32_t count = 0;
    for (const RelyPending& p : s_rely.pending) count += p.type == RELY_RELIABLE && p.socketIndex == socketIndex;
    return count;
}

int32_t RELY_PendingTotal()
{
    return int32_t(s_rely.pending.size());
}

int32_t RELY_PeerCount()
{
    return int32_t(s_rely.peers.size());
}
