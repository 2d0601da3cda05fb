// Entry points of the timing bar that the frame and the step call around
// their sections, and the debug font's drawing that the overlays use. The
// bodies are empty until the debug overlay fills them.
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

// Debug-font drawing of the overlay pass: a text's width in pixels (at most
// `maximumLength` characters), the height of a line, a printf-style text
// outlined in one colour and drawn in another, a filled rectangle.
inline int DebugOverlay_TextWidth(const char*, int) { return 0; }
inline int DebugOverlay_LineHeight() { return 0; }
inline void DebugOverlay_DrawTextOutlined(float, float, uint32_t, uint32_t, const char*, ...) {}
inline void DebugOverlay_FillRect(float, float, float, float, uint32_t) {}
