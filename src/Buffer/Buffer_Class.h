// Binary buffer: a block of bytes with a position through which typed values
// are written and read (little-endian, aligned to the buffer's alignment).
// This is the typed core that value serialisation needs; the region
// operations and the buffer table build on it.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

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

// Width of a datum of the type; 0 for strings, texts and unknown types.
int32_t Buffer_SizeOfType(int32_t type);

class IBuffer {
public:
    // size bytes (zero-filled), kind as above, alignment rounded up to a power
    // of two (at most 1024).
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Aligns the position and appends one datum converted from the value.
    virtual int32_t Write(int32_t type, RValue* value);
    // Aligns the position and reads one datum into a real (numbers), an int64
    // (type 12) or a string; a read outside the buffer leaves real -3.
    virtual int32_t Read(int32_t type, RValue* result);
    // Base 0 from the start, 1 from the position, 2 back from the end.
    virtual int32_t Seek(int32_t base, int32_t offset);
    virtual void Resize(int32_t newSize);

    // Type 11 write of a text; a null text is written as the one-character text "\x04".
    int32_t WriteString(const char* text);
    // A new memory-manager copy of the next type-11 text (the caller frees it), or null.
    char* ReadString();
    int32_t GetUsedSize() const { return m_UsedSize; }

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
    void AlignPosition();
    void AdvanceWrapped(int32_t count);
    void UpdateUsedSize(int32_t end);
};
