/*
 * Implements the script routines for sockets and servers, which scripts hold as indexes into one
 * shared table, g_network. A create routine starts networking, takes a table slot, stores a new
 * record there and answers the index; if opening, binding or listening then fails, the slot is
 * destroyed again and the answer is -1. Connects and sends turn the index back into a socket, and
 * sends also take a pointer and a bounded length from a buffer. Several routines write -1 first,
 * so that each early return already carries the failure answer.
 */
#include "Function/Function_Network.h"

#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Arguments.h"
#include "Networking/Networking_Main.h"
#include "Networking/Networking_Reliable.h"
#include "Networking/Networking_Server.h"
#include "Networking/Networking_Socket.h"

#include <algorithm>

namespace {

constexpr const char* BLUETOOTH = "Error: Bluetooth not yet implemented";
constexpr const char* ILLEGAL_INDEX = "Illegal socket index";

void Answer(RValue& result, double value)
{
    ValueSetReal(result, value);
}

// A type of 0 or 1; other types are reported (2 with its own text).
bool KnownType(int32_t type)
{
    // The two accepted types leave without a report. After false the error has been raised
    // already, so callers just return.
    if (type == SOCKET_TCP || type == SOCKET_UDP) return true;
    Error_ReportRuntime(type == SOCKET_BLUETOOTH ? BLUETOOTH : "Error: unknown socket type", false);
    return false;
}

// The bytes a send may take from a buffer: at most the buffer's size.
struct SendBytes {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
};

// Lends out the buffer's own memory from its start, without a copy, so the result is good only
// while the buffer keeps that memory. The requested size is clamped: with a 256-byte buffer, 500
// becomes 256 and -3 becomes 0. A missing buffer returns false without a report, leaving that to
// the caller.
bool BufferBytes(RValue* args, int bufferArg, int sizeArg, SendBytes& out)
{
    const IBuffer* buffer = Buffer_ByIndex(GetArgInt32(args, bufferArg));
    if (buffer == nullptr) return false;
    out.bytes = buffer->m_pData;
    out.length = std::clamp(GetArgInt32(args, sizeArg), 0, buffer->m_Size);
    return true;
}

// Shared first half of both socket routines. The type is checked before a slot is taken, so a bad
// type uses none up. The new record is stored in the table under its index, and callers undo a
// later failure with NetworkTable_Destroy.
int32_t CreateSocket(int32_t type)
{
    if (!KnownType(type)) return -1;
    NetworkStartup();
    const int32_t index = NetworkTable_Take();
    if (index < 0) {
        Error_ReportRuntime("Cannot allocate any more sockets", false);
        return -1;
    }
    auto* socket = new kwSocket(type, SOCKET_RECEIVE_SIZE);
    // The socket is told its own slot, so it can be traced back to its table entry.
    socket->tableIndex = index;
    g_network.entries[index].socketRecord = socket;
    return index;
}

BUILTIN_ROUTINE(F_NetworkCreateSocket)
{
    const int32_t index = CreateSocket(GetArgInt32(args, 0));
    // The index test must come first, since -1 would otherwise be used to subscript the table.
    // Only a UDP socket is opened here; a TCP one is answered unopened.
    if (index >= 0 && g_network.entries[index].socketRecord->type == SOCKET_UDP &&
        g_network.entries[index].socketRecord->OpenPlain() != 0) {
        NetworkTable_Destroy(index);
        return Answer(result, -1);
    }
    Answer(result, index);
}

BUILTIN_ROUTINE(F_NetworkCreateSocketExt)
{
    const int32_t index = CreateSocket(GetArgInt32(args, 0));
    if (index < 0) return Answer(result, -1);
    kwSocket* socket = g_network.entries[index].socketRecord;
    // Opens the socket whatever its type, then binds it to the port in the second argument. A
    // failed open skips the bind, and either failure gives the slot back.
    if (socket->OpenPlain() != 0 || socket->Bind(GetArgInt32(args, 1)) != 0) {
        NetworkTable_Destroy(index);
        return Answer(result, -1);
    }
    Answer(result, index);
}

// One body for two built-ins: raw is fixed at compile time and handed to the server's constructor.
// The client limit and the type are checked before networking starts or a slot is taken.
template <bool raw>
BUILTIN_ROUTINE(F_NetworkCreateServer)
{
    Answer(result, -1);
    const int32_t type = GetArgInt32(args, 0), port = GetArgInt32(args, 1), maximum = GetArgInt32(args, 2);
    if (maximum > SERVER_MAX_CLIENTS) {
        char text[96];
        std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform",
                      SERVER_MAX_CLIENTS);
        return Error_ReportRuntime(text, false);
    }
    if (maximum < 1) return Error_ReportRuntime("Maximum number of clients for server cannot be less than 1", false);
    if (!KnownType(type)) return;
    NetworkStartup();
    const int32_t index = NetworkTable_Take();
    if (index < 0) return Error_ReportRuntime("Cannot allocate anymore sockets", false);
    auto* server = new kwServer(raw);
    g_network.entries[index].serverRecord = server;
    // The record is already in the table, so destroying the slot is the whole clean-up. The server
    // gets its id only once it listens.
    if (server->Listen(type, port, maximum) != 0) return NetworkTable_Destroy(index);
    server->SetId(index);
    Answer(result, index);
}

// The socket of a connect's first argument, or null after the report.
kwSocket* ConnectTarget(RValue* args)
{
    const int32_t index = GetArgInt32(args, 0);
    SocketTableEntry* entry = NetworkTable_Entry(index);
    // An entry with no socket record is refused just like an index with no entry.
    if (entry == nullptr || entry->socketRecord == nullptr) {
        Error_ReportRuntime(ILLEGAL_INDEX, false);
        return nullptr;
    }
    return entry->socketRecord;
}

BUILTIN_ROUTINE(F_NetworkConnect)
{
    Answer(result, -1);
    // This routine goes into the table without the Reads wrapper and checks its own arguments. The
    // count has to be tested before the types, because the type test reads args[0] to args[2].
    if (argc != 3) return Error_ReportRuntime("Illegal argument count", false);
    if (!ValueIsNumber(args[0]) || ValueKind(args[1]) != VALUE_STRING || !ValueIsNumber(args[2]))
        return Error_ReportRuntime("Illegal argument type", false);
    kwSocket* socket = ConnectTarget(args);
    if (socket == nullptr) return;
    NetworkStartup();
    Answer(result, socket->ConnectWithHandshake(GetArgString(args, 1), GetArgInt32(args, 2)));
}

// Uses the plain Connect where network_connect adds a handshake.
BUILTIN_ROUTINE(F_NetworkConnectRaw)
{
    Answer(result, -1);
    kwSocket* socket = ConnectTarget(args);
    if (socket == nullptr) return;
    NetworkStartup();
    Answer(result, socket->Connect(GetArgString(args, 1), GetArgInt32(args, 2)));
}

BUILTIN_ROUTINE(F_NetworkSendPacket)
{
    Answer(result, -1);
    kwSocket* socket = NetworkTable_Target(GetArgInt32(args, 0));
    SendBytes send;
    if (socket == nullptr || !BufferBytes(args, 1, 2, send)) return;
    // The framed send is the only difference from network_send_raw, which passes the same bytes to
    // Send.
    Answer(result, socket->SendFramed(send.bytes, send.length));
}

BUILTIN_ROUTINE(F_NetworkSendRaw)
{
    Answer(result, -1);
    kwSocket* socket = NetworkTable_Target(GetArgInt32(args, 0));
    SendBytes send;
    if (socket == nullptr || !BufferBytes(args, 1, 2, send)) return;
    Answer(result, socket->Send(send.bytes, send.length));
}

BUILTIN_ROUTINE(F_NetworkSendBroadcast)
{
    Answer(result, -1);
    SendBytes send;
    // The buffer is checked before the socket, so a bad buffer is reported even if the index is
    // bad too. A missing socket answers -1 without a report.
    if (!BufferBytes(args, 2, 3, send)) return Error_ReportRuntime("Illegal Buffer ID", false);
    kwSocket* socket = NetworkTable_Target(GetArgInt32(args, 0));
    if (socket == nullptr) return;
    NetworkStartup();
    const int32_t sent = socket->SendBroadcast(GetArgInt32(args, 1), send.bytes, send.length);
    // A return of 0 is answered as the byte count: 64 bytes sent with 0 returned gives 64, while
    // any other return is passed on as it is.
    Answer(result, sent == 0 ? send.length : sent);
}

template <bool raw>
BUILTIN_ROUTINE(F_NetworkSendUdp)
{
    Answer(result, -1);
    const int32_t index = GetArgInt32(args, 0);
    kwSocket* socket = NetworkTable_Target(index);
    SendBytes send;
    if (socket == nullptr || !BufferBytes(args, 3, 4, send)) return;
    const char* host = GetArgString(args, 1);
    const int32_t port = GetArgInt32(args, 2);
    const kwSocket* own = g_network.entries[index].socketRecord;
    // Only the non-raw form can take the reliable route, and only if the index's own entry holds a
    // socket marked reliable through network_set_config. Everything else goes out as a datagram,
    // with the last flag set for the non-raw form.
    if (!raw && own != nullptr && own->reliable)
        return Answer(result, RELY_Send(index, host, port, send.bytes, send.length));
    Answer(result, socket->SendDatagram(host, port, send.bytes, send.length, !raw));
}

BUILTIN_ROUTINE(F_NetworkResolve)
{
    NetworkStartup();
    char text[16];
    NetworkResolveText(GetArgString(args, 0), text);
    ValueSetString(result, text);
}

BUILTIN_ROUTINE(F_NetworkDestroy)
{
    NetworkTable_Destroy(GetArgInt32(args, 0));
}

BUILTIN_ROUTINE(F_NetworkSetTimeout)
{
    kwSocket* socket = NetworkTable_Target(GetArgInt32(args, 0));
    Answer(result, socket == nullptr ? -1 : socket->SetTimeouts(GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

BUILTIN_ROUTINE(F_NetworkSetConfig)
{
    // Success is written first; only an unknown option replaces it with -1.
    Answer(result, 0);
    const int32_t option = GetArgInt32(args, 0);
    switch (option) {
    case 0: g_network.connectTimeoutMs = GetArgInt32(args, 1); break;
    case 1: g_network.nonBlockingConnect = GetArgBool(args, 1); break;
    // Options 2 and 3 share one body: 2 marks the socket reliable and 3 clears the mark. An index
    // without a socket is ignored and still answers 0.
    case 2:
    case 3:
        if (SocketTableEntry* entry = NetworkTable_Entry(GetArgInt32(args, 1)); entry && entry->socketRecord)
            entry->socketRecord->reliable = option == 2;
        break;
    default:
        Error_ReportRuntime("network_set_config : unknown parameter", false);
        Answer(result, -1);
    }
}

// The number is the highest argument position read plus one: F_NetworkSendUdp reads positions 0 to
// 4, so it gets 5. Keep it, the routine's body and the table's own count in step.
template <TRoutine routine, int reads>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, reads>;

const BuiltinTableEntry kNetworkBuiltins[] = {
    {"network_create_socket", Reads<F_NetworkCreateSocket, 1>, 1, false},
    {"network_create_socket_ext", Reads<F_NetworkCreateSocketExt, 2>, 2, false},
    {"network_create_server", Reads<F_NetworkCreateServer<false>, 3>, 3, false},
    {"network_create_server_raw", Reads<F_NetworkCreateServer<true>, 3>, 3, false},
    {"network_connect", F_NetworkConnect, 3, false},
    {"network_connect_raw", Reads<F_NetworkConnectRaw, 3>, 3, false},
    {"network_send_packet", Reads<F_NetworkSendPacket, 3>, 3, false},
    {"network_send_raw", Reads<F_NetworkSendRaw, 3>, 3, false},
    {"network_send_broadcast", Reads<F_NetworkSendBroadcast, 4>, 4, false},
    {"network_send_udp", Reads<F_NetworkSendUdp<false>, 5>, 5, false},
    {"network_send_udp_raw", Reads<F_NetworkSendUdp<true>, 5>, 5, false},
    {"network_resolve", Reads<F_NetworkResolve, 1>, 1, false},
    {"network_destroy", Reads<F_NetworkDestroy, 1>, 1, false},
    {"network_set_timeout", Reads<F_NetworkSetTimeout, 3>, 3, false},
    {"network_set_config", Reads<F_NetworkSetConfig, 2>, 2, false},
};

} // namespace

void Network_Init()
{
    // The table is emptied before the routines that use it are registered.
    Network_Reset();
    Builtin_RegisterTable(kNetworkBuiltins);
}
