// Window, port and room coordinates: the drawn area of the client area
// (letterboxed to the application surface's aspect when asked), and the view
// mouse map that the room drawing fills every frame with the geometry of each
// visible view. Main thread only.
#pragma once

#include "Graphics_API/Graphics_Matrix.h"

#include <cstdint>

constexpr int32_t VIEW_MAP_ENTRIES = 32;

struct ViewMouseMapEntry {
    bool active;
    float viewX, viewY, viewWidth, viewHeight; // the view rectangle in the room
    float portX, portY, portWidth, portHeight; // the port in the drawn area
    float angle;                               // degrees
    int32_t surfaceId;                         // -1 when the view draws to the screen
    int32_t cameraId;
};

struct ViewMouseMapState {
    ViewMouseMapEntry entries[VIEW_MAP_ENTRIES];
    int32_t activeCount;
};
extern ViewMouseMapState ViewMouseMap;

// What the room drawing publishes about the application surface: its size,
// whether it is in use for the current frame, and the port scale (surface
// size over the extent of the visible views' ports).
struct ApplicationSurfaceView {
    int32_t width = 0, height = 0;
    bool inUse = false;
    float portScaleX = 1.0f, portScaleY = 1.0f;
};
extern ApplicationSurfaceView g_applicationSurfaceView;

// The current room as the mapping needs it.
struct ViewMapRoom {
    int32_t width, height;
    bool viewVisible[8];
    int32_t viewSurface[8];
};

// What the mapping asks of the rooms and cameras; each may be null (no room,
// no camera).
struct ViewMapHooks {
    bool (*currentRoom)(ViewMapRoom* out);
    bool (*camera)(int32_t id, Matrix4* viewProjection, Matrix4* inverseViewProjection);
};
extern ViewMapHooks g_viewMapHooks;

// The drawn area: its top-left corner and its right and bottom edges.
void Window_GetLetterboxRect(int32_t* xOffset, int32_t* yOffset, int32_t* right, int32_t* bottom);

void ViewMouseMap_Set(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                      float viewY, float viewWidth, float viewHeight, float angle, int32_t surfaceId, int32_t cameraId);
void ViewMouseMap_Clear(int32_t index);
void ViewMouseMap_Reset();
// (x, y) relative to the drawn area's corner; writes the outputs only for an
// active entry with a non-zero port.
void ViewMouseMap_WindowToRoom(int32_t index, float x, float y, int32_t* roomX, int32_t* roomY);
void ViewMouseMap_RoomToPort(int32_t index, float roomX, float roomY, int32_t* portX, int32_t* portY);
void Window_MouseToRoom(int32_t windowX, int32_t windowY, int32_t* roomX, int32_t* roomY);
int32_t Window_GetViewMouseX(int32_t view);
int32_t Window_GetViewMouseY(int32_t view);
void Input_GetDeviceMouseRoom(int32_t device, int32_t* x, int32_t* y);
int32_t Input_GetMouseRoomX(int32_t device);
int32_t Input_GetMouseRoomY(int32_t device);
