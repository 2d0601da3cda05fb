// Typed writes and reads of the saved forms (game saves): int16, int32, uint32,
// float32 and float64 items and int32 0/1 flags through a binary buffer. The reader
// remembers the first read that ran past the buffer's end.
#pragma once

#include "Buffer/Buffer_Class.h"

#include <cstdint>

class SaveWriter {
public:
    explicit SaveWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void I16(int16_t v) { Put(BUFFER_S16, static_cast<double>(v)); }
    void I32(int32_t v) { Put(BUFFER_S32, static_cast<double>(v)); }
    void U32(uint32_t v) { Put(BUFFER_U32, static_cast<double>(v)); }
    void F32(float v) { Put(BUFFER_F32, static_cast<double>(v)); }
    void F64(double v) { Put(BUFFER_F64, v); }
    void Flag(bool v) { I32(v ? 1 : 0); }
    void Text(const char* text) { m_buffer->WriteString(text); }
    IBuffer* Buffer() const { return m_buffer; }

private:
    void Put(int32_t type, double v)
    {
        RValue value;
        ValueMakeReal(value, v);
        m_buffer->Write(type, &value);
    }
    IBuffer* m_buffer;
};

class SaveReader {
public:
    explicit SaveReader(IBuffer* buffer) : m_buffer(buffer) {}
    int16_t I16() { return static_cast<int16_t>(Get(BUFFER_S16)); }
    int32_t I32() { return static_cast<int32_t>(Get(BUFFER_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(BUFFER_U32)); }
    float F32() { return static_cast<float>(Get(BUFFER_F32)); }
    double F64() { return Get(BUFFER_F64); }
    bool Flag() { return I32() != 0; }
    // A new memory-manager copy of the next text (the caller frees it).
    char* Text()
    {
        if (Remaining() <= 0) m_failed = true;
        return m_failed ? nullptr : m_buffer->ReadString();
    }
    // Bytes left between the position and the end of the buffer.
    int64_t Remaining() const { return int64_t(m_buffer->m_Size) - m_buffer->m_Position; }
    // True when `count` items of at least `itemBytes` bytes each can still follow.
    bool Fits(int64_t count, int64_t itemBytes)
    {
        if (count < 0 || count * itemBytes > Remaining()) m_failed = true;
        return !m_failed;
    }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }
    IBuffer* Buffer() const { return m_buffer; }

private:
    double Get(int32_t type)
    {
        if (m_failed) return 0;
        RValue value;
        ValueMakeReal(value, 0);
        if (m_buffer->Read(type, &value) != BUFFER_OK) m_failed = true;
        const double d = ValueKind(value) == VALUE_REAL ? value.val : 0;
        ValueFree(value);
        return m_failed ? 0 : d;
    }
    IBuffer* m_buffer;
    bool m_failed = false;
};
