// The display, window and mouse-position built-ins, screen capture, reading
// one pixel back, and the module-wide drawing switches. Several window
// built-ins are kept for games written for other platforms and do nothing.
#include "Function/Function_GraphicsRoutines.h"

#include "IO/IO_ViewMouseMap.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_Readback.h"
#include "IO/IO_WindowInput.h"
#include "Platform/MemoryManager.h"
#include "Option/Option_RunnerState.h"
#include "Sprite/Sprite_Vector.h"

#include <algorithm>
#include <vector>

namespace {

void SetReal(RValue& result, double value)
{
    ValueSetReal(result, value);
}

// A display-mode change, then the full device reset.
void ChangedMode(RValue& result, bool changed)
{
    // The answer is stored first and the reset follows in both cases: a refused mode gives the
    // game 0 and still goes through the full device reset.
    SetReal(result, changed ? 1 : 0);
    Graphics_ResetDevice();
}

// The rectangle of the current target as an opaque PNG file.
void SaveTarget(const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Without a file name nothing is read back, so this test comes before the costly transfer from
    // the device.
    if (name == nullptr) return;
    const Size32 screen = g_deviceState.screen;
    // The sizes go in by address and can come back changed, so every later step uses readWidth and
    // readHeight, never the requested width and height. Mixing the two would walk the buffer with
    // the wrong row length.
    int32_t readWidth = width, readHeight = height;
    uint32_t* pixels = Graphics_ReadTargetPixels(screen.width, screen.height, x, y, &readWidth, &readHeight);
    // No pixels means no file is written, and there is nothing to free.
    if (pixels == nullptr) return;
    Pixels_SwapRedBlue(pixels, readWidth, readHeight);
    // Blending leaves arbitrary alpha in the target. Written as it stands, it would make parts of
    // the saved picture see-through, so it is overwritten in place before the file is made.
    Pixels_SetOpaque(pixels, readWidth, readHeight);
    write_png_file(name, pixels, readWidth, readHeight);
    // The buffer from the readback belongs to this function. It has to go back through
    // MemoryManager, and only after the PNG has been written from it.
    MemoryManager::Free(pixels);
}

// The pixel under a room position of the view being drawn, alpha on top and
// red in the low byte.
uint32_t PixelAtRoomPosition(RValue* args)
{
    int32_t x = 0, y = 0;
    // The arguments are room coordinates, while the readback wants target pixels. The mapping uses
    // the view being drawn, so the same room position can name different pixels in different
    // views.
    ViewMouseMap_RoomToPort(g_RunGlobals.currentView, GetArgFloat(args, 0), GetArgFloat(args, 1), &x, &y);
    return Graphics_GetPixel(x, y);
}

} // namespace

// ---------------------------------------------------------------------------
// Display.

LW_GRAPHICS_ROUTINE(F_DisplayGetWidth) { SetReal(result, Display_GetWidth()); }
LW_GRAPHICS_ROUTINE(F_DisplayGetHeight) { SetReal(result, Display_GetHeight()); }
LW_GRAPHICS_ROUTINE(F_DisplayGetColourDepth) { SetReal(result, Display_GetColourDepth()); }
LW_GRAPHICS_ROUTINE(F_DisplayGetFrequency) { SetReal(result, Display_GetFrequency()); }
// No query is made: the orientation is reported as 0 on every call.
LW_GRAPHICS_ROUTINE(F_DisplayGetOrientation) { SetReal(result, 0); }

LW_GRAPHICS_ROUTINE(F_DisplaySetSize)
{
    ChangedMode(result, Display_SetSize(GetArgInt32(args, 0), GetArgInt32(args, 1)));
}

LW_GRAPHICS_ROUTINE(F_DisplaySetColourDepth)
{
    ChangedMode(result, Display_SetColourDepth(GetArgInt32(args, 0)));
}

LW_GRAPHICS_ROUTINE(F_DisplaySetFrequency)
{
    ChangedMode(result, Display_SetFrequency(GetArgInt32(args, 0)));
}

LW_GRAPHICS_ROUTINE(F_DisplaySetAll)
{
    ChangedMode(result, Display_ChangeMode(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                           GetArgInt32(args, 3)));
}

LW_GRAPHICS_ROUTINE(F_DisplayTestAll)
{
    // A pure question: the answer bypasses ChangedMode, so the device is not reset, and the four
    // arguments are in the same order as for F_DisplaySetAll.
    const bool possible =
        Display_TestMode(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
    SetReal(result, possible ? 1 : 0);
}

LW_GRAPHICS_ROUTINE(F_DisplayReset)
{
    // Only the low eight bits of the level count: 4 stays 4, 260 also becomes 4, 256 becomes 0 and
    // -1 becomes 255.
    Display_SetAntialias(GetArgInt32(args, 0) & 0xFF);
    Display_SetVsync(GetArgBool(args, 1));
    // Unlike ChangedMode this does not reset the device on the spot. It only arms the countdown,
    // after both new settings have been handed over, and it leaves the result untouched.
    Runner_ResetCountdown = 1;
}

LW_GRAPHICS_ROUTINE(F_DisplayMouseGetX) { SetReal(result, Display_GetMouseX()); }
LW_GRAPHICS_ROUTINE(F_DisplayMouseGetY) { SetReal(result, Display_GetMouseY()); }

LW_GRAPHICS_ROUTINE(F_DisplayMouseSet)
{
    Display_SetMouse(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

LW_GRAPHICS_ROUTINE(F_DrawEnableDrawEvent)
{
    g_RunGlobals.automaticDraw = GetArgBool(args, 0);
}

LW_GRAPHICS_ROUTINE(F_DisplayGetVertexBufferMethod) { SetReal(result, Batch_GetMethod()); }

LW_GRAPHICS_ROUTINE(F_DisplaySetVertexBufferMethod)
{
    // The method is passed on unchecked, and the result is 0 whatever was asked for. A game that
    // wants to know the method in force has to call the getter.
    Batch_SetMethod(GetArgInt32(args, 0));
    SetReal(result, 0);
}

LW_GRAPHICS_ROUTINE(F_DisplayGetAlternateSync) { SetReal(result, g_deviceState.alternateSync ? 1 : 0); }

LW_GRAPHICS_ROUTINE(F_DisplaySetAlternateSync)
{
    // The getter reports the new flag at once, although the reset is only requested through the
    // countdown, as in F_DisplayReset.
    g_deviceState.alternateSync = GetArgBool(args, 0);
    Runner_ResetCountdown = 1;
    SetReal(result, 0);
}

LW_GRAPHICS_ROUTINE(F_ResultZero) { SetReal(result, 0); }
LW_GRAPHICS_ROUTINE(F_ResultOne) { SetReal(result, 1); }
// Does not even write the result, so the caller's initial value stands. Built-ins that must answer
// with a number use F_ResultZero or F_ResultOne instead.
LW_GRAPHICS_ROUTINE(F_Nothing) {}

// ---------------------------------------------------------------------------
// Window.

LW_GRAPHICS_ROUTINE(F_WindowSetFullscreen) { Window_SetFullscreen(GetArgBool(args, 0)); }
LW_GRAPHICS_ROUTINE(F_WindowGetFullscreen) { SetReal(result, Window_GetFullscreen() ? 1 : 0); }

LW_GRAPHICS_ROUTINE(F_WindowSetCaption)
{
    // A null string is turned into an empty caption, so Window_SetCaption gets a real string in
    // either case.
    const char* text = GetArgString(args, 0);
    Window_SetCaption(text != nullptr ? text : "");
}

LW_GRAPHICS_ROUTINE(F_WindowGetCaption)
{
    const char* caption = Window_GetCaption();
    ValueSetString(result, caption != nullptr ? caption : "");
}

LW_GRAPHICS_ROUTINE(F_WindowSetCursor) { Window_SetCursor(GetArgInt32(args, 0)); }
LW_GRAPHICS_ROUTINE(F_WindowGetCursor) { SetReal(result, Window_GetCursor()); }
LW_GRAPHICS_ROUTINE(F_WindowSetColour) { Window_SetColour(Graphics_ArgColour(args, 0)); }
LW_GRAPHICS_ROUTINE(F_WindowGetColour) { SetReal(result, double(Window_GetColour())); }
LW_GRAPHICS_ROUTINE(F_WindowSetMinWidth) { Window_SetMinWidth(GetArgInt32(args, 0)); }
LW_GRAPHICS_ROUTINE(F_WindowSetMaxWidth) { Window_SetMaxWidth(GetArgInt32(args, 0)); }
LW_GRAPHICS_ROUTINE(F_WindowSetMinHeight) { Window_SetMinHeight(GetArgInt32(args, 0)); }
LW_GRAPHICS_ROUTINE(F_WindowSetMaxHeight) { Window_SetMaxHeight(GetArgInt32(args, 0)); }

LW_GRAPHICS_ROUTINE(F_WindowSetPosition)
{
    Window_SetPosition(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

LW_GRAPHICS_ROUTINE(F_WindowSetSize)
{
    Window_SetSize(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

LW_GRAPHICS_ROUTINE(F_WindowSetRectangle)
{
    Window_SetRectangle(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

// The outer rectangle centred on the display, size kept, no repaint.
LW_GRAPHICS_ROUTINE(F_WindowCenter)
{
    HostWindow* window = g_windowState.handle;
    HostRect outer;
    // The null test must stay first, because the rectangle can only be asked of an existing
    // window. If either test fails the window stays where it is.
    if (window == nullptr || !Host_GetWindowRect(window, &outer)) return;
    // Outer edges include the frame: on a 1920 wide display, a window from 100 to 916 is 816 wide
    // and lands at (1920 - 816) / 2 = 552. A window wider than the display gets a negative x and
    // overhangs both sides equally.
    const int32_t x = (Display_GetWidth() - (outer.right - outer.left)) / 2;
    const int32_t y = (Display_GetHeight() - (outer.bottom - outer.top)) / 2;
    // The two zeros are the size arguments, which SWP_NOSIZE makes the call ignore. Without that
    // flag the window would be asked to shrink to nothing.
    Host_SetWindowPos(window, HostZOrder::Keep, x, y, 0, 0, SWP_NOSIZE | SWP_NOREDRAW);
}

LW_GRAPHICS_ROUTINE(F_WindowGetX) { SetReal(result, Window_GetX()); }
LW_GRAPHICS_ROUTINE(F_WindowGetY) { SetReal(result, Window_GetY()); }
LW_GRAPHICS_ROUTINE(F_WindowGetWidth) { SetReal(result, Window_GetWidth()); }
LW_GRAPHICS_ROUTINE(F_WindowGetHeight) { SetReal(result, Window_GetHeight()); }

LW_GRAPHICS_ROUTINE(F_WindowGetVisibleRects)
{
    std::vector<double> rects;
    Window_GetVisibleRects(GetArgReal(args, 0), GetArgReal(args, 1), GetArgReal(args, 2), GetArgReal(args, 3),
                           &rects);
    // The count is the number of doubles, not of rectangles. The vector must live until this call
    // returns, as its storage is passed by pointer; with no entries the count is 0 and the pointer
    // may be null.
    Graphics_MakeArrayResult(result, static_cast<int32_t>(rects.size()), rects.data());
}

// ---------------------------------------------------------------------------
// Mouse positions.

LW_GRAPHICS_ROUTINE(F_WindowMouseGetX) { SetReal(result, g_windowInput.mouseX); }
LW_GRAPHICS_ROUTINE(F_WindowMouseGetY) { SetReal(result, g_windowInput.mouseY); }

LW_GRAPHICS_ROUTINE(F_WindowMouseSet)
{
    Window_SetMousePosition(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

LW_GRAPHICS_ROUTINE(F_WindowViewMouseGetX) { SetReal(result, Window_GetViewMouseX(GetArgInt32(args, 0))); }
LW_GRAPHICS_ROUTINE(F_WindowViewMouseGetY) { SetReal(result, Window_GetViewMouseY(GetArgInt32(args, 0))); }
// No argument is read, unlike the per-view pair above, which takes a view index; the fixed 0 goes
// to the input code.
LW_GRAPHICS_ROUTINE(F_WindowViewsMouseGetX) { SetReal(result, Input_GetMouseRoomX(0)); }
LW_GRAPHICS_ROUTINE(F_WindowViewsMouseGetY) { SetReal(result, Input_GetMouseRoomY(0)); }

// ---------------------------------------------------------------------------
// Screen and pixels.

LW_GRAPHICS_ROUTINE(F_ScreenSave)
{
    const Size32 screen = g_deviceState.screen;
    SaveTarget(GetArgString(args, 0), 0, 0, screen.width, screen.height);
}

LW_GRAPHICS_ROUTINE(F_ScreenSavePart)
{
    const char* name = GetArgString(args, 0);
    int32_t x = GetArgInt32(args, 1), y = GetArgInt32(args, 2);
    int32_t width = GetArgInt32(args, 3), height = GetArgInt32(args, 4);
    // A negative origin is moved to the edge and the size loses the same amount, which keeps the
    // far edge in place: x = -10 with width 100 becomes x = 0 with width 90.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    const Size32 screen = g_deviceState.screen;
    // This has to follow the origin step, since it measures the room left from the corrected x and
    // y. On a 640 wide screen, x = 600 and width 100 leave 40.
    width = std::min(width, screen.width - x);
    height = std::min(height, screen.height - y);
    // Catches sizes that were zero or negative from the start and rectangles wholly off the
    // screen: x = 700 on a 640 wide screen gives -60. No file is written then.
    if (width <= 0 || height <= 0) return;
    SaveTarget(name, x, y, width, height);
}

// The unsigned value is widened to double, which holds all 32 bits exactly. Opaque pure red,
// 0xFF0000FF, arrives as 4278190335 and not as a negative number.
LW_GRAPHICS_ROUTINE(F_DrawGetPixelExt) { SetReal(result, double(PixelAtRoomPosition(args))); }
// The mask drops the alpha byte, so the same opaque red comes back as 255 and can be compared with
// a plain colour.
LW_GRAPHICS_ROUTINE(F_DrawGetPixel) { SetReal(result, double(PixelAtRoomPosition(args) & 0xFFFFFFu)); }

// ---------------------------------------------------------------------------
// Vector-sprite antialiasing.

LW_GRAPHICS_ROUTINE(F_DrawEnableVectorAntialias) { g_vectorAntialias.enabled = GetArgBool(args, 0); }

LW_GRAPHICS_ROUTINE(F_DrawSetVectorAntialiasLevel)
{
    // The level is limited when stored, so the getter returns the limited value: 1.5 is read back
    // as 1 and -0.2 as 0.
    g_vectorAntialias.level = std::clamp(GetArgFloat(args, 0), 0.0f, 1.0f);
}

LW_GRAPHICS_ROUTINE(F_DrawGetVectorAntialiasLevel) { SetReal(result, g_vectorAntialias.level); }
