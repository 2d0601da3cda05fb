// One fuzz input as a save file loaded into a running game: the game (two
// objects, a persistent room and a room with views, tiles and instances,
// read from a data file made with the data-file writer by the runner's own
// chunk readers) is started once per process and its own save is kept in a
// buffer; each input is written as a file of the save folder, queued with the
// game_load path and applied by the next frame's step, and the game plays a
// few frames on in what was loaded (room requests carried out); then the
// game's own save is loaded back and the game set running again, so that
// every input meets the same game. Shared by the libFuzzer target and the
// test that runs it over mutated seeds.
#pragma once

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "FuzzSupport.h"
#include "IO/IO_VirtualButtons.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Option/Option_RunnerState.h"
#include "Path/Path_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Module.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Header.h"
#include "Support/Support_DataFile.h"
#include "Support/Support_DsPool.h"
#include "Timeline/Timeline_Main.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace FuzzSave {

constexpr int32_t kFirstId = 100001;
// Frames played after each input is queued, the first of which loads it.
constexpr int kFramesPerInput = 3;

// Room 0 (persistent) holds two keepers; room 1, where play starts, the
// other object (which its view follows), a keeper and two tiles.
inline std::vector<uint8_t> GameFile()
{
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.roomOrder = {1, 0};
    // The rooms' largest ids, as a compiler writes them.
    header.lastInstanceId = kFirstId + 3;
    header.lastTileId = 10000002;
    w.Gen8(header);
    DataFile::ObjectSpec keeper, ship;
    keeper.name = "obj_keeper";
    ship.name = "obj_ship";
    DataFile::Objt(w, {keeper, ship});
    DataFile::RoomSpec lobby, shaft;
    lobby.name = "room_lobby";
    lobby.persistent = true;
    lobby.instances = {{10, 10, 0, kFirstId}, {20, 10, 0, kFirstId + 1}};
    shaft.name = "room_shaft";
    shaft.caption = "The shaft";
    shaft.flags = 1;
    shaft.views = {DataFile::RoomViewSpec{}};
    shaft.views[0].visible = true;
    shaft.views[0].object = 1;
    shaft.instances = {{100, 50, 1, kFirstId + 2}, {64, 200, 0, kFirstId + 3}};
    shaft.tiles = {{0, 0, 0, 0, 0, 16, 16, 5, 10000001}, {16, 0, 0, 16, 0, 16, 16, 5, 10000002}};
    DataFile::Room(w, {lobby, shaft});
    w.Strg();
    return w.Build();
}

// Everything the game made, at the end of the process (before the leak scan).
inline void FreeGame()
{
    FuzzSupport::Quiet quiet;
    GameLoad_ClearQueue();
    Buffer_FreeAll();
    VirtualButtons_Free();
    Path_FreeAll();
    Ds_Shutdown();
    CarryOver_Free();
    for (RoomObject* room : LiveRooms) delete room;
    LiveRooms.clear();
    g_currentRoom.room = nullptr;
    Room_FreeAll();
    Instance_FreeAll();
    InstanceMap::Release();
    ObjectLists_Free();
    Object_FreeAll();
    TimeLine_FreeAll();
    StepQueues_Free();
    Code_Shutdown();
    LinkRecord_Free();
    BuiltinVariable_FreeAll();
    Variable_Shutdown();
    GlobalObject_Free();
    KWObjectBase_PurgeFreeList();
    ScriptObjectRegistry_Release();
    DataFile_SetBlock(nullptr, 0);
}

struct Game {
    std::vector<uint8_t> block;
    int32_t ownSave = -1;    // the buffer holding the game's own save
    int32_t stepsPlayed = 0; // the step counter at the end of the last input's frames
};

inline Game& Started()
{
    static Game game = [] {
        Game made;
        FuzzSupport::StartHeadless();
        FuzzSupport::Folder();
        FuzzSupport::Quiet quiet;
        ScriptObjectRegistry_Init();
        Object_InitTable();
        TimeLine_InitTables();
        Room_ResetTables();
        Instances_InstallLookups();
        Run_InitGlobals();
        Variable_InitNameTables(2, 2);
        GlobalObject_Make(2, 2);
        Path_ResetTable();
        VirtualButtons_Create();
        RoomRequestCode = ROOM_REQUEST_NONE;
        made.block = GameFile();
        DataFile_SetBlock(made.block.data(), uint32_t(made.block.size()));
        DataFile_ForEachChunk(made.block.data(), uint32_t(made.block.size()), [](const DataChunk& c) {
            if (std::memcmp(c.tag, "GEN8", 4) == 0) Header_Load(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "OBJT", 4) == 0) Object_LoadChunk(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "ROOM", 4) == 0) Room_LoadChunk(c.payload, c.length, g_DataFile.base);
            return true;
        });
        Run_Start();
        DebugFrameWait = false; // frames follow each other at once
        std::atexit(FreeGame);
        made.ownSave = Buffer_Create(1024, BUFFER_GROW, 1);
        GameSave_ToBuffer(made.ownSave);
        return made;
    }();
    return game;
}

inline void Load(const uint8_t* data, size_t size)
{
    Game& game = Started();
    FuzzSupport::StartHeadless();
    FuzzSupport::Quiet quiet;
    FuzzSupport::WriteFile("fuzz.sav", data, size);
    GameLoad_QueueFile("fuzz.sav");
    for (int frame = 0; frame < kFramesPerInput; ++frame) Run_Frame();
    game.stepsPlayed = g_RunGlobals.stepCount;
    // A frame may have queued a load of its own (a load-game request).
    GameLoad_ClearQueue();
    Buffer_ByIndex(game.ownSave)->Seek(0, 0);
    GameLoad_QueueBuffer(game.ownSave);
    GameLoad_ApplyPending();
    RunState = 1; // after a request that ended the game
}

} // namespace FuzzSave
