#include "Graphics_API/Graphics_API_Entry.h"

void Timing_PushMarker(uint32_t, const char*) {}

void Timing_PopMarker() {}
