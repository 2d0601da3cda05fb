// Vertex buffers: vertices of a script's own vertex format, written element
// by element between vertex_begin and vertex_end, drawn through the batch or,
// once frozen, straight from a device buffer of their own. Buffers are
// addressed by their index in one table; freed entries are reused first.
// Main thread only.
#pragma once

#include "Graphics_API/Graphics_VertexFormat.h"

#include <cstdint>

struct TextureObject;
class VertexBufferNode;

// What a checked element write did.
enum class VertexWrite { Written, AlreadyWritten, NotInFormat };

class VertexBuffer {
public:
    ~VertexBuffer();
    // Grows the block (by half its capacity plus `bytes`) when the next
    // `bytes` do not fit after the write offset; false when memory ran out.
    bool Reserve(uint32_t bytes);
    // Restarts writing with a format (vertex_begin).
    void Begin(VertexFormatRef writing);
    // Writes one element of the current vertex into the first element of the
    // writing format that matches (usage and type, or type alone when usage
    // is 0) and is not written yet; completes the vertex when all are.
    VertexWrite WriteChecked(uint32_t usage, uint32_t type, const void* value);
    // Appends one element's bytes at the write offset, counting elements
    // into vertices by the format's element count.
    void WriteUnchecked(const void* value, uint32_t size);
    // Vertices whose bytes are all written (never more than the data holds).
    uint32_t DrawableVertices() const;

    uint8_t* data = nullptr; // null once frozen
    uint32_t capacity = 0;
    int32_t spare = 0;
    uint32_t writeOffset = 0;
    uint32_t elementsWritten = 0;
    uint32_t elementsPerVertex = 0;
    uint32_t writtenMask = 0;
    uint32_t vertexCount = 0;
    bool frozen = false;
    VertexFormatRef writingFormat; // between vertex_begin and vertex_end
    VertexFormatRef format;        // fixed by vertex_end or by creation from a binary buffer
    VertexBufferNode* deviceNode = nullptr;
};

// A new buffer with a zero-filled block of `size` bytes; its index, or -1
// when the block could not be allocated.
int32_t VertexBuffer_Create(uint32_t size);
// A new ended buffer of a format holding `length` bytes (its block at least
// `capacity` bytes) and `vertices` vertices; its index, or -1.
int32_t VertexBuffer_CreateFromBytes(const uint8_t* bytes, uint32_t length, uint32_t capacity, VertexFormatRef format,
                                     uint32_t vertices);
// The buffer at an index, or null.
VertexBuffer* VertexBuffer_Get(int32_t index);
// Moves the written vertices into a device buffer of their own and frees the
// block; false (buffer unchanged) when no device buffer could be made.
bool VertexBuffer_Freeze(VertexBuffer* buffer);
// Draws the buffer as primitives of a kind (1..6) with a texture value (slot
// id, texture-page handle or -1): a frozen buffer from its device buffer,
// else copied into the batch, in whole-primitive chunks when too large.
void VertexBuffer_Submit(VertexBuffer* buffer, int32_t kind, int64_t texture);
// Frees the buffer and its device node and empties its entry.
void VertexBuffer_Free(int32_t index);
// Releases the device node of every frozen buffer (graphics shutdown).
void VertexBuffer_ReleaseDeviceBuffers();
// Frees every buffer and the table (runner shutdown).
void VertexBuffer_FreeAll();
int32_t VertexBuffer_TableCapacity();
