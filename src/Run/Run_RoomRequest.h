// The pending room request, carried out once a frame after the step, and the
// commands that make it (room changes, ending and restarting the game).
#pragma once

#include <cstdint>

enum : int32_t {
    ROOM_REQUEST_NONE = -1,
    ROOM_REQUEST_END_GAME = -100,
    ROOM_REQUEST_RESTART_GAME = -200,
    ROOM_REQUEST_LOAD_GAME = -300,
    ROOM_REQUEST_ABORT = -400, // after a fatal error, or for a game change
};

// -1 none, one of the codes above, or a room index (0 and above).
extern int32_t RoomRequestCode;

// Lets the error reporter request the abort of the game (a fatal error) and
// its end (an error while a game change is pending).
void RoomRequest_InstallErrorHooks();

// Request = room, transition kind 0; a room that does not exist is a fatal
// "Unexisting room number: <n>" and the request becomes -400.
void Command_GotoRoom(int32_t room);
// Fatal "Moving to previous room before the first room." at the first room.
void Command_GotoPreviousRoom();
// Fatal "Moving to next room after the last room." at the last room.
void Command_GotoNextRoom();
void Command_RestartRoom();
void Command_EndGame();
void Command_RestartGame();
