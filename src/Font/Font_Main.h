// The font table: the fonts of the data file's "FONT" chunk and those added
// at run time, each slot with a name (an empty slot has neither); the
// chunk's character table for fonts made from sprites; the built-in font
// ("debug"), made on first need from built-in image 15 and used whenever a
// font index names no font; FreeType, started when the table is reset.
// Main thread only.
#pragma once

#include "Font/Font_Class.h"

#include <cstdint>

struct FT_LibraryRec_;

// Before the chunks are read, and at shutdown: FreeType started (once),
// every font and name destroyed.
void Font_Reset();
// The "FONT" reader; false (the data file marked damaged) for a chunk whose
// counts, records, glyphs or character table do not fit it.
bool Font_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// Slots, filled or empty.
int32_t Font_Count();
bool Font_Exists(int32_t index);
// "<undefined>" for an index that names no font.
const char* Font_GetName(int32_t index);
// The first filled slot of that exact name, else -1.
int32_t Font_Find(const char* name);
CFontLW* Font_Get(int32_t index);

// Run-time fonts: the new index (named "__newfont<index>"). A TrueType file
// that cannot be found or opened adds nothing: -1 and a console line.
int32_t Font_AddTrueType(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
// Characters from the chunk's character table, entries first + i.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// A new font in the slot (its name stays); false outside the table, and
// for a TrueType file that cannot be found or opened (the old font stays).
bool Font_ReplaceTrueType(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                          int32_t last);
// Characters first + i directly.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
// False outside the table or on an empty slot.
bool Font_Delete(int32_t index);

// Graphics start and shutdown: every font's own texture made again / freed.
void Font_InitTextures();
void Font_FreeTextures();
// Shutdown: the textures freed, then the table reset and FreeType stopped.
void Font_Shutdown();

// The built-in font, made when it does not exist yet (null when the
// built-in image cannot be made).
CFontLW* Font_CreateDefault();
// Destroys the built-in font and its texture (the text shutdown).
void Font_DestroyDefault();

// The library every TrueType face is opened with; null when FreeType did not start.
FT_LibraryRec_* Font_FreeTypeLibrary();
void Font_CloseFace(FT_FaceRec_* face);

// The chunk reader, the table reset and start-up's texture step.
void Font_RegisterModule();
