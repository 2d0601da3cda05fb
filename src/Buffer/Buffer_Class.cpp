#include "Buffer/Buffer_Class.h"

#include "Code/Code_Function.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kBufferSource = "Files/Buffer/Buffer_Class";

int32_t RoundAlignment(int32_t requested)
{
    int32_t alignment = 1;
    while (alignment < requested && alignment < 1024) alignment *= 2;
    return alignment;
}

// The first byte of the block on an `alignment` boundary (the block holds
// `alignment` bytes more than the data needs).
uint8_t* AlignedStart(uint8_t* block, int32_t alignment)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    return block + ((start + static_cast<uintptr_t>(alignment) - 1) / alignment * alignment - start);
}

// The bytes of a non-string datum, built from the value as the argument
// getters convert it. Returns the width, 0 for an unsupported type.
int32_t BuildDatum(int32_t type, RValue* value, uint8_t out[8])
{
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: {
        const uint8_t b = static_cast<uint8_t>(GetArgInt32(value, 0));
        std::memcpy(out, &b, 1);
        return 1;
    }
    case BUFFER_U16:
    case BUFFER_S16: {
        const uint16_t h = static_cast<uint16_t>(GetArgInt32(value, 0));
        std::memcpy(out, &h, 2);
        return 2;
    }
    case BUFFER_U32: {
        const uint32_t w = GetArgUint32(value, 0);
        std::memcpy(out, &w, 4);
        return 4;
    }
    case BUFFER_S32: {
        const int32_t w = GetArgInt32(value, 0);
        std::memcpy(out, &w, 4);
        return 4;
    }
    case BUFFER_F32: {
        const float f = GetArgFloat(value, 0);
        std::memcpy(out, &f, 4);
        return 4;
    }
    case BUFFER_F64: {
        const double d = GetArgReal(value, 0);
        std::memcpy(out, &d, 8);
        return 8;
    }
    case BUFFER_BOOL:
        out[0] = GetArgBool(value, 0) ? 1 : 0;
        return 1;
    case BUFFER_U64: {
        const int64_t q = GetArgInt64(value, 0);
        std::memcpy(out, &q, 8);
        return 8;
    }
    default: return 0;
    }
}

void ConvertDatum(int32_t type, const uint8_t* bytes, RValue* result)
{
    switch (type) {
    case BUFFER_U8: ValueSetReal(*result, bytes[0]); break;
    case BUFFER_S8: ValueSetReal(*result, static_cast<int8_t>(bytes[0])); break;
    case BUFFER_U16: { uint16_t v; std::memcpy(&v, bytes, 2); ValueSetReal(*result, v); break; }
    case BUFFER_S16: { int16_t v; std::memcpy(&v, bytes, 2); ValueSetReal(*result, v); break; }
    case BUFFER_U32: { uint32_t v; std::memcpy(&v, bytes, 4); ValueSetReal(*result, v); break; }
    case BUFFER_S32: { int32_t v; std::memcpy(&v, bytes, 4); ValueSetReal(*result, v); break; }
    case BUFFER_F32: { float v; std::memcpy(&v, bytes, 4); ValueSetReal(*result, v); break; }
    case BUFFER_F64: { double v; std::memcpy(&v, bytes, 8); ValueSetReal(*result, v); break; }
    case BUFFER_BOOL: ValueSetReal(*result, bytes[0]); break;
    case BUFFER_U64: { int64_t v; std::memcpy(&v, bytes, 8); ValueSetInt64(*result, v); break; }
    default: break;
    }
}

} // namespace

int32_t Buffer_SizeOfType(int32_t type)
{
    switch (type) {
    case BUFFER_U8: case BUFFER_S8: case BUFFER_BOOL: return 1;
    case BUFFER_U16: case BUFFER_S16: case BUFFER_F16: return 2;
    case BUFFER_U32: case BUFFER_S32: case BUFFER_F32: return 4;
    case BUFFER_F64: case BUFFER_U64: return 8;
    default: return 0;
    }
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment)
    : m_pBlock(nullptr), m_BlockSize(0), m_pData(nullptr), m_Size(std::max(size, 0)), m_Alignment(RoundAlignment(alignment)),
      m_Kind(kind), m_Position(0), m_UsedSize(std::max(size, 0)), m_WrapPhase(0), m_InUse(0), m_OwnsBlock(1)
{
    ValueMakeReal(m_Scratch, 0.0);
    m_BlockSize = m_Size + m_Alignment;
    m_pBlock = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(m_BlockSize), kBufferSource, __LINE__, true));
    m_pData = AlignedStart(m_pBlock, m_Alignment);
}

IBuffer::~IBuffer()
{
    ValueFree(m_Scratch);
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
}

void IBuffer::AlignPosition()
{
    const int64_t stream = static_cast<int64_t>(m_Position) + m_WrapPhase;
    m_Position = static_cast<int32_t>((stream + m_Alignment - 1) / m_Alignment * m_Alignment - m_WrapPhase);
    if (m_Kind == BUFFER_WRAP && m_Size > 0) {
        while (m_Position >= m_Size) {
            m_WrapPhase = (m_WrapPhase + m_Size) % m_Alignment;
            m_Position -= m_Size;
        }
    }
}

void IBuffer::AdvanceWrapped(int32_t count)
{
    m_Position += count;
    if (m_Kind == BUFFER_WRAP && m_Position >= m_Size) {
        m_Position = 0;
        m_WrapPhase = (m_WrapPhase + m_Size) % m_Alignment;
    }
}

void IBuffer::UpdateUsedSize(int32_t end) { m_UsedSize = std::min(std::max(m_UsedSize, end), m_Size); }

int32_t IBuffer::Write(int32_t type, RValue* value)
{
    AlignPosition();
    if (m_Position >= m_Size && m_Kind != BUFFER_GROW) return BUFFER_NO_ROOM;
    uint8_t datum[8];
    const uint8_t* bytes = datum;
    int32_t width;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const char* text = GetArgString(value, 0);
        if (text == nullptr) return BUFFER_UNSUPPORTED;
        const size_t length = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
        if (length > static_cast<size_t>(INT32_MAX - m_Position)) return BUFFER_NO_ROOM;
        width = static_cast<int32_t>(length);
        bytes = reinterpret_cast<const uint8_t*>(text);
    } else {
        width = BuildDatum(type, value, datum);
        if (width == 0) return BUFFER_UNSUPPORTED;
    }
    const int64_t end = static_cast<int64_t>(m_Position) + width;
    if (end > m_Size) {
        if (m_Kind == BUFFER_GROW) {
            int64_t size = std::max(m_Size, 1);
            while (size < end) size *= 2;
            if (size > INT32_MAX - 1024) return BUFFER_NO_ROOM;
            Resize(static_cast<int32_t>(size));
        } else if (m_Kind != BUFFER_WRAP) {
            return BUFFER_NO_ROOM;
        }
    }
    if (m_Kind == BUFFER_WRAP) {
        for (int32_t i = 0; i < width; ++i) {
            m_pData[m_Position] = bytes[i];
            AdvanceWrapped(1);
        }
    } else {
        std::memcpy(m_pData + m_Position, bytes, static_cast<size_t>(width));
        m_Position += width;
    }
    UpdateUsedSize(m_Position);
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t type, RValue* result)
{
    ValueSetReal(*result, 0.0);
    AlignPosition();
    if (m_Position >= m_Size) {
        ValueSetReal(*result, -3.0);
        return BUFFER_UNSUPPORTED;
    }
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const int32_t limit = std::max(m_UsedSize, m_Position);
        const char* start = reinterpret_cast<const char*>(m_pData + m_Position);
        const int32_t length = static_cast<int32_t>(StringLengthBounded(start, static_cast<size_t>(limit - m_Position)));
        char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, kBufferSource, __LINE__, false));
        std::memcpy(text, start, static_cast<size_t>(length));
        text[length] = '\0';
        ValueFree(*result);
        result->kind = VALUE_STRING;
        result->pString = StringRecordTake(text);
        m_Position += length + 1;
        return BUFFER_OK;
    }
    if (type == BUFFER_F16) {
        m_Position += 2;
        return BUFFER_UNSUPPORTED;
    }
    const int32_t width = Buffer_SizeOfType(type);
    if (width == 0) return BUFFER_UNSUPPORTED;
    if (static_cast<int64_t>(m_Position) + width > m_Size && m_Kind != BUFFER_WRAP) {
        ValueSetReal(*result, -3.0);
        return BUFFER_UNSUPPORTED;
    }
    uint8_t datum[8];
    if (m_Kind == BUFFER_WRAP) {
        for (int32_t i = 0; i < width; ++i) {
            datum[i] = m_pData[m_Position];
            AdvanceWrapped(1);
        }
    } else {
        std::memcpy(datum, m_pData + m_Position, static_cast<size_t>(width));
        m_Position += width;
    }
    ConvertDatum(type, datum, result);
    return BUFFER_OK;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case 0:
        m_Position = std::max(offset, 0);
        m_WrapPhase = 0;
        break;
    case 1:
        m_Position += offset;
        if (m_Kind == BUFFER_WRAP && m_Size > 0) {
            while (m_Position < 0) {
                m_WrapPhase = (m_WrapPhase + m_Alignment - (m_Size % m_Alignment)) % m_Alignment;
                m_Position += m_Size;
            }
            while (m_Position >= m_Size) {
                m_WrapPhase = (m_WrapPhase + m_Size) % m_Alignment;
                m_Position -= m_Size;
            }
        } else if (m_Position < 0) {
            m_Position = 0;
        }
        break;
    case 2:
        m_Position = m_Size - std::min(std::max(offset, 0), m_Size);
        m_WrapPhase = 0;
        break;
    default: break;
    }
    return m_Position;
}

void IBuffer::Resize(int32_t newSize)
{
    newSize = std::max(newSize, 0);
    const int32_t blockSize = newSize + m_Alignment;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(blockSize), kBufferSource, __LINE__, true));
    uint8_t* data = AlignedStart(block, m_Alignment);
    if (m_pData) std::memcpy(data, m_pData, static_cast<size_t>(std::min(m_Size, newSize)));
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = block;
    m_BlockSize = blockSize;
    m_pData = data;
    m_OwnsBlock = 1;
    m_Size = newSize;
    if (m_Position >= newSize) {
        m_Position = 0;
        m_WrapPhase = 0;
    }
    UpdateUsedSize(m_Position);
}

int32_t IBuffer::WriteString(const char* text)
{
    ValueSetString(m_Scratch, text ? text : "\x04");
    const int32_t result = Write(BUFFER_STRING, &m_Scratch);
    ValueFree(m_Scratch);
    return result;
}

char* IBuffer::ReadString()
{
    char* copy = nullptr;
    if (Read(BUFFER_STRING, &m_Scratch) == BUFFER_OK) copy = StringDuplicate(ValueStringText(m_Scratch));
    ValueFree(m_Scratch);
    return copy;
}
