/*
 * Turns room, restart and end commands into one shared value, RoomRequestCode, which waits until
 * the frame acts on it. There is no queue: the newest request replaces an earlier one. The
 * commands for the previous, next and same room go through Command_GotoRoom, so they share its
 * existence check.
 */
#include "Run/Run_RoomRequest.h"

#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Option/Option_RunnerState.h"
#include "Room/Room_Main.h"

#include <cstdio>

int32_t RoomRequestCode = ROOM_REQUEST_NONE;

void RoomRequest_InstallErrorHooks()
{
    g_errorHooks.requestAbort = [] { RoomRequestCode = ROOM_REQUEST_ABORT; };
    g_errorHooks.requestEndGame = [] { RoomRequestCode = ROOM_REQUEST_END_GAME; };
}

namespace {

// A room failure ends the game: fatal report, and the request to stop.
void FailRoomRequest(const char* text)
{
    Error_ReportRuntime(text, true);
    // Set after the report, so it replaces a request the error hooks may have made during it.
    RoomRequestCode = ROOM_REQUEST_ABORT;
}

} // namespace

void Command_GotoRoom(int32_t room)
{
    RoomRequestCode = room;
    g_RunGlobals.transitionKind = 0;
    // A missing room's number is already in the request here; the failure overwrites it with -400.
    if (Room_Exists(room)) return;
    char text[64];
    std::snprintf(text, sizeof text, "Unexisting room number: %d", room);
    FailRoomRequest(text);
}

void Command_GotoPreviousRoom()
{
    if (g_currentRoom.index == Room_First()) {
        FailRoomRequest("Moving to previous room before the first room.");
        return;
    }
    Command_GotoRoom(Room_Previous(g_currentRoom.index));
}

void Command_GotoNextRoom()
{
    if (g_currentRoom.index == Room_Last()) {
        FailRoomRequest("Moving to next room after the last room.");
        return;
    }
    Command_GotoRoom(Room_Next(g_currentRoom.index));
}

void Command_RestartRoom()
{
    Command_GotoRoom(g_currentRoom.index);
}

void Command_EndGame()
{
    RoomRequestCode = ROOM_REQUEST_END_GAME;
}

void Command_RestartGame()
{
    RoomRequestCode = ROOM_REQUEST_RESTART_GAME;
}
