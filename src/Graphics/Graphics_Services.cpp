// What the drawing module offers the runner's built-ins (the screen saves,
// display_aa, the window caption) and the virtual buttons (the GUI size, the
// window-to-GUI mapping, their triangles in screen space).
#include "Graphics/Graphics_Module.h"

#include "Graphics/Graphics_Views.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Transform.h"
#include "IO/IO_VirtualButtons.h"
#include "Code/Code_BuiltinServices.h"

#include <algorithm>

namespace {

uint32_t* ReadScreenPixels(int32_t* width, int32_t* height)
{
    const Size32 screen = g_deviceState.screen;
    *width = screen.width;
    *height = screen.height;
    return Graphics_ReadTargetPixels(screen.width, screen.height, 0, 0, width, height);
}

int32_t DisplayAA()
{
    return static_cast<int32_t>(g_deviceState.multisampleMask);
}

void GuiSize(int32_t* width, int32_t* height)
{
    *width = GUISettings.width;
    *height = GUISettings.height;
}

void WindowToGui(Matrix4* out)
{
    *out = Draw_ComputeGUIMatrices().inverse;
}

// Untextured triangles in screen coordinates: an orthographic projection over
// the back buffer with no world transform, the drawing's own put back after.
void DrawScreenTriangles(const VertexPosColourUV* vertices, int32_t count)
{
    if (count <= 0 || count > Batch_MaxVertices) return;
    GraphicsFlush();
    Matrix4 view, projection, world;
    Matrix_Get(MATRIX_VIEW, &view);
    Matrix_Get(MATRIX_PROJECTION, &projection);
    Matrix_Get(MATRIX_WORLD, &world);
    const bool scriptCamera = g_transformState.scriptCamera;
    Matrix_Set(MATRIX_WORLD, MATRIX4_IDENTITY);
    Graphics_SetProjectionOrtho(0.0f, 0.0f, float(g_deviceState.screen.width), float(g_deviceState.screen.height), 0.0f);
    auto* out = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLELIST, nullptr, count);
    std::copy(vertices, vertices + count, out);
    GraphicsFlush();
    Matrix_Set(MATRIX_VIEW, view);
    Matrix_Set(MATRIX_PROJECTION, projection);
    Matrix_Set(MATRIX_WORLD, world);
    g_transformState.scriptCamera = scriptCamera;
    Graphics_MarkViewDirty();
}

} // namespace

void Drawing_InstallServices()
{
    BuiltinServices& s = g_builtinServices;
    s.readScreenPixels = ReadScreenPixels;
    s.writePng = write_png_file;
    s.displayAA = DisplayAA;
    s.windowCaption = Window_GetCaption;
    s.fpsReal = Timing_RealFrameRate;
    VirtualButtonServices& buttons = g_virtualButtonServices;
    buttons.guiSize = GuiSize;
    buttons.windowToGui = WindowToGui;
    buttons.drawScreenTriangles = DrawScreenTriangles;
}
