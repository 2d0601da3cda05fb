// The room table: the templates read from the "ROOM" chunk and made at run
// time, their names, the room order, the id counters of new instances and
// tiles, and the live room being played.
#pragma once

#include "Room/Room_Class.h"

#include <cstdint>
#include <vector>

// The room being played: the live room (null before the first room and after
// the game ended) and its index in the room table.
struct CurrentRoomState {
    RoomObject* room = nullptr;
    int32_t index = -1;
};
extern CurrentRoomState g_currentRoom;
void Run_SetCurrentRoom(RoomObject* room);

// Empties the table, its names and the room order, and resets the GUI-layer
// display settings (start of chunk loading).
void Room_ResetTables();
// Registers the ROOM reader and the table reset with the chunk dispatcher,
// and installs the rooms' background-size hook and the current-room hooks.
void Room_RegisterReaders();
// Answers the lower modules' questions about the current room (its speed
// and size) from g_currentRoom.
void Room_InstallCurrentRoomHooks();
// The header's last ids; new instances and tiles take these plus one, counting up.
void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);
int32_t Room_NextInstanceId(); // takes an id
int32_t Room_NextTileId();     // takes an id
int32_t Room_LastInstanceId();
int32_t Room_LastTileId();

// The ROOM reader; false (file marked damaged) when a record does not fit.
bool Room_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// The room order from the header, as the header reader found it.
void Room_LoadOrder(const std::vector<int32_t>& order);
bool Room_Prepare();
// Forgets the current room, deletes every template, the names and the order.
void Room_FreeAll();

int32_t Room_Count();
bool Room_Exists(int32_t index);
RoomObject* Room_Get(int32_t index);
const char* Room_GetName(int32_t index);
int32_t Room_Find(const char* name);

// The room order: first and last entries (-1 when empty), and the entry
// before or after a room (-1 at the ends or when the room is not in the order).
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Previous(int32_t index);
int32_t Room_Next(int32_t index);

// room_add: an empty room "__newroom<index>" outside the room order.
int32_t Room_Add();
// room_duplicate: a copy made at run time, no instances created; -1 for a bad index.
int32_t Room_Duplicate(int32_t index);
// room_assign: the target becomes such a copy of the source; false for a bad index.
bool Room_Assign(int32_t index, int32_t source);
