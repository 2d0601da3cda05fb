#include "Graphics/Graphics_Entry.h"

void DrawRoom() {}

void Draw_SetBackbufferForRoom() {}

void Layer_PrepareRoom(RoomObject*) {}

void Layer_EndRoom(RoomObject*) {}

void CameraManager_CreateScriptInstance() {}

void CameraManager_FreeScriptInstance() {}

bool Camera_GetInverseViewProjMat(int32_t, float*)
{
    return false;
}
