// The sprite table: the sprites of the data file's "SPRT" chunk, then the
// sprites added at run time, each slot with a name; slots are only appended
// and a deleted sprite leaves an empty slot. Main thread only.
#pragma once

#include "Sprite/Sprite_Class.h"

#include <cstdint>

int32_t Sprite_Count();
bool Sprite_IsValid(int32_t number);
CSprite* Sprite_ByIndex(int32_t number);
// "<undefined>" when the number names no sprite.
const char* Sprite_GetName(int32_t number);
int32_t Sprite_Find(const char* name);

// The "SPRT" reader; false (the data file marked damaged) for a record that
// does not fit.
bool Sprite_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);

// Run-time sprites. Flags: precise, transparent, smooth, preload. An http or
// https name gives a new sprite without frames at once; its image is
// downloaded and arrives with event 60 (replacing from an address answers
// false for the same reason).
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin);
bool Sprite_Replace(int32_t number, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin);
int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xorigin,
                        int32_t yorigin);
bool Sprite_ReplaceAlpha(int32_t number, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xorigin, int32_t yorigin);
int32_t Sprite_AddNew();
int32_t Sprite_Duplicate(int32_t number);
bool Sprite_Assign(int32_t destination, int32_t source);
bool Sprite_Delete(int32_t number);

// Graphics start: textures and entries of the sprites with own images.
void Sprite_InitTextures();
// Before the data file's chunks are read: every sprite and name gone.
void Sprite_Reset();
// Shutdown.
void Sprite_FreeAll();
void Sprite_DeleteAll();

// The chunk reader, the table reset and the sprite services of instances and
// built-in variables.
void Sprite_RegisterModule();

// The sprite's playback speed (frames per second of game time); false when
// the index names no sprite.
bool Sprite_GetPlaybackSpeed(int32_t sprite, float* speed);
