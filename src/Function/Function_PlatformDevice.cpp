// The device side of the platform services: on-screen virtual keys, the
// mouse of each touch device, the display's DPI, the GUI layer's size and the
// mapping of window positions into it, the application surface switches, the
// release-mode switch, the pause signal and the window's focus.
#include "Function/Function_PlatformServices.h"

#include "Base/Error.h"
#include "Function/Function_Graphics.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "IO/IO_ViewMouseMap.h"
#include "Graphics/Graphics_Views.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Device.h"
#include "Host_Display.h"
#include "Host_Window.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_VirtualButtons.h"
#include "PlatformServices/PlatformServices_Main.h"

#include <cmath>

namespace {

constexpr int32_t MOUSE_DEVICE_COUNT = 10;
constexpr float DPI_WITHOUT_DISPLAY = 96.0f;

bool ValidDevice(int32_t device)
{
    return device >= 0 && device < MOUSE_DEVICE_COUNT;
}

// The key of a script's handle (slot + 1); null, reported, outside the table.
VirtualButton* KeyOfHandle(RValue* args)
{
    VirtualButton* key = VirtualButton_Get(GetArgInt32(args, 0) - 1);
    if (key == nullptr) Error_ReportRuntime("Illegal virtual key handle", false);
    return key;
}

// Sets or clears the shown flag of a key in use; a deleted key's slot stays
// free, so the next add can take it.
void SetShown(RValue* args, bool shown)
{
    VirtualButton* key = KeyOfHandle(args);
    if (key == nullptr || !(key->flags & VIRTUAL_BUTTON_IN_USE)) return;
    key->flags = shown ? key->flags | VIRTUAL_BUTTON_DRAWN : key->flags & ~VIRTUAL_BUTTON_DRAWN;
}

// A device's raw position along one axis mapped into the GUI layer: the GUI
// size over the drawn width (or height), the drawn area's corner taken off,
// rounded down. Without a GUI size, or without a drawn area (no device yet),
// the scale is 1.
double MapToGui(float raw, float backBuffer, float gui, int32_t offset)
{
    const float drawn = backBuffer - 2.0f * float(offset);
    const float scale = gui < 0 || drawn <= 0 ? 1.0f : gui / drawn;
    const float value = raw * scale - float(offset) * scale;
    return std::floor(value);
}

void DeviceToGui(RValue& result, RValue* args, bool vertical)
{
    const int32_t device = GetArgInt32(args, 0);
    if (!ValidDevice(device)) return;
    int32_t left, top, right, bottom, x, y;
    Window_GetLetterboxRect(&left, &top, &right, &bottom);
    Input_GetDeviceWindowMouse(device, &x, &y);
    const DeviceState& d = g_deviceState;
    ValueMakeReal(result, vertical ? MapToGui(float(y), float(d.screen.height), float(GUISettings.height), top)
                                   : MapToGui(float(x), float(d.screen.width), float(GUISettings.width), left));
}

float DisplayDpi(bool vertical)
{
    float x = 0, y = 0;
    if (!Host_GetDisplayDpi(&x, &y)) return DPI_WITHOUT_DISPLAY;
    return vertical ? y : x;
}

} // namespace

BUILTIN_ROUTINE(F_VirtualKeyAdd)
{
    VirtualButton* key = VirtualButton_FindFree();
    if (key == nullptr) return;
    const int32_t x = GetArgInt32(args, 0), y = GetArgInt32(args, 1);
    key->left = x;
    key->top = y;
    key->width = GetArgInt32(args, 2);
    key->height = GetArgInt32(args, 3);
    key->right = x + key->width;
    key->bottom = y + key->height;
    key->key = GetArgInt32(args, 4);
    key->u = key->v = key->mouseButton = 0;
    key->flags = VIRTUAL_BUTTON_IN_USE;
    ValueMakeReal(result, key->index + 1);
}

BUILTIN_ROUTINE(F_VirtualKeyDelete)
{
    if (VirtualButton* key = KeyOfHandle(args)) key->flags = 0;
}

BUILTIN_ROUTINE(F_VirtualKeyShow) { SetShown(args, true); }
BUILTIN_ROUTINE(F_VirtualKeyHide) { SetShown(args, false); }

BUILTIN_ROUTINE(F_DeviceMouseCheckButton)
{
    ValueMakeReal(result, Input_DeviceMouseCheck(GetArgInt32(args, 1), GetArgInt32(args, 0)) != 0);
}

BUILTIN_ROUTINE(F_DeviceMouseCheckButtonPressed)
{
    ValueMakeReal(result, Input_DeviceMousePressedCheck(GetArgInt32(args, 1), GetArgInt32(args, 0)) != 0);
}

BUILTIN_ROUTINE(F_DeviceMouseCheckButtonReleased)
{
    ValueMakeReal(result, Input_DeviceMouseReleasedCheck(GetArgInt32(args, 1), GetArgInt32(args, 0)) != 0);
}

BUILTIN_ROUTINE(F_DeviceMouseX) { ValueMakeReal(result, Input_GetMouseRoomX(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_DeviceMouseY) { ValueMakeReal(result, Input_GetMouseRoomY(GetArgInt32(args, 0))); }

BUILTIN_ROUTINE(F_DeviceMouseRawX)
{
    int32_t x, y;
    Input_GetDeviceWindowMouse(GetArgInt32(args, 0), &x, &y);
    ValueMakeReal(result, x);
}

BUILTIN_ROUTINE(F_DeviceMouseRawY)
{
    int32_t x, y;
    Input_GetDeviceWindowMouse(GetArgInt32(args, 0), &x, &y);
    ValueMakeReal(result, y);
}

BUILTIN_ROUTINE(F_DeviceMouseXToGui) { DeviceToGui(result, args, false); }
BUILTIN_ROUTINE(F_DeviceMouseYToGui) { DeviceToGui(result, args, true); }

// Nothing measures tilt or opens a keypad on this platform.
BUILTIN_ROUTINE(F_DeviceGetTilt) { ValueMakeReal(result, 0); }
BUILTIN_ROUTINE(F_DeviceIsKeypadOpen) { ValueMakeReal(result, 0); }

BUILTIN_ROUTINE(F_DisplayGetDpiX) { ValueMakeReal(result, DisplayDpi(false)); }
BUILTIN_ROUTINE(F_DisplayGetDpiY) { ValueMakeReal(result, DisplayDpi(true)); }

BUILTIN_ROUTINE(F_DisplaySetGuiSize)
{
    Draw_SetGUISize(GetArgInt32(args, 0), GetArgInt32(args, 1));
    ValueMakeReal(result, 0);
}

BUILTIN_ROUTINE(F_DisplayGetGuiWidth)
{
    ValueMakeReal(result, GUISettings.width >= 0 ? GUISettings.width : g_deviceState.screen.width);
}

BUILTIN_ROUTINE(F_DisplayGetGuiHeight)
{
    ValueMakeReal(result, GUISettings.height >= 0 ? GUISettings.height : g_deviceState.screen.height);
}

// Up to four arguments: x scale, y scale, x offset, y offset.
BUILTIN_ROUTINE(F_DisplaySetGuiMaximise)
{
    float values[4] = {1.0f, 1.0f, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET};
    const int32_t given = argc < 4 ? argc : 4;
    for (int32_t i = 0; i < given; ++i) values[i] = GetArgFloat(args, i);
    Draw_SetGUIMaximise(given, values[0], values[1], values[2], values[3]);
}

BUILTIN_ROUTINE(F_ApplicationSurfaceDrawEnable) { ApplicationSurface_DrawEnable(GetArgReal(args, 0) > 0.5); }
BUILTIN_ROUTINE(F_ApplicationSurfaceEnable) { ApplicationSurface_Enable(GetArgReal(args, 0) > 0.5); }
BUILTIN_ROUTINE(F_ApplicationSurfaceIsEnabled) { ValueMakeReal(result, ApplicationSurface_IsEnabled() ? 1 : 0); }

BUILTIN_ROUTINE(F_ApplicationGetPosition)
{
    int32_t left, top, right, bottom;
    Window_GetLetterboxRect(&left, &top, &right, &bottom);
    const double area[] = {double(left), double(top), double(right), double(bottom)};
    Graphics_MakeArrayResult(result, 4, area);
}

BUILTIN_ROUTINE(F_ReleaseMode)
{
    if (g_platformServiceHooks.setDebugChecks) g_platformServiceHooks.setDebugChecks(GetArgReal(args, 0) < 0.5);
}

BUILTIN_ROUTINE(F_OsIsPaused) { ValueMakeReal(result, PauseEvent_IsPaused() ? 1 : 0); }

BUILTIN_ROUTINE(F_WindowHasFocus) { ValueMakeReal(result, Host_HasKeyboardFocus(g_windowState.handle) ? 1 : 0); }
