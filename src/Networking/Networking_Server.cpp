/*
 * Accepts TCP clients on one listening socket, takes them through a greeting, an answer and a
 * confirmation, and raises connect and disconnect events; for UDP it hands the bound socket's
 * waiting datagrams on. Listen has to succeed before Poll does anything, and SetId must follow for
 * events to carry the server's index. PollTcp sends new connections to AcceptClient and lets ready
 * clients read, and their packets come back through HandlePacket. The slot set, clientCount and
 * the global socket table describe the same clients, so they have to change together.
 */
#include "Networking/Networking_Server.h"

#include "Platform/Console.h"
#include "Networking/Networking_Main.h"

#include <cstring>

const char HANDSHAKE_GREETING[GREETING_SIZE] = "LOOMWRIGHT:HELLO!";

bool ClientSet::Add(kwSocket* socket)
{
    for (kwSocket*& slot : slots) {
        if (slot == nullptr) {
            slot = socket;
            return true;
        }
    }
    return false;
}

bool ClientSet::Remove(kwSocket* socket)
{
    for (kwSocket*& slot : slots) {
        if (slot == socket) {
            slot = nullptr;
            return true;
        }
    }
    return false;
}

bool ClientSet::Contains(const kwSocket* socket) const
{
    for (const kwSocket* slot : slots)
        if (slot == socket) return true;
    return false;
}

// Words go out low byte first, so ANSWER_WORD_1, 0xCAFE7E11, is sent as 11 7E FE CA. The third
// word is the message's own length, 16.
void Handshake_WriteAnswer(uint8_t (&bytes)[ANSWER_SIZE])
{
    Network_WriteWord(bytes, ANSWER_WORD_1);
    Network_WriteWord(bytes + 4, ANSWER_WORD_2);
    Network_WriteWord(bytes + 8, ANSWER_SIZE);
    Network_WriteWord(bytes + 12, 0);
}

void Handshake_WriteConfirmation(uint8_t (&bytes)[CONFIRMATION_SIZE])
{
    Network_WriteWord(bytes, CONFIRM_WORD_1);
    Network_WriteWord(bytes + 4, CONFIRM_WORD_2);
    Network_WriteWord(bytes + 8, CONFIRMATION_SIZE);
}

// The length is tested first so that no word is read past the end. Twelve bytes are enough: the
// last four of the 16 sent are not looked at.
bool Handshake_IsAnswer(const uint8_t* bytes, int32_t length)
{
    return length >= 12 && Network_ReadWord(bytes) == ANSWER_WORD_1 && Network_ReadWord(bytes + 4) == ANSWER_WORD_2 &&
           Network_ReadWord(bytes + 8) == uint32_t(ANSWER_SIZE);
}

bool Handshake_IsConfirmation(const uint8_t* bytes, int32_t length)
{
    return length >= 12 && Network_ReadWord(bytes) == CONFIRM_WORD_1 && Network_ReadWord(bytes + 4) == CONFIRM_WORD_2 &&
           Network_ReadWord(bytes + 8) == uint32_t(CONFIRMATION_SIZE);
}

kwServer::kwServer(bool raw) : raw(raw)
{
    NetworkStartup();
}

kwServer::~kwServer()
{
    delete listener;
}

// On failure the listener is deleted and set back to null, which is what makes Poll return early.
// An unknown type fails before there is a listener.
int32_t kwServer::Listen(int32_t serverType, int32_t port, int32_t maximumClients)
{
    maxClients = maximumClients;
    type = serverType;
    if (type != SOCKET_TCP && type != SOCKET_UDP) return -1;
    listener = new kwSocket(type, 0);
    auto fail = [this](const char* text, int32_t result) {
        g_runnerConsole->Output("%s", text);
        delete listener;
        listener = nullptr;
        return result;
    };
    if (listener->CreateServerSocket() != 0) return fail("Error: Can't open main server socket\n", -1);
    if (const int32_t result = listener->Bind(port)) return fail("cannot bind port ", result);
    if (type == SOCKET_TCP)
        if (const int32_t result = listener->Listen(5)) return fail("cannot listen on selected port", result);
    // A port of 0 lets the system pick one: the listener reports that one.
    HostAddress bound;
    listener->port = port == 0 && Host_SocketLocalAddress(listener->osSocket, &bound) ? bound.port : port;
    clients.Add(listener);
    return 0;
}

void kwServer::SetId(int32_t index)
{
    tableIndex = index;
    if (listener != nullptr) listener->tableIndex = index;
}

// The listener sits in the same set but is not counted, so it is turned away before Remove can
// take it out. The count falls only for a socket that was really there.
bool kwServer::RemoveClient(kwSocket* socket)
{
    if (socket == listener || !clients.Remove(socket)) return false;
    --clientCount;
    return true;
}

void kwServer::Poll()
{
    if (listener == nullptr || polling) return;
    NetworkPollScope scope;
    polling = true;
    if (type == SOCKET_TCP) PollTcp();
    else PollUdp();
    polling = false;
}

void kwServer::PollTcp()
{
    kwSocket* watched[CLIENT_SET_CAPACITY];
    HostSocketWatch watches[CLIENT_SET_CAPACITY];
    size_t count = 0;
    // Events may change the set while the results are worked through, so the walk uses a copy. The
    // descriptor is kept beside each record so that a later change of it is noticed.
    for (kwSocket* socket : clients.slots) {
        if (socket == nullptr || socket->osSocket == HOST_NO_SOCKET) continue;
        watched[count] = socket;
        watches[count].socket = socket->osSocket;
        watches[count].read = true;
        ++count;
    }
    const int ready = Host_SocketWait(watches, count, 0);
    if (ready < 0) NetworkReportError();
    if (ready <= 0) return;
    for (size_t i = 0; i < count && !doomed; ++i) {
        if (!watches[i].readable && !watches[i].failed) continue;
        kwSocket* socket = watched[i];
        // An event of an earlier socket may have destroyed or removed this one.
        if (!clients.Contains(socket) || socket->doomed || socket->osSocket != watches[i].socket) continue;
        // A packet may already have made HandlePacket drop this client during the read. Membership
        // is therefore tested again after a result of 0, so that it is not removed a second time.
        if (socket == listener) AcceptClient();
        else if (socket->ReceivePackets(this) == 0 && !socket->doomed && clients.Contains(socket)) {
            if (socket->dropRequested) Drop(socket);
            else ClientLeft(socket);
        }
    }
}

void kwServer::PollUdp()
{
    HostSocketWatch watch;
    watch.socket = listener->osSocket;
    watch.read = true;
    if (Host_SocketWait(&watch, 1, 0) == 1 && watch.readable) listener->ReceiveDatagrams();
}

// Used before the client has a slot or a table entry, so deleting the record is the whole
// clean-up; its destructor closes the socket.
void kwServer::Refuse(kwSocket* client)
{
    g_runnerConsole->Output("Client Refused: %s\n", client->ip);
    if (client->Send(HANDSHAKE_REFUSAL, 6) < 6) g_runnerConsole->Output("send error");
    delete client;
}

void kwServer::AcceptClient()
{
    const HostSocket accepted = listener->Accept();
    if (accepted == HOST_NO_SOCKET) return;
    auto* client = new kwSocket(type, CLIENT_RECEIVE_SIZE);
    client->osSocket = accepted;
    HostAddress peer = listener->address;
    Host_SocketPeerAddress(accepted, &peer);
    client->address = peer;
    Host_SocketFormat(peer.ip, client->ip);
    Host_SocketSetFlag(accepted, HostSocketFlag::NoDelay, true);
    client->SetTimeouts(client->receiveTimeout, client->sendTimeout);
    // Tested before a table entry is taken, so a refusal has nothing to give back. With maxClients
    // 2, a third client finds clientCount at 2 and is refused.
    if (clientCount >= maxClients) return Refuse(client);
    const int32_t index = NetworkTable_Take();
    if (index < 0) return Refuse(client);
    SocketTableEntry& entry = g_network.entries[index];
    entry.socketRecord = client;
    entry.isServerClient = true;
    ++clientCount;
    clients.Add(client);
    g_runnerConsole->Output("Client(%d) Connected: %s\n", index, client->ip);
    client->port = listener->port;
    client->tableIndex = index;
    if (!raw) {
        client->clientState = CLIENT_GREETED;
        if (client->Send(HANDSHAKE_GREETING, GREETING_SIZE) < GREETING_SIZE) {
            g_runnerConsole->Output("send error");
            // It never got the greeting: closed, not left in the table.
            Drop(client);
        }
        return;
    }
    client->clientState = CLIENT_CONNECTED;
    Network_RaiseConnect(tableIndex, index, client->port, client->ip, true);
}

void kwServer::ClientLeft(kwSocket* client)
{
    g_runnerConsole->Output("Client(%d) Disconnected: %s\n", client->tableIndex, client->ip);
    // Read before the state becomes CLIENT_CLOSED below. A client that never finished the
    // handshake had no connect event, so it gets no disconnect event either.
    const bool admitted = client->clientState == CLIENT_CONNECTED;
    const int32_t clientPort = client->port;
    // The address is copied because the event is raised after the table entry is freed, when the
    // record may no longer be used.
    char clientIp[16];
    std::memcpy(clientIp, client->ip, sizeof clientIp);
    RemoveClient(client);
    client->Close();
    client->clientState = CLIENT_CLOSED;
    const int32_t index = NetworkTable_FreeSocket(client);
    if (admitted) Network_RaiseConnect(tableIndex, index, clientPort, clientIp, false);
}

void kwServer::Drop(kwSocket* client)
{
    RemoveClient(client);
    NetworkTable_FreeSocket(client);
}

void kwServer::HandlePacket(kwSocket* socket, const uint8_t* bytes, int32_t length)
{
    if (type == SOCKET_UDP || socket->clientState == CLIENT_CONNECTED) {
        socket->Deliver(length, bytes);
        return;
    }
    if (socket->clientState != CLIENT_GREETED) return;
    if (!Handshake_IsAnswer(bytes, length)) {
        g_runnerConsole->Output("ERROR: login failed\n");
        Drop(socket);
        return;
    }
    uint8_t confirmation[CONFIRMATION_SIZE];
    Handshake_WriteConfirmation(confirmation);
    socket->Send(confirmation, CONFIRMATION_SIZE);
    // The confirmation has gone out by now, so what a script sends from its connect event follows
    // it on the stream. The state changes before the event so that a packet handled meanwhile is
    // delivered, not checked as an answer.
    socket->clientState = CLIENT_CONNECTED;
    Network_RaiseConnect(tableIndex, socket->tableIndex, socket->port, socket->ip, true);
}
