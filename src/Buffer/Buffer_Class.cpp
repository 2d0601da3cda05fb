/*
 * Implements typed and raw access to a block of bytes that grows, wraps round or keeps its size,
 * plus a fast variant for unsigned bytes. Typed Write and Read first align m_Position, then move
 * one datum; WriteBytes and ReadBytes move raw bytes without alignment, and Peek and Poke leave
 * the position alone. Growth goes through Resize, which replaces the block, so a pointer into
 * m_pData does not survive it. The string, int32 and real helpers wrap Write and Read and share
 * the one m_Scratch value.
 */
#include "Buffer/Buffer_Class.h"

#include "Buffer/Buffer_Internal.h"

#include "Code/Code_Function.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kBufferSource = "Files/Buffer/Buffer_Class";

// Gives the smallest power of two that is at least the request, kept between 1 and 1024: 5 gives
// 8, 0 or a negative value gives 1, and 3000 gives 1024.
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
    // For a block at 0x1003 and alignment 16, rounding up gives 0x1010, so the data starts 13
    // bytes in. The skip is at most alignment - 1 bytes, which the extra room covers.
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    return block + ((start + static_cast<uintptr_t>(alignment) - 1) / alignment * alignment - start);
}

// The bytes of a number datum, built from the value as the argument getters
// convert it. Returns the width, 0 for an unsupported type.
int32_t BuildNumber(int32_t type, RValue* value, uint8_t out[8])
{
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: {
        // Signed and unsigned types share this path because only the low byte is kept: 300 is
        // stored as 44 and -1 as 255.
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

} // namespace

bool Buffer_MakeDatum(int32_t type, RValue* value, BufferDatum* datum)
{
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const char* text = GetArgString(value, 0);
        if (text == nullptr) return false;
        // A string carries its terminator, a text does not: "abc" is 4 bytes as BUFFER_STRING and
        // 3 as BUFFER_TEXT. The bytes stay in the value's own string, which must outlive the
        // datum.
        const size_t length = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
        if (length > INT32_MAX) return false;
        datum->bytes = reinterpret_cast<const uint8_t*>(text);
        datum->width = static_cast<int32_t>(length);
        return true;
    }
    // A number's bytes live inside the datum itself, so a copied BufferDatum would still point
    // into the original.
    datum->bytes = datum->number;
    datum->width = BuildNumber(type, value, datum->number);
    return datum->width > 0;
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment)
    : m_pBlock(nullptr), m_BlockSize(0), m_pData(nullptr), m_Size(std::clamp(size, 0, BUFFER_MAX_SIZE)),
      m_Alignment(RoundAlignment(alignment)), m_Kind(kind), m_Position(0), m_UsedSize(m_Size), m_WrapPhase(0),
      m_InUse(0), m_OwnsBlock(1)
{
    ValueMakeReal(m_Scratch, 0.0);
    m_BlockSize = m_Size + m_Alignment;
    m_pBlock = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(m_BlockSize), kBufferSource, __LINE__, true));
    m_pData = AlignedStart(m_pBlock, m_Alignment);
}

// Takes bytes that already exist. The data starts at the pointer as given, not at an aligned
// address, and `owns` decides whether the destructor or Resize frees them.
IBuffer::IBuffer(uint8_t* bytes, int32_t size, int32_t kind, int32_t alignment, bool owns)
    : m_pBlock(bytes), m_BlockSize(std::max(size, 0)), m_pData(bytes), m_Size(std::max(size, 0)),
      m_Alignment(RoundAlignment(alignment)), m_Kind(kind), m_Position(0), m_UsedSize(m_Size), m_WrapPhase(0),
      m_InUse(0), m_OwnsBlock(owns ? 1 : 0)
{
    ValueMakeReal(m_Scratch, 0.0);
}

// An empty growing buffer has no block yet; the first write that needs room gets one from Resize.
IBuffer::IBuffer()
    : m_pBlock(nullptr), m_BlockSize(0), m_pData(nullptr), m_Size(0), m_Alignment(1), m_Kind(BUFFER_GROW),
      m_Position(0), m_UsedSize(0), m_WrapPhase(0), m_InUse(0), m_OwnsBlock(1)
{
    ValueMakeReal(m_Scratch, 0.0);
}

IBuffer::~IBuffer()
{
    ValueFree(m_Scratch);
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
}

// m_WrapPhase is where the current round of a wrapping buffer began, modulo the alignment, so
// alignment follows the whole stream and not the place in the buffer. With size 6, alignment 4 and
// phase 0, position 5 rounds up to 8, which becomes phase 2 and position 2.
void IBuffer::AlignPosition()
{
    const int64_t stream = static_cast<int64_t>(m_Position) + m_WrapPhase;
    const int64_t aligned = (stream + m_Alignment - 1) / m_Alignment * m_Alignment - m_WrapPhase;
    m_Position = static_cast<int32_t>(std::min<int64_t>(aligned, INT32_MAX));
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
        // Going straight to 0 fits because callers advance by 1, so the position lands exactly on
        // the size; a larger step would lose its remainder.
        m_Position = 0;
        m_WrapPhase = (m_WrapPhase + m_Size) % m_Alignment;
    }
}

int32_t IBuffer::Write(int32_t type, RValue* value)
{
    // Alignment comes before the checks, so even a refused write may have moved the position.
    AlignPosition();
    if (m_Position >= m_Size && m_Kind != BUFFER_GROW) return BUFFER_NO_ROOM;
    BufferDatum datum;
    if (!Buffer_MakeDatum(type, value, &datum)) return BUFFER_UNSUPPORTED;
    const int64_t end = static_cast<int64_t>(m_Position) + datum.width;
    if (end > m_Size) {
        if (m_Kind == BUFFER_GROW) {
            // Doubling from at least one byte, so a buffer emptied to size 0 grows too.
            int64_t size = std::max(m_Size, 1);
            while (size < end) size *= 2;
            // With size 10 and an end of 16 the buffer doubles to 20. When doubling overshoots the
            // limit, the exact end is tried before the write is refused.
            if (size > BUFFER_MAX_SIZE) size = end;
            if (size > BUFFER_MAX_SIZE) return BUFFER_NO_ROOM;
            Resize(static_cast<int32_t>(size));
        } else if (m_Kind != BUFFER_WRAP) {
            return BUFFER_NO_ROOM;
        }
    }
    if (m_Kind == BUFFER_WRAP) {
        // Going byte by byte lets a datum cross the end: with size 6, four bytes from position 4
        // land at 4, 5, 0 and 1.
        for (int32_t i = 0; i < datum.width; ++i) {
            m_pData[m_Position] = datum.bytes[i];
            AdvanceWrapped(1);
        }
    } else {
        std::memcpy(m_pData + m_Position, datum.bytes, static_cast<size_t>(datum.width));
        m_Position += datum.width;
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
        // The scan stops at a terminator or at the used size, so unterminated text still ends
        // there. The max keeps the limit from falling below the position, which would turn the
        // length into a huge size_t.
        const int32_t limit = std::max(m_UsedSize, m_Position);
        const char* start = reinterpret_cast<const char*>(m_pData + m_Position);
        const int32_t length = static_cast<int32_t>(StringLengthBounded(start, static_cast<size_t>(limit - m_Position)));
        char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, kBufferSource, __LINE__, false));
        std::memcpy(text, start, static_cast<size_t>(length));
        text[length] = '\0';
        ValueFree(*result);
        result->kind = VALUE_STRING;
        result->pString = StringRecordTake(text);
        // The terminator is stepped over as well: "abc" read at position 4 leaves the position at
        // 8.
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
    Buffer_ConvertDatum(type, datum, result);
    return BUFFER_OK;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case 0:
        // The position may end up past the end here. A later write then enlarges a growing buffer,
        // is folded back in a wrapping one and is refused by the rest.
        m_Position = std::max(offset, 0);
        m_WrapPhase = 0;
        break;
    case 1: {
        const int64_t position = static_cast<int64_t>(m_Position) + offset;
        if (m_Kind == BUFFER_WRAP && m_Size > 0) {
            // Whole rounds at once: each round back or forward moves the phase by the size.
            const int64_t rounds = position >= 0 ? position / m_Size : -((-position + m_Size - 1) / m_Size);
            // With size 10 and alignment 4, moving -5 from position 3 gives -2, which is one round
            // back: position 8 and, from phase 0, phase 2. Both factors are reduced first to keep
            // the product small, and the alignment is added below because % can give a negative
            // result.
            const int64_t phase = (static_cast<int64_t>(m_WrapPhase) + rounds % m_Alignment * (m_Size % m_Alignment)) % m_Alignment;
            m_WrapPhase = static_cast<int32_t>((phase + m_Alignment) % m_Alignment);
            m_Position = static_cast<int32_t>(position - rounds * m_Size);
        } else {
            m_Position = static_cast<int32_t>(std::clamp<int64_t>(position, 0, INT32_MAX));
        }
        break;
    }
    case 2:
        // The offset counts back from the end: 0 is the end itself, 3 the third-last byte, and
        // anything beyond the size gives position 0.
        m_Position = m_Size - std::min(std::max(offset, 0), m_Size);
        m_WrapPhase = 0;
        break;
    default: break;
    }
    return m_Position;
}

namespace {

// An offset within [0, size) for a wrap buffer (size > 0).
int32_t WrapOffset(int64_t offset, int32_t size)
{
    const int64_t reduced = offset % size;
    return static_cast<int32_t>(reduced < 0 ? reduced + size : reduced);
}

} // namespace

void IBuffer::Peek(int32_t offset, int32_t type, RValue* result)
{
    ValueSetReal(*result, 0.0);
    const int32_t width = Buffer_SizeOfType(type);
    if (offset < 0 || width == 0 || type == BUFFER_F16 || m_Size <= 0) return;
    uint8_t datum[8];
    if (m_Kind == BUFFER_WRAP) {
        offset = WrapOffset(offset, m_Size);
        for (int32_t i = 0; i < width; ++i) datum[i] = m_pData[(offset + i) % m_Size];
    } else {
        // Written as a subtraction because offset + width could overflow for an offset near
        // INT32_MAX.
        if (offset > m_Size - width) return;
        std::memcpy(datum, m_pData + offset, static_cast<size_t>(width));
    }
    Buffer_ConvertDatum(type, datum, result);
}

void IBuffer::Poke(int32_t offset, int32_t type, RValue* value)
{
    if (offset < 0 || type < BUFFER_U8 || type > BUFFER_TEXT || m_Size <= 0) return;
    BufferDatum datum;
    if (!Buffer_MakeDatum(type, value, &datum)) return;
    if (m_Kind == BUFFER_WRAP) {
        offset = WrapOffset(offset, m_Size);
        // The sum is taken in 64 bits because a string datum can be far longer than the buffer;
        // its later bytes then overwrite its earlier ones.
        for (int32_t i = 0; i < datum.width; ++i) m_pData[(static_cast<int64_t>(offset) + i) % m_Size] = datum.bytes[i];
    } else {
        if (offset > m_Size - datum.width) return;
        std::memcpy(m_pData + offset, datum.bytes, static_cast<size_t>(datum.width));
    }
    UpdateUsedSize(static_cast<int64_t>(offset) + datum.width);
}

void IBuffer::Resize(int32_t newSize)
{
    // A size out of range is ignored, and the caller gets no sign of it.
    if (newSize < 0 || newSize > BUFFER_MAX_SIZE) return;
    const int32_t blockSize = newSize + m_Alignment;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(blockSize), kBufferSource, __LINE__, false));
    uint8_t* data = AlignedStart(block, m_Alignment);
    // The kept bytes are copied and only the rest is zeroed.
    const int32_t kept = m_pData != nullptr ? std::min(m_Size, newSize) : 0;
    if (kept > 0) std::memcpy(data, m_pData, static_cast<size_t>(kept));
    std::memset(data + kept, 0, static_cast<size_t>(newSize - kept));
    // Bytes the buffer does not own are left to their owner; from here on it owns the new block.
    // The free has to follow the copy above.
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = block;
    m_BlockSize = blockSize;
    m_pData = data;
    m_OwnsBlock = 1;
    m_Size = newSize;
    // A position in the cut-off part goes back to the start. WriteBytes asks for at least one byte
    // more than the position, so it keeps its place.
    if (m_Position >= newSize) {
        m_Position = 0;
        m_WrapPhase = 0;
    }
    UpdateUsedSize(m_Position);
}

namespace {

// The byte count of a raw access, 0 when there is nothing to move or the
// product does not fit the engine's sizes.
int32_t RawCount(const void* bytes, int32_t count, int32_t itemSize)
{
    // The 64-bit product lets 70000 items of 70000 bytes be refused instead of wrapping to a wrong
    // count.
    const int64_t total = static_cast<int64_t>(count) * itemSize;
    return bytes == nullptr || total <= 0 || total > BUFFER_MAX_SIZE ? 0 : static_cast<int32_t>(total);
}

} // namespace

// The callers check that m_Size is positive, since the position is reduced modulo it. With size
// 10, position 7 and 15 bytes, the pieces are 3, 10 and 2 bytes and the position ends at 2.
void IBuffer::TransferWrapped(uint8_t* outside, int32_t count, bool intoBuffer)
{
    m_Position = WrapOffset(m_Position, m_Size);
    for (int32_t done = 0; done < count;) {
        const int32_t piece = std::min(count - done, m_Size - m_Position);
        if (intoBuffer) {
            std::memcpy(m_pData + m_Position, outside + done, static_cast<size_t>(piece));
            UpdateUsedSize(static_cast<int64_t>(m_Position) + piece);
        } else {
            std::memcpy(outside + done, m_pData + m_Position, static_cast<size_t>(piece));
        }
        done += piece;
        m_Position = (m_Position + piece) % m_Size;
    }
}

int32_t IBuffer::WriteBytes(const void* bytes, int32_t count, int32_t itemSize)
{
    int32_t n = RawCount(bytes, count, itemSize);
    if (n == 0) return 0;
    if (m_Kind == BUFFER_WRAP) {
        if (m_Size <= 0) return 0;
        TransferWrapped(static_cast<uint8_t*>(const_cast<void*>(bytes)), n, true);
        return n;
    }
    m_Position = std::max(m_Position, 0);
    if (m_Kind == BUFFER_GROW) {
        if (static_cast<int64_t>(m_Position) + n > BUFFER_MAX_SIZE) return 0;
        // Grows to the exact end, without the doubling that Write uses. If the position lay past
        // the old end, Resize zeroes the gap.
        if (m_Position + n > m_Size) Resize(m_Position + n);
    } else {
        if (m_Position >= m_Size) return 0;
        // A buffer that cannot grow takes what fits and returns that count: 5 bytes at position 8
        // of 10 store 2.
        n = std::min(n, m_Size - m_Position);
    }
    std::memcpy(m_pData + m_Position, bytes, static_cast<size_t>(n));
    m_Position += n;
    UpdateUsedSize(m_Position);
    return n;
}

int32_t IBuffer::ReadBytes(void* destination, int32_t count, int32_t itemSize)
{
    int32_t n = RawCount(destination, count, itemSize);
    if (n == 0) return 0;
    if (m_Kind == BUFFER_WRAP) {
        if (m_Size <= 0) return 0;
        TransferWrapped(static_cast<uint8_t*>(destination), n, false);
        return n;
    }
    m_Position = std::max(m_Position, 0);
    if (m_Position >= m_Size) return 0;
    n = std::min(n, m_Size - m_Position);
    std::memcpy(destination, m_pData + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int32_t IBuffer::WriteString(const char* text)
{
    // A null text is written as a string holding the single byte 4, so it differs from an empty
    // one.
    ValueSetString(m_Scratch, text ? text : "\x04");
    const int32_t result = Write(BUFFER_STRING, &m_Scratch);
    ValueFree(m_Scratch);
    return result;
}

char* IBuffer::ReadString()
{
    char* copy = nullptr;
    // The text is duplicated because the scratch value holding it is freed before the return. Null
    // means that nothing was read.
    if (Read(BUFFER_STRING, &m_Scratch) == BUFFER_OK) copy = StringDuplicate(ValueStringText(m_Scratch));
    ValueFree(m_Scratch);
    return copy;
}

void IBuffer::WriteInt32(int32_t n)
{
    ValueMakeInt32(m_Scratch, n);
    Write(BUFFER_S32, &m_Scratch);
}

bool IBuffer::ReadInt32(int32_t* n)
{
    // The flag tells a stored 0 from a failed read, which also gives 0.
    const bool ok = Read(BUFFER_S32, &m_Scratch) == BUFFER_OK;
    *n = ok ? static_cast<int32_t>(static_cast<int64_t>(m_Scratch.val)) : 0;
    ValueFree(m_Scratch);
    return ok;
}

void IBuffer::WriteReal(double d)
{
    ValueMakeReal(m_Scratch, d);
    Write(BUFFER_F64, &m_Scratch);
}

bool IBuffer::ReadReal(double* d)
{
    const bool ok = Read(BUFFER_F64, &m_Scratch) == BUFFER_OK;
    *d = ok ? m_Scratch.val : 0.0;
    ValueFree(m_Scratch);
    return ok;
}

// ---------------------------------------------------------------------------
// Fast buffers: unsigned bytes at the position, no alignment.

int32_t Buffer_Fast::Write(int32_t type, RValue* value)
{
    if (type != BUFFER_U8) return BUFFER_FAST_TYPE;
    // A fast buffer neither grows nor wraps, so a write at the end is refused and the position
    // stays.
    if (m_Position >= m_Size) return BUFFER_NO_ROOM;
    m_pData[m_Position++] = static_cast<uint8_t>(GetArgInt32(value, 0));
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* result)
{
    ValueSetReal(*result, 0.0);
    if (type != BUFFER_U8) return BUFFER_FAST_TYPE;
    // Unlike IBuffer::Read, the end shows only in the return code; the result stays 0 and is not
    // set to -3.
    if (m_Position >= m_Size) return BUFFER_NO_ROOM;
    ValueSetReal(*result, m_pData[m_Position++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* result)
{
    ValueSetReal(*result, 0.0);
    if (type == BUFFER_U8 && offset >= 0 && offset < m_Size) ValueSetReal(*result, m_pData[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, RValue* value)
{
    // Another type or an offset outside the buffer is ignored, and a value is cut to its low byte.
    if (type == BUFFER_U8 && offset >= 0 && offset < m_Size) m_pData[offset] = static_cast<uint8_t>(GetArgInt32(value, 0));
}
