// The displays' current settings and display-mode changes.
#pragma once

#include <cstdint>

struct HostDisplaySettings {
    int32_t x, y, width, height;
    int32_t bitsPerPixel; // 16 or 32 for the usual desktops (24-bit colour counts as 32)
    int32_t frequency;
    bool interlaced;
};

// False when the display's settings cannot be read.
bool Host_GetDisplaySettings(int display, HostDisplaySettings* settings);

// A display-mode request: only fields above 0 are part of it.
struct HostDisplayRequest {
    int32_t width, height, frequency, bitsPerPixel;
};
enum : int { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2 };
// Tests or applies a mode of the first display. The desktop's own mode is not
// changed on this system: a request for a mode the display offers passes the
// test, and applying it succeeds only when it is the mode already in use.
int Host_ChangeDisplaySettings(const HostDisplayRequest& request, bool testOnly);

// The first display's dots per inch, horizontally and vertically; false when
// the display does not tell them.
bool Host_GetDisplayDpi(float* x, float* y);
