// kwServer: a listening TCP socket with up to 1,024 clients polled once a
// step, or a bound UDP socket that takes datagrams from anyone. A TCP server
// greets every client it accepts and admits it once it answers correctly;
// a raw server admits at once. The handshake's messages are here too.
#pragma once

#include "Networking/Networking_Socket.h"

#include <cstdint>
#include <vector>

constexpr int32_t SERVER_MAX_CLIENTS = 1014;
constexpr int32_t CLIENT_SET_CAPACITY = 1024;

// The sockets a server watches: the listener and every admitted client.
// Pointers sit in fixed slots (null = free) so that the walk keeps its order.
struct ClientSet {
    kwSocket* slots[CLIENT_SET_CAPACITY] = {};
    // Stored in the first free slot; false when none is free.
    bool Add(kwSocket* socket);
    // True when it was there.
    bool Remove(kwSocket* socket);
    bool Contains(const kwSocket* socket) const;
};

// The handshake's messages.
constexpr int32_t GREETING_SIZE = 18;
constexpr int32_t ANSWER_SIZE = 16;
constexpr int32_t CONFIRMATION_SIZE = 12;
extern const char HANDSHAKE_GREETING[GREETING_SIZE]; // 17 characters and a zero
constexpr uint32_t ANSWER_WORD_1 = 0xCAFE7E11, ANSWER_WORD_2 = 0x4C57C0DE;
constexpr uint32_t CONFIRM_WORD_1 = 0x600DF00D, CONFIRM_WORD_2 = 0x4C57AC0E;
constexpr char HANDSHAKE_REFUSAL[] = "LW:BYE";
// The answer and the confirmation.
void Handshake_WriteAnswer(uint8_t (&bytes)[ANSWER_SIZE]);
void Handshake_WriteConfirmation(uint8_t (&bytes)[CONFIRMATION_SIZE]);
bool Handshake_IsAnswer(const uint8_t* bytes, int32_t length);
bool Handshake_IsConfirmation(const uint8_t* bytes, int32_t length);

class kwServer {
public:
    explicit kwServer(bool raw);
    ~kwServer();
    kwServer(const kwServer&) = delete;
    kwServer& operator=(const kwServer&) = delete;

    // Opens, binds and (TCP) listens; 0, or the failure (the listener gone).
    int32_t Listen(int32_t type, int32_t port, int32_t maximumClients);
    void SetId(int32_t tableIndex);
    // True when the socket was one of its clients (the count goes down).
    bool RemoveClient(kwSocket* socket);
    void Poll();
    // One complete packet of a client (or of a UDP server's listener).
    void HandlePacket(kwSocket* socket, const uint8_t* bytes, int32_t length);

    kwSocket* listener = nullptr;
    ClientSet clients;
    std::vector<uint8_t> buffer; // a UDP server's receive buffer
    int32_t tableIndex = -1;
    bool raw;
    bool doomed = false; // destroyed by a script during a poll
    bool polling = false;
    int32_t type = SOCKET_TCP;
    int32_t maxClients = SERVER_MAX_CLIENTS;
    int32_t clientCount = 0;

private:
    void PollTcp();
    void PollUdp();
    void AcceptClient();
    void Refuse(kwSocket* client);
    void ClientLeft(kwSocket* client);
    // A client that has not been admitted, closed and forgotten without an event.
    void Drop(kwSocket* client);
};
