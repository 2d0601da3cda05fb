/*
 * Owns the table behind the socket indices and drives it once a step: each entry first moves its
 * pending connect on, then a server polls its clients or a lone socket reads its own data. What
 * happens is told to scripts through an event whose details lie in a map set as async_load.
 * Scripts may destroy sockets inside that event, so objects removed during a poll are closed,
 * marked doomed and parked, and the end of the outermost poll deletes them. Table entries are
 * therefore checked again after each call that can run an event.
 */
#include "Networking/Networking_Main.h"

#include "IO/IO_Async.h"
#include "Networking/Networking_Reliable.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"
#include "Object/Object_Class.h"
#include "Run/Run_Dispatch.h"
#include "Run/Run_Step.h"
#include "Support/Support_DsPool.h"

namespace {

// Drops the pointers without deleting anything, so callers copy out the records they still have to
// bury.
void ForgetEntry(SocketTableEntry& entry)
{
    entry.inUse = entry.isServerClient = false;
    entry.socketRecord = nullptr;
    entry.serverRecord = nullptr;
}

void EmptyGraves()
{
    for (kwSocket* socket : g_network.socketGraves) delete socket;
    for (kwServer* server : g_network.serverGraves) delete server;
    g_network.socketGraves.clear();
    g_network.serverGraves.clear();
}

// The result map's keys, made once and shared by every event's entries.
enum ResultKey { KEY_TYPE, KEY_ID, KEY_SOCKET, KEY_PORT, KEY_IP, KEY_BUFFER, KEY_SIZE, KEY_SUCCEEDED, KEY_COUNT };

// The names stand in the order of ResultKey; a key added to one must be added at the same place in
// the other.
const RValue& Key(ResultKey key)
{
    static RValue keys[KEY_COUNT];
    static bool made = false;
    if (!made) {
        const char* const names[KEY_COUNT] = {"type", "id", "socket", "port", "ip", "buffer", "size", "succeeded"};
        for (int i = 0; i < KEY_COUNT; ++i) ValueMakeString(keys[i], names[i]);
        made = true;
    }
    return keys[key];
}

// True when the map at the index is still the one made for the events: the
// same record, still holding the "type" it was given (a map a script made
// after destroying it may have come back at the same address).
bool StillOurs(int32_t index, const CDS_Map* map, double type)
{
    // The pointer may be stale, so it is compared with the pool's map at that index before
    // anything is read through it.
    if (map == nullptr || DsMap_Get(index) != map) return false;
    const DsMapEntry* entry = map->Find(Key(KEY_TYPE));
    return entry != nullptr && ValueKind(entry->value) == VALUE_REAL && entry->value.val == type;
}

// The map of one event: the result map kept for the whole run (made on the
// first event, and again when a script destroyed it), or, for an event
// raised while another one runs, a map of its own, destroyed afterwards, so
// the running event's async_load keeps its contents.
class EventMap {
public:
    // A connect event raised from inside a data event finds eventDepth at 1 and gets a temporary
    // map.
    explicit EventMap(int32_t type) : m_type(type), m_temporary(g_network.eventDepth > 0)
    {
        map = static_cast<CDS_Map*>(const_cast<void*>(g_network.resultMapRecord));
        index = g_network.resultMap;
        if (m_temporary || !StillOurs(index, map, g_network.resultMapType)) {
            index = DsMap_ReserveSlot();
            map = new CDS_Map(8);
            g_DsMapPool.entries[index] = map;
            if (!m_temporary) {
                g_network.resultMap = index;
                g_network.resultMapRecord = map;
            }
        }
        // The kept map still holds the last event's entries; without this a connect event would
        // show the buffer and size of an earlier data event.
        map->Clear();
        Put(KEY_TYPE, type);
        if (!m_temporary) g_network.resultMapType = type;
    }
    ~EventMap()
    {
        // The script may have destroyed the map itself and the index may belong to another one by
        // now, which must survive.
        if (m_temporary && StillOurs(index, map, m_type)) g_DsMapPool.Destroy(index);
    }
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;

    void Put(ResultKey key, double real)
    {
        RValue value;
        ValueMakeReal(value, real);
        map->Add(Key(key), value);
    }
    void PutText(ResultKey key, const char* text)
    {
        RValue value;
        ValueMakeString(value, text);
        map->Add(Key(key), value);
        ValueFree(value);
    }
    // The event run with the map as async_load.
    void Raise()
    {
        // Raising can nest: the outer event's async_load is put back afterwards, and the raised
        // depth makes inner events use maps of their own.
        const int32_t outer = AsyncRequests_AsyncLoad();
        ++g_network.eventDepth;
        AsyncRequests_SetAsyncLoad(index);
        g_network.performEvent();
        AsyncRequests_SetAsyncLoad(outer);
        --g_network.eventDepth;
    }

    CDS_Map* map;
    int32_t index;

private:
    int32_t m_type;
    bool m_temporary;
};

} // namespace

NetworkState g_network;

void Network_PerformEvent()
{
    Dispatch_Event(EVENT_OTHER, NETWORK_EVENT);
}

NetworkPollScope::NetworkPollScope()
{
    ++g_network.pollDepth;
}

NetworkPollScope::~NetworkPollScope()
{
    // A blocking connect made during a poll brings the depth to 2; its end leaves 1 and deletes
    // nothing, since the outer poll may still be using the objects.
    if (--g_network.pollDepth == 0) EmptyGraves();
}

// Takes ownership of the socket. The table entry must be forgotten first, or a second burial would
// delete the same object twice. Null is ignored.
void Network_Bury(kwSocket* socket)
{
    if (socket == nullptr) return;
    if (g_network.pollDepth == 0) {
        delete socket;
        return;
    }
    socket->Close();
    socket->doomed = true;
    g_network.socketGraves.push_back(socket);
}

void Network_Bury(kwServer* server)
{
    if (server == nullptr) return;
    if (g_network.pollDepth == 0) {
        delete server;
        return;
    }
    // Closed at once, though the server object itself lives on until the poll ends.
    if (server->listener != nullptr) server->listener->Close();
    server->doomed = true;
    g_network.serverGraves.push_back(server);
}

// The result map, the clock and the event function are left as they are.
void Network_Reset()
{
    Network_DestroyAll();
    RELY_Reset();
    g_network.connectTimeoutMs = 50000;
    g_network.nonBlockingConnect = false;
    g_network.handshakeWaitMs = 5000;
}

// The entry comes back in use but with both records null; the caller fills them in.
int32_t NetworkTable_Take()
{
    for (int32_t i = 0; i < NETWORK_TABLE_SIZE; ++i) {
        SocketTableEntry& entry = g_network.entries[i];
        if (entry.inUse) continue;
        ForgetEntry(entry);
        entry.inUse = true;
        return i;
    }
    return -1;
}

SocketTableEntry* NetworkTable_Entry(int32_t index)
{
    if (index < 0 || index >= NETWORK_TABLE_SIZE || !g_network.entries[index].inUse) return nullptr;
    return &g_network.entries[index];
}

kwSocket* NetworkTable_Target(int32_t index)
{
    SocketTableEntry* entry = NetworkTable_Entry(index);
    if (entry == nullptr) return nullptr;
    if (entry->socketRecord != nullptr) return entry->socketRecord;
    return entry->serverRecord != nullptr ? entry->serverRecord->listener : nullptr;
}

// The socket must not be null, as that would match an entry holding a server alone. Unlike
// NetworkTable_Destroy, this does not take the socket out of any server's client list.
int32_t NetworkTable_FreeSocket(kwSocket* socket)
{
    for (int32_t i = 0; i < NETWORK_TABLE_SIZE; ++i) {
        SocketTableEntry& entry = g_network.entries[i];
        if (!entry.inUse || entry.socketRecord != socket) continue;
        kwServer* server = entry.serverRecord;
        ForgetEntry(entry);
        Network_Bury(socket);
        Network_Bury(server);
        return i;
    }
    return -1;
}

void NetworkTable_Destroy(int32_t index)
{
    SocketTableEntry* entry = NetworkTable_Entry(index);
    if (entry == nullptr) return;
    kwServer* server = entry->serverRecord;
    kwSocket* socket = entry->socketRecord;
    // Freed before the burials, so the index no longer leads to the objects being destroyed.
    ForgetEntry(*entry);
    if (server != nullptr) {
        // The clients outlive their server: with isServerClient cleared, Network_Poll reads them
        // itself from then on.
        for (SocketTableEntry& client : g_network.entries)
            if (client.inUse && client.isServerClient && server->RemoveClient(client.socketRecord))
                client.isServerClient = false;
        Network_Bury(server);
    }
    if (socket != nullptr) {
        // Whichever server lists this socket as a client must drop its pointer before the socket
        // is deleted.
        for (SocketTableEntry& other : g_network.entries)
            if (other.inUse && other.serverRecord != nullptr) other.serverRecord->RemoveClient(socket);
        socket->Close();
        socket->clientState = CLIENT_CLOSED;
        Network_Bury(socket);
    }
}

void NetworkTable_PollServers()
{
    // The table is a fixed array, so the reference stays valid even when a poll takes or frees
    // entries.
    for (SocketTableEntry& entry : g_network.entries)
        if (entry.inUse && entry.serverRecord != nullptr) entry.serverRecord->Poll();
}

void Network_DestroyAll()
{
    for (int32_t i = 0; i < NETWORK_TABLE_SIZE; ++i) NetworkTable_Destroy(i);
}

void Network_InstallHooks()
{
    g_stepServiceHooks.networkPoll = Network_Poll;
}

void Network_Poll()
{
    {
        NetworkPollScope scope;
        for (SocketTableEntry& entry : g_network.entries) {
            if (!entry.inUse) continue;
            if (kwSocket* socket = entry.socketRecord) socket->PollConnect();
            // The connect result event may have destroyed this entry, so it is tested again and
            // its records are read afresh below.
            if (!entry.inUse) continue;
            if (entry.serverRecord != nullptr) {
                entry.serverRecord->Poll();
                continue;
            }
            kwSocket* socket = entry.socketRecord;
            // Server clients are read by their server's poll, and a handshaking socket's bytes
            // belong to HandshakeStep; reading either here would take bytes from under them.
            if (socket == nullptr || socket->receiveBuffer.empty() || entry.isServerClient || socket->connecting ||
                socket->handshaking || socket->osSocket == HOST_NO_SOCKET)
                continue;
            if (socket->type == SOCKET_TCP) socket->ReceivePackets(nullptr);
            else socket->ReceiveDatagrams();
        }
        // Runs after the sockets are read, so a packet acknowledged in this step is no longer
        // pending when resends are chosen.
        RELY_Tick();
    }
}

void Network_RaiseConnect(int32_t serverIndex, int32_t clientIndex, int32_t port, const char* ip, bool connected)
{
    EventMap event(connected ? NETWORK_EVENT_CONNECT : NETWORK_EVENT_DISCONNECT);
    event.Put(KEY_ID, serverIndex);
    event.Put(KEY_SOCKET, clientIndex);
    event.Put(KEY_PORT, port);
    event.PutText(KEY_IP, ip);
    event.Raise();
}

// The id is the receiving socket's index, not the sender's. For datagrams, ip and port are those
// of the latest sender, which TakeDatagram stores before delivery.
void Network_RaiseData(const kwSocket& socket, int32_t buffer, int32_t size)
{
    EventMap event(NETWORK_EVENT_DATA);
    event.Put(KEY_ID, socket.tableIndex);
    event.Put(KEY_BUFFER, buffer);
    event.Put(KEY_SIZE, size);
    event.PutText(KEY_IP, socket.ip);
    event.Put(KEY_PORT, socket.port);
    event.Raise();
}

// Both the socket and id keys carry the same index, and succeeded is 1 or 0. After a failure the
// socket is already closed, but its entry still exists.
void Network_RaiseConnectResult(const kwSocket& socket, bool succeeded)
{
    EventMap event(NETWORK_EVENT_NONBLOCKING_CONNECT);
    event.Put(KEY_SOCKET, socket.tableIndex);
    event.Put(KEY_ID, socket.tableIndex);
    event.Put(KEY_SUCCEEDED, succeeded ? 1 : 0);
    event.PutText(KEY_IP, socket.ip);
    event.Put(KEY_PORT, socket.port);
    event.Raise();
}
