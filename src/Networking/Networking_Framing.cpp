// Framed packets: the 12-byte header that lets a receiver cut a stream back
// into the packets that were sent, the reassembly of received stream bytes,
// the receiving of datagrams, and the hand-over of each packet to scripts as
// a binary buffer that lives only while its data event runs.
#include "Platform/Console.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Reliable.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"
#include "Option/Option_RunnerOptions.h"

#include <algorithm>
#include <cstring>

namespace {

bool Tracing()
{
    return g_RunnerOptions.networkDebug;
}

void Trace(const char* label, const uint8_t* bytes, int32_t length)
{
    if (!Tracing()) return;
    g_runnerConsole->Output("%s", label);
    NetworkDump(bytes, length);
}

// The packet with its header in `packet`; its total length.
int32_t BuildPacket(std::vector<uint8_t>& packet, const uint8_t* payload, int32_t length, bool framed)
{
    const int32_t header = framed ? FRAME_HEADER_SIZE : 0;
    if (packet.size() < size_t(length + header)) packet.resize(size_t(length + header));
    if (framed) {
        Network_WriteWord(packet.data(), FRAME_MAGIC);
        Network_WriteWord(packet.data() + 4, FRAME_HEADER_SIZE);
        Network_WriteWord(packet.data() + 8, uint32_t(length));
    }
    if (length > 0) std::memcpy(packet.data() + header, payload, size_t(length));
    return length + header;
}

} // namespace

int32_t kwSocket::SendFramed(const uint8_t* payload, int32_t length)
{
    Trace("WRI : ", payload, length);
    const int32_t total = BuildPacket(sendBuffer, payload, length, true);
    return Send(sendBuffer.data(), total);
}

int32_t kwSocket::SendDatagram(const char* host, int32_t toPort, const uint8_t* payload, int32_t length, bool framed)
{
    const int32_t total = BuildPacket(sendBuffer, payload, length, framed);
    const int32_t result = SendTo(host, toPort, sendBuffer.data(), total);
    return result == 0 ? total : result;
}

bool kwSocket::ReadHeader()
{
    const int32_t waiting = Available();
    if (waiting <= 0) return false;
    if (receiveBuffer.size() < size_t(FRAME_HEADER_SIZE)) GrowReceiveBuffer(FRAME_HEADER_SIZE);
    const int32_t n = Receive(receiveBuffer.data(), std::min(waiting, FRAME_HEADER_SIZE));
    if (n < 1) return false;
    assembled = n;
    expectedSize = -1;
    if (n < FRAME_HEADER_SIZE) return true;
    const uint8_t* b = receiveBuffer.data();
    const uint32_t magic = Network_ReadWord(b), word = Network_ReadWord(b + 4), size = Network_ReadWord(b + 8);
    uint64_t total = 0;
    if (magic == FRAME_MAGIC && word == uint32_t(FRAME_HEADER_SIZE)) total = uint64_t(size) + FRAME_HEADER_SIZE;
    else if (magic == DEBUG_MAGIC && word == DEBUG_HEADER_WORD) total = size;
    else return true;
    if (total < uint64_t(FRAME_HEADER_SIZE)) {
        g_runnerConsole->Output("Packet header from %s:%d announces a packet of %llu bytes, shorter than its own %d-byte "
                                "header; taken as unframed bytes\n",
                                ip, port, static_cast<unsigned long long>(total), FRAME_HEADER_SIZE);
        return true;
    }
    // A peer that has not passed the handshake has only its answer to send.
    if (clientState == CLIENT_GREETED && total > uint64_t(NETWORK_MAX_PACKET_BEFORE_HANDSHAKE)) {
        g_runnerConsole->Output("Client(%d) %s announces a packet of %llu bytes before the handshake, more than %d; "
                                "dropped\n",
                                tableIndex, ip, static_cast<unsigned long long>(total),
                                NETWORK_MAX_PACKET_BEFORE_HANDSHAKE);
        dropRequested = true;
        return false;
    }
    if (total > uint64_t(NETWORK_MAX_PACKET)) {
        g_runnerConsole->Output("Packet header from %s:%d announces a packet of %llu bytes, more than %d; taken as "
                                "unframed bytes\n",
                                ip, port, static_cast<unsigned long long>(total), NETWORK_MAX_PACKET);
        return true;
    }
    // The buffer grows as the packet's bytes arrive, not to what it announces.
    expectedSize = int32_t(total);
    return true;
}

void kwSocket::GrowReceiveBuffer(size_t size)
{
    // Reserving first allocates exactly this size (a bare resize may double).
    receiveBuffer.reserve(size);
    receiveBuffer.resize(size);
}

bool kwSocket::MakeRoom(int32_t limit, int32_t waiting)
{
    const size_t have = receiveBuffer.size();
    if (size_t(assembled) < have) return true;
    if (have >= size_t(limit)) return false;
    // Doubling, but never past what has arrived (assembled and waiting)
    // plus one step, nor past the limit.
    const size_t arrived = size_t(assembled) + size_t(std::max(waiting, 1));
    const size_t wanted = std::max(arrived, std::min(have * 2, arrived + size_t(NETWORK_RECEIVE_STEP)));
    GrowReceiveBuffer(std::min(wanted, size_t(limit)));
    return true;
}

void kwSocket::PassOn(kwServer* handler)
{
    const int32_t length = assembled;
    expectedSize = assembled = 0;
    if (handler != nullptr)
        handler->HandlePacket(this, receiveBuffer.data(), length);
    else
        Deliver(length, nullptr);
}

int32_t kwSocket::ReceivePackets(kwServer* handler)
{
    bool readAny = false;
    while (!doomed && !dropRequested) {
        if (expectedSize == 0) {
            if (!ReadHeader()) break;
            readAny = true;
        }
        const bool framed = expectedSize > 0;
        if (!(framed && assembled >= expectedSize)) {
            const int32_t waiting = Available();
            if (waiting <= 0) break;
            // An unframed run as large as a packet may be is handed on now.
            if (!MakeRoom(framed ? expectedSize : NETWORK_MAX_PACKET, waiting)) break;
            const int32_t end = framed ? std::min(expectedSize, int32_t(receiveBuffer.size()))
                                       : int32_t(receiveBuffer.size());
            const int32_t n = Receive(receiveBuffer.data() + assembled, std::min(end - assembled, waiting));
            if (n < 1) break;
            assembled += n;
            readAny = true;
        }
        if (framed && assembled >= expectedSize) PassOn(handler);
    }
    if (dropRequested) return 0;
    if (!doomed && expectedSize < 1 && assembled > 0) PassOn(handler);
    return readAny ? 1 : 0;
}

namespace {

// Datagrams are read in batches into one area shared by every socket; a
// socket served while the area is in use (from an event of another
// socket's datagram) reads its datagrams one by one instead.
constexpr size_t LARGEST_DATAGRAM = 65536;
constexpr size_t BATCH = 16;
struct DatagramBatch {
    std::vector<uint8_t> area;
    HostDatagram slots[BATCH];
    bool inUse = false;
};
DatagramBatch s_batch;

} // namespace

void kwSocket::TakeDatagram(const uint8_t* bytes, int32_t length, HostAddress from)
{
    if (from.ip != address.ip || ip[0] == '\0') Host_SocketFormat(from.ip, ip);
    address = from;
    port = from.port;
    if (!reliable) {
        Deliver(length, bytes);
        return;
    }
    const int32_t start = RELY_Receive(tableIndex, bytes, length, from);
    if (start >= 0) Deliver(length - start, bytes + start);
}

void kwSocket::ReceiveDatagrams()
{
    if (s_batch.inUse) {
        if (receiveBuffer.size() < LARGEST_DATAGRAM) receiveBuffer.resize(LARGEST_DATAGRAM);
        while (!doomed && osSocket != HOST_NO_SOCKET) {
            HostAddress from;
            const int64_t n = Host_SocketReceiveFromNow(osSocket, receiveBuffer.data(), receiveBuffer.size(), &from);
            if (n < 0) return;
            TakeDatagram(receiveBuffer.data(), int32_t(n), from);
        }
        return;
    }
    if (s_batch.area.empty()) {
        s_batch.area.resize(LARGEST_DATAGRAM * BATCH);
        for (size_t i = 0; i < BATCH; ++i) {
            s_batch.slots[i].bytes = s_batch.area.data() + i * LARGEST_DATAGRAM;
            s_batch.slots[i].capacity = LARGEST_DATAGRAM;
        }
    }
    s_batch.inUse = true;
    int read = int(BATCH);
    while (read == int(BATCH) && !doomed && osSocket != HOST_NO_SOCKET) {
        read = Host_SocketReceiveMany(osSocket, s_batch.slots, BATCH);
        for (int i = 0; i < read && !doomed; ++i) {
            const HostDatagram& d = s_batch.slots[i];
            TakeDatagram(static_cast<const uint8_t*>(d.bytes), int32_t(d.length), d.from);
        }
    }
    s_batch.inUse = false;
}

void kwSocket::Deliver(int32_t length, const uint8_t* bytes)
{
    const uint8_t* source = bytes != nullptr ? bytes : receiveBuffer.data();
    Trace("RCV : ", source, length);
    deliveryBuffer.assign(source, source + length);
    const uint8_t* payload = deliveryBuffer.data();
    int32_t size = length;
    if (length >= FRAME_HEADER_SIZE && Network_ReadWord(payload) == FRAME_MAGIC &&
        Network_ReadWord(payload + 4) == uint32_t(FRAME_HEADER_SIZE)) {
        const uint32_t announced = Network_ReadWord(payload + 8);
        if (announced > uint32_t(length - FRAME_HEADER_SIZE)) {
            g_runnerConsole->Output("Packet from %s:%d announces %u bytes but carries %d, discarding!\n", ip, port,
                                    announced, length - FRAME_HEADER_SIZE);
            return;
        }
        payload += FRAME_HEADER_SIZE;
        size = int32_t(announced);
    }
    const int32_t index = Buffer_Create(size, BUFFER_FIXED, 1);
    IBuffer* buffer = Buffer_ByIndex(index);
    if (size > 0) std::memcpy(buffer->m_pData, payload, size_t(size));
    // In use while the event runs, so that the script cannot delete it and
    // have its index taken by a buffer of its own.
    ++buffer->m_InUse;
    Network_RaiseData(*this, index, size);
    --buffer->m_InUse;
    Buffer_Delete(index);
}
