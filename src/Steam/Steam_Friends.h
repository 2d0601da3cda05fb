// The overlay, the screenshot hook and the user's persona names.
#pragma once

#include <cstdint>

bool Steam_OverlayActive();
// True once per screenshot request (the flag is cleared).
bool Steam_TakeScreenshotRequest();
// The page name of an overlay kind (0 to 5), or null.
const char* Steam_OverlayPage(int32_t kind);
// The request id; a name at hand raises its "user_persona_name" event.
int32_t Steam_RequestPersonaName(uint64_t user);
// The screenshot's handle, or -1 when the file is found nowhere.
double Steam_SendScreenshot(const char* name, int32_t width, int32_t height);
