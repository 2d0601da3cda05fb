// The byte stream values are written to and read from in their binary form
// (game saves, variable lists, globals). The binary buffers implement it, so
// the value code depends only on this interface.
#pragma once

#include <cstdint>

class ISerialStream {
public:
    virtual ~ISerialStream() = default;

    // Each datum is aligned as the stream aligns it; a read returns false
    // (and 0) when the stream has nothing left.
    virtual void WriteInt32(int32_t n) = 0;
    virtual bool ReadInt32(int32_t* n) = 0;
    virtual void WriteReal(double d) = 0;
    virtual bool ReadReal(double* d) = 0;
    // A null text is written as the one-character text "\x04".
    virtual int32_t WriteString(const char* text) = 0;
    // A new memory-manager copy of the next text (the caller frees it), or null.
    virtual char* ReadString() = 0;
    // Bytes a read can still reach, and where the next read starts.
    virtual int64_t UnreadBytes() const = 0;
    virtual int32_t ReadOffset() const = 0;
};
