// Who reads what: the chunk readers by tag, the resource-table resets run
// before the chunks are read, and the built-in routine groups registered by
// the pre-scan. Modules fill these from their Init (see Runner_Modules.cpp);
// the registries are emptied at the start of every pass.
#pragma once


#include <cstdint>

// A chunk reader: the payload, its length and the whole data block. Readers
// check every offset through Support_DataFile.h; a damaged payload is reported
// with DataFile_Damaged. The answer is not used by the dispatcher.
using ChunkReaderRoutine = bool (*)(uint8_t* payload, uint32_t length, uint8_t* block);

// Registers (or replaces) the reader of a 4-character tag.
void DataFile_RegisterChunkReader(const char* tag, ChunkReaderRoutine reader);
// The reader of a tag. `known` tells whether the tag is one the data file may
// hold; a known tag may still have no reader (its module is not in this build).
ChunkReaderRoutine DataFile_FindChunkReader(const char* tag, bool& known);

// The resource tables reset by "initialise everything!", in this order.
enum class TableReset : int {
    Sounds,
    Sprites,
    Backgrounds,
    Paths,
    Scripts,
    Fonts,
    Timelines,
    Objects,
    Rooms,
    CamerasAndRoomDrawing, // only for major version 2 and above
    Count
};
void DataFile_RegisterTableReset(TableReset which, void (*reset)());
void DataFile_RunTableReset(TableReset which);

// The built-in routine groups in registration order; the order fixes every
// built-in's table index. A group may have several registrars, run in the
// order they were added.
enum class BuiltinGroup : int {
    HighScore, Game, Math, Graphic, Action, File, Resource, Interaction, ThreeD, Particle, Misc,
    DS, Sound, Physics, Gamepad, Buffers, Networking, Shaders, Kiwa, Count
};
const char* BuiltinGroup_Label(BuiltinGroup group);
void Runner_RegisterBuiltinGroup(BuiltinGroup group, void (*registrar)());
void Runner_RunBuiltinGroup(BuiltinGroup group);

// Empties every registry (start of a pass, tests).
void Runner_ClearRegistries();
