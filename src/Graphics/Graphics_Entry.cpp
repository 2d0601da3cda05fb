// The room layers' entry points, empty until the layer module lands. The room
// drawing and the cameras define the other entry points of Graphics_Entry.h.
#include "Graphics/Graphics_Entry.h"

void Layer_PrepareRoom(RoomObject*) {}

void Layer_EndRoom(RoomObject*) {}
