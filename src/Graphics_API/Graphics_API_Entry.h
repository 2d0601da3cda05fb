// Entry points of the timing bar that the frame and the step call around
// their sections. The bodies are empty until the debug overlay fills them.
#pragma once

#include <cstdint>

// Opens a named, coloured marker of the timing bar (colour 0xAARRGGBB).
inline void Timing_PushMarker(uint32_t, const char*) {}
// Closes the innermost open marker.
inline void Timing_PopMarker() {}

// The runner's debug display bits; while DEBUG_DISPLAY_FRAME_TIMING is set the
// end of each frame draws the frame-timing overlay.
constexpr uint32_t DEBUG_DISPLAY_FRAME_TIMING = 2;
inline uint32_t DebugDisplayFlags = 0;
