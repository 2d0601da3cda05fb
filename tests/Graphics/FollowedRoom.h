// For tests of views and cameras that follow an instance: an 800 × 600 room
// made the current room, holding the instance 100001 at (1000, 300), over
// headless game tables.
#pragma once

#include "Fixtures/GameTables.h"
#include "Object/Object_Instance.h"

class FollowedRoom {
protected:
    // Starts the tables, makes the room current and puts the instance in it.
    void OpenRoom()
    {
        GameTables::StartHeadless();
        GameTables::Init();
        m_room = new RoomObject();
        m_room->m_width = 800;
        m_room->m_height = 600;
        g_currentRoom.room = m_room;
        m_target = new CInstance(1000, 300, 100001, -1, false);
        InstanceMap::Insert(m_target->id, m_target);
    }

    // Leaves the room and frees it with the tables.
    void CloseRoom()
    {
        g_currentRoom.room = nullptr;
        delete m_room;
        GameTables::Free();
    }

    RoomObject* m_room = nullptr;
    CInstance* m_target = nullptr;
};
