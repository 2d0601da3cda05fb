// The path table: the paths of the data file's "PATH" chunk, then those made
// at run time, each slot with a name; a deleted path leaves an empty slot
// and the others keep their indices. Main thread only.
#pragma once

#include "Path/Path_Class.h"

#include <cstdint>

// Forgets the table (before start-up) / releases every path and name.
void Path_ResetTable();
void Path_FreeAll();
// The "PATH" reader: a slot per record; false (file marked damaged) when a
// record does not fit the chunk.
bool Path_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// The chunk reader, the table reset and the path lookup by name.
void Path_RegisterModule();

int32_t Path_Count();
bool Path_Exists(int32_t index);
PathRecord* Path_Get(int32_t index);
// "<undefined>" when the index names no path.
const char* Path_GetName(int32_t index);
int32_t Path_Find(const char* name);
// A new empty path "__newpath<index>"; its index.
int32_t Path_Add();
// A copy named as a new path; -1 when the index names no path.
int32_t Path_Duplicate(int32_t index);
// The target becomes a copy of the source (made when missing); false for a
// missing source, a target out of range, or a path assigned to itself.
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
// draw_path: the path drawn as a line strip.
void Path_Draw(int32_t index, float x, float y, bool absolute);
