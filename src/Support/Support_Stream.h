// The engine's growable in-memory byte stream. Multi-byte values are
// little-endian. A borrowed stream is a read-only view into another stream's
// data and never frees it.
#pragma once

#include <cstdint>

class MemoryStream {
public:
    explicit MemoryStream(int64_t size = 0);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t* GetData() const { return m_data; }
    int64_t GetPosition() const { return m_position; }
    int64_t GetSize() const { return m_size; }
    void SetPosition(int64_t position) { m_position = position; }
    // Bytes between the position and the size (0 when the position is outside).
    int64_t Remaining() const { return m_position >= 0 && m_position < m_size ? m_size - m_position : 0; }
    // origin 0: from the start, 1: from the position, 2: from the size.
    int64_t Seek(int64_t offset, int origin);

    int64_t Read(void* destination, int64_t n);
    int64_t ReadChars(char* buffer, int64_t n) { return Read(buffer, n); }
    // Grows the block as needed; 0 for a view, which is never written.
    int64_t Write(const void* source, int64_t n);

    // 0 when fewer bytes than the value's width remain (the position then
    // moves to the end).
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);

    // A length-prefixed text as a new zero-terminated block owned by the
    // caller; null for length 0 or a truncated length. A length beyond the
    // end is cut to the bytes that remain.
    char* ReadString();
    void WriteString(const char* text);

    // n = 0: append a copy of the whole of source. borrow: become a view of
    // source's next n bytes (cut to what remains). Else append source's next
    // n bytes. Returns the count taken.
    int64_t CopyFrom(MemoryStream* source, int64_t n, bool borrow);

    // The bytes before the position as upper-case hexadecimal text (a new
    // block owned by the caller, null when there are none); returns the count.
    int64_t ToHex(char** out);
    // Replaces the contents with the bytes of the text's hexadecimal digit
    // pairs (pairs holding other characters are skipped); returns the count.
    int64_t FromHex(const char* text);

    // Replaces the contents with a file's bytes from offset on; the stream is
    // left empty when the file cannot be read or is shorter than offset.
    void LoadFile(const char* name, int64_t offset);

    // The system's byte substitution over [start, start + count) (count <= 0:
    // to the end). Unscramble undoes Scramble with the same seed.
    void Scramble(int32_t seed, int64_t start, int64_t count);
    void Unscramble(int32_t seed, int64_t start, int64_t count);

    // Releases an owned block (a view keeps its view).
    void Free();

private:
    bool Grow(int64_t needed);
    void DropView();
    void Substitute(const uint8_t table[256], int64_t start, int64_t count);

    uint8_t m_borrowed;
    int64_t m_size;
    int64_t m_position;
    uint8_t* m_data;
};

void MemoryStream_Delete(MemoryStream* stream);

// Reads a whole file into a new memory-manager block, giving its length;
// null when it cannot be read. The file services install the save-area and
// game-folder lookup here; by default the name is a path from the working folder.
using StreamFileReader = uint8_t* (*)(const char* name, int64_t* length);
void MemoryStream_SetFileReader(StreamFileReader reader);

// Inflates the zlib data at source's position into destination: 0 at the end
// of the data, -4 out of memory, -3 damaged or truncated data, -1 when the
// destination cannot take the output.
int MemoryStream_Inflate(MemoryStream* source, MemoryStream* destination);
// Inflates the length-prefixed zlib block at the stream's position into a new
// stream (position 0), or null when the block is damaged.
MemoryStream* ZDecompressStream(MemoryStream* stream);
