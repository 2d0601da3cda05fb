/*
 * Keeps one shared room pointer; replacing it frees nothing.
 */
#include "Room/Room_Main.h"

RoomObject* Run_Room = nullptr;

void Run_SetCurrentRoom(RoomObject* room)
{
    Run_Room = room;
}
