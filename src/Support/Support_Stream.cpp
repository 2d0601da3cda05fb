/*
 * Keeps a block of bytes with a single position that reads and writes share. Reads are cut to what
 * remains, and writes pass through Grow, which enlarges an owned block and refuses a view. A view
 * points into another stream's block, so it holds good only while that stream keeps the block.
 * Methods that replace the contents call DropView before they allocate, so that a borrowed block
 * is never resized or freed. LoadFile gets its bytes through one reader function shared by all
 * streams.
 */
#include "Support/Support_Stream.h"

#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace {

const char kTag[] = "Files/Support/Support_Stream";

uint8_t* ReadPlainFile(const char* name, int64_t* length)
{
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return nullptr;
    uint8_t* data = nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        // An empty file still gets one byte, since null is what tells the caller that reading
        // failed.
        data = static_cast<uint8_t*>(MemoryManager::Alloc(size > 0 ? size_t(size) : 1, kTag, __LINE__, false));
        if (data != nullptr && std::fread(data, 1, size_t(size), file) != size_t(size)) {
            MemoryManager::Free(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    if (data != nullptr) *length = size;
    return data;
}

StreamFileReader s_fileReader = ReadPlainFile;

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A permutation of the byte values that keeps 0 in place: many swaps of
// adjacent entries among 1..255, stepping through the table by a
// seed-derived stride.
void BuildScramble(int32_t seed, uint8_t table[256])
{
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    // The seed is taken as unsigned so that a negative one still gives a stride in 1..253.
    const uint32_t stride = static_cast<uint32_t>(seed) % 253u + 1u;
    uint32_t at = static_cast<uint32_t>(seed) >> 8;
    for (int swap = 0; swap < 10000; ++swap) {
        // The value stays in 0..253, so the swap touches entries 1..255 and never entry 0. For
        // seed 1000 the stride is 242 and the start is 3, so the first swap is of entries 246 and
        // 247.
        at = (at + stride) % 254u;
        uint8_t held = table[at + 1];
        table[at + 1] = table[at + 2];
        table[at + 2] = held;
    }
}

} // namespace

MemoryStream::MemoryStream(int64_t size) : m_borrowed(0), m_size(size > 0 ? size : 0), m_position(0), m_data(nullptr)
{
    if (m_size > 0) {
        m_data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_size), kTag, __LINE__, true));
        // A failed allocation leaves size 0, so Remaining gives 0 and no read touches the null
        // block.
        if (m_data == nullptr) m_size = 0;
    }
}

MemoryStream::~MemoryStream() { Free(); }

void MemoryStream_Delete(MemoryStream* stream) { delete stream; }

// Null brings back the plain file reader, so LoadFile has a function to call at any time.
void MemoryStream_SetFileReader(StreamFileReader reader) { s_fileReader = reader != nullptr ? reader : ReadPlainFile; }

void MemoryStream::Free()
{
    // A view must return here, because the block belongs to its source. For an owned block the
    // position is left as it was.
    if (m_borrowed) return;
    MemoryManager::Free(m_data);
    m_data = nullptr;
    m_size = 0;
}

// A view is given up before the stream holds data of its own.
void MemoryStream::DropView()
{
    if (!m_borrowed) return;
    m_borrowed = 0;
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
}

// The position is not clamped. Outside the data Remaining gives 0, so reads return nothing, and
// Grow refuses a negative position. An unknown origin leaves it unchanged.
int64_t MemoryStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_size + offset; break;
    default: break;
    }
    return m_position;
}

int64_t MemoryStream::Read(void* destination, int64_t n)
{
    int64_t count = n < Remaining() ? n : Remaining();
    if (destination == nullptr || count <= 0) return 0;
    std::memcpy(destination, m_data + m_position, size_t(count));
    m_position += count;
    return count;
}

// Makes room for needed bytes at the position: max(2 * size, position + needed).
bool MemoryStream::Grow(int64_t needed)
{
    if (m_borrowed || m_position < 0) return false;
    if (m_position + needed <= m_size) return true;
    // The size is also the capacity, so after growth it counts bytes not yet written. At size and
    // position 10, writing 4 bytes gives size 20 and position 14; the position, not the size,
    // marks the end of what was written.
    int64_t size = m_size * 2 > m_position + needed ? m_size * 2 : m_position + needed;
    auto* grown = static_cast<uint8_t*>(MemoryManager::Realloc(m_data, size_t(size), kTag, __LINE__));
    if (grown == nullptr) {
        // When growth fails the old contents are given up too, and the stream is left empty.
        Free();
        return false;
    }
    m_data = grown;
    m_size = size;
    return true;
}

int64_t MemoryStream::Write(const void* source, int64_t n)
{
    if (source == nullptr || n <= 0 || !Grow(n)) return 0;
    std::memmove(m_data + m_position, source, size_t(n));
    m_position += n;
    return n;
}

namespace {

template <class T>
T ReadValue(MemoryStream& stream, int64_t remaining)
{
    T value{};
    if (remaining < int64_t(sizeof(T))) {
        // Moving to the end keeps the leftover bytes of a cut value from being read as something
        // else.
        if (remaining > 0) stream.SetPosition(stream.GetSize());
        return value;
    }
    stream.Read(&value, sizeof(T));
    return value;
}

} // namespace

int32_t MemoryStream::ReadInt32() { return ReadValue<int32_t>(*this, Remaining()); }
int64_t MemoryStream::ReadInt64() { return ReadValue<int64_t>(*this, Remaining()); }
double MemoryStream::ReadDouble() { return ReadValue<double>(*this, Remaining()); }

void MemoryStream::WriteInt32(int32_t value) { Write(&value, sizeof value); }
void MemoryStream::WriteInt64(int64_t value) { Write(&value, sizeof value); }
void MemoryStream::WriteDouble(double value) { Write(&value, sizeof value); }

char* MemoryStream::ReadString()
{
    if (Remaining() < 4) {
        // Called only for its effect: with 1 to 3 bytes left it moves the position to the end.
        ReadInt32();
        return nullptr;
    }
    // Read as unsigned, so a prefix with its top bit set is a very large length, cut to what
    // remains, and not a negative one.
    auto length = static_cast<uint32_t>(ReadInt32());
    if (length == 0) return nullptr;
    int64_t count = int64_t(length) < Remaining() ? int64_t(length) : Remaining();
    auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(count) + 1, kTag, __LINE__, true));
    if (text != nullptr) Read(text, count);
    return text;
}

void MemoryStream::WriteString(const char* text)
{
    // Null is written as length 0, like an empty text, and ReadString gives null for both.
    size_t length = text != nullptr ? std::strlen(text) : 0;
    WriteInt32(static_cast<int32_t>(length));
    Write(text, int64_t(length));
}

int64_t MemoryStream::CopyFrom(MemoryStream* source, int64_t n, bool borrow)
{
    if (source == nullptr || source == this) return 0;
    if (n == 0) {
        // The copy is this stream's own, whatever borrow says.
        DropView();
        // The source is taken from its start wherever its position was, and is left at its end.
        source->m_position = 0;
        int64_t count = Write(source->m_data, source->m_size);
        source->m_position = source->m_size;
        return count;
    }
    int64_t available = source->Remaining();
    if (n > available) n = available;
    if (n < 0) n = 0;
    if (borrow) {
        // Releases an owned block; for a stream that is already a view this does nothing, and the
        // fields below are simply replaced.
        Free();
        m_borrowed = 1;
        m_data = n > 0 ? source->m_data + source->m_position : nullptr;
        m_size = n;
        // The view starts at its end, so a caller has to seek to 0 before reading it.
        m_position = n;
        source->m_position += n;
        return n;
    }
    int64_t count = Write(n > 0 ? source->m_data + source->m_position : nullptr, n);
    source->m_position += n;
    return count;
}

int64_t MemoryStream::ToHex(char** out)
{
    if (out == nullptr) return 0;
    // The position may lie past the end after a seek, so the count is cut to the size.
    int64_t n = m_position < m_size ? m_position : m_size;
    if (n <= 0) {
        *out = nullptr;
        return n;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) * 2 + 1, kTag, __LINE__, true));
    if (text != nullptr) {
        for (int64_t i = 0; i < n; ++i) {
            text[2 * i] = kDigits[m_data[i] >> 4];
            text[2 * i + 1] = kDigits[m_data[i] & 15];
        }
    }
    *out = text;
    return text != nullptr ? n : 0;
}

int64_t MemoryStream::FromHex(const char* text)
{
    if (text == nullptr || *text == '\0') return 0;
    size_t length = std::strlen(text);
    int64_t pairs = 0;
    // Pairs sit at even offsets: in "1G23" the pair "1G" is skipped and "23" gives one byte. An
    // odd last character is ignored.
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (HexValue(text[i]) >= 0 && HexValue(text[i + 1]) >= 0) ++pairs;
    }
    DropView();
    if (pairs > 0) {
        auto* grown = static_cast<uint8_t*>(MemoryManager::Realloc(m_data, size_t(pairs), kTag, __LINE__));
        if (grown == nullptr) {
            Free();
            return 0;
        }
        m_data = grown;
    }
    // With no valid pair an owned block is kept at size 0; a later write resizes it and Free still
    // releases it.
    m_size = pairs;
    m_position = 0;
    int64_t at = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        int high = HexValue(text[i]);
        int low = HexValue(text[i + 1]);
        // The same test as in the count above, so the index stays below the allocated number of
        // pairs.
        if (high >= 0 && low >= 0) m_data[at++] = static_cast<uint8_t>(high << 4 | low);
    }
    return pairs;
}

void MemoryStream::LoadFile(const char* name, int64_t offset)
{
    // DropView comes first because Free leaves a view in place.
    DropView();
    Free();
    m_position = 0;
    int64_t length = 0;
    uint8_t* whole = name != nullptr ? s_fileReader(name, &length) : nullptr;
    if (whole == nullptr) return;
    if (offset >= 0 && offset < length) {
        int64_t size = length - offset;
        m_data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), kTag, __LINE__, true));
        if (m_data != nullptr) {
            std::memcpy(m_data, whole + offset, size_t(size));
            m_size = size;
        }
    }
    // Released on each path that got a block, so a reader must return memory from the same
    // manager.
    MemoryManager::Free(whole);
}

void MemoryStream::Substitute(const uint8_t table[256], int64_t start, int64_t count)
{
    if (m_data == nullptr || start < 0 || start >= m_size) return;
    // Comparing with the room left avoids overflow in start + count. For size 10 and start 4, a
    // count of 20 exceeds 6, so the end is 10.
    int64_t end = count <= 0 || count > m_size - start ? m_size : start + count;
    for (int64_t i = start; i < end; ++i) m_data[i] = table[m_data[i]];
}

void MemoryStream::Scramble(int32_t seed, int64_t start, int64_t count)
{
    uint8_t table[256];
    BuildScramble(seed, table);
    Substitute(table, start, count);
}

void MemoryStream::Unscramble(int32_t seed, int64_t start, int64_t count)
{
    uint8_t forward[256];
    uint8_t inverse[256];
    BuildScramble(seed, forward);
    // The table is a permutation, so each inverse entry is filled exactly once.
    for (int i = 0; i < 256; ++i) inverse[forward[i]] = static_cast<uint8_t>(i);
    Substitute(inverse, start, count);
}
