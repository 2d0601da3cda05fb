#include "Debug/Debug_Link.h"

#include "Platform/Console.h"
#include "Base/Error_Context.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Debug/Debug_Profiler.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Debug_Writers.h"
#include "IO/IO_Window.h"
#include "IO/IO_ViewMouseMap.h"
#include "Host_Socket.h"
#include "IO/IO_Mouse.h"
#include "Object/Object_Instance.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Code/Code_BuiltinServices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

const char DEBUG_GREETING[18] = "Loomwright:Runner";
const char DEBUG_PING_TEXT[9] = "LWRUNNER";

namespace {

enum ClientState { CLIENT_GREETED = 1, CLIENT_ADMITTED = 2 };

struct DebugClient {
    HostSocket socket = HOST_NO_SOCKET;
    std::string ip;
    ClientState state = CLIENT_GREETED;
    int64_t acceptedAt = 0; // microseconds; the handshake must end in time
    std::vector<uint8_t> inbound; // bytes received, not yet taken
    std::vector<uint8_t> outbound; // bytes to send; those before outboundSent went
    size_t outboundSent = 0;
    std::unique_ptr<IBuffer> reply;
};

struct DebugLink {
    HostSocket listener = HOST_NO_SOCKET;
    std::unique_ptr<DebugClient> client;
    bool connected = false;
    bool waitForDebugger = false;
    int64_t lastPoll = 0;
    std::string pendingError;
    std::string output;
    float fpsSum = 0;
    int32_t fpsCount = 0;
    int32_t pickedInstance = -1;
    bool mouseWasDown = false;
    // The ping that tells a debugger listening on UDP that a runner is here.
    bool pingOn = false;
    HostSocket pingSocket = HOST_NO_SOCKET;
    std::string pingHost;
    int32_t pingPort = 0;
    int64_t lastPing = 0;
    bool serving = false; // a request is being served
    // Bytes the poll thread drains from the debugger's connection while a
    // modal dialog holds the main thread; the main thread serves them.
    std::mutex inboundMutex;
    std::thread pollThread;
    std::atomic<bool> stopPollThread{false};
};

DebugLink s_link;

// The socket operations the link is made of, over the host's sockets.

bool ParseAddress(const std::string& host, int32_t port, HostAddress* out)
{
    if (port < 0 || port > 65535) return false;
    out->port = static_cast<uint16_t>(port);
    return Host_SocketParseDotted(host == "localhost" ? "127.0.0.1" : host.c_str(), &out->ip);
}

// A non-blocking listening TCP socket on address:port (port 0: the system
// picks one), the port bound in *bound; HOST_NO_SOCKET with *error set.
HostSocket Listen(const std::string& address, int32_t port, int32_t* bound, std::string* error)
{
    HostAddress where;
    if (!ParseAddress(address, port, &where)) {
        *error = "not an IPv4 address and port: " + address + ":" + std::to_string(port);
        return HOST_NO_SOCKET;
    }
    const HostSocket listener = Host_SocketOpen(false);
    if (listener == HOST_NO_SOCKET) {
        *error = std::strerror(Host_SocketError());
        return HOST_NO_SOCKET;
    }
    Host_SocketSetFlag(listener, HostSocketFlag::ReuseAddress, true);
    if (Host_SocketBind(listener, where) != 0 || Host_SocketListen(listener, 5) != 0 ||
        Host_SocketSetFlag(listener, HostSocketFlag::NonBlocking, true) != 0 ||
        !Host_SocketLocalAddress(listener, &where)) {
        *error = std::strerror(Host_SocketError());
        Host_SocketClose(listener);
        return HOST_NO_SOCKET;
    }
    *bound = where.port;
    return listener;
}

// A waiting connection made non-blocking, its peer's dotted address in
// *peer; HOST_NO_SOCKET when none is waiting.
HostSocket AcceptWaiting(HostSocket listener, std::string* peer)
{
    HostAddress from;
    const HostSocket client = Host_SocketAccept(listener, &from);
    if (client == HOST_NO_SOCKET) return HOST_NO_SOCKET;
    Host_SocketSetFlag(client, HostSocketFlag::NonBlocking, true);
    Host_SocketSetFlag(client, HostSocketFlag::NoDelay, true);
    char text[16];
    Host_SocketFormat(from.ip, text);
    *peer = text;
    return client;
}

// The bytes the link holds from its client at most: one whole request of
// the largest size it takes, or the handshake's answer before that.
size_t InboundLimit(const DebugClient& client)
{
    return client.state == CLIENT_GREETED ? DEBUG_ANSWER_SIZE : DEBUG_REQUEST_LIMIT;
}

// Appends the bytes waiting on the socket until the inbound bytes reach
// their limit (the rest waits in the system); false when the peer closed
// the connection or it failed.
bool ReceiveWaiting(DebugClient& client)
{
    std::vector<uint8_t>& into = client.inbound;
    const size_t limit = InboundLimit(client);
    while (into.size() < limit) {
        const size_t at = into.size();
        const size_t room = std::min(limit - at, DEBUG_RECEIVE_CHUNK);
        // Grown by doubling, never past the limit.
        if (into.capacity() < at + room) into.reserve(std::min(limit, std::max(at + room, into.capacity() * 2)));
        into.resize(at + room);
        const int64_t n = Host_SocketReceive(client.socket, into.data() + at, room);
        into.resize(at + static_cast<size_t>(std::max<int64_t>(n, 0)));
        if (n > 0) continue;
        if (n == 0) return false;
        const int error = Host_SocketError();
        return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    }
    return true;
}

size_t Unsent(const DebugClient& client)
{
    return client.outbound.size() - client.outboundSent;
}

// Sends what the system takes now of the bytes queued for the client,
// without waiting; false when the connection failed.
bool SendQueued(DebugClient& client)
{
    while (Unsent(client) > 0) {
        const int64_t n = Host_SocketSend(client.socket, client.outbound.data() + client.outboundSent, Unsent(client));
        if (n > 0) {
            client.outboundSent += static_cast<size_t>(n);
            continue;
        }
        const int error = Host_SocketError();
        if (n < 0 && error == EINTR) continue;
        return n == 0 || error == EAGAIN || error == EWOULDBLOCK;
    }
    // All sent: the room of a large reply is given back, a usual one's kept.
    if (client.outbound.capacity() > size_t(DEBUG_REPLY_BUFFER_SIZE)) std::vector<uint8_t>().swap(client.outbound);
    client.outbound.clear();
    client.outboundSent = 0;
    return true;
}

// Queues bytes behind what waits for the client (the part already sent is
// let go once it is half the queue) and sends what can go now.
bool Queue(DebugClient& client, const void* bytes, size_t count)
{
    if (client.outboundSent > 0 && client.outboundSent >= client.outbound.size() / 2) {
        client.outbound.erase(client.outbound.begin(), client.outbound.begin() + static_cast<ptrdiff_t>(client.outboundSent));
        client.outboundSent = 0;
    }
    const auto* at = static_cast<const uint8_t*>(bytes);
    client.outbound.insert(client.outbound.end(), at, at + count);
    return SendQueued(client);
}

void Close(HostSocket socket)
{
    if (socket != HOST_NO_SOCKET) Host_SocketClose(socket);
}

void Out(const char* text)
{
    g_runnerConsole->Output("%s", text);
}

void CollectOutput(const char* text)
{
    Debug_AppendOutput(text);
}

void DropClient(const char* reason)
{
    if (!s_link.client) return;
    if (reason != nullptr) g_runnerConsole->Output("%s", reason);
    bool wasDebugger;
    {
        std::lock_guard<std::mutex> lock(s_link.inboundMutex);
        Close(s_link.client->socket);
        wasDebugger = s_link.client->state == CLIENT_ADMITTED;
        s_link.client.reset();
    }
    if (!wasDebugger) return;
    // The game goes on without the debugger.
    Breakpoints_Clear();
    g_vmDebug.stepKind = VM_STEP_NONE;
    Debug_SetPaused(false);
    s_link.connected = false;
    g_consoleCollectHook = nullptr;
    Debug_ForgetIssuedArrays();
    DebugFrameWait = true;
    g_profiler.SetDebuggerRecording(false);
    Out("Debugger disconnected\n");
}

void Refuse(HostSocket socket, const std::string& peer, const char* why)
{
    g_runnerConsole->Output("Client Refused: %s%s\n", peer.c_str(), why);
    Host_SocketSend(socket, DEBUG_REFUSAL, 6); // a new connection's buffer takes it
    Close(socket);
}

// A connection from this machine is admitted only when the socket at its
// other end belongs to the game's own user: the handshake's words are no
// secret, and a debugger may run any code in the game.
bool OwnedByTheGamesUser(HostSocket socket, std::string* why)
{
    HostAddress peer;
    if (!Host_SocketPeerAddress(socket, &peer)) {
        *why = " (its address cannot be read)";
        return false;
    }
    if (!Host_SocketIsLoopback(peer.ip)) return true; // a remote link was asked for
    uint32_t owner = 0;
    if (!Host_SocketPeerOwner(socket, &owner)) {
        *why = " (the system names no owner of its socket)";
        return false;
    }
    const auto gameUser = static_cast<uint32_t>(geteuid());
    if (owner == gameUser) return true;
    *why = " (its socket belongs to user " + std::to_string(owner) + ", not to the game's user " +
           std::to_string(gameUser) + ")";
    return false;
}

// A client still in the handshake after its time is dropped, freeing the
// link for the real debugger.
void EndLateHandshake()
{
    if (!s_link.client || s_link.client->state != CLIENT_GREETED) return;
    if (Timing_Microseconds() - s_link.client->acceptedAt <= DEBUG_HANDSHAKE_TIMEOUT_US) return;
    g_runnerConsole->Output("Client(%d) Disconnected: %s\n", -1, s_link.client->ip.c_str());
    DropClient("ERROR: the debugger's handshake timed out\n");
}

void AcceptClients()
{
    std::string peer;
    for (HostSocket socket = AcceptWaiting(s_link.listener, &peer); socket != HOST_NO_SOCKET;
         socket = AcceptWaiting(s_link.listener, &peer)) {
        std::string why;
        if (!OwnedByTheGamesUser(socket, &why)) {
            Refuse(socket, peer, why.c_str());
            continue;
        }
        if (s_link.client) {
            // One debugger at a time.
            Refuse(socket, peer, "");
            continue;
        }
        auto client = std::make_unique<DebugClient>();
        client->socket = socket;
        client->ip = peer;
        client->reply.reset(Debug_NewReplyBuffer());
        client->acceptedAt = Timing_Microseconds();
        g_runnerConsole->Output("Client(%d) Connected: %s\n", -1, peer.c_str());
        if (!Queue(*client, DEBUG_GREETING, sizeof DEBUG_GREETING)) {
            Out("send error\n");
            Close(socket);
            continue;
        }
        std::lock_guard<std::mutex> lock(s_link.inboundMutex);
        s_link.client = std::move(client);
    }
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Reads what the debugger sent; false when it has gone.
bool Receive()
{
    std::lock_guard<std::mutex> lock(s_link.inboundMutex);
    return s_link.client && ReceiveWaiting(*s_link.client);
}

// The next whole message in the inbound bytes (taken out), or false while
// it has not all arrived. A message that is neither the handshake answer
// nor a debugger request drops the client.
bool TakeMessage(std::vector<uint8_t>* message, bool* refused)
{
    std::lock_guard<std::mutex> lock(s_link.inboundMutex);
    std::vector<uint8_t>& in = s_link.client->inbound;
    *refused = false;
    size_t size;
    if (s_link.client->state == CLIENT_GREETED) {
        size = DEBUG_ANSWER_SIZE;
        if (in.size() < size) return false;
        if (WordAt(in, 0) != DEBUG_ANSWER_WORD_1 || WordAt(in, 4) != DEBUG_ANSWER_WORD_2 || WordAt(in, 8) != 16) {
            *refused = true;
            return false;
        }
    } else {
        if (in.size() < 12) return false;
        const uint32_t first = WordAt(in, 0), second = WordAt(in, 4), third = WordAt(in, 8);
        if (first == DEBUG_MAGIC && second == DEBUG_REQUEST_HEADER_WORD) {
            if (third < static_cast<uint32_t>(DEBUG_REQUEST_HEADER_SIZE) || third > DEBUG_REQUEST_LIMIT) {
                *refused = true;
                return false;
            }
            size = third;
        } else if (first == 0xDEADC0DEu && second == 12 && third <= DEBUG_REQUEST_LIMIT - 12) {
            // A framed script packet: not for the debugger, dropped once whole.
            if (in.size() < size_t(third) + 12) return false;
            in.erase(in.begin(), in.begin() + static_cast<ptrdiff_t>(third) + 12);
            message->clear();
            return true;
        } else {
            // Bytes that are no packet at all: where the next request would
            // begin is lost, so the client is dropped.
            *refused = true;
            return false;
        }
        if (in.size() < size) return false;
    }
    message->assign(in.begin(), in.begin() + static_cast<ptrdiff_t>(size));
    in.erase(in.begin(), in.begin() + static_cast<ptrdiff_t>(size));
    return true;
}

void StopPing()
{
    if (s_link.pingSocket != HOST_NO_SOCKET) {
        g_runnerConsole->Output("DebuggerDestroyIPSocket %d\n", s_link.pingSocket);
        Close(s_link.pingSocket);
        s_link.pingSocket = HOST_NO_SOCKET;
    }
    s_link.pingOn = false;
}

// Every half second: the ping text as a framed datagram.
void Ping()
{
    const int64_t now = Timing_Microseconds();
    if (now - s_link.lastPing < 500000) return;
    s_link.lastPing = now;
    g_runnerConsole->Output("PingIP %s Port:%d\n", s_link.pingHost.c_str(), s_link.pingPort);
    if (s_link.pingSocket == HOST_NO_SOCKET) return;
    uint8_t packet[12 + 8];
    const uint32_t header[3] = {0xDEADC0DEu, 12, 8};
    std::memcpy(packet, header, 12);
    std::memcpy(packet + 12, DEBUG_PING_TEXT, 8);
    HostAddress to;
    const int64_t sent = ParseAddress(s_link.pingHost, s_link.pingPort, &to)
                             ? Host_SocketSendTo(s_link.pingSocket, packet, sizeof packet, to)
                             : -1;
    g_runnerConsole->Output("---sent= %d\n", static_cast<int>(sent));
}

void Admit()
{
    StopPing();
    const uint32_t confirmation[3] = {DEBUG_CONFIRM_WORD_1, DEBUG_CONFIRM_WORD_2, 12};
    if (!Queue(*s_link.client, confirmation, sizeof confirmation)) {
        DropClient("send error\n");
        return;
    }
    s_link.client->state = CLIENT_ADMITTED;
    s_link.connected = true;
    g_consoleCollectHook = CollectOutput;
    Out("Debugger connected\n");
}

void ServeClient();

// Accepts, reads and serves everything the debugger sent. A request's
// work that runs script code (a watch) may come back here through the
// interpreter's poll or a wait: it then serves nothing, so one reply is
// built at a time.
void PollServer()
{
    if (s_link.listener == HOST_NO_SOCKET || s_link.serving) return;
    s_link.serving = true;
    ServeClient();
    s_link.serving = false;
}

void ServeClient()
{
    EndLateHandshake();
    AcceptClients();
    if (!s_link.client) return;
    if (!Receive() || !SendQueued(*s_link.client)) {
        g_runnerConsole->Output("Client(%d) Disconnected: %s\n", -1, s_link.client->ip.c_str());
        DropClient(nullptr);
        return;
    }
    std::vector<uint8_t> message;
    bool refused = false;
    while (s_link.client && TakeMessage(&message, &refused)) {
        if (s_link.client->state == CLIENT_GREETED) {
            Admit();
        } else if (!message.empty()) {
            IBuffer* reply = s_link.client->reply.get();
            reply->Seek(0, 0);
            ProcessDebugPacket(reply, message.data(), message.size());
        }
    }
    if (refused) DropClient(s_link.client->state == CLIENT_GREETED ? "ERROR: login failed\n"
                                                                    : "ERROR: damaged debugger request\n");
}

bool ShowErrorToDebugger(const char* text)
{
    if (!s_link.connected) return false;
    s_link.pendingError = text != nullptr ? text : "";
    Debug_WaitWhilePaused();
    return true;
}

// A new press of the left button picks the first live instance under it.
void UpdatePick()
{
    const bool down = Input_MouseButtonDown(1, 0) != 0;
    const bool pressed = down && !s_link.mouseWasDown;
    s_link.mouseWasDown = down;
    if (!pressed || g_currentRoom.room == nullptr) return;
    s_link.pickedInstance = -1;
    const auto x = static_cast<float>(Input_GetMouseRoomX(0)), y = static_cast<float>(Input_GetMouseRoomY(0));
    for (CInstance* instance = g_currentRoom.room->m_active.head; instance != nullptr; instance = instance->m_next) {
        if (instance->m_deactivated || instance->m_markedForDeletion) continue;
        if (instance->CollisionPoint(x, y, true)) {
            s_link.pickedInstance = instance->id;
            return;
        }
    }
}

// Patches the reply's size in and sends it to the debugger, when there is
// one, without waiting: what the debugger does not take yet waits in the
// queue, unless earlier replies already wait there past the bound.
void SendReply(IBuffer* reply)
{
    const int32_t size = Debug_Position(reply);
    Debug_PatchU32(reply, 4, static_cast<uint32_t>(size));
    if (!s_link.client) return;
    if (Unsent(*s_link.client) > DEBUG_SEND_BACKLOG_LIMIT) {
        const std::string why = "ERROR: the debugger takes none of its replies (" +
                                std::to_string(Unsent(*s_link.client)) + " bytes wait)\n";
        DropClient(why.c_str());
        return;
    }
    if (!Queue(*s_link.client, reply->m_pData, static_cast<size_t>(size))) DropClient("send error\n");
}

} // namespace

bool Debug_OpenLink(const std::string& address, int32_t port, bool waitForDebugger, int32_t* boundPort,
                    bool allowRemote)
{
    HostAddress where;
    const bool loopback = !ParseAddress(address, port, &where) || Host_SocketIsLoopback(where.ip);
    if (!loopback && !allowRemote) {
        g_runnerConsole->Output("Debugger: refusing to listen on %s: not a loopback address; the link would let other "
                                "hosts run code in the game (add -debuggerremote to allow it)\n",
                                address.c_str());
        return false;
    }
    if (!loopback)
        g_runnerConsole->Output("Debugger: WARNING: listening on %s, open to other hosts: anyone who reaches port %d "
                                "there can pause the game and run code in it as this user\n",
                                address.c_str(), port);
    std::string error;
    int32_t bound = 0;
    const HostSocket listener = Listen(address, port, &bound, &error);
    if (listener == HOST_NO_SOCKET) {
        g_runnerConsole->Output("Debugger: cannot listen on %s:%d: %s\n", address.c_str(), port, error.c_str());
        return false;
    }
    s_link.listener = listener;
    s_link.waitForDebugger = waitForDebugger;
    g_runnerConsole->Output("Debugger listening on %s:%d\n", address.c_str(), bound);
    if (boundPort != nullptr) *boundPort = bound;
    return true;
}

const char* (*g_debugInstanceCodeName)(int32_t entry) = nullptr;

void Debug_InitRemoteInterface()
{
    g_vmDebugHooks = {Debug_IsConnected, Debug_WaitWhilePaused, Debug_Tick, Debug_LastPoll, Debug_WatchString};
    g_errorHooks.debuggerShowError = ShowErrorToDebugger;
    g_frameDebugHooks.linkOpen = Debug_LinkOpen;
    g_frameDebugHooks.waitingForDebugger = Debug_WaitingForDebugger;
    g_frameDebugHooks.tick = Debug_Tick;
    const RunnerOptions& o = g_RunnerOptions;
    if (o.debuggerPort < 0 ||
        !Debug_OpenLink(o.debuggerAddress, o.debuggerPort, o.debuggerWait, nullptr, o.debuggerRemote))
        return;
    if (o.debuggerPingPort >= 0) Debug_StartPing("127.0.0.1", o.debuggerPingPort);
}

void Debug_StartPing(const std::string& host, int32_t port)
{
    StopPing();
    s_link.pingSocket = Host_SocketOpen(true);
    if (s_link.pingSocket != HOST_NO_SOCKET) Host_SocketSetFlag(s_link.pingSocket, HostSocketFlag::NonBlocking, true);
    s_link.pingHost = host;
    s_link.pingPort = port;
    s_link.lastPing = 0;
    s_link.pingOn = true;
}

void Debug_Shutdown()
{
    Debug_StopPollThread();
    StopPing();
    DropClient(nullptr);
    Close(s_link.listener);
    s_link.listener = HOST_NO_SOCKET;
    s_link.waitForDebugger = false;
    Breakpoints_Clear();
}

bool Debug_IsConnected()
{
    return s_link.connected;
}

bool Debug_LinkOpen()
{
    return s_link.listener != HOST_NO_SOCKET;
}

bool Debug_WaitingForDebugger()
{
    return s_link.listener != HOST_NO_SOCKET && s_link.waitForDebugger;
}

int64_t Debug_LastPoll()
{
    return s_link.lastPoll;
}

void Debug_Tick()
{
    if (s_link.listener == HOST_NO_SOCKET) return;
    s_link.lastPoll = Timing_Microseconds();
    const bool armed = g_vmDebug.armed;
    Breakpoints_Disarm();
    PollServer();
    if (armed || s_link.connected) Breakpoints_Arm();
    if (s_link.pingOn) Ping();
    if (s_link.waitForDebugger && s_link.connected && !g_RunGlobals.paused) {
        s_link.waitForDebugger = false;
        Room_StartFirst();
        g_RunGlobals.paused = false;
    }
    if (g_RunGlobals.paused) {
        UpdatePick();
        return;
    }
    Debug_CountFrameRate(g_builtinServices.fpsReal != nullptr ? g_builtinServices.fpsReal() : 0.0f);
}

int32_t Debug_WaitWhilePaused()
{
    if (s_link.serving) return 0; // stopped by a request's own work: nothing could resume it
    g_profiler.SetPaused(true);
    g_RunGlobals.paused = true;
    while (g_RunGlobals.paused && s_link.connected) {
        UpdatePick();
        s_link.lastPoll = Timing_Microseconds();
        Runner_PumpMessages();
        PollServer();
        if (g_vmDebug.stepKind != VM_STEP_NONE) return 1;
        if (g_RunGlobals.paused) Timing_Sleep(2000);
    }
    return 0;
}

void Debug_SetPaused(bool paused)
{
    g_profiler.SetPaused(paused);
    g_RunGlobals.paused = paused;
    g_vmDebug.stepLine = -1;
    g_vmDebug.stepCode = nullptr;
    if (!paused) Window_BringToFront();
}

void Debug_Step(int32_t kind)
{
    VM_DebugStep(kind);
    g_RunGlobals.paused = false;
}

void Debug_AppendOutput(const char* text)
{
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (s_link.output.size() + length > DEBUG_OUTPUT_LIMIT) return;
    if (s_link.output.capacity() < DEBUG_OUTPUT_CAPACITY) s_link.output.reserve(DEBUG_OUTPUT_CAPACITY);
    s_link.output.append(text, length);
}

void Debug_WriteOutput(IBuffer* buffer)
{
    Debug_WriteString(buffer, s_link.output.c_str());
    s_link.output.clear();
}

void Debug_WriteError(IBuffer* buffer)
{
    Debug_WriteString(buffer, s_link.pendingError.c_str());
    s_link.pendingError.clear();
}

int64_t Debug_OwnBufferBytes()
{
    int64_t bytes = static_cast<int64_t>(s_link.output.capacity());
    if (s_link.client)
        bytes += s_link.client->reply->m_Size + static_cast<int64_t>(s_link.client->inbound.capacity()) +
                 static_cast<int64_t>(s_link.client->outbound.capacity());
    return bytes;
}

int32_t Debug_PickedInstance()
{
    return s_link.pickedInstance;
}

void Debug_CountFrameRate(float framesPerSecond)
{
    s_link.fpsSum += framesPerSecond;
    ++s_link.fpsCount;
}

int32_t Debug_TakeAverageFrameRate()
{
    const int32_t average = s_link.fpsCount > 0 ? static_cast<int32_t>(s_link.fpsSum / s_link.fpsCount) : 0;
    s_link.fpsSum = 0;
    s_link.fpsCount = 0;
    return average;
}

void Debug_StartPollThread()
{
    if (s_link.listener == HOST_NO_SOCKET) return;
    g_profiler.SetPaused(true);
    if (s_link.pollThread.joinable()) return;
    s_link.stopPollThread = false;
    // The thread only drains the connection; the requests wait for the main
    // thread, so nothing of the game is touched while a dialog is open.
    s_link.pollThread = std::thread([] {
        while (!s_link.stopPollThread) {
            {
                std::lock_guard<std::mutex> lock(s_link.inboundMutex);
                if (s_link.client) ReceiveWaiting(*s_link.client);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
}

void Debug_StopPollThread()
{
    if (s_link.listener == HOST_NO_SOCKET) return;
    g_profiler.SetPaused(false);
    if (!s_link.pollThread.joinable()) return;
    s_link.stopPollThread = true;
    s_link.pollThread.join();
}

void ProcessDebugPacket(IBuffer* reply, const uint8_t* request, size_t length)
{
    DebugReader reader(request, length);
    reader.Skip(12);
    const int32_t command = reader.S32();
    switch (command) {
    case 2:
        Debug_WriteGameStructure(reply);
        SendReply(reply);
        return;
    case 3:
        Debug_SetPaused(true);
        return;
    case 4:
        // Run: a step asked for earlier and not yet reached is given up, so
        // the game runs on to the next breakpoint.
        g_vmDebug.stepKind = VM_STEP_NONE;
        Debug_SetPaused(false);
        return;
    case 6:
        Debug_Step(static_cast<int32_t>(reader.U32()));
        return;
    case 9: {
        const uint32_t count = reader.U32();
        for (uint32_t i = 0; i < count && !reader.Failed(); ++i) {
            const uint64_t address = reader.U64();
            const uint32_t set = reader.U32();
            if (reader.Failed()) break;
            if (set != 0) Breakpoint_Add(address);
            else Breakpoint_Remove(address);
        }
        return;
    }
    case 14:
        RoomRequestCode = ROOM_REQUEST_RESTART_GAME;
        return;
    case 15: {
        for (uint32_t word : {DEBUG_MAGIC, 16u, 15u, static_cast<uint32_t>(Debug_PickedInstance())})
            Debug_PutU32(reply, word);
        SendReply(reply);
        return;
    }
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19: break;
    default:
        g_runnerConsole->Output("ProcessDebugPacket called with unknown command %d\n", command);
        return;
    }
    Debug_PutU32(reply, DEBUG_MAGIC);
    Debug_PutU32(reply, 0);
    Debug_PutU32(reply, static_cast<uint32_t>(command));
    if (command == 19) {
        // The count is of the commands answered: a batch cut short says so.
        const int32_t count = reader.S32();
        DebugCountedSection answered(reply);
        for (int32_t i = 0; i < count && !reader.Failed(); ++i) {
            const int32_t inner = reader.S32();
            if (reader.Failed()) break;
            Debug_PutU32(reply, static_cast<uint32_t>(inner));
            Debug_ReadCommand(inner, reply, reader);
            answered.Add();
        }
        answered.Close();
    } else {
        Debug_ReadCommand(command, reply, reader);
    }
    SendReply(reply);
}
