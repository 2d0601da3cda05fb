/*
 * Debug display bits start at zero; the marker calls do nothing.
 */
#include "Graphics_API/Graphics_API_Entry.h"

uint32_t DebugDisplayFlags = 0;

void Timing_PushMarker(uint32_t, const char*) {}

void Timing_PopMarker() {}
