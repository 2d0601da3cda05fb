/*
 * Gives stdio-style access to a file held in memory. A handle wraps one grow buffer whose single
 * position serves reads, writes and seeks alike, while the buffer's used size acts as the end of
 * the file. Opening fills the buffer and places the position, the calls between move it, and
 * closing stores the used bytes and frees both objects. Apart from close, the calls need a handle
 * that is not null.
 */
#include "Buffer/Buffer_File.h"

#include "Buffer/Buffer_Class.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Number.h"
#include "Support/Support_SaveArea.h"

#include <cstring>
#include <string>

namespace {

bool IsBlank(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The game folder wins here, the reverse of IBuffer::Load, which looks in the save area first. The
// block returned is released with MemoryManager::Free.
uint8_t* ReadEither(const std::string& path, int64_t* length)
{
    uint8_t* bytes = Bundle_ReadFile(path.c_str(), length);
    return bytes != nullptr ? bytes : SaveArea_ReadFile(path.c_str(), length);
}

} // namespace

BufferFile* BufferFile_Open(const std::string& path, const char* mode)
{
    // The letters combine freely: "r+" keeps the loaded bytes and starts at 0, while "w+" never
    // loads the old file because no letter sets `reads`.
    bool text = false, reads = false, writes = false, appends = false;
    for (const char* m = mode != nullptr ? mode : ""; *m != '\0'; ++m) {
        switch (*m) {
        case 't': text = true; break;
        case 'r': reads = true; break;
        case 'w': writes = true; break;
        case 'a': reads = writes = appends = true; break;
        case '+': writes = true; break;
        default: break;
        }
    }
    IBuffer* buffer = nullptr;
    if (reads) {
        int64_t length = 0;
        if (uint8_t* bytes = ReadEither(path, &length)) {
            buffer = new Buffer_Standard(static_cast<int32_t>(length), BUFFER_GROW, 1);
            std::memcpy(buffer->m_pData, bytes, static_cast<size_t>(length));
            MemoryManager::Free(bytes);
            // The mark stays in the buffer, so a handle that also writes saves it back; only the
            // position skips it.
            if (text && length > 2 && std::memcmp(buffer->m_pData, "\xEF\xBB\xBF", 3) == 0) buffer->m_Position = 3;
        }
    }
    if (writes) {
        // A writing mode starts empty when no file was loaded, so "a" and "r+" also open a missing
        // file. Appending sets the position just once: a later seek can move writes back over the
        // old bytes.
        if (buffer == nullptr) buffer = new Buffer_Standard(0, BUFFER_GROW, 1);
        else if (appends) buffer->m_Position = buffer->m_Size;
    }
    if (buffer == nullptr) return nullptr;
    auto* file = new BufferFile;
    file->buffer = buffer;
    file->text = text;
    file->writes = writes;
    if (writes) file->writeBack = path;
    return file;
}

// Copies the bytes without their closing zero, so the caller's text may go away afterwards; it
// must not be null.
BufferFile* BufferFile_FromText(const char* text)
{
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    auto* file = new BufferFile;
    file->buffer = new Buffer_Standard(length, BUFFER_GROW, 1);
    std::memcpy(file->buffer->m_pData, text, static_cast<size_t>(length));
    file->text = true;
    return file;
}

void BufferFile_Close(BufferFile* file)
{
    if (file == nullptr) return;
    // The save must come before the buffer is deleted, and it takes the used size so that unused
    // room at the end is not written.
    if (file->writes && !file->writeBack.empty())
        file->buffer->Save(file->writeBack.c_str(), 0, file->buffer->GetUsedSize());
    delete file->buffer;
    delete file;
}

int32_t BufferFile_Tell(BufferFile* file)
{
    return file->buffer->m_Position;
}

int32_t BufferFile_Seek(BufferFile* file, int32_t offset, int32_t base)
{
    // The two arguments change places: the buffer takes the base first.
    return file->buffer->Seek(base, offset);
}

int32_t BufferFile_Size(BufferFile* file)
{
    return file->buffer->GetUsedSize();
}

bool BufferFile_AtEnd(BufferFile* file)
{
    return file->buffer->m_Position >= file->buffer->GetUsedSize();
}

bool BufferFile_AtLineEnd(BufferFile* file)
{
    if (BufferFile_AtEnd(file)) return true;
    const uint8_t c = file->buffer->m_pData[file->buffer->m_Position];
    return c == '\r' || c == '\n';
}

// Since 0xFF can also be a real byte, callers test BufferFile_AtEnd before the read. After a
// 3-byte file is used up, a fourth read returns 255 and leaves the position at 4.
int32_t BufferFile_ReadByte(BufferFile* file)
{
    if (BufferFile_AtEnd(file)) {
        ++file->buffer->m_Position;
        return 0xFF;
    }
    return file->buffer->m_pData[file->buffer->m_Position++];
}

double BufferFile_ReadReal(BufferFile* file)
{
    IBuffer* b = file->buffer;
    const int32_t end = b->GetUsedSize();
    int32_t at = b->m_Position;
    while (at < end && IsBlank(b->m_pData[at])) ++at;
    // Nothing but blanks up to the end leaves the position where it was, as only the local offset
    // has moved.
    if (at >= end) return 0;
    b->m_Position = at;
    size_t consumed = 0;
    // The remaining length is passed because no zero byte ends the buffer. With "  12 7" from
    // position 0 the number starts at 2, and two consumed characters put the position at 4.
    const double value = Number_ReadDecimal(reinterpret_cast<const char*>(b->m_pData + at), size_t(end - at), &consumed);
    b->m_Position = at + static_cast<int32_t>(consumed);
    return value;
}

int32_t BufferFile_ReadBytes(void* destination, int32_t size, int32_t count, BufferFile* file)
{
    return file->buffer->ReadBytes(destination, count, size);
}

int32_t BufferFile_WriteText(BufferFile* file, const char* text)
{
    if (text == nullptr || text[0] == '\0') return 0;
    std::string converted;
    for (const char* p = text; *p != '\0'; ++p) {
        // "a\nb" becomes four bytes and "a\r\nb" stays as it is. The first character is tested
        // separately so that p[-1] never reaches before the text.
        if (*p == '\n' && (p == text || p[-1] != '\r')) converted += '\r';
        converted += *p;
    }
    return BufferFile_WriteBytes(converted.data(), 1, static_cast<int32_t>(converted.size()), file);
}

int32_t BufferFile_WriteBytes(const void* source, int32_t size, int32_t count, BufferFile* file)
{
    return file->buffer->WriteBytes(source, count, size);
}
