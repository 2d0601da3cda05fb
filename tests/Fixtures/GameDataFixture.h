// A loaded test game: the test link record's routines as event code, and the
// object, room and timeline tables read from a data file made with the
// data-file writer. Everything is released when the fixture ends.
#pragma once

#include "Base/Console.h"
#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Fixtures/TestLinkRecord.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Instance.h"
#include "Run/Run_InstanceMap.h"
#include "Run/Run_Module.h"
#include "Run/Run_StepQueues.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Timeline/Timeline_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class GameDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_headless = true;
        g_errorDialogEnabled = false;
        Error_Init();
        ScriptObjectRegistry_Init();
        TestGame::Load();
        Object_InitTable();
        TimeLine_InitTables();
        Room_ResetTables();
        Instances_InstallLookups();
    }

    void TearDown() override
    {
        delete m_live;
        m_live = nullptr;
        Run_Room = nullptr;
        Room_FreeAll();
        Instance_FreeAll();
        InstanceMap::Release();
        ObjectLists_Free();
        Object_FreeAll();
        TimeLine_FreeAll();
        StepQueues_Free();
        Code_Shutdown();
        LinkRecord_Free();
        Builtin_FreeAll();
        BuiltinVariable_FreeAll();
        Variable_Shutdown();
        KWObjectBase_PurgeFreeList();
        ScriptObjectRegistry_Release();
        Error_Shutdown();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        g_GameHeader = GameHeader{};
        g_RunnerOptions = RunnerOptions{};
        g_instanceHooks = {};
        g_roomHooks = {};
        EventStamp = 0;
        TestGame::counter = 0;
    }

    // A writer holding the header; tests append their chunks.
    static DataFile::Writer Game(uint8_t bytecodeVersion = 16, uint32_t major = 1)
    {
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        header.bytecodeVersion = bytecodeVersion;
        header.major = major;
        header.lastInstanceId = 100000;
        header.lastTileId = 10000000;
        header.roomOrder = {0};
        w.Gen8(header);
        return w;
    }

    // Builds the file and hands its chunks to the readers, as the chunk
    // dispatcher does; false when a reader refused the file.
    bool Load(DataFile::Writer& writer) { return LoadBlock(writer.Build()); }

    bool LoadBlock(std::vector<uint8_t> block)
    {
        m_block = std::move(block);
        DataFile_SetBlock(m_block.data(), static_cast<uint32_t>(m_block.size()));
        bool ok = true;
        DataFile_ForEachChunk(m_block.data(), static_cast<uint32_t>(m_block.size()), [&ok](const DataChunk& c) {
            if (std::memcmp(c.tag, "GEN8", 4) == 0) ok &= Header_Load(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "OBJT", 4) == 0) ok &= Object_LoadChunk(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "ROOM", 4) == 0) ok &= Room_LoadChunk(c.payload, c.length, g_DataFile.base);
            if (std::memcmp(c.tag, "TMLN", 4) == 0) ok &= TimeLine_Load(c.payload, c.length, g_DataFile.base);
            return ok;
        });
        return ok && !DataFile_IsDamaged();
    }

    // A live room made from template `index` (the test owns it), made current.
    RoomObject* StartRoom(int32_t index)
    {
        delete m_live;
        m_live = new RoomObject;
        m_live->CopyFrom(Room_Get(index), true);
        Run_Room = m_live;
        return m_live;
    }

    // A live room made from nothing, made current.
    RoomObject* EmptyRoom()
    {
        delete m_live;
        m_live = new RoomObject;
        Run_Room = m_live;
        return m_live;
    }

    static std::vector<int32_t> Ids(const InstanceList& list)
    {
        std::vector<int32_t> ids;
        for (CInstance* i = list.head; i != nullptr; i = i->m_next) ids.push_back(i->id);
        return ids;
    }

    template <class T>
    static std::vector<int32_t> Ids(const SLinkedList<T>& list)
    {
        std::vector<int32_t> ids;
        for (auto* n = list.First(); n != nullptr; n = n->next) ids.push_back(n->value->id);
        return ids;
    }

    static double Slot(CInstance* i, const NameRecord& name)
    {
        RValue* v = TestGame::Obj(i)->SlotAt(TestGame::Slot(name));
        return ValueKind(*v) == VALUE_REAL ? v->val : -1;
    }

    std::vector<uint8_t> m_block;
    RoomObject* m_live = nullptr;
};
