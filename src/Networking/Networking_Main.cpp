#include "Networking/Networking_Main.h"

#include "IO/IO_Async.h"
#include "Networking/Networking_Reliable.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"
#include "Object/Object_Class.h"
#include "Run/Run_Dispatch.h"
#include "Support/Support_DsPool.h"

namespace {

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

// The result map, made on the first event (and again if a script destroyed
// it), emptied for each event.
CDS_Map* ResultMap()
{
    CDS_Map* map = DsMap_Get(g_network.resultMap);
    if (g_network.resultMap < 0 || map == nullptr) {
        g_network.resultMap = DsMap_ReserveSlot();
        map = new CDS_Map(8);
        g_DsMapPool.entries[g_network.resultMap] = map;
    }
    map->Clear();
    return map;
}

// The result map's keys, made once and shared by every event's entries.
enum ResultKey { KEY_TYPE, KEY_ID, KEY_SOCKET, KEY_PORT, KEY_IP, KEY_BUFFER, KEY_SIZE, KEY_SUCCEEDED, KEY_COUNT };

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

void Put(CDS_Map* map, ResultKey key, double real)
{
    RValue value;
    ValueMakeReal(value, real);
    map->Add(Key(key), value);
}

void PutText(CDS_Map* map, ResultKey key, const char* text)
{
    RValue value;
    ValueMakeString(value, text);
    map->Add(Key(key), value);
    ValueFree(value);
}

void Raise()
{
    AsyncRequests_SetAsyncLoad(g_network.resultMap);
    g_network.performEvent();
    AsyncRequests_SetAsyncLoad(-1);
}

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
    if (--g_network.pollDepth == 0) EmptyGraves();
}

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
    if (server->listener != nullptr) server->listener->Close();
    server->doomed = true;
    g_network.serverGraves.push_back(server);
}

void Network_Reset()
{
    Network_DestroyAll();
    RELY_Reset();
    g_network.connectTimeoutMs = 50000;
    g_network.nonBlockingConnect = false;
    g_network.handshakeWaitMs = 5000;
}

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
    ForgetEntry(*entry);
    if (server != nullptr) {
        for (SocketTableEntry& client : g_network.entries)
            if (client.inUse && client.isServerClient && server->RemoveClient(client.socketRecord))
                client.isServerClient = false;
        Network_Bury(server);
    }
    if (socket != nullptr) {
        for (SocketTableEntry& other : g_network.entries)
            if (other.inUse && other.serverRecord != nullptr) other.serverRecord->RemoveClient(socket);
        socket->Close();
        socket->clientState = CLIENT_CLOSED;
        Network_Bury(socket);
    }
}

void NetworkTable_PollServers()
{
    for (SocketTableEntry& entry : g_network.entries)
        if (entry.inUse && entry.serverRecord != nullptr) entry.serverRecord->Poll();
}

void Network_DestroyAll()
{
    for (int32_t i = 0; i < NETWORK_TABLE_SIZE; ++i) NetworkTable_Destroy(i);
}

void Network_Poll()
{
    {
        NetworkPollScope scope;
        for (SocketTableEntry& entry : g_network.entries) {
            if (!entry.inUse) continue;
            if (kwSocket* socket = entry.socketRecord) socket->PollConnect();
            if (!entry.inUse) continue;
            if (entry.serverRecord != nullptr) {
                entry.serverRecord->Poll();
                continue;
            }
            kwSocket* socket = entry.socketRecord;
            if (socket == nullptr || socket->receiveBuffer.empty() || entry.isServerClient || socket->connecting ||
                socket->handshaking || socket->osSocket == HOST_NO_SOCKET)
                continue;
            if (socket->type == SOCKET_TCP) socket->ReceivePackets(nullptr);
            else socket->ReceiveDatagrams();
        }
        RELY_Tick();
    }
}

void Network_RaiseConnect(int32_t serverIndex, int32_t clientIndex, int32_t port, const char* ip, bool connected)
{
    CDS_Map* map = ResultMap();
    Put(map, KEY_TYPE, connected ? NETWORK_EVENT_CONNECT : NETWORK_EVENT_DISCONNECT);
    Put(map, KEY_ID, serverIndex);
    Put(map, KEY_SOCKET, clientIndex);
    Put(map, KEY_PORT, port);
    PutText(map, KEY_IP, ip);
    Raise();
}

void Network_RaiseData(const kwSocket& socket, int32_t buffer, int32_t size)
{
    CDS_Map* map = ResultMap();
    Put(map, KEY_TYPE, NETWORK_EVENT_DATA);
    Put(map, KEY_ID, socket.tableIndex);
    Put(map, KEY_BUFFER, buffer);
    Put(map, KEY_SIZE, size);
    PutText(map, KEY_IP, socket.ip);
    Put(map, KEY_PORT, socket.port);
    Raise();
}

void Network_RaiseConnectResult(const kwSocket& socket, bool succeeded)
{
    CDS_Map* map = ResultMap();
    Put(map, KEY_TYPE, NETWORK_EVENT_NONBLOCKING_CONNECT);
    Put(map, KEY_SOCKET, socket.tableIndex);
    Put(map, KEY_ID, socket.tableIndex);
    Put(map, KEY_SUCCEEDED, succeeded ? 1 : 0);
    PutText(map, KEY_IP, socket.ip);
    Put(map, KEY_PORT, socket.port);
    Raise();
}
