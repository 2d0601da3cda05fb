// The table of binary buffers that scripts and the engine name by index: a
// free entry is null, the lowest free index is taken first, and an index
// stays with its buffer until the buffer is deleted.
#pragma once

#include <cstdint>

class IBuffer;

// A new buffer of `size` bytes; its index.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// The buffer at an index, or null (outside the table or a free entry).
IBuffer* Buffer_ByIndex(int32_t index);
// Destroys the buffer at a valid index and frees the index; the in-use count
// is not looked at.
void Buffer_Delete(int32_t index);
// Every buffer destroyed (end of a run).
void Buffer_FreeAll();
