#include "Graphics_API/Graphics_VertexBuffer.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct VertexBufferTable {
    std::vector<VertexBuffer*> entries; // capacity 0, then 32, then doubled
};
VertexBufferTable g_vertexBuffers;

// Vertices per primitive of the list kinds (0 for strips and fans).
int32_t ListStep(int32_t kind)
{
    switch (kind) {
    case PRIM_POINTLIST: return 1;
    case PRIM_LINELIST: return 2;
    case PRIM_TRIANGLELIST: return 3;
    default: return 0;
    }
}

void CopyIntoBatch(int32_t kind, TextureObject* texture, uint32_t formatId, const uint8_t* bytes, int32_t count,
                   uint32_t stride)
{
    void* target = Batch_Reserve(kind, texture, formatId, count);
    std::memcpy(target, bytes, size_t(count) * stride);
}

} // namespace

VertexBuffer::~VertexBuffer()
{
    MemoryManager::Free(data);
    if (deviceNode) {
        deviceNode->Release();
        delete deviceNode;
    }
}

bool VertexBuffer::Reserve(uint32_t bytes)
{
    if (uint64_t(writeOffset) + bytes <= capacity)
        return true;
    const uint64_t grown = uint64_t(capacity) + capacity / 2 + bytes;
    if (grown > 0x7FFFFFFF || grown < uint64_t(writeOffset) + bytes)
        return false;
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Realloc(data, size_t(grown), "Graphics_API/Graphics_VertexBuffer", __LINE__));
    if (!block)
        return false;
    std::memset(block + capacity, 0, size_t(grown - capacity));
    data = block;
    capacity = uint32_t(grown);
    return true;
}

void VertexBuffer::Begin(VertexFormatRef writing)
{
    writeOffset = elementsWritten = writtenMask = vertexCount = 0;
    spare = 0;
    elementsPerVertex = writing->ElementCount();
    writingFormat = std::move(writing);
}

VertexWrite VertexBuffer::WriteChecked(uint32_t usage, uint32_t type, const void* value)
{
    const VertexFormat& f = *writingFormat;
    if (writtenMask == 0 && !Reserve(f.stride))
        return VertexWrite::NotInFormat;
    bool matched = false;
    for (const VertexFormatElement& element : f.elements) {
        if (element.type != type || (usage != 0 && element.usage != usage))
            continue;
        matched = true;
        if (writtenMask & element.bit)
            continue;
        std::memcpy(data + writeOffset + element.offset, value, VertexFormat_TypeSize(type));
        writtenMask |= element.bit;
        if (writtenMask == f.elementMask) {
            writtenMask = 0;
            ++vertexCount;
            writeOffset += f.stride;
        }
        return VertexWrite::Written;
    }
    return matched ? VertexWrite::AlreadyWritten : VertexWrite::NotInFormat;
}

void VertexBuffer::WriteUnchecked(const void* value, uint32_t size)
{
    if (!Reserve(size))
        return;
    std::memcpy(data + writeOffset, value, size);
    writeOffset += size;
    if (++elementsWritten >= elementsPerVertex) {
        elementsWritten = 0;
        ++vertexCount;
    }
}

uint32_t VertexBuffer::DrawableVertices() const
{
    if (!format || format->stride == 0)
        return 0;
    return frozen ? vertexCount : std::min(vertexCount, writeOffset / format->stride);
}

int32_t VertexBuffer_Create(uint32_t size)
{
    auto& entries = g_vertexBuffers.entries;
    auto* buffer = new VertexBuffer;
    buffer->data = static_cast<uint8_t*>(MemoryManager::Alloc(size, "Graphics_API/Graphics_VertexBuffer", __LINE__, true));
    if (!buffer->data && size > 0) {
        delete buffer;
        return -1;
    }
    buffer->capacity = size;
    auto empty = std::find(entries.begin(), entries.end(), nullptr);
    if (empty == entries.end()) {
        const size_t used = entries.size();
        entries.resize(used == 0 ? 32 : used * 2, nullptr);
        empty = entries.begin() + std::ptrdiff_t(used);
    }
    *empty = buffer;
    return int32_t(empty - entries.begin());
}

int32_t VertexBuffer_CreateFromBytes(const uint8_t* bytes, uint32_t length, uint32_t capacity, VertexFormatRef format,
                                     uint32_t vertices)
{
    const int32_t index = VertexBuffer_Create(std::max(capacity, length));
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer)
        return -1;
    if (length > 0)
        std::memcpy(buffer->data, bytes, length);
    buffer->writeOffset = length;
    buffer->vertexCount = vertices;
    buffer->elementsPerVertex = format->ElementCount();
    buffer->format = std::move(format);
    return index;
}

VertexBuffer* VertexBuffer_Get(int32_t index)
{
    const auto& entries = g_vertexBuffers.entries;
    return index >= 0 && size_t(index) < entries.size() ? entries[size_t(index)] : nullptr;
}

bool VertexBuffer_Freeze(VertexBuffer* buffer)
{
    if (!buffer || buffer->frozen || !buffer->format)
        return false;
    const VertexFormat& format = *buffer->format;
    const uint32_t vertices = buffer->DrawableVertices();
    auto* node = new VertexBufferNode;
    if (!node->Create(uint32_t(format.id), format.stride, int32_t(std::max(vertices, 1u)), 0)) {
        node->Release();
        delete node;
        return false;
    }
    node->Upload(buffer->data, int32_t(uint64_t(vertices) * format.stride));
    buffer->vertexCount = vertices;
    buffer->deviceNode = node;
    buffer->frozen = true;
    MemoryManager::Free(buffer->data);
    buffer->data = nullptr;
    return true;
}

void VertexBuffer_Submit(VertexBuffer* buffer, int32_t kind, int64_t textureValue)
{
    if (!buffer || !buffer->format)
        return;
    TextureObject* texture = textureValue == -1 ? nullptr : Texture_Get(Texture_SlotOfValue(textureValue));
    const VertexFormat& format = *buffer->format;
    const int32_t count = int32_t(buffer->DrawableVertices());
    if (buffer->frozen) {
        VertexBufferNode_Draw(kind, count, texture, buffer->deviceNode, &format);
        return;
    }
    // The batch names a format by its id: a format deleted since (or whose id
    // now names another) cannot be drawn from memory.
    if (count == 0 || VertexFormat_Get(format.id) != &format)
        return;
    const uint32_t stride = format.stride;
    if (uint64_t(stride) * uint32_t(count) < uint64_t(Batch_MaxBytes) && count < Batch_MaxVertices) {
        CopyIntoBatch(kind, texture, uint32_t(format.id), buffer->data, count, stride);
        return;
    }
    const int32_t step = ListStep(kind);
    if (step == 0)
        return;
    const int32_t perChunk = step * (std::min<int32_t>(int32_t(Batch_MaxBytes / stride), Batch_MaxVertices) / step);
    for (int32_t done = 0; done < count && perChunk > 0; done += perChunk)
        CopyIntoBatch(kind, texture, uint32_t(format.id), buffer->data + size_t(done) * stride,
                      std::min(perChunk, count - done), stride);
}

void VertexBuffer_Free(int32_t index)
{
    if (VertexBuffer* buffer = VertexBuffer_Get(index)) {
        delete buffer;
        g_vertexBuffers.entries[size_t(index)] = nullptr;
    }
}

void VertexBuffer_ReleaseDeviceBuffers()
{
    for (VertexBuffer* buffer : g_vertexBuffers.entries)
        if (buffer && buffer->deviceNode) {
            buffer->deviceNode->Release();
            delete buffer->deviceNode;
            buffer->deviceNode = nullptr;
        }
}

void VertexBuffer_FreeAll()
{
    for (VertexBuffer*& buffer : g_vertexBuffers.entries) {
        delete buffer;
        buffer = nullptr;
    }
    std::vector<VertexBuffer*>().swap(g_vertexBuffers.entries);
}

int32_t VertexBuffer_TableCapacity()
{
    return int32_t(g_vertexBuffers.entries.size());
}
