#include "Run/Run_Room.h"

RoomObject* Room_Current = nullptr;
int32_t Room_CurrentIndex = -1;
std::vector<RoomObject*> LiveRooms;
std::vector<CInstance*> CarryOver;

void Run_SetCurrentRoom(RoomObject* room)
{
    Room_Current = room;
}
