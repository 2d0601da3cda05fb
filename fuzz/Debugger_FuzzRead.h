// One fuzz input as what a debugger sends once admitted: a client connects
// to the runner's debugger link (opened once per process on the loopback
// address), answers the greeting, then sends the input's bytes and closes
// its side; the link is served, as every frame serves it, until it has read
// everything and dropped the client, the client reading the replies
// meanwhile. The requests run against a game read once per process: an
// object, a script, data structures and a buffer, and code entries whose
// bytecode the seeds send as watches. Shared by the libFuzzer target and
// the test that runs it over mutated seeds.
#pragma once

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Debug/Debug_Link.h"
#include "FuzzSupport.h"
#include "Host_Socket.h"
#include "Code/Code_Main.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Debug.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Startup.h"
#include "Script/Script_Main.h"
#include "Support/Support_DataFile.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace FuzzDebugger {

// The game's code; the seeds send the watch_ entries' bytecode.
constexpr const char* kCode = R"(
.code scr_add args=2
    push.v self.argument0
    push.v self.argument1
    add.v.v
    ret.v
.code obj_step
    push.i 1
    pop.v.i global.steps
    exit.i
.code watch_real
    push.d 2.5
    conv.d.v
    ret.v
.code watch_call
    push.i 3
    conv.i.v
    push.i 4
    conv.i.v
    call.i scr_add 2
    ret.v
.code watch_global
    push.v global.steps
    ret.v
.code watch_endless
loop:
    b loop
)";

struct Game {
    DataFile::Assembler assembler;
    std::vector<uint8_t> block;
    int32_t port = 0;
    bool ready = false;
};

inline Game& TheGame()
{
    static Game game;
    static const bool started = [] {
        FuzzSupport::StartHeadless();
        FuzzSupport::Quiet quiet;
        if (!game.assembler.Assemble(kCode)) return false;
        DataFile::Writer w;
        DataFile::HeaderSpec h;
        h.roomOrder = {0};
        w.Gen8(h);
        DataFile::ObjectSpec object;
        object.name = "obj_a";
        object.events = {{3, 0, game.assembler.CodeIndex("obj_step")}};
        DataFile::Objt(w, {object});
        DataFile::RoomSpec room;
        room.name = "room_a";
        room.instances = {{0, 0, 0, 100001}};
        DataFile::Room(w, {room});
        w.Scpt({{"scr_add", uint32_t(game.assembler.CodeIndex("scr_add"))}});
        game.assembler.WriteChunks(w);
        game.block = w.Build();
        if (!FuzzSupport::ReadGame(game.block) || !Script_Prepare()) return false;
        // Structures and a buffer for the requests that show them.
        CDS_List* list = new CDS_List;
        CDS_Map* map = new CDS_Map;
        RValue v;
        for (int i = 0; i < 60; ++i) {
            ValueMakeReal(v, i);
            list->Add(v);
        }
        g_DsListPool.Store(list);
        g_DsMapPool.Store(map);
        g_DsGridPool.Store(new CDS_Grid(4, 3));
        Buffer_Create(2048, BUFFER_FIXED, 1);
        g_RunnerOptions.debuggerPort = -1; // the link is opened here, on a port the system picks
        Debug_InitRemoteInterface();
        std::atexit(Debug_Shutdown);
        return Debug_OpenLink("127.0.0.1", 0, false, &game.port);
    }();
    game.ready = started;
    return game;
}

// The bytes of a code entry of the game (empty when it has none).
inline std::vector<uint8_t> CodeOf(const char* name)
{
    Game& game = TheGame();
    const int32_t index = game.ready ? game.assembler.CodeIndex(name) : -1;
    const CodeEntry* entry = index >= 0 ? Code_Entry(index) : nullptr;
    if (entry == nullptr || entry->bytecode == nullptr) return {};
    return std::vector<uint8_t>(entry->bytecode->code, entry->bytecode->code + entry->bytecode->size);
}

// Reads what is waiting on the client's socket; false once the link closed it.
inline bool Drain(HostSocket client)
{
    uint8_t sink[65536];
    HostSocketWatch watch;
    watch.socket = client;
    watch.read = true;
    while (Host_SocketWait(&watch, 1, 0) == 1 && (watch.readable || watch.failed)) {
        if (Host_SocketReceive(client, sink, sizeof sink) <= 0) return false;
        watch.readable = watch.failed = false;
    }
    return true;
}

inline void Request(const uint8_t* data, size_t size)
{
    Game& game = TheGame();
    if (!game.ready) return;
    FuzzSupport::Quiet quiet;
    const HostSocket client = Host_SocketOpen(false);
    if (client == HOST_NO_SOCKET) return;
    if (Host_SocketConnect(client, {0x0100007Fu, uint16_t(game.port)}) == 0) {
        const uint32_t answer[4] = {DEBUG_ANSWER_WORD_1, DEBUG_ANSWER_WORD_2, 16, 0};
        Host_SocketSend(client, answer, sizeof answer);
        for (size_t sent = 0; sent < size;) {
            const int64_t n = Host_SocketSend(client, data + sent, size - sent);
            if (n <= 0) break;
            sent += size_t(n);
            Debug_Tick();
            Drain(client);
        }
        shutdown(client, SHUT_WR);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            Debug_Tick();
        } while (Drain(client) && std::chrono::steady_clock::now() < end);
        // The link notices the client has gone.
        Host_SocketClose(client);
        while (Debug_IsConnected() && std::chrono::steady_clock::now() < end) Debug_Tick();
    } else {
        Host_SocketClose(client);
    }
    Breakpoints_Clear();
    RoomRequestCode = 0;
    g_RunGlobals.paused = false;
}

} // namespace FuzzDebugger
