// Starting and ending play, leaving and starting rooms, and the carry-over of
// persistent instances between rooms. The current room itself (g_currentRoom,
// Run_SetCurrentRoom) is declared with the room table in Room/Room_Main.h.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class RoomObject;

// The live room of each room index; a persistent room keeps its slot between visits.
extern std::vector<RoomObject*> LiveRooms;
// The persistent instances of the room being left, out of every table until
// the next room takes them.
extern std::vector<CInstance*> CarryOver;

// The extension packages' initialisation and finalisation functions, which
// the extension module installs: false stops the game's start before its
// first room (or the rest of the game's end).
struct GameExtensionHooks {
    bool (*runInitFunctions)();
    bool (*runFinalFunctions)();
};
extern GameExtensionHooks g_gameExtensionHooks;

void Game_Start();
void Game_End();
void Room_Leave(bool gameEnding);
void Room_Start(int32_t index, bool first);
void SwitchRoom(int32_t index);
// Starts the first room of the room order (held back while the runner waits
// for a debugger).
void Room_StartFirst();
// Carries out room request -300: the queued saved game is read for the next step.
void Run_LoadQueuedGame();
// Lets go of every carried-over instance (a new game, shutdown).
void CarryOver_Free();
