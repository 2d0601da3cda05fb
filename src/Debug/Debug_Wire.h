// The debugger's wire items: little-endian words written into a reply
// buffer, counted sections patched once their entries are written, and a
// reader over a received request that never reads past the bytes received.
#pragma once

#include "Buffer/Buffer_Class.h"

#include <cstdint>
#include <cstring>
#include <string>

inline void Debug_PutBytes(IBuffer* buffer, const void* bytes, int32_t count)
{
    if (count > 0) buffer->WriteBytes(bytes, count, 1);
}
inline void Debug_PutU32(IBuffer* buffer, uint32_t value) { Debug_PutBytes(buffer, &value, 4); }
inline void Debug_PutS32(IBuffer* buffer, int32_t value) { Debug_PutBytes(buffer, &value, 4); }
inline void Debug_PutU64(IBuffer* buffer, uint64_t value) { Debug_PutBytes(buffer, &value, 8); }
inline void Debug_PutF32(IBuffer* buffer, float value) { Debug_PutBytes(buffer, &value, 4); }
inline void Debug_PutF64(IBuffer* buffer, double value) { Debug_PutBytes(buffer, &value, 8); }
inline int32_t Debug_Position(const IBuffer* buffer) { return buffer->m_Position; }
// Overwrites the word at `at`, leaving the position where it is.
inline void Debug_PatchU32(IBuffer* buffer, int32_t at, uint32_t value)
{
    if (at >= 0 && at + 4 <= buffer->m_Size) std::memcpy(buffer->m_pData + at, &value, 4);
}

// u32 (length + 1), the bytes and a zero; a null text is written as "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);

// A section that lists entries: a placeholder count, the entries, then the
// count patched in.
class DebugCountedSection {
public:
    explicit DebugCountedSection(IBuffer* buffer) : m_buffer(buffer), m_at(Debug_Position(buffer))
    {
        Debug_PutU32(buffer, 0);
    }
    void Add() { ++m_count; }
    uint32_t Count() const { return m_count; }
    void Close() { Debug_PatchU32(m_buffer, m_at, m_count); }

private:
    IBuffer* m_buffer;
    int32_t m_at;
    uint32_t m_count = 0;
};

// Reads a request's items; a read past the end gives zeros and marks the
// request as cut short.
class DebugReader {
public:
    DebugReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    uint32_t U32() { return Take<uint32_t>(); }
    int32_t S32() { return Take<int32_t>(); }
    uint64_t U64() { return Take<uint64_t>(); }
    double F64() { return Take<double>(); }
    // u32 n, then n bytes (the text ends at the first zero among them).
    std::string String();
    // u32 n, then n bytes.
    bool Bytes(size_t count, std::string* out);
    void Skip(size_t count) { Bytes(count, nullptr); }
    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_size - m_at; }
    size_t Position() const { return m_at; }

private:
    template <class T>
    T Take()
    {
        T value{};
        if (m_failed || m_size - m_at < sizeof(T)) {
            m_failed = true;
            return value;
        }
        std::memcpy(&value, m_bytes + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// A grow buffer (alignment 1) for replies.
IBuffer* Debug_NewReplyBuffer();
