/*
 * Brackets a frame on the device: Start_Frame opens the scene, and End_Frame closes it, then
 * presents and times the present on request.
 */
#include "Graphics_API/Graphics_Frame.h"

#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_WindowState.h"
#include "Platform/Platform_Timing.h"

int32_t Runner_FrameRate = 60;
int32_t Runner_ResetCountdown = 0;
int64_t g_presentTime = 0;

void Start_Frame()
{
    if (!g_deviceState.device)
        return;
    Device_BeginScene();
}

bool End_Frame(bool present)
{
    if (!g_deviceState.device)
        return false;
    Device_EndScene();
    if (present) {
        int64_t before = Timing_Microseconds();
        Device_Present();
        g_presentTime = Timing_Microseconds() - before;
    }
    return true;
}

void Graphics_TimingInit()
{
    g_deviceState.sceneDepth = 0;
    Timing_InitOverlay();
}

void Graphics_ServiceResetCountdown()
{
    // Starting from 3, two calls apply the window size (3 to 2, 2 to 1) and the third resets the
    // device; 0 or less does nothing.
    if (Runner_ResetCountdown > 1) {
        Graphics_ApplyWindowSize();
        --Runner_ResetCountdown;
    } else if (Runner_ResetCountdown == 1) {
        Graphics_ResetDevice();
        Runner_ResetCountdown = 0;
    }
}
