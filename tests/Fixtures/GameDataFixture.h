// A loaded test game: the test link record's routines as event code, and the
// object, room and timeline tables read from a data file made with the
// data-file writer. Everything is released when the fixture ends.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Fixtures/GameTables.h"
#include "Fixtures/TestLinkRecord.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Main.h"
#include "Run/Run_Module.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_DataFile.h"
#include "Timeline/Timeline_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class GameDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTables::StartHeadless();
        TestGame::Load();
        GameTables::Init();
    }

    void TearDown() override
    {
        delete m_live;
        m_live = nullptr;
        GameTables::Free();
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
        return GameTables::LoadChunks(m_block);
    }

    // A live room made from template `index` (the test owns it), made current.
    RoomObject* StartRoom(int32_t index)
    {
        delete m_live;
        m_live = new RoomObject;
        m_live->CopyFrom(Room_Get(index), true);
        g_currentRoom.room = m_live;
        return m_live;
    }

    // A live room made from nothing, made current.
    RoomObject* EmptyRoom()
    {
        delete m_live;
        m_live = new RoomObject;
        g_currentRoom.room = m_live;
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
