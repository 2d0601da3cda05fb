// A loaded loop-test game: the LoopGame routines as event code, the object,
// room and timeline tables read from a data file made with the data-file
// writer, the runner's per-game values at their start, and a clock that only
// moves when the frame sleeps or a test advances it.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Fixtures/GameTables.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Motion/Motion_Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/LoopGame.h"
#include "Run/Run_Event.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Module.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Step.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"
#include "Timeline/Timeline_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace LoopClock {
inline int64_t now = 1000000;
inline std::vector<int64_t> sleeps;
inline void (*onSleep)() = nullptr;
// Every reading moves the clock on by a microsecond, so that a poll for the
// end of a wait ends.
inline int64_t Now()
{
    return now++;
}
inline void Sleep(int64_t microseconds)
{
    sleeps.push_back(microseconds);
    now += microseconds;
    if (onSleep) onSleep();
}
} // namespace LoopClock

class LoopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTables::StartHeadless();
        LoopGame::Reset();
        LinkRecord_Load(LoopGame::Fill);
        LinkRecord_ResolveNames();
        GameTables::Init();
        Run_InitGlobals();
        Motion_InstallHooks();
        RoomRequestCode = ROOM_REQUEST_NONE;
        LoopClock::now = 1000000;
        LoopClock::sleeps.clear();
        LoopClock::onSleep = nullptr;
        Timing_SetClockSource(LoopClock::Now, LoopClock::Sleep);
        Timing_SetSleepMargin(0);
    }

    void TearDown() override
    {
        CarryOver_Free();
        for (RoomObject* room : LiveRooms) delete room;
        LiveRooms.clear();
        GameTables::Free();
        g_NewBehaviour = false;
        g_GameClock = GameClock{};
        Timing_SetClockSource(nullptr, nullptr);
        LoopGame::Reset();
    }

    // A writer holding the header with room 0 first; tests append their chunks.
    static DataFile::Writer Game(std::vector<uint32_t> roomOrder = {0})
    {
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        header.lastInstanceId = 100000;
        header.lastTileId = 10000000;
        header.roomOrder = std::move(roomOrder);
        w.Gen8(header);
        return w;
    }

    // Builds the file and hands its chunks to their readers.
    bool Load(DataFile::Writer& writer)
    {
        m_block = writer.Build();
        return GameTables::LoadChunks(m_block);
    }

    // Objects and rooms in one file, then play started as the runner starts it.
    void StartGame(const std::vector<DataFile::ObjectSpec>& objects, const std::vector<DataFile::RoomSpec>& rooms,
                   std::vector<uint32_t> roomOrder = {0})
    {
        DataFile::Writer w = Game(std::move(roomOrder));
        DataFile::Objt(w, objects);
        DataFile::Room(w, rooms);
        w.Strg();
        ASSERT_TRUE(Load(w));
        Run_Start();
    }

    static DataFile::ObjectSpec Object(const char* name, std::vector<DataFile::EventSpec> events, int32_t depth = 0)
    {
        DataFile::ObjectSpec o;
        o.name = name;
        o.depth = depth;
        o.events = std::move(events);
        return o;
    }

    static DataFile::RoomSpec RoomWith(std::vector<DataFile::RoomInstanceSpec> instances, const char* name = "room")
    {
        DataFile::RoomSpec r;
        r.name = name;
        r.instances = std::move(instances);
        return r;
    }

    static std::vector<int32_t> ActiveIds()
    {
        std::vector<int32_t> ids;
        for (CInstance* i = g_currentRoom.room != nullptr ? g_currentRoom.room->m_active.head : nullptr; i != nullptr; i = i->m_next)
            ids.push_back(i->id);
        return ids;
    }

    static std::string LastError() { return g_error.last; }

    std::vector<uint8_t> m_block;
};
