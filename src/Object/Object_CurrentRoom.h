// The room being played as the modules below the room module see it: its
// speed and size. The room module fills the table at its start-up; a null
// entry answers as when no room is played.
#pragma once

#include <cstdint>

struct CurrentRoomHooks {
    // The current room's speed; false when no room is played.
    bool (*speed)(int32_t* speed);
    // The current room's width and height; false when no room is played.
    bool (*size)(int32_t* width, int32_t* height);
};
extern CurrentRoomHooks g_currentRoomHooks;

// The current room's speed in `speed`; false (and `speed` untouched) when no
// room is played.
inline bool CurrentRoom_Speed(int32_t* speed)
{
    return g_currentRoomHooks.speed != nullptr && g_currentRoomHooks.speed(speed);
}

// The current room's size; false (and both untouched) when no room is played.
inline bool CurrentRoom_Size(int32_t* width, int32_t* height)
{
    return g_currentRoomHooks.size != nullptr && g_currentRoomHooks.size(width, height);
}
