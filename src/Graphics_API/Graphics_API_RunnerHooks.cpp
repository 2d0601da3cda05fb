// Entry points the runner calls before this module's own code is in place;
// the bodies are empty until the module lands and replaces this file.
#include "Runner/Runner_ModuleEntries.h"

bool Window_Create(int32_t, int32_t)
{
    return true;
}

void Window_Destroy() {}

bool Window_PumpEvents()
{
    return false;
}

void Display_SetMode(int32_t, int32_t, int32_t, int32_t) {}

bool GR_D3D_Init(int32_t, int32_t, uint32_t)
{
    return true;
}

void GR_D3D_Release() {}

void Start_Frame() {}
