// Entry points of the room layers that the room changes call. The bodies are
// empty until the layer module fills them.
#pragma once

class RoomObject;

// The room's layers at room start (bind elements, place instances) and when
// the room is left (instance elements unbound).
inline void Layer_PrepareRoom(RoomObject*) {}
inline void Layer_EndRoom(RoomObject*) {}
