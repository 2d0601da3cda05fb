// Entry points of the room drawing, the room layers and the cameras that the
// step and the room changes call. The bodies are empty until the drawing
// modules fill them.
#pragma once

#include <cstdint>

class RoomObject;

// Draws the current room (the step's drawing phase).
void DrawRoom();
// Sizes the back buffer for the current room (room start).
void Draw_SetBackbufferForRoom();
// The room's layers at room start (bind elements, place instances) and when
// the room is left (instance elements unbound).
void Layer_PrepareRoom(RoomObject* room);
void Layer_EndRoom(RoomObject* room);
// The camera-script dummy instance (major version 2 and above).
void CameraManager_CreateScriptInstance();
void CameraManager_FreeScriptInstance();
// A camera's inverse view-projection matrix (16 floats, row-major); false
// when the id names no camera.
bool Camera_GetInverseViewProjMat(int32_t cameraId, float out[16]);
