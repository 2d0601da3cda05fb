// Binary buffers: blocks of bytes with a position through which typed values
// are written and read (little-endian, aligned to the buffer's alignment),
// peeked and poked at offsets, and region operations (copies, fills, files,
// base64, digests, surface pixels) that leave the position alone.
#pragma once

#include "Code/Code_SerialStream.h"
#include "Code/RValue.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

enum : int32_t {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

enum : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// Result codes of typed access.
enum : int32_t {
    BUFFER_OK = 0,
    BUFFER_UNSUPPORTED = -1,
    BUFFER_NO_ROOM = -2,
    BUFFER_FAST_TYPE = -4,
};

// The largest buffer the engine's 32-bit sizes and offsets allow (with room
// for the alignment padding of its block).
constexpr int32_t BUFFER_MAX_SIZE = INT32_MAX - 1024;

// Width of a datum of the type; 0 for strings, texts and unknown types.
inline int32_t Buffer_SizeOfType(int32_t type)
{
    switch (type) {
    case BUFFER_U8: case BUFFER_S8: case BUFFER_BOOL: return 1;
    case BUFFER_U16: case BUFFER_S16: case BUFFER_F16: return 2;
    case BUFFER_U32: case BUFFER_S32: case BUFFER_F32: return 4;
    case BUFFER_F64: case BUFFER_U64: return 8;
    default: return 0;
    }
}

template <class T>
T Buffer_LoadDatum(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Calls `use` with a zero of the C type that stores a number datum of the
// type (uint8_t for bytes and bools, int64_t for type 12); false, without
// calling it, for type 7 and the types that are not numbers. Always inlined,
// so the inline read path is one switch in its caller.
template <class Use>
[[gnu::always_inline]] inline bool Buffer_WithNumberType(int32_t type, Use&& use)
{
    switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL: use(uint8_t{}); return true;
    case BUFFER_S8: use(int8_t{}); return true;
    case BUFFER_U16: use(uint16_t{}); return true;
    case BUFFER_S16: use(int16_t{}); return true;
    case BUFFER_U32: use(uint32_t{}); return true;
    case BUFFER_S32: use(int32_t{}); return true;
    case BUFFER_F32: use(float{}); return true;
    case BUFFER_F64: use(double{}); return true;
    case BUFFER_U64: use(int64_t{}); return true;
    default: return false;
    }
}

// The value of a datum of type T: an int64 for 64-bit integers, else a real.
template <class T>
void Buffer_SetDatumValue(RValue& result, T datum)
{
    if constexpr (std::is_same_v<T, int64_t>)
        ValueSetInt64(result, datum);
    else
        ValueSetReal(result, static_cast<double>(datum));
}

// The value of a number datum's bytes; the result is left alone for type 7
// and non-number types.
inline void Buffer_ConvertDatum(int32_t type, const uint8_t* bytes, RValue* result)
{
    Buffer_WithNumberType(type, [&](auto zero) {
        Buffer_SetDatumValue(*result, Buffer_LoadDatum<decltype(zero)>(bytes));
    });
}

// The base of the buffer classes; its own operations are those of the
// standard kinds (fixed, grow, wrap, vbuffer). As a serial stream it carries
// the binary form of values at its position.
class IBuffer : public ISerialStream {
public:
    // size bytes (zero-filled), kind as above, alignment rounded up to a power
    // of two (at most 1024).
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    // Over existing bytes (not realigned); the block is freed with the buffer
    // when `owns` is set.
    IBuffer(uint8_t* bytes, int32_t size, int32_t kind, int32_t alignment, bool owns);
    // Size 0, alignment 1, a grow buffer with no block (filled by a load).
    IBuffer();
    ~IBuffer() override;
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Aligns the position and appends one datum converted from the value.
    virtual int32_t Write(int32_t type, RValue* value);
    // Aligns the position and reads one datum into a real (numbers), an int64
    // (type 12) or a string; a read outside the buffer leaves real -3.
    virtual int32_t Read(int32_t type, RValue* result);
    // Base 0 from the start, 1 from the position, 2 back from the end.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // The datum at an offset (real 0 when there is none); the position stays.
    virtual void Peek(int32_t offset, int32_t type, RValue* result);
    // Stores a datum at an offset; the position stays.
    virtual void Poke(int32_t offset, int32_t type, RValue* value);

    // Region operations: a size below 0 means the whole buffer; none of them
    // moves the position.
    // The region written as the whole file (through the save-area rule).
    virtual bool Save(const char* name, int32_t offset, int32_t size);
    // The file (save folder first, then the game folder) put in at an offset.
    virtual bool Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destinationOffset);
    virtual void Base64Encode(RValue* result, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t destinationOffset, int32_t size);
    // Lowercase hexadecimal digests of the region.
    virtual void MD5(RValue* result, int32_t offset, int32_t size);
    virtual void SHA1(RValue* result, int32_t offset, int32_t size);
    // Keeps the first bytes and zero-fills the rest; sizes below 0 or too
    // large for the engine's 32-bit sizes are ignored.
    virtual void Resize(int32_t newSize);
    virtual void Copy(int32_t offset, int32_t size, IBuffer* destination, int32_t destinationOffset);
    // The datum repeated over the region; `stride` > 0 gives each element
    // that many bytes, else elements follow the alignment, and the bytes
    // between them are zeroed when `zeroGaps` is set.
    virtual void Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t stride, bool zeroGaps);
    // The surface's pixels (blue, green, red, alpha) into rows from the offset,
    // `rowGap` bytes between rows; nothing when the buffer is too small.
    virtual void GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap);
    // Packed rows from the offset into the surface.
    virtual void SetSurface(int32_t surface, int32_t offset, int32_t rowGap);

    // The common typed accesses of the built-ins, inline: a number type at
    // the aligned position, wholly inside a fixed, grow or vbuffer buffer,
    // written from a real. Each gives exactly what Write and Read give, and
    // false (with nothing changed) leaves every other case to them.
    bool TryWriteNumber(int32_t type, const RValue& value);
    bool TryReadNumber(int32_t type, RValue& result);

    // Raw bytes at the position, without alignment; the count moved.
    int32_t WriteBytes(const void* bytes, int32_t count, int32_t itemSize);
    int32_t ReadBytes(void* destination, int32_t count, int32_t itemSize);
    // Type 11 write of a text; a null text is written as the one-character text "\x04".
    int32_t WriteString(const char* text) override;
    // A new memory-manager copy of the next type-11 text (the caller frees it), or null.
    char* ReadString() override;
    // Types 6 and 9 at the position.
    void WriteInt32(int32_t n) override;
    bool ReadInt32(int32_t* n) override;
    void WriteReal(double d) override;
    bool ReadReal(double* d) override;
    int64_t UnreadBytes() const override { return static_cast<int64_t>(m_UsedSize) - m_Position; }
    int32_t ReadOffset() const override { return m_Position; }
    int32_t GetUsedSize() const { return m_UsedSize; }
    // The used size extended to `end`, and kept within the buffer.
    void UpdateUsedSize(int64_t end)
    {
        const int64_t used = end > m_UsedSize ? end : m_UsedSize;
        m_UsedSize = static_cast<int32_t>(used < m_Size ? used : m_Size);
    }

    uint8_t* m_pBlock;
    int32_t m_BlockSize;
    uint8_t* m_pData;
    int32_t m_Size;
    int32_t m_Alignment;
    int32_t m_Kind;
    int32_t m_Position;
    int32_t m_UsedSize;
    int32_t m_WrapPhase;
    int32_t m_InUse;
    RValue m_Scratch;
    uint8_t m_OwnsBlock;

private:
    // The aligned position for a `width`-byte datum when the datum fits
    // there in a buffer that neither wraps nor is a fast one.
    bool PlainDatumAt(int32_t width, int64_t& position) const;
    void AlignPosition();
    void AdvanceWrapped(int32_t count);
    // Raw bytes between the outside block and a wrap buffer from its position.
    void TransferWrapped(uint8_t* outside, int32_t count, bool intoBuffer);
};

inline bool IBuffer::PlainDatumAt(int32_t width, int64_t& position) const
{
    if (m_Kind == BUFFER_WRAP || m_Kind == BUFFER_FAST) return false;
    const int64_t stream = static_cast<int64_t>(m_Position) + m_WrapPhase;
    if (stream < 0) return false;
    // Alignments are powers of two.
    const int64_t mask = m_Alignment - 1;
    position = ((stream + mask) & ~mask) - m_WrapPhase;
    return position + width <= m_Size;
}

inline bool IBuffer::TryReadNumber(int32_t type, RValue& result)
{
    bool done = false;
    Buffer_WithNumberType(type, [&](auto zero) [[gnu::always_inline]] {
        using T = decltype(zero);
        int64_t at;
        if (!PlainDatumAt(sizeof(T), at)) return;
        Buffer_SetDatumValue(result, Buffer_LoadDatum<T>(m_pData + at));
        m_Position = static_cast<int32_t>(at + static_cast<int64_t>(sizeof(T)));
        done = true;
    });
    return done;
}

inline bool IBuffer::TryWriteNumber(int32_t type, const RValue& value)
{
    if (ValueKind(value) != VALUE_REAL) return false;
    const int32_t width = Buffer_SizeOfType(type);
    int64_t at;
    if (width == 0 || !PlainDatumAt(width, at)) return false;
    uint8_t* bytes = m_pData + at;
    const double d = value.val;
    // Only reals that the argument getters turn into a number by plain
    // truncation (or rounding to single precision) are taken here.
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_S32: {
        if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
        const int32_t n = static_cast<int32_t>(d);
        std::memcpy(bytes, &n, static_cast<size_t>(width)); // the low bytes, little-endian
        break;
    }
    case BUFFER_U32: {
        if (!(d > -2147483649.0 && d < 4294967296.0)) return false;
        const uint32_t n = static_cast<uint32_t>(static_cast<int64_t>(d));
        std::memcpy(bytes, &n, 4);
        break;
    }
    case BUFFER_F32: {
        if (!(d >= -1.7976931348623157e308 && d <= 1.7976931348623157e308)) return false;
        const float f = static_cast<float>(d);
        std::memcpy(bytes, &f, 4);
        break;
    }
    case BUFFER_F64: std::memcpy(bytes, &d, 8); break;
    case BUFFER_BOOL: bytes[0] = d > 0.5 ? 1 : 0; break;
    default: return false;
    }
    m_Position = static_cast<int32_t>(at + width);
    UpdateUsedSize(m_Position);
    return true;
}

// Kinds 0, 1, 2 and 4.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Kind 3: unsigned bytes only, without alignment.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    int32_t Write(int32_t type, RValue* value) override;
    int32_t Read(int32_t type, RValue* result) override;
    void Peek(int32_t offset, int32_t type, RValue* result) override;
    void Poke(int32_t offset, int32_t type, RValue* value) override;
};

// Copies `size` bytes (below 0: the whole source) from the source at its
// offset into the buffer at the destination offset; with `grow` the buffer is
// enlarged to take them, with the wrap flags either side continues at its
// start. Returns the destination offset after the last byte, or -1.
int32_t Buffer_CopyFromMemory(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                              int32_t size, int32_t destinationOffset, bool grow, bool destinationWraps,
                              bool sourceWraps);
// The same between two plain blocks (no growing).
int32_t Buffer_CopyMemory(uint8_t* destination, int32_t destinationSize, const uint8_t* source, int32_t sourceSize,
                          int32_t sourceOffset, int32_t size, int32_t destinationOffset, bool destinationWraps,
                          bool sourceWraps);
