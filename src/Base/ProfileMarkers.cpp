#include "Base/ProfileMarkers.h"

// Filled by the profiler's Init, which alone raises the flag.
ProfilerHooks g_profilerHooks = {};
bool ProfilerOn = false;
int64_t ProfilerLastOwnTime = 0;
