// The main window and the graphics device on the offscreen video driver, for
// the benchmarks that draw.
#pragma once

#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Device.h"

#include <cstdlib>

// Opens the window at `width` × `height` and the device on it; false where
// either fails.
inline bool OpenOffscreenDevice(int width, int height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return Window_Create(width, height) && GR_D3D_Init(g_windowState.handle, width, height, 0);
}
