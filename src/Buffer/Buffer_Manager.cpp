/*
 * Hands out small integer indexes for buffers and owns the buffers behind them. Creation and
 * adoption both take their index from FreeIndex, and the other calls look it up through
 * Buffer_ByIndex. Deleting empties an entry without moving the rest, so the other indexes stay
 * valid.
 */
#include "Buffer/Buffer_Manager.h"

#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"

BufferTable g_bufferTable;

namespace {

constexpr size_t kFirstCapacity = 32;

// Doubles a full table: with 32 entries taken it grows to 64 and returns 32. The index is not
// reserved, so the caller must fill it before asking again.
size_t FreeIndex()
{
    auto& entries = g_bufferTable.entries;
    size_t index = 0;
    while (index < entries.size() && entries[index]) ++index;
    if (index == entries.size()) entries.resize(entries.empty() ? kFirstCapacity : entries.size() * 2);
    return index;
}

} // namespace

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment)
{
    const size_t index = FreeIndex();
    switch (kind) {
    case BUFFER_FAST: g_bufferTable.entries[index] = std::make_unique<Buffer_Fast>(size, kind, alignment); break;
    case BUFFER_FIXED:
    case BUFFER_GROW:
    case BUFFER_WRAP:
    case BUFFER_VBUFFER: g_bufferTable.entries[index] = std::make_unique<Buffer_Standard>(size, kind, alignment); break;
    default:
        Error_Raise("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                    "buffer_vbuffer");
        break;
    }
    return int32_t(index);
}

int32_t Buffer_CreateFromData(uint8_t* bytes, int32_t size, bool owns)
{
    return Buffer_Add(new Buffer_Standard(bytes, size, BUFFER_FIXED, 1, owns));
}

// The table takes ownership; the caller must not delete the buffer.
int32_t Buffer_Add(IBuffer* buffer)
{
    const size_t index = FreeIndex();
    g_bufferTable.entries[index].reset(buffer);
    return int32_t(index);
}

void Buffer_Delete(int32_t index)
{
    if (Buffer_ByIndex(index) != nullptr) g_bufferTable.entries[size_t(index)].reset();
}

int32_t Buffer_WriteByIndex(int32_t index, int32_t type, RValue* value)
{
    IBuffer* buffer = Buffer_ByIndex(index);
    if (buffer == nullptr) {
        Error_ReportRuntime("Illegal Buffer Index", false);
        return -1;
    }
    return buffer->Write(type, value);
}

int32_t Buffer_TableLength()
{
    return int32_t(g_bufferTable.entries.size());
}

// Also drops the table's length to 0, so numbering starts again at index 0.
void Buffer_FreeAll()
{
    g_bufferTable.entries.clear();
}
