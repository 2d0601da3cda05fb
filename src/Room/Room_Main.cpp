/*
 * Owns the room templates and answers lookups by index, name and room order. The templates and
 * their names sit in two vectors with the same indexes, while the order is a separate list of
 * indexes. Room_RegisterReaders connects the table to the chunk loader, which calls Room_LoadChunk
 * to fill it; rooms made at run time are appended behind the loaded ones. Single rooms are not
 * erased, so an index keeps its meaning until the whole table is emptied. The current room is
 * tracked apart from the table, and the installed hooks read it on each call.
 */
#include "Room/Room_Main.h"

#include "Background/Background_Main.h"
#include "Code/Code_Constant.h"
#include "Object/Object_CurrentRoom.h"
#include "Option/Option_Header.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

CurrentRoomState g_currentRoom;

// Only the pointer is changed; g_currentRoom.index has to be set separately.
void Run_SetCurrentRoom(RoomObject* room)
{
    g_currentRoom.room = room;
}

namespace {

// An entry may be null, for a room whose offset in the chunk is 0. Code that walks the table has
// to allow for that.
std::vector<RoomObject*> g_rooms;
// Each name is a strdup copy or null, has to be released with free, and belongs to the room at the
// same index.
std::vector<char*> g_roomNames;
std::vector<int32_t> g_roomOrder;
int32_t g_lastInstanceId = 0;
int32_t g_lastTileId = 0;

// The old name is freed before the new one is copied, so name must not point to the string already
// stored in this slot.
void SetNameAt(size_t index, const char* name)
{
    std::free(g_roomNames[index]);
    g_roomNames[index] = name != nullptr ? strdup(name) : nullptr;
}

// The room order is left alone on purpose of its callers: Room_LoadChunk has already stored the
// new order when it calls this.
void DeleteRooms()
{
    for (RoomObject* room : g_rooms) delete room;
    for (char* name : g_roomNames) std::free(name);
    g_rooms.clear();
    g_roomNames.clear();
}

// Appends a room named "__newroom<index>" to the table.
RoomObject* AppendNewRoom()
{
    // The count before the append is the new room's index: with five rooms in the table the new
    // one is index 5, named "__newroom5".
    const int32_t index = Room_Count();
    auto* room = new RoomObject;
    room->SetName(("__newroom" + std::to_string(index)).c_str());
    g_rooms.push_back(room);
    // SetNameAt frees what the slot holds, so the slot must exist and be null first.
    g_roomNames.push_back(nullptr);
    SetNameAt(static_cast<size_t>(index), room->m_name);
    return room;
}

} // namespace

void Room_ResetTables()
{
    DeleteRooms();
    g_roomOrder.clear();
    if (g_roomHooks.resetGuiDisplay) g_roomHooks.resetGuiDisplay();
}

void Room_InstallCurrentRoomHooks()
{
    g_currentRoomHooks.speed = [](int32_t* speed) {
        // False means there is no current room, and the caller's output is left untouched.
        if (g_currentRoom.room == nullptr) return false;
        *speed = g_currentRoom.room->m_speed;
        return true;
    };
    g_currentRoomHooks.size = [](int32_t* width, int32_t* height) {
        if (g_currentRoom.room == nullptr) return false;
        *width = g_currentRoom.room->m_width;
        *height = g_currentRoom.room->m_height;
        return true;
    };
}

void Room_RegisterReaders()
{
    DataFile_RegisterChunkReader("ROOM", Room_LoadChunk);
    DataFile_RegisterTableReset(TableReset::Rooms, Room_ResetTables);
    g_assetLookups[ASSET_ROOM] = Room_Find;
    g_roomHooks.backgroundSize = Background_Size;
    Room_InstallCurrentRoomHooks();
}

void Room_SetLastInstanceId(int32_t id)
{
    g_lastInstanceId = id;
}

void Room_SetLastTileId(int32_t id)
{
    g_lastTileId = id;
}

int32_t Room_NextInstanceId()
{
    return ++g_lastInstanceId;
}

int32_t Room_NextTileId()
{
    return ++g_lastTileId;
}

int32_t Room_LastInstanceId()
{
    return g_lastInstanceId;
}

int32_t Room_LastTileId()
{
    return g_lastTileId;
}

bool Room_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    // The header was read first: its ids and room order belong to the rooms.
    Room_SetLastInstanceId(g_GameHeader.lastInstanceId);
    Room_SetLastTileId(g_GameHeader.lastTileId);
    Room_LoadOrder(g_GameHeader.roomOrder);
    uint32_t count;
    // A bad offset list is refused before the old rooms are deleted, but the id counters and the
    // room order have already been replaced.
    if (!DataFile_OffsetList(payload, length, count, "room")) return false;
    DeleteRooms();
    g_rooms.assign(count, nullptr);
    g_roomNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow a four-byte count, so entry 2 is read at byte 12.
        const uint32_t offset = DataFile_LoadU32(payload + 4 + 4 * i);
        // The slot stays null rather than being left out, so the rooms after it keep their
        // indexes.
        if (offset == 0) continue;
        auto* room = new RoomObject;
        // The room is stored before it is loaded, so after a failed load it is still deleted with
        // the table.
        g_rooms[i] = room;
        if (!room->Load(offset)) return false;
        SetNameAt(i, room->m_name);
    }
    return true;
}

void Room_LoadOrder(const std::vector<int32_t>& order)
{
    g_roomOrder = order;
}

bool Room_Prepare()
{
    return true;
}

void Room_FreeAll()
{
    // Cleared first, so that the current-room hooks report no room instead of reading a deleted
    // one.
    g_currentRoom.room = nullptr;
    DeleteRooms();
    g_roomOrder.clear();
}

int32_t Room_Count()
{
    return static_cast<int32_t>(g_rooms.size());
}

bool Room_Exists(int32_t index)
{
    return Room_Get(index) != nullptr;
}

RoomObject* Room_Get(int32_t index)
{
    return index >= 0 && index < Room_Count() ? g_rooms[static_cast<size_t>(index)] : nullptr;
}

const char* Room_GetName(int32_t index)
{
    // A missing room gives "<undefined>", while a room that exists without a name gives an empty
    // string.
    if (!Room_Exists(index)) return "<undefined>";
    const char* name = g_roomNames[static_cast<size_t>(index)];
    return name != nullptr ? name : "";
}

// The comparison is case-sensitive, empty slots are skipped and the lowest matching index wins.
int32_t Room_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < Room_Count(); ++i) {
        const char* n = g_roomNames[static_cast<size_t>(i)];
        if (g_rooms[static_cast<size_t>(i)] != nullptr && std::strcmp(n != nullptr ? n : "", name) == 0) return i;
    }
    return -1;
}

int32_t Room_First()
{
    return g_roomOrder.empty() ? -1 : g_roomOrder.front();
}

int32_t Room_Last()
{
    return g_roomOrder.empty() ? -1 : g_roomOrder.back();
}

int32_t Room_Previous(int32_t index)
{
    // Starts at the second entry, as the first has nothing before it. With the order 4, 7, 2 the
    // room before 7 is 4, and for 4 the result is -1.
    for (size_t i = 1; i < g_roomOrder.size(); ++i)
        if (g_roomOrder[i] == index) return g_roomOrder[i - 1];
    return -1;
}

int32_t Room_Next(int32_t index)
{
    // Walks backwards over the entries that have a successor. With the order 4, 7, 2 the room
    // after 7 is 2, and for 2 the result is -1. An empty order never enters the loop.
    for (size_t i = g_roomOrder.size(); i-- > 1;)
        if (g_roomOrder[i - 1] == index) return g_roomOrder[i];
    return -1;
}

int32_t Room_Add()
{
    RoomObject* room = AppendNewRoom();
    // A record of its own: empty instance and tile lists, speed 30.
    auto data = std::make_shared<RoomRecordData>();
    data->speed = 30;
    data->hasInstanceList = true;
    room->m_data = std::move(data);
    return Room_Count() - 1;
}

int32_t Room_Duplicate(int32_t index)
{
    const RoomObject* source = Room_Get(index);
    if (source == nullptr) return -1;
    RoomObject* room = AppendNewRoom();
    // Has to be set before CopyFrom, which reads it to give the copy its own record and to leave
    // out the live tiles.
    room->m_madeAtRunTime = 1;
    room->CopyFrom(source, false);
    return Room_Count() - 1;
}

bool Room_Assign(int32_t index, int32_t source)
{
    RoomObject* target = Room_Get(index);
    const RoomObject* from = Room_Get(source);
    if (target == nullptr || from == nullptr) return false;
    // The replacement is complete before the target is deleted, so assigning a room to itself
    // still has a source to read. Pointers obtained earlier for this index are invalid afterwards;
    // the stored name needs no update, since the new room takes the target's name.
    auto* room = new RoomObject;
    room->m_madeAtRunTime = 1;
    room->SetName(target->m_name);
    room->CopyFrom(from, false);
    delete target;
    g_rooms[static_cast<size_t>(index)] = room;
    return true;
}
