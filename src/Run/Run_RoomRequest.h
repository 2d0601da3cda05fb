// The pending room request, carried out once a frame after the step.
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
