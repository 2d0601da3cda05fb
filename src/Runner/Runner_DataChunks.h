// The two passes over the game data: the pre-scan (header, built-in
// registration, code and string positions, variables) and the dispatch of
// every chunk to its reader; and the small chunks read here.
#pragma once

#include "Support/Support_DataFile.h"

#include <cstdint>

// The first pass. False when the file is damaged (DataFile_DamageReason).
bool Data_PreScan(uint8_t* data, uint32_t size);
// The second pass: prints "LoadGameData()" and hands every chunk to its
// reader. False when a tag was unknown or the file is damaged.
bool LoadGameData();
bool GameDataChunks(uint8_t* data, uint32_t size);
// Registers the readers of this module (header, options, code, variables,
// functions, texture pages, textures, language and the chunks read elsewhere).
void DataFile_RegisterOwnReaders();

// Readers of this module.
bool Code_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
bool Variables_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
bool Functions_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
// Starts decoding the chunk's texture images on worker threads (none in
// on-demand mode); Textures_LoadChunk takes them.
void Textures_DecodeAhead(const uint8_t* payload, uint32_t length);
bool Textures_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* block);
bool LanguageTableLoad(uint8_t* payload, uint32_t length, uint8_t* block);

// Walks a reference chain of `count` operand words from `first` (each word at
// offset + 4; the next offset adds the word's low `distanceBits` read as a
// signed number, or the whole word when distanceBits is 32) and writes
// `rewrite(old word)` into each. Refuses (file marked damaged, nothing
// written) a chain that leaves the file or visits a word twice.
bool DataFile_RewriteChain(uint32_t first, uint32_t count, int distanceBits, uint32_t (*rewrite)(uint32_t, int32_t),
                           int32_t id, const char* name);

// Rewrites the instruction words of one code entry of bytecode version 14 and
// below into the current opcode numbering.
void Code_RemapOldOpcodes(uint8_t* code, uint32_t length);
