#include "Run/Run_GameSave.h"

#include "Platform/Console.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/Buffer_SaveForm.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Support/Support_SaveArea.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Particle/Particle_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_VirtualButtonSave.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

constexpr int32_t SAVE_BUFFER_SIZE = 131072;

// The queued load: the buffer to read (-1 when none), the buffer the queue
// owns because it made it for a file load (-1 when none), and the format
// number of the last save read. The pending load is kept by index, so a
// buffer deleted before the step is not read.
struct GameLoadQueue {
    int32_t pending = -1;
    int32_t owned = -1;
    int32_t lastFormat = 0;
};
GameLoadQueue g_gameLoad;

// A whole save read into holders before anything of the game changes.
struct SavedGame {
    SavedRunValues run;
    SavedGlobals globals;
    SavedRooms rooms;
};

bool ReadText(SaveReader& r, std::string* out)
{
    char* text = r.Text();
    if (text == nullptr) return false;
    *out = text;
    MemoryManager::Free(text);
    return true;
}

void ApplyRunValues(const SavedRunValues& s)
{
    RunGlobals& g = g_RunGlobals;
    g.gameId = s.gameId;
    RoomRequestCode = s.roomRequest;
    g.transitionKind = s.transitionKind;
    g.score = s.score;
    g.showScore = s.showScore;
    g.showScoreSet = s.showScoreSet;
    g.scoreCaption.assign(1, s.scoreCaption);
    g.lives = s.lives;
    g.showLives = s.showLives;
    g.livesCaption = s.livesCaption;
    g.health = s.health;
    g.showHealth = s.showHealth;
    g.healthCaption = s.healthCaption;
    g.cursorSprite = s.cursorSprite;
    g.stepCount = s.stepCount;
    g.automaticDraw = s.automaticDraw;
}

// A counter from a save (steps, instance ids, tile ids) has come at most
// half the way from where the game starts it to the largest value, so that
// the loaded game can count as far again as it took to get there before the
// counter could overflow.
bool CounterHasHeadroom(int32_t counter, int32_t start)
{
    const int64_t from = std::max<int64_t>(start, 0);
    return int64_t(counter) - from <= int64_t(std::numeric_limits<int32_t>::max()) - counter;
}

bool SavedRoomPresent(const SavedRooms& saved, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < saved.rooms.size() &&
           saved.rooms[static_cast<size_t>(index)] != nullptr;
}

// A pending room request is one of the codes a game can hold when it saves
// (none, end or restart the game) or names a room of this game: one of its
// table or one the save carries. A load request or an abort is never saved:
// the engine carries them out before the game runs on.
bool RoomRequestFits(int32_t request, const SavedRooms& saved)
{
    switch (request) {
    case ROOM_REQUEST_NONE:
    case ROOM_REQUEST_END_GAME:
    case ROOM_REQUEST_RESTART_GAME:
        return true;
    default:
        return Room_Exists(request) || SavedRoomPresent(saved, request);
    }
}

template <class Visit>
void ForEachSavedInstance(const RoomObject& room, Visit visit)
{
    for (const InstanceList* list : {&room.m_active, &room.m_deactivated})
        for (const CInstance* i = list->head; i != nullptr; i = i->m_next) visit(*i);
}

// Every saved instance can be found by its id and runs its object's events:
// its id is an instance id (not an object index nor a special target such as
// noone or all), no other instance of its room has it, and its object is
// one of the game's. Rooms may share ids: a room and its duplicate made
// while the game runs place their instances with the same ids.
bool SavedInstancesFit(const SavedRooms& saved)
{
    for (const std::unique_ptr<RoomObject>& room : saved.rooms) {
        if (room == nullptr) continue;
        std::unordered_set<int32_t> ids;
        bool fit = true;
        ForEachSavedInstance(*room, [&](const CInstance& i) {
            fit = fit && i.id >= INSTANCE_ID_BASE && i.m_object != nullptr && ids.insert(i.id).second;
        });
        if (!fit) return false;
    }
    return true;
}

// The id counters a load gives the game: the save's, each raised to the
// largest id of the saved instances or tiles, so that the loaded game's next
// ids are new ones (a game's header may start its counters below the ids of
// its rooms' instances and tiles).
struct IdCounters {
    int32_t instance, tile;
};

IdCounters RaisedIdCounters(const SavedRooms& saved)
{
    IdCounters raised{saved.lastInstanceId, saved.lastTileId};
    for (const std::unique_ptr<RoomObject>& room : saved.rooms) {
        if (room == nullptr) continue;
        ForEachSavedInstance(*room, [&](const CInstance& i) { raised.instance = std::max(raised.instance, i.id); });
        for (int32_t t = 0; t < room->m_tileCount; ++t) raised.tile = std::max(raised.tile, room->m_tiles[t].id);
    }
    return raised;
}

// Whether the running game can hold the numbers the save gives: the step
// counter, the instances, the id counters of instances and tiles, the room
// being played (a room the save carries) and the pending room request.
// Instance ids count up from the header's last id; the lowest counter taken
// is that id held to 0 .. 99999, so that the next id is an instance id
// (100000 and above) in a game whose header starts there, and never a
// negative special target (noone, all, ...). Tile ids count up from 1. The
// headroom is asked of the counters as the load raises them.
bool SaveFitsTheGame(const SavedGame& saved)
{
    const IdCounters raised = RaisedIdCounters(saved.rooms);
    const int32_t lowestInstanceId = std::clamp(g_GameHeader.lastInstanceId, 0, INSTANCE_ID_BASE - 1);
    return saved.run.stepCount >= 0 && CounterHasHeadroom(saved.run.stepCount, 0) &&
           saved.rooms.lastInstanceId >= lowestInstanceId &&
           CounterHasHeadroom(raised.instance, g_GameHeader.lastInstanceId) && saved.rooms.lastTileId >= 0 &&
           CounterHasHeadroom(raised.tile, g_GameHeader.lastTileId) &&
           SavedRoomPresent(saved.rooms, saved.run.roomIndex) && RoomRequestFits(saved.run.roomRequest, saved.rooms) &&
           SavedInstancesFit(saved.rooms);
}

// Enters the instances of the room being played into the instance-id map and
// their objects' lists (the deactivated ones only into the map).
void RegisterInstances(RoomObject* room)
{
    for (CInstance* i = room->m_active.head; i != nullptr; i = i->m_next) {
        if (!i->m_deactivated) Object_AddInstance(i->m_object, i);
        InstanceMap::Insert(i->id, i);
    }
    for (CInstance* i = room->m_deactivated.head; i != nullptr; i = i->m_next) InstanceMap::Insert(i->id, i);
}

// Instances of rooms not being played take no part in collisions.
void LeaveCollisionLists(RoomObject* room)
{
    if (g_instanceHooks.collisionRemoveInstance == nullptr) return;
    for (InstanceList* list : {&room->m_active, &room->m_deactivated})
        for (CInstance* i = list->head; i != nullptr; i = i->m_next) g_instanceHooks.collisionRemoveInstance(i);
}

// Replaces every live room by the saved ones and makes the room of the saved
// index the one being played.
void InstallRooms(SavedRooms& saved, int32_t roomIndex)
{
    if (RoomObject* old = g_currentRoom.room) {
        Layer_EndRoom(old);
        ParticleSystem_UnbindLayerElements();
        old->DeleteAllActive();
        old->DeleteAllDeactivated();
    }
    Object_ClearAllInstanceLists();
    InstanceMap::Clear(false);
    const IdCounters counters = RaisedIdCounters(saved);
    Room_SetLastInstanceId(counters.instance);
    Room_SetLastTileId(counters.tile);
    // Every old live room goes, also those past the saved count.
    for (RoomObject* room : LiveRooms) delete room;
    LiveRooms.assign(saved.rooms.size(), nullptr);
    for (size_t i = 0; i < saved.rooms.size(); ++i) LiveRooms[i] = saved.rooms[i].release();

    const bool inArray = roomIndex >= 0 && static_cast<size_t>(roomIndex) < LiveRooms.size();
    RoomObject* room = inArray ? LiveRooms[static_cast<size_t>(roomIndex)] : nullptr;
    Run_SetCurrentRoom(room);
    g_currentRoom.index = roomIndex;
    for (RoomObject* other : LiveRooms)
        if (other != nullptr && other != room) LeaveCollisionLists(other);
    if (room == nullptr) return;
    RegisterInstances(room);
    Layer_PrepareRoom(room);
    ParticleSystem_BindLayerElements();
    if (g_roomDrawHooks.setBackbufferForRoom) g_roomDrawHooks.setBackbufferForRoom();
    if (g_roomHooks.collisionRebuildIndex) g_roomHooks.collisionRebuildIndex();
}

bool ReadSave(IBuffer* buffer, SavedGame* saved)
{
    if (!GameLoad_ReadGlobals(buffer, &saved->run)) {
        if (g_gameLoad.lastFormat != GAME_SAVE_FORMAT)
            g_runnerConsole->Output("WARNING: Game load failed, save format %d is not %d\n", g_gameLoad.lastFormat,
                                    GAME_SAVE_FORMAT);
        return false;
    }
    return Variable_ReadSavedGlobals(buffer, &saved->globals) &&
           GameLoad_ReadRooms(buffer, &saved->rooms, saved->globals.names);
}

void WriteSave(IBuffer* buffer)
{
    const SavedNameList names = Variable_RunTimeNames(Instance_VariableCount());
    GameSave_WriteGlobals(buffer);
    Variable_SaveGlobals(buffer, names);
    GameSave_WriteRooms(buffer, names);
    VirtualButtons_Save(buffer);
}

void DeleteOwnedBuffer()
{
    if (g_gameLoad.owned >= 0 && Buffer_ByIndex(g_gameLoad.owned) != nullptr) Buffer_Delete(g_gameLoad.owned);
    g_gameLoad.owned = -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Saving

void GameSave_WriteGlobals(IBuffer* buffer)
{
    const RunGlobals& g = g_RunGlobals;
    SaveWriter w(buffer);
    w.I32(GAME_SAVE_FORMAT);
    w.I32(g.gameId);
    w.I32(g_currentRoom.index);
    w.I32(RoomRequestCode);
    w.I32(g.transitionKind);
    w.I32(g.score);
    w.Flag(g.showScore);
    w.Flag(g.showScoreSet);
    w.Text(g.scoreCaption.empty() ? "" : g.scoreCaption.front().c_str());
    w.I32(g.lives);
    w.Flag(g.showLives);
    w.Text(g.livesCaption.c_str());
    w.F64(g.health);
    w.Flag(g.showHealth);
    w.Text(g.healthCaption.c_str());
    w.I32(g.cursorSprite);
    w.I32(g.stepCount);
    w.Flag(g.automaticDraw);
}

void GameSave_WriteRooms(IBuffer* buffer, const SavedNameList& names)
{
    SaveWriter w(buffer);
    w.I32(static_cast<int32_t>(LiveRooms.size()));
    w.I32(Room_LastInstanceId());
    w.I32(Room_LastTileId());
    for (RoomObject* room : LiveRooms) {
        w.Flag(room != nullptr);
        if (room != nullptr) room->Serialise(buffer, names);
    }
}

bool GameSave_ToFile(const char* fileName)
{
    IBuffer buffer(SAVE_BUFFER_SIZE, BUFFER_GROW, 1);
    WriteSave(&buffer);
    return SaveArea_WriteFile(fileName, buffer.m_pData, buffer.m_Position);
}

bool GameSave_ToBuffer(int32_t bufferIndex)
{
    IBuffer* buffer = Buffer_ByIndex(bufferIndex);
    if (buffer == nullptr) return false;
    WriteSave(buffer);
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool GameLoad_ReadGlobals(IBuffer* buffer, SavedRunValues* s)
{
    SaveReader r(buffer);
    g_gameLoad.lastFormat = r.I32();
    if (r.Failed() || g_gameLoad.lastFormat != GAME_SAVE_FORMAT) return false;
    s->gameId = r.I32();
    s->roomIndex = r.I32();
    s->roomRequest = r.I32();
    s->transitionKind = r.I32();
    s->score = r.I32();
    s->showScore = r.Flag();
    s->showScoreSet = r.Flag();
    if (!ReadText(r, &s->scoreCaption)) return false;
    s->lives = r.I32();
    s->showLives = r.Flag();
    if (!ReadText(r, &s->livesCaption)) return false;
    s->health = r.F64();
    s->showHealth = r.Flag();
    if (!ReadText(r, &s->healthCaption)) return false;
    s->cursorSprite = r.I32();
    s->stepCount = r.I32();
    s->automaticDraw = r.Flag();
    return !r.Failed();
}

bool GameLoad_ReadRooms(IBuffer* buffer, SavedRooms* saved, const SavedNameList& names)
{
    SaveReader r(buffer);
    const int32_t count = r.I32();
    saved->lastInstanceId = r.I32();
    saved->lastTileId = r.I32();
    // Every slot holds at least its present flag.
    if (r.Failed() || !r.Fits(count, 4)) return false;
    saved->rooms.resize(static_cast<size_t>(count));
    for (std::unique_ptr<RoomObject>& slot : saved->rooms) {
        const bool present = r.Flag();
        if (r.Failed()) return false;
        if (!present) continue;
        slot = std::make_unique<RoomObject>();
        if (!slot->Deserialise(buffer, false, names)) return false;
    }
    return true;
}

void GameLoad_QueueFile(const char* fileName)
{
    if (fileName == nullptr) {
        g_runnerConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    if (g_gameLoad.owned >= 0) {
        g_runnerConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return;
    }
    // The path of the file in the save folder, else in the game folder; empty
    // when it is in neither, and the warning then names no path.
    const std::string path = SaveArea_FindExisting(fileName);
    int64_t size = 0;
    uint8_t* bytes = path.empty() ? nullptr : File_ReadWhole(path, &size);
    if (bytes == nullptr || size > BUFFER_MAX_SIZE) {
        MemoryManager::Free(bytes);
        g_runnerConsole->Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return;
    }
    const int32_t index = Buffer_CreateFromData(bytes, static_cast<int32_t>(size), true);
    if (GameLoad_QueueBuffer(index)) g_gameLoad.owned = index;
    else Buffer_Delete(index);
}

bool GameLoad_QueueBuffer(int32_t bufferIndex)
{
    if (g_gameLoad.owned >= 0) {
        g_runnerConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_ByIndex(bufferIndex) == nullptr) {
        g_runnerConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    g_gameLoad.pending = bufferIndex;
    return true;
}

bool GameLoad_ApplyPending()
{
    if (g_gameLoad.pending < 0) return true;
    const int32_t index = g_gameLoad.pending;
    g_gameLoad.pending = -1;
    IBuffer* buffer = Buffer_ByIndex(index);
    bool applied = false;
    if (buffer == nullptr) {
        g_runnerConsole->Output("WARNING: No buffer available for %d\n", index);
    } else {
        SavedGame saved;
        // The virtual buttons come last and are read whole before they change
        // anything, so once they are in every other part can be put in place.
        // A save whose numbers the game cannot hold is refused as a damaged one.
        if (ReadSave(buffer, &saved) && SaveFitsTheGame(saved) && VirtualButtons_LoadSaved(buffer)) {
            ApplyRunValues(saved.run);
            Variable_ApplySavedGlobals(&saved.globals);
            InstallRooms(saved.rooms, saved.run.roomIndex);
            applied = true;
        } else if (g_gameLoad.lastFormat == GAME_SAVE_FORMAT) {
            g_runnerConsole->Output("WARNING: Game load failed, the saved game is damaged or cut short\n");
        }
    }
    DeleteOwnedBuffer();
    return applied;
}

void GameLoad_ClearQueue()
{
    g_gameLoad.pending = -1;
    DeleteOwnedBuffer();
}
