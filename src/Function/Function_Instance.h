// Instance commands: creating, copying, changing, destroying, counting and
// finding instances. None of them changes the room's lists at once: a
// destroyed instance stays in them, marked, until the step removes it, and a
// change of object is queued for the end of the phase.
// A live instance is neither marked for deletion nor deactivated.
#pragma once

#include "Code/Code_Function.h"
#include "Object/Object_InstanceMap.h"

#include <cstdint>


// Neither marked for deletion nor deactivated.
bool Command_InstanceIsLive(const CInstance* instance);

// A new instance of the object at (x, y) in the current room, its create
// event run before the call returns; null (with the runtime error "Creating
// instance for non-existing object: <n>") when the object does not exist.
CInstance* Command_CreateInstance(int32_t object, float x, float y);
// The same with the new instance's speed and then direction set before its
// create event runs.
CInstance* Command_CreateInstanceMoving(int32_t object, float x, float y, float speed, float direction);
CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, int32_t depth);
// On the layer of that id or name; the console line "Specified layer does
// not exist" and null when there is none.
CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId);
CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layerName);
// The entry the compiled game calls: the new id, or -1.
int32_t Instance_CreateId(float x, float y, int32_t object);

// The destroy event once, then marked for deletion.
void Command_DestroyInstance(CInstance* instance);
// Into another object, with the destroy and create events when asked.
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);
int32_t Command_InstanceCount(int32_t target);
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
// The message followed by the number, in one buffer reused by every call.
const char* Command_ErrorWithNumber(const char* message, int32_t number);

// Built-in routines of the instance commands.
void F_InstanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceIdGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
