// The frame's begin and end on the device as the runner's frame routine sees
// them, and the device work the frame routine does before each frame.
#pragma once

#include <cstdint>

// The frame routine's current frames per second (read by the self-paced
// present); the frame routine writes it every frame.
extern int32_t Runner_FrameRate;
// Microseconds the last present took.
extern int64_t g_presentTime;

// Begins the device scene (nothing without a device).
void Start_Frame();
// Ends the scene and, when present is set, presents; false without a device.
bool End_Frame(bool present);
// Frame timing at graphics initialisation: scene depth 0, the debug
// overlay's markers and font.
void Graphics_TimingInit();
// Once per frame before the frame starts (unless the game is paused): while
// the reset countdown is above 1 the requested window size is applied and the
// countdown decreases; at 1 the device is reset and the countdown ends.
void Graphics_ServiceResetCountdown();
