#include "Run/Run_Room.h"

#include "Platform/Console.h"
#include "Base/Error_Context.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Font/Font_Text.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_VirtualButtons.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Particle/Particle_Effect.h"
#include "Particle/Particle_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Environment.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Step.h"
#include "Sound/Audio_Main.h"

GameExtensionHooks g_gameExtensionHooks;
std::vector<RoomObject*> LiveRooms;
std::vector<CInstance*> CarryOver;

namespace {

constexpr int32_t HEADER_INFO_TEXTURE_INTERPOLATION = 0x8;
constexpr size_t CARRY_OVER_CAPACITY = 10;

void RemoveDestroyed()
{
    if (g_currentRoom.room != nullptr) g_currentRoom.room->RemoveDestroyed();
}

// The room event for every instance, then the instances it destroyed deleted.
void PerformAllAndClean(int32_t sub)
{
    Event_PerformAll(EVENT_OTHER, sub);
    RemoveDestroyed();
}

// Takes every persistent live instance out of the room into the carry-over.
// The instance itself goes on to the next room, so that a value holding it
// (`this` kept in a variable) follows it there.
void CarryPersistentInstances(RoomObject* room)
{
    CarryOver.clear();
    CarryOver.reserve(CARRY_OVER_CAPACITY);
    for (CInstance* instance = room->m_active.head; instance != nullptr;) {
        CInstance* next = instance->m_next;
        if (Instance_IsLive(instance) && instance->persistent) {
            const int32_t layer = instance->layer; // leaving its layer forgets it
            room->TakeOut(instance);
            instance->LeaveTables();
            instance->layer = layer;
            CarryOver.push_back(instance);
        }
        instance = next;
    }
}

// The active instance of the room with the id, or null.
CInstance* FindActive(RoomObject* room, int32_t id)
{
    for (CInstance* instance = room->m_active.head; instance != nullptr; instance = instance->m_next)
        if (instance->id == id) return instance;
    return nullptr;
}

// Puts the carried-over instances into the current room as new ones. An
// instance of the room with the same id (the room made it just now; no code
// has seen it) gives its place in the list and on its layer to the carried
// one and goes.
void PlaceCarryOver(RoomObject* room)
{
    for (CInstance* instance : CarryOver) {
        CInstance* own = FindActive(room, instance->id);
        if (own != nullptr) {
            InstanceList_Replace(room->m_active, own, instance);
            instance->layer = own->layer;
        } else {
            InstanceList_InsertByDepth(room->m_active, instance);
        }
        if (g_roomHooks.layerAddInstance) g_roomHooks.layerAddInstance(room, instance);
        if (own != nullptr) {
            if (g_roomHooks.layerRemoveInstance) g_roomHooks.layerRemoveInstance(room, own);
            Instance_Release(own);
        }
        instance->EnterAsNew();
        if (instance->m_object != nullptr) Object_AddInstance(instance->m_object, instance);
        instance->CreatePhysicsFixture(room);
        InstanceMap::Insert(instance->id, instance);
        if (g_instanceHooks.collisionAddInstance) g_instanceHooks.collisionAddInstance(instance);
        instance->m_roomStartCreation = 1;
    }
    CarryOver.clear();
}

// Creation code runs in no event: its scripts read the event values as they
// are, while an error in it names the creation code rather than whichever
// event ran last.
class CreationCodeScope {
public:
    explicit CreationCodeScope(CreationPlace place) : m_outside(g_currentEvent.creation)
    {
        g_currentEvent.creation = place;
    }
    ~CreationCodeScope() { g_currentEvent.creation = m_outside; }
    CreationCodeScope(const CreationCodeScope&) = delete;
    CreationCodeScope& operator=(const CreationCodeScope&) = delete;

private:
    CreationPlace m_outside;
};

// An instance's creation code, with the instance as self and other.
void RunInstanceCreationCode(CInstance* instance)
{
    const CreationCodeScope place({EVENT_TYPE_INSTANCE_CREATION, instance->id, instance->object_index});
    RValue result;
    ValueMakeUndefined(result);
    Code_ExecuteAndReport(instance, instance, instance->m_creationCode, &result, 0);
    ValueFree(result);
}

// The create events and instance creation codes of a room just made, in the
// order its instances were created.
void RunCreateEvents(RoomObject* room)
{
    const std::vector<int32_t> created = room->m_createdIds;
    for (int32_t id : created) {
        CInstance* instance = InstanceMap::Find(id);
        if (instance == nullptr) continue;
        if (instance->m_roomStartCreation) {
            instance->m_roomStartCreation = 0;
            continue;
        }
        if (instance->m_markedForDeletion) continue;
        Event_PerformAs(instance, instance, instance->object_index, EVENT_CREATE, 0);
        if (instance->m_creationCode != nullptr) RunInstanceCreationCode(instance);
        instance->m_createEventDone = 1;
    }
    room->m_createdIds.clear();
}

// The room's creation code, with the global object (script objects on) or a
// temporary instance in no list as self and other.
void RunRoomCreationCode(RoomObject* room)
{
    const CreationCodeScope place({EVENT_TYPE_ROOM_CREATION, g_currentRoom.index, -1});
    RValue result;
    ValueMakeUndefined(result);
    if (g_ScriptObjectsOn && g_globalObject != nullptr) {
        auto* global = reinterpret_cast<CInstance*>(g_globalObject);
        Code_ExecuteAndReport(global, global, room->m_creationCode, &result, 0);
    } else {
        auto* temporary = new CInstance(0, 0, 0, 0, false);
        Code_ExecuteAndReport(temporary, temporary, room->m_creationCode, &result, 0);
        delete temporary;
    }
    ValueFree(result);
}

void StartFirstRoom()
{
    const int32_t first = Room_First();
    if (!Room_Exists(first)) {
        // Nothing to play: the game ends after the first frame.
        g_runnerConsole->Output("Unexisting room number: %d\n", first);
        RoomRequestCode = ROOM_REQUEST_END_GAME;
        return;
    }
    RoomRequestCode = first;
    Room_Start(first, true);
    const int32_t request = RoomRequestCode;
    if (request >= 0) {
        MemoryManager::LogEvent("SwitchRoom to %s", Room_GetName(request));
        Room_Leave(false);
        Room_Start(request, false);
    }
}

} // namespace

void Room_StartFirst()
{
    StartFirstRoom();
}

void Game_Start()
{
    ObjectLists_Build();
    Event_Init();
    Step_Reset();
    g_RunGlobals.score = 0;
    g_RunGlobals.lives = -1;
    g_RunGlobals.cursorSprite = -1;
    g_RunGlobals.stepCount = 0;
    g_RunGlobals.transitionKind = 0;
    if (g_gameExtensionHooks.runInitFunctions && !g_gameExtensionHooks.runInitFunctions()) return;
    Window_SetCursor((g_RunnerOptions.flags & OPTION_SHOW_CURSOR) ? 0 : -1);
    Graphics_SetTextureInterpolation((g_GameHeader.infoFlags & HEADER_INFO_TEXTURE_INTERPOLATION) != 0);
    LiveRooms.assign(static_cast<size_t>(Room_Count()), nullptr);
    CarryOver_Free();
    if (!g_frameDebugHooks.waitingForDebugger || !g_frameDebugHooks.waitingForDebugger()) StartFirstRoom();
    MemoryManager::PrintTotal();
}

void Game_End()
{
    Room_Leave(true);
    for (RoomObject*& room : LiveRooms) {
        delete room;
        room = nullptr;
    }
    LiveRooms.clear();
    Run_SetCurrentRoom(nullptr);
    g_currentRoom.index = -1;
    GameLoad_ClearQueue();
    if (g_gameExtensionHooks.runFinalFunctions && !g_gameExtensionHooks.runFinalFunctions()) return;
    Window_SetCursor(0);
    Audio_StopAll(true);
    Text_ResetState();
    GPUState::Reset();
    GC_MarkAndSweep();
}

void SwitchRoom(int32_t index)
{
    MemoryManager::LogEvent("SwitchRoom to %s", Room_GetName(index));
    Room_Leave(false);
    Room_Start(index, false);
}

void Room_Leave(bool gameEnding)
{
    Layer_EndRoom(g_currentRoom.room);
    if (g_NewBehaviour && g_roomDrawHooks.freeScriptCamera) g_roomDrawHooks.freeScriptCamera();
    RoomObject* room = g_currentRoom.room;
    if (room == nullptr) return;
    RemoveDestroyed();
    const int32_t request = RoomRequestCode;
    RoomRequestCode = ROOM_REQUEST_NONE;
    PerformAllAndClean(5);
    if (gameEnding) PerformAllAndClean(3);
    RoomRequestCode = request;
    ParticleSystem_UnbindLayerElements();
    VirtualButtons_ClearAll();
    CarryPersistentInstances(room);
    RemoveDestroyed();
    if (room->m_persistent) {
        for (CInstance* instance = room->m_active.head; instance != nullptr; instance = instance->m_next) {
            if (instance->m_markedForDeletion || instance->m_deactivated) continue;
            Object_RemoveInstance(instance->m_object, instance);
            if (g_roomHooks.layerRemoveInstance) g_roomHooks.layerRemoveInstance(room, instance);
            InstanceMap::RemoveInstance(instance);
        }
    } else {
        if (g_currentRoom.index >= 0 && static_cast<size_t>(g_currentRoom.index) < LiveRooms.size() &&
            LiveRooms[static_cast<size_t>(g_currentRoom.index)] == room)
            LiveRooms[static_cast<size_t>(g_currentRoom.index)] = nullptr;
        Run_SetCurrentRoom(nullptr);
        delete room;
    }
    PointerList_Clear(g_ActivationQueue);
}

void Room_Start(int32_t index, bool first)
{
    RoomRequestCode = ROOM_REQUEST_NONE;
    if (first) Input_Clear();
    Effect_Clear();
    if (index < 0) return;
    if (static_cast<size_t>(index) >= LiveRooms.size()) LiveRooms.resize(static_cast<size_t>(index) + 1, nullptr);
    g_currentRoom.index = index;
    RoomObject*& slot = LiveRooms[static_cast<size_t>(index)];
    const bool made = slot == nullptr;
    if (made) {
        slot = new RoomObject();
        Run_SetCurrentRoom(slot);
        slot->CopyFrom(Room_Get(index), true);
        // The room-start creation mark tells a carried-over instance (which
        // takes it below) from the room's own, which get their create events.
        for (CInstance* instance = slot->m_active.head; instance != nullptr; instance = instance->m_next)
            instance->m_roomStartCreation = 0;
    } else {
        Run_SetCurrentRoom(slot);
        for (CInstance* instance = slot->m_active.head; instance != nullptr; instance = instance->m_next) {
            Object_AddInstance(instance->m_object, instance);
            InstanceMap::Insert(instance->id, instance);
        }
    }
    RoomObject* room = slot;
    if (g_NewBehaviour && g_roomDrawHooks.createScriptCamera) g_roomDrawHooks.createScriptCamera();
    Layer_PrepareRoom(room);
    ParticleSystem_BindLayerElements();
    if (g_roomDrawHooks.setBackbufferForRoom) g_roomDrawHooks.setBackbufferForRoom();
    PlaceCarryOver(room);
    if (made) RunCreateEvents(room);
    RemoveDestroyed();
    if (first) PerformAllAndClean(2);
    if (made && room->m_creationCode != nullptr && g_currentRoom.room == room) {
        RunRoomCreationCode(room);
        if (g_RunnerOptions.headless) Platform_ExitProcess(0);
    }
    PerformAllAndClean(4);
}

void Run_LoadQueuedGame()
{
    RoomRequestCode = ROOM_REQUEST_NONE;
    Input_Clear();
    GameLoad_QueueFile(g_RunGlobals.queuedLoadFile.c_str());
}

void CarryOver_Free()
{
    for (CInstance* instance : CarryOver) Instance_Release(instance);
    CarryOver.clear();
}
