// The main loop's frame: the wait for the frame's time slot, one step between
// the device's frame begin and end, the frames-per-second count, and the room
// request carried out at the end of the frame.
#pragma once

#include "Platform/GameClock.h"

#include <cstdint>

// Starts play: on the first call of a pass sets the run state, starts the
// game and enters the main loop's bookkeeping.
void Run_Start();
// Resets the frame timers and announces the main loop.
void Run_EnterMainLoop();
// One frame; returns the frame rate.
int32_t Run_Frame();

// The frame rate as the frame takes it: the game clock's with major version 2
// and above (60 without a target rate), else the current room's speed (a speed
// of 0 or below is first set to 1 in the room), 60 without a room.
int32_t Run_CurrentFrameRate();
// Microseconds to wait for the frame's slot: 1,000,000 / rate less the time
// already used, kept within 0 .. 1,000,000.
int64_t Run_FrameWait(int32_t rate, int64_t elapsed);

// Starts 1; the debugger may clear it.
extern bool DebugFrameWait;
