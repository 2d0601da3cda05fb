// The layer, tilemap and tile-cell built-ins: layers by name or id in the
// current room (or a room template after layer_set_target_room), their
// properties and instances, their background, sprite, tile and tilemap
// elements, tilemap cells and masks, cell values, and drawing tilemaps and
// single tiles on demand.
#pragma once

#include "Code/Code_Function.h"

struct Layer;
struct LayerElement;
class RoomObject;

// Registers the 144 names (the pre-initialisation).
void Layer_RegisterBuiltins();

// Shared by the layer and tilemap built-ins (Function_Layers.cpp).
// The room they work on: the target room's template when one is set and
// exists, else the current room (null before the first room).
RoomObject* LayerBuiltin_Room();
// False after "<routine>() - wrong number of arguments" through the error
// reporter when the count is not the expected one.
bool LayerBuiltin_Count(int argc, int expected);
// Argument i names a layer: a string by name, anything else by id.
Layer* LayerBuiltin_LayerArg(RoomObject* room, RValue* args, int i);
// A new element made from the arguments (null: none, the maker has said why),
// added to the layer of argument 0 (bound when the room is the current room);
// its id is the result. An unknown layer leaves the result and writes
// `missing` to the runner log; nothing is made then.
void LayerBuiltin_Create(RValue& result, RValue* args, const char* missing, LayerElement* (*make)(RValue* args));
// Every element destroyer: the element of any kind, and its layer when that
// is managed and now empty.
BUILTIN_ROUTINE(F_LayerElementDestroy);
// A runner-log line.
void LayerBuiltin_Log(const char* text);

// The tilemap and cell routines' registration rows (Function_Tilemap.cpp).
const BuiltinTableEntry* Tilemap_BuiltinTable(int* count);
