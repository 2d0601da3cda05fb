// The table of binary buffers that scripts and the engine name by index: a
// free entry is null, the lowest free index is taken first, and an index
// stays with its buffer until the buffer is deleted.
#pragma once

#include "Code/RValue.h"

#include <cstdint>
#include <memory>
#include <vector>

class IBuffer;

struct BufferTable {
    std::vector<std::unique_ptr<IBuffer>> entries;
};
extern BufferTable g_bufferTable;

// A new buffer of `size` bytes (kind 3 a fast buffer, kinds 0, 1, 2 and 4
// standard ones); its index. Any other kind raises the fatal unknown-kind
// error and leaves the index it took free.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A fixed buffer of alignment 1 over existing bytes (freed with the buffer
// when `owns` is set); its index.
int32_t Buffer_CreateFromData(uint8_t* bytes, int32_t size, bool owns);
// Puts a buffer made elsewhere (a load, a decode) at the lowest free index.
int32_t Buffer_Add(IBuffer* buffer);
// The buffer at an index, or null (outside the table or a free entry);
// inline, as every buffer built-in starts with it.
inline IBuffer* Buffer_ByIndex(int32_t index)
{
    const auto& entries = g_bufferTable.entries;
    return static_cast<uint32_t>(index) < entries.size() ? entries[static_cast<size_t>(index)].get() : nullptr;
}
// Destroys the buffer at a valid index and frees the index; the in-use count
// is not looked at.
void Buffer_Delete(int32_t index);
// IBuffer::Write on the buffer at an index; -1 after reporting "Illegal
// Buffer Index" for a bad one.
int32_t Buffer_WriteByIndex(int32_t index, int32_t type, RValue* value);
// The table's length (free entries included).
int32_t Buffer_TableLength();
// Every buffer destroyed (end of a run).
void Buffer_FreeAll();
