// Buffer-backed file handles: opening loads the whole file into a grow
// buffer, reads and writes work on the buffer, and closing a handle that
// writes saves the buffer back through the save-area rule. The file on disk
// changes only at that close.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

struct BufferFile {
    IBuffer* buffer = nullptr; // grow, alignment 1, owned
    bool text = false;         // the mode letters held "t"
    std::string writeBack;     // the path written at close ("" for none)
    bool writes = false;
};

// Mode letters: "r" reads, "w" writes (empty), "a" reads and appends, "+"
// writes, "t" text (a UTF-8 byte-order mark is stepped over), "b" nothing.
// The file is read from the game folder, else the save area. Null when a
// reading mode finds no file.
BufferFile* BufferFile_Open(const std::string& path, const char* mode);
// A handle over the text's bytes that reads and never writes back.
BufferFile* BufferFile_FromText(const char* text);
// Writes back when the handle writes, then frees it.
void BufferFile_Close(BufferFile* file);
int32_t BufferFile_Tell(BufferFile* file);
int32_t BufferFile_Seek(BufferFile* file, int32_t offset, int32_t base);
int32_t BufferFile_Size(BufferFile* file);
bool BufferFile_AtEnd(BufferFile* file);
// At the end, or before a CR or LF.
bool BufferFile_AtLineEnd(BufferFile* file);
// The next byte; at the end the position still moves on and 0xFF marks it.
int32_t BufferFile_ReadByte(BufferFile* file);
// The next number after white space, in the usual decimal form; 0 (and the
// position before the first non-blank byte) when none is there.
double BufferFile_ReadReal(BufferFile* file);
int32_t BufferFile_ReadBytes(void* destination, int32_t size, int32_t count, BufferFile* file);
// The text with every LF not preceded by CR written as CR LF; bytes written.
int32_t BufferFile_WriteText(BufferFile* file, const char* text);
int32_t BufferFile_WriteBytes(const void* source, int32_t size, int32_t count, BufferFile* file);
