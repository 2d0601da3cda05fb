#include "Graphics/Graphics_Entry.h"

void DrawRoom() {}

void Draw_SetBackbufferForRoom() {}

void Layer_PrepareRoom(RoomObject*) {}

void Layer_EndRoom(RoomObject*) {}
