// The background table: the backgrounds of the data file's "BGND" chunk, then
// those added at run time ("__newbackground%d"). Deleting empties a slot; the
// count stays. Main thread only.
#pragma once

#include "Background/Background_Class.h"

#include <cstdint>

// The "BGND" reader; false (the data file marked damaged) for a record that
// does not fit.
bool Background_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
void Background_FreeTable();
void Background_InitTextures();
void Background_Shutdown();

int32_t Background_Count();
bool Background_Exists(int32_t index);
// "<undefined>" for an empty slot or an index outside the table.
const char* Background_GetName(int32_t index);
int32_t Background_Find(const char* name);
Background* Background_Get(int32_t index);
// The background's size; false when the index names no background.
bool Background_Size(int32_t index, int32_t* width, int32_t* height);

int32_t Background_AddNew();
void Background_AddSlot();
// A local image file, found in the save folder or the game's folder; -1 when
// it is in neither or cannot be decoded. An http or https address gives a new
// empty background at once; its image is downloaded and arrives with event
// 60 (replacing from an address answers false for the same reason).
int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Delete(int32_t index);
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t destination, int32_t source);

// The chunk reader, the table reset and the asset lookup.
void Background_RegisterModule();
