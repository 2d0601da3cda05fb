// The screen side of the room drawing: views that follow an instance, the
// view mouse map, the port scale that fits the views' ports into the
// application surface, the back-buffer size of a room, the copy of the
// application surface to the back buffer, GUI space, and the 2-D view area
// through the default camera in the layer runtime. Main thread only.
#pragma once

#include "Graphics_API/Graphics_Matrix.h"

#include <cstdint>

// Every view port is multiplied by these before it becomes a viewport.
struct PortScaleState {
    float x = 1.0f, y = 1.0f;
};
extern PortScaleState PortScale;

constexpr float GUI_OFFSET_UNSET = 2147483648.0f;

struct GUISettingsState {
    int32_t width = -1, height = -1; // -1: the back-buffer size
    bool maximise = false;
    float xScale = 1.0f, yScale = 1.0f;
    float xOffset = GUI_OFFSET_UNSET, yOffset = GUI_OFFSET_UNSET;
    bool guiPass = false;  // true while the GUI events run
    Matrix4 inverse = MATRIX4_IDENTITY; // back-buffer positions into GUI space
};
extern GUISettingsState GUISettings;

// View following, the mouse map and the port scale (once a frame).
void Draw_UpdateViews();
// Room start and game load: the render size the room's views (or the room) need.
void Draw_SetBackbufferForRoom();

struct GUITransform {
    Matrix4 matrix, inverse;
    float xScale, yScale, xOffset, yOffset;
};
GUITransform Draw_ComputeGUIMatrices();
void Draw_ApplyGUITransform();
void Draw_SetupGUIProjection();
// display_set_gui_size and display_set_gui_maximise (the latter with the
// count of arguments given); both apply at once during the GUI pass.
void Draw_SetGUISize(int32_t width, int32_t height);
void Draw_SetGUIMaximise(int32_t argumentCount, float xScale, float yScale, float xOffset, float yOffset);

// Where the application surface lands inside (x, y, width, height): the whole
// area, or with keep-aspect the surface's aspect fitted and centred.
struct DrawArea {
    float x, y, width, height;
};
DrawArea Draw_FitApplicationSurface(int32_t surfaceWidth, int32_t surfaceHeight, float x, float y, float width,
                                    float height, bool keepAspect);
// The end-of-frame copy: stretched into (x, y, width, height), letterboxed to
// the surface's aspect when asked, unblended when the states are reset.
void Draw_ApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool resetStates);

// Layer runtime: the default camera (made when the game data is loaded) and
// the view area set through it.
void Draw_InitDefaultCamera();
void Draw_SetViewAreaCamera(float x, float y, float width, float height, float angle);

// When the game data is loaded: port scale, GUI settings and the application
// surface back to their start values.
void RoomTable_ResetDrawSettings();
