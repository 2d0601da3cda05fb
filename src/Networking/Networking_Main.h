// The socket table whose indices scripts hold, the process-wide network
// settings, the per-step poll that drives every socket and server, and the
// asynchronous networking event (other event 68) through which scripts learn
// of connections, departures, data and finished non-blocking connects.
#pragma once

#include "Host_Socket.h"
#include "Platform/Platform_Timing.h"

#include <cstdint>
#include <vector>

class kwSocket;
class kwServer;

constexpr int32_t NETWORK_TABLE_SIZE = 1024;
constexpr int32_t NETWORK_EVENT = 68;

// The networking event's kinds ("type" of the result map).
enum : int32_t {
    NETWORK_EVENT_CONNECT = 1,
    NETWORK_EVENT_DISCONNECT = 2,
    NETWORK_EVENT_DATA = 3,
    NETWORK_EVENT_NONBLOCKING_CONNECT = 4,
};

struct SocketTableEntry {
    bool inUse = false;
    bool isServerClient = false; // its data arrives through a server's poll
    kwSocket* socketRecord = nullptr;
    kwServer* serverRecord = nullptr;
};

// The networking event run for every instance that has it.
void Network_PerformEvent();

struct NetworkState {
    SocketTableEntry entries[NETWORK_TABLE_SIZE];
    int32_t connectTimeoutMs = 50000; // network_set_config option 0
    bool nonBlockingConnect = false;  // option 1
    // How long the blocking handshake waits for each message.
    int32_t handshakeWaitMs = 5000;
    int32_t resultMap = -1;           // the event's map, made on the first event
    const void* resultMapRecord = nullptr; // the map made there (a script may destroy it)
    double resultMapType = 0;         // the "type" it was left holding
    int32_t eventDepth = 0;           // networking events running
    // Polls under way; sockets and servers destroyed meanwhile wait in the
    // graves until the outermost poll ends.
    int32_t pollDepth = 0;
    std::vector<kwSocket*> socketGraves;
    std::vector<kwServer*> serverGraves;
    // The microsecond clock of the time-outs and the reliable layer's timers.
    int64_t (*clock)() = Timing_Microseconds;
    // Runs the event for every instance that has it (the result map is
    // async_load meanwhile).
    void (*performEvent)() = Network_PerformEvent;
};
extern NetworkState g_network;

// Every entry destroyed; the settings back to their defaults.
void Network_Reset();
// Once a step, after the begin-step events: connects, servers and sockets
// served in index order, then the reliable layer's timers.
void Network_Poll();
// Every index destroyed (shutdown).
void Network_DestroyAll();
// Installs the step's network poll (start-up).
void Network_InstallHooks();

// The lowest free index taken (-1 when all are taken).
int32_t NetworkTable_Take();
// The in-use entry at an index, or null.
SocketTableEntry* NetworkTable_Entry(int32_t index);
// The socket an index sends on: its socket, else its server's listener.
kwSocket* NetworkTable_Target(int32_t index);
// Frees the entry holding the socket, destroying the socket (and a server);
// its index or -1.
int32_t NetworkTable_FreeSocket(kwSocket* socket);
// network_destroy: the entry freed; a server's clients keep their entries.
void NetworkTable_Destroy(int32_t index);
// Polls every server of the table (the blocking handshake's wait).
void NetworkTable_PollServers();

// Deletion that waits for the poll to end when one is under way.
void Network_Bury(kwSocket* socket);
void Network_Bury(kwServer* server);

// A poll under way for as long as the scope lives.
class NetworkPollScope {
public:
    NetworkPollScope();
    ~NetworkPollScope();
    NetworkPollScope(const NetworkPollScope&) = delete;
    NetworkPollScope& operator=(const NetworkPollScope&) = delete;
};

// The networking event raised now, with its result map.
void Network_RaiseConnect(int32_t serverIndex, int32_t clientIndex, int32_t port, const char* ip, bool connected);
void Network_RaiseData(const kwSocket& socket, int32_t buffer, int32_t size);
void Network_RaiseConnectResult(const kwSocket& socket, bool succeeded);
